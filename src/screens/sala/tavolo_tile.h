#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "ui/colori_kit.h"
#include "ui/transizione.h"

namespace tavolex::ui {

// How a table's state shows: fill, border, text and the word for it.
struct StileTavolo {
    QColor sfondo;
    QColor bordo;
    QColor testo;
    QString etichetta;
};
StileTavolo _stile(const TavoloStato& stato);

// Border of a free table, also the colour of unselected shape previews.

// One table on the plan (full content) or in the phone grid (compact). The
// shadow is painted in a margin around the shape, so the widget is larger
// than the table by margine() on every side.
class TavoloTile : public QAbstractButton {
    Q_OBJECT

public:
    struct Vista {
        bool tondo = false;
        bool compatto = false;
        bool modifica = false;
        bool trascinato = false;
        std::optional<QRgb> bordo;
    };

    TavoloTile(const TavoloStato& stato, std::function<void()> tocca, Vista vista,
               QWidget* parent = nullptr);

    // A new emission: the same widget shows the new state.
    void imposta(const TavoloStato& stato, Vista vista);
    const TavoloStato& stato() const { return _stato; }
    int margine() const { return _vista.compatto ? 5 : 8; }
    // The table's own area inside the widget.
    QRectF forma() const;
    // A change of colour, shape or shadow is running.
    bool inTransizione() const { return _transizione.inCorso(); }
    // Where the full content draws the name's text, and the move icon (empty
    // outside edit mode), in the widget's coordinates.
    QRectF rettangoloNome() const;
    QRectF rettangoloIcona() const;
    // A line of text as drawn: the text shown, its font and its box.
    struct Riga {
        QString testo;
        QFont font;
        QRectF dove;
    };
    // The compact content's amount of an open bill, in the widget's
    // coordinates: its box's bottom is the text's baseline.
    Riga importoCompatto() const { return importoCompatto(forma()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& punto) const override;

private:
    // What changes over the transition: the colours, circle (1) or not (0),
    // dragged (1) or not (0).
    struct Aspetto {
        QColor sfondo;
        QColor bordo;
        QColor testo;
        double tondo = 0;
        double sollevato = 0;
        bool operator==(const Aspetto&) const = default;
    };
    Aspetto aspettoDi(const TavoloStato& stato, const Vista& vista) const;
    Aspetto mostrato() const;
    void disegnaOmbra(QPainter& p, const QRectF& r, double raggio, int passi, double opacita);
    void annuncia();
    void disegnaCompatto(QPainter& p, const QRectF& r, const StileTavolo& s);
    void disegnaPieno(QPainter& p, const QRectF& r, const StileTavolo& s);
    Riga importoCompatto(const QRectF& r) const;
    // The full content laid out in the table's area: its lines, each with its
    // font and the box of its text, and the move icon's place.
    struct Disposizione {
        QList<Riga> righe;
        QRectF icona;
    };
    Disposizione disponiPieno(const QRectF& r) const;

    TavoloStato _stato;
    std::function<void()> _tocca;
    Vista _vista;
    // The look when the running change started.
    Aspetto _da;
    Transizione _transizione;
    // The full content's last layout and what it was made for.
    struct ChiaveDisposizione {
        QStringList testi;
        QSizeF misura;
        bool tondo = false;
        bool modifica = false;
        bool operator==(const ChiaveDisposizione&) const = default;
    };
    mutable ChiaveDisposizione _chiaveDisposizione;
    mutable Disposizione _disposizione;
};

// The centred grey notice of an empty room, on the plan and in the grid.
class SalaVuota : public QLabel {
public:
    explicit SalaVuota(const QString& testo, QWidget* parent = nullptr);
};

}  // namespace tavolex::ui
