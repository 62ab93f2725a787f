#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QFuture>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "ui/chiedi_permesso.h"
#include "ui/pendenti.h"
#include "ui/rotte.h"
#include "ui/icone.h"

// Counter sales and the pieces the room screen shares for open bills.
namespace tavolex::ui {

class Navigatore;

// What the counter flows work with.
struct ServiziBanco {
    ZeltoRepo& repo;
    // Where the chooser and the questions open.
    Navigatore& navigatore;
    ChiediPermesso permesso;
    // Holds the steps that must finish once the user has answered.
    Pendenti& pendenti;
};

// Resumes an open counter bill (chosen in a dialog) or starts a new one, then
// opens its order page through the routes. Completes when that page has
// closed, or at once when nothing was opened.
QFuture<void> apriBanco(QWidget* contesto, const ServiziBanco& servizi, Rotte& rotte);

// Opens the order page of the bill (the routes cancel it, once the page has
// closed however it closed, if it was left without rows), provided `contesto`
// is still shown. Completes after that check, at once when nothing opened.
QFuture<void> apriContoBanco(QWidget* contesto, Rotte& rotte, qint64 comandaId);

// Deletes an open bill after the permission (when rows went to the kitchen)
// and a confirmation naming `etichetta` and the cents due. True when deleted;
// a refusal shows in the snack bar and answers false.
QFuture<bool> eliminaConto(QWidget* contesto, const ServiziBanco& servizi, qint64 comandaId,
                           const QString& etichetta, qint64 cent);

// One open bill in a list: a 40 × 40 badge (an icon or the table's name), a
// title, an optional room line, the opening time, the amount due and a delete
// button. Amber when a pre-bill was printed, else the accent tint.
class RigaConto : public QAbstractButton {
    Q_OBJECT

public:
    struct Contenuto {
        bool preconto = false;
        std::optional<Icona> icona;
        QString sigla;
        QString titolo;
        QString sala;
        std::optional<QString> apertaIl;
        qint64 cent = 0;
    };

    // One text of the row as laid out: all it says, what shows (cut with an
    // ellipsis when it does not fit) and where.
    struct Testo {
        QString intero;
        QString mostrato;
        QRect dove;
        QFont font;
        bool secondario = false;
        Qt::Alignment allineamento;
        // Drawn in figures of equal width (the amount).
        bool cifre = false;
    };

    RigaConto(Contenuto contenuto, std::function<void()> tocca, std::function<void()> elimina,
              QWidget* parent = nullptr);

    // The title, the room (when given), the opening time and the amount.
    QList<Testo> testi() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }
    QAbstractButton* pulsanteElimina() const { return _elimina; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Contenuto _contenuto;
    QFont _fontSigla;
    QAbstractButton* _elimina;
};

// One open counter bill.
class RigaContoBanco : public RigaConto {
    Q_OBJECT

public:
    RigaContoBanco(const ContoBanco& conto, std::function<void()> tocca,
                   std::function<void()> elimina, QWidget* parent = nullptr);
};

}  // namespace tavolex::ui
