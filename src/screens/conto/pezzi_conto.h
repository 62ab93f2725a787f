#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "ui/misure.h"

class QAbstractButton;
class QLabel;

// The bill screen's frame pieces: the header, the banner, the section label
// and the dark amount card of the phone.
namespace tavolex::ui::conto {

// A section label: the text in capitals, small, bold and grey, a little
// spaced, with a gap under it.
QLabel* etichettaSezione(const QString& testo, QWidget* parent = nullptr);

// The 48 × 48 back button "Torna alla comanda" (a left chevron).
QAbstractButton* bottoneIndietro(QWidget* parent, std::function<void()> indietro);

// The tablet header: the 48 × 48 back button "Torna alla comanda", the title
// "Conto · " + the order's title, and the line of covers, rows still to pay
// and what was paid.
class Testata : public QWidget {
    Q_OBJECT

public:
    explicit Testata(std::function<void()> indietro, QWidget* parent = nullptr);
    void imposta(const Residuo& residuo);

private:
    QLabel* _titolo;
    QLabel* _riga;
};

// The bold text on a highlighted strip across the width; hidden without text.
class Banner : public QWidget {
    Q_OBJECT

public:
    explicit Banner(QWidget* parent = nullptr);
    void imposta(const std::optional<QString>& testo);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _testo;
};

// The phone's dark card: the mode label, the amount to pay in large white
// figures, "già pagato … · resta …" once something was paid and
// "sconto −…" while a discount is set.
class CartaImporto : public QWidget {
    Q_OBJECT

public:
    explicit CartaImporto(QWidget* parent = nullptr);
    void imposta(const QString& modo, qint64 daPagare, const Residuo& residuo, qint64 sconto);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _modo;
    QLabel* _importo;
    QLabel* _pagato;
    QLabel* _sconto;
};

// The thickness of the bill's divider lines.
inline constexpr int kDivisore = 1;

// The amount in the heading style, figures of equal width.
QFont fontImporto(Testo dimensione);

}  // namespace tavolex::ui::conto
