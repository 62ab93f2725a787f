/*
 * Lays out table tiles three to a row on a canvas that scrolls vertically, with an extra tile for
 * adding a table in edit mode and a message when the room is empty. imposta takes the new states,
 * matches the tiles to them by position, creates or deletes the extra tile and the message, then
 * calls disponi. disponi computes the geometry from the viewport's width and also runs on each
 * resize. Taps go out through the two callbacks given at construction.
 */
#include "screens/sala/griglia_tavoli.h"

#include <QAbstractButton>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "screens/sala/tavolo_tile.h"
#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

// The edit mode's last tile of the phone grid.
class NuovoTavolo : public QAbstractButton {
public:
    explicit NuovoTavolo(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Nuovo tavolo"));
        setAccessibleName(QStringLiteral("Nuovo tavolo"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Takes back the 5 px that disponi adds around a cell, so the painted body matches the
        // cell itself.
        const QRectF r = QRectF(rect()).adjusted(5, 5, -5, -5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(C.fondoScuro));
        p.drawRoundedRect(r, 16, 16);
        if (isDown()) {
            p.setBrush(colori::premuto());
            p.drawRoundedRect(r, 16, 16);
        }
        const QColor accento = QColor::fromRgba(C.petrolio);
        disegnaIcona(p, QRectF(r.center().x() - 16, r.center().y() - 26, 32, 32), Icona::add,
                     accento);
        QFont f = font();
        f.setPixelSize(Testo::secondario.px);
        f.setBold(true);
        p.setFont(f);
        p.setPen(accento);
        p.drawText(QRectF(r.left(), r.center().y() + 8, r.width(), 22), Qt::AlignCenter, text());
    }
};

GrigliaTavoli::GrigliaTavoli(std::function<void(const TavoloStato&)> tocca,
                             std::function<void()> nuovo, QWidget* parent)
    : QScrollArea(parent), _tocca(std::move(tocca)), _nuovo(std::move(nuovo)) {
    setObjectName(QStringLiteral("griglia"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    _tela = tinta([] { return QColor::fromRgba(C.fondo); });
    setWidget(_tela);
    viewport()->setAutoFillBackground(false);
    scorrimentoTouch(this);
}

void GrigliaTavoli::imposta(const QList<TavoloStato>& stati, bool modifica) {
    _stati = stati;
    _modifica = modifica;
    // The tiles are reused by position; a tile reports its position.
    const TavoloTile::Vista vista{false, true, modifica, false, {}};
    while (_tessere.size() > _stati.size()) delete _tessere.takeLast();
    for (int i = 0; i < _stati.size(); ++i) {
        if (i < _tessere.size()) {
            _tessere[i]->imposta(_stati[i], vista);
            continue;
        }
        auto* t = new TavoloTile(
            _stati[i],
            [this, i] {
                // The state is read at the time of the tap, not captured: a reused tile then
                // reports the table that holds its position now.
                if (i < _stati.size() && _tocca) _tocca(_stati[i]);
            },
            vista, _tela);
        t->show();
        _tessere.append(t);
    }
    if (modifica && _nuovoTavolo == nullptr) {
        _nuovoTavolo = new NuovoTavolo(_tela);
        connect(_nuovoTavolo, &QAbstractButton::clicked, this, [this] {
            if (_nuovo) _nuovo();
        });
        _nuovoTavolo->show();
    } else if (!modifica && _nuovoTavolo != nullptr) {
        delete _nuovoTavolo;
        _nuovoTavolo = nullptr;
    }
    // In edit mode the extra tile stands in the empty room instead. The message is a child of the
    // scroll area, not of the canvas, so it does not scroll and needs its geometry set here and on
    // resize.
    const bool vuota = _stati.isEmpty() && !modifica;
    if (vuota && _vuota == nullptr) {
        _vuota = new SalaVuota(
            QStringLiteral("Nessun tavolo in questa sala.\nTocca la matita per aggiungerne."),
            this);
        _vuota->setGeometry(rect());
        _vuota->show();
    } else if (!vuota && _vuota != nullptr) {
        delete _vuota;
        _vuota = nullptr;
    }
    disponi();
}

void GrigliaTavoli::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (_vuota != nullptr) _vuota->setGeometry(rect());
    disponi();
}

void GrigliaTavoli::disponi() {
    constexpr int kColonne = 3;
    constexpr int kSpazio = spazio::comodo;
    constexpr int kMargine = spazio::largo;
    const int larghezza = viewport()->width();
    // Dividing by 3.0 keeps the fraction, and x is rounded from the exact product, so rounding
    // errors do not add up across columns. The height is cut to a whole pixel: a 120 px cell is
    // 114 high.
    const double cella = (larghezza - 2 * kMargine - (kColonne - 1) * kSpazio) / 3.0;
    const int alta = static_cast<int>(cella / 1.05);
    QList<QWidget*> celle;
    for (TavoloTile* t : _tessere) celle << t;
    if (_nuovoTavolo != nullptr) celle << _nuovoTavolo;
    int fondo = kMargine;
    for (int i = 0; i < celle.size(); ++i) {
        const int colonna = i % kColonne;
        const int riga = i / kColonne;
        const int x = kMargine + qRound(colonna * (cella + kSpazio));
        const int y = kMargine + riga * (alta + kSpazio);
        // The tile's shadow margin sits in the spacing around the cell.
        QRect g(x, y, qRound(cella), alta);
        g.adjust(-5, -5, 5, 5);
        celle[i]->setGeometry(g);
        fondo = y + alta + kMargine;
    }
    // At least as tall as the viewport, so the ground covers it even with few tiles; beyond that
    // the area scrolls.
    _tela->resize(larghezza, std::max(fondo, viewport()->height()));
}

}  // namespace tavolex::ui
