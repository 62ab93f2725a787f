#include "screens/sala/tavolo_tile.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <utility>

#include "data/codici.h"
#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/theme.h"
#include "util/euro.h"

namespace tavolex::ui {

StileTavolo _stile(const TavoloStato& stato) {
    const QColor testo = QColor::fromRgba(coloreTesto);
    if (!stato.comandaId) {
        return {colori::bianco(), QColor::fromRgba(colori::kBordoLibero), testo, QStringLiteral("libero")};
    }
    if (stato.preconto()) {
        return {QColor::fromRgba(colori::kAmbra), QColor::fromRgba(colori::kAmbraScura), testo,
                QStringLiteral("preconto stampato")};
    }
    const QColor accento = QColor::fromRgba(C.petrolio);
    return {accento, accento, colori::bianco(), QStringLiteral("occupato")};
}

namespace {

// The biggest heading size up to `massimo` whose text fits the width.
QFont adatta(const QString& testo, int massimo, double larghezza) {
    QFont f = titolo(massimo).font;
    for (int px = massimo; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(testo) <= larghezza) break;
    }
    return f;
}

QFont testoDi(const QFont& base, int px, bool grassetto = false) {
    QFont f = base;
    f.setPixelSize(px);
    f.setBold(grassetto);
    return f;
}

QString copertiDi(const Tavolo& t, const QString& dopo) {
    return (t.coperti ? QString::number(*t.coperti) : QStringLiteral("-")) + dopo;
}

}  // namespace

TavoloTile::TavoloTile(const TavoloStato& stato, std::function<void()> tocca, Vista vista,
                       QWidget* parent)
    : QAbstractButton(parent),
      _stato(stato),
      _tocca(std::move(tocca)),
      _vista(vista),
      _transizione(this) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_tocca) _tocca();
    });
    annuncia();
}

void TavoloTile::imposta(const TavoloStato& stato, Vista vista) {
    const bool stessoTavolo = stato.tavolo.id == _stato.tavolo.id;
    if (aspettoDi(stato, vista) != aspettoDi(_stato, _vista)) {
        // From what shows now, even halfway through a change; a tile given
        // another table takes that table's look at once.
        if (stessoTavolo) {
            _da = mostrato();
            _transizione.avvia();
        } else {
            _da = aspettoDi(stato, vista);
        }
    }
    _stato = stato;
    _vista = vista;
    annuncia();
    update();
}

TavoloTile::Aspetto TavoloTile::aspettoDi(const TavoloStato& stato, const Vista& vista) const {
    const StileTavolo s = _stile(stato);
    return {s.sfondo, vista.bordo ? QColor::fromRgba(*vista.bordo) : s.bordo, s.testo,
            vista.tondo ? 1.0 : 0.0, vista.trascinato ? 1.0 : 0.0};
}

// The target is read from the state at each paint, so a palette change shows.
TavoloTile::Aspetto TavoloTile::mostrato() const {
    const Aspetto a = aspettoDi(_stato, _vista);
    const double t = _transizione.progresso();
    if (t >= 1) return a;
    return {mescola(_da.sfondo, a.sfondo, t), mescola(_da.bordo, a.bordo, t),
            mescola(_da.testo, a.testo, t), mescola(_da.tondo, a.tondo, t),
            mescola(_da.sollevato, a.sollevato, t)};
}

void TavoloTile::annuncia() {
    const QString nome = QStringLiteral("Tavolo ") + _stato.tavolo.descrizione +
                         QStringLiteral(", ") + _stile(_stato).etichetta;
    setText(nome);
    setAccessibleName(nome);
    setAccessibleDescription(!_vista.modifica ? QString()
                             : _vista.compatto
                                 ? QStringLiteral("Tocca per modificare")
                                 : QStringLiteral("Trascina per spostare, tocca per modificare"));
}

QRectF TavoloTile::forma() const {
    const int m = margine();
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

bool TavoloTile::hitButton(const QPoint& punto) const {
    return forma().contains(punto);
}

// A soft painted shadow: a few widening translucent rings below the shape,
// far cheaper than a graphics effect per tile, and drawn once per size.
void TavoloTile::disegnaOmbra(QPainter& p, const QRectF& r, double raggio, int passi,
                              double opacita) {
    if (opacita <= 0) return;
    const bool tondo = _vista.tondo;
    const qreal dpr = devicePixelRatioF();
    const QString chiave = QStringLiteral("tavolex-ombra-%1x%2-%3-%4-%5")
                               .arg(width())
                               .arg(height())
                               .arg(int(tondo))
                               .arg(passi)
                               .arg(dpr);
    QPixmap ombra;
    if (!QPixmapCache::find(chiave, &ombra)) {
        ombra = QPixmap((QSizeF(size()) * dpr).toSize());
        ombra.setDevicePixelRatio(dpr);
        ombra.fill(Qt::transparent);
        QPainter o(&ombra);
        o.setRenderHint(QPainter::Antialiasing);
        o.setPen(Qt::NoPen);
        o.setBrush(colori::premuto(12));
        for (int i = passi; i >= 1; --i) {
            const QRectF anello = r.adjusted(-i * 0.7, -i * 0.3, i * 0.7, i * 1.1);
            if (tondo) {
                o.drawEllipse(anello);
            } else {
                o.drawRoundedRect(anello, raggio + i * 0.7, raggio + i * 0.7);
            }
        }
        o.end();
        QPixmapCache::insert(chiave, ombra);
    }
    if (opacita < 1) p.setOpacity(opacita);
    p.drawPixmap(0, 0, ombra);
    if (opacita < 1) p.setOpacity(1);
}

void TavoloTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Aspetto a = mostrato();
    StileTavolo s = _stile(_stato);
    s.testo = a.testo;
    const QRectF r = forma();
    const double raggioBase = _vista.compatto ? 16 : 18;
    // Circle and rounded rectangle meet halfway: the corners grow to half the side.
    const double raggio =
        mescola(raggioBase, std::min(r.width(), r.height()) / 2, std::clamp(a.tondo, 0.0, 1.0));
    const bool ellisse = a.tondo >= 1;
    QPainterPath sagoma;
    if (ellisse) {
        sagoma.addEllipse(r);
    } else {
        sagoma.addRoundedRect(r, raggio, raggio);
    }

    // Elevation 5 at rest, 12 while dragged: the two shadows cross-fade.
    disegnaOmbra(p, r, raggioBase, 3, 1 - a.sollevato);
    disegnaOmbra(p, r, raggioBase, 6, a.sollevato);

    p.setBrush(a.sfondo);
    const double spessore = _vista.bordo ? 3 : 2;
    p.setPen(QPen(a.bordo, spessore));
    const double d = spessore / 2;
    if (ellisse) {
        p.drawEllipse(r.adjusted(d, d, -d, -d));
    } else {
        p.drawRoundedRect(r.adjusted(d, d, -d, -d), std::max(0.0, raggio - d),
                          std::max(0.0, raggio - d));
    }
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(22));
        p.drawPath(sagoma);
    }
    if (_vista.compatto) {
        disegnaCompatto(p, r, s);
    } else {
        disegnaPieno(p, r, s);
    }
}

void TavoloTile::disegnaCompatto(QPainter& p, const QRectF& r, const StileTavolo& s) {
    const QRectF dentro = r.adjusted(12, 10, -12, -10);
    const QFont piccolo = testoDi(font(), 13, true);
    const QString coperti = copertiDi(_stato.tavolo, QStringLiteral("p"));
    const double larghezzaCoperti = QFontMetricsF(piccolo).horizontalAdvance(coperti);
    QFont nome = titolo(26).font;
    const QFontMetricsF mn(nome);
    const double larghezzaNome = dentro.width() - larghezzaCoperti - 6;
    const QString nomeTagliato =
        mn.elidedText(_stato.tavolo.descrizione, Qt::ElideRight, std::max(0.0, larghezzaNome));
    const double base = dentro.top() + mn.ascent();
    p.setPen(s.testo);
    p.setFont(nome);
    p.drawText(QPointF(dentro.left(), base), nomeTagliato);
    p.setFont(piccolo);
    QColor tenue = s.testo;
    tenue.setAlphaF(0.75f);
    p.setPen(tenue);
    p.drawText(QPointF(dentro.left() + mn.horizontalAdvance(nomeTagliato) + 6, base), coperti);

    if (_vista.modifica) {
        disegnaIcona(p, QRectF(dentro.right() - 22, dentro.bottom() - 22, 22, 22), Icona::edit,
                     tenue);
    } else if (_stato.comandaId) {
        const QFont importo = testoDi(font(), 14, true);
        const QFont ora = testoDi(font(), 12);
        p.setPen(s.testo);
        p.setFont(importo);
        p.drawText(QPointF(dentro.left(), dentro.bottom() - QFontMetricsF(ora).height() - 2),
                   euro(_stato.totaleCent) + QStringLiteral(" €"));
        p.setPen(tenue);
        p.setFont(ora);
        p.drawText(QPointF(dentro.left(), dentro.bottom() - 2),
                   QStringLiteral("da ") + oraDa(_stato.apertaIl));
    }
}

void TavoloTile::disegnaPieno(QPainter& p, const QRectF& r, const StileTavolo& s) {
    // A circle's usable width is narrower than its box.
    const QRectF dentro = _vista.tondo ? r.adjusted(r.width() * 0.15, r.height() * 0.15,
                                                    -r.width() * 0.15, -r.height() * 0.15)
                                       : r.adjusted(8, 6, -8, -6);
    QStringList righe;
    QList<QFont> font;
    righe << _stato.tavolo.descrizione;
    // Fitting the name measures it at many sizes: done once per name and width.
    const QString chiave =
        _stato.tavolo.descrizione + QLatin1Char('/') + QString::number(qRound(dentro.width()));
    if (chiave != _chiaveNome) {
        _fontNome = adatta(_stato.tavolo.descrizione, 30, dentro.width());
        _chiaveNome = chiave;
    }
    font << _fontNome;
    righe << copertiDi(_stato.tavolo, QStringLiteral(" coperti"));
    font << testoDi(this->font(), 12);
    if (_stato.comandaId) {
        righe << euro(_stato.totaleCent) + QStringLiteral(" €");
        font << testoDi(this->font(), 13, true);
        righe << QStringLiteral("da ") + oraDa(_stato.apertaIl);
        font << testoDi(this->font(), 11);
    }
    double altezza = 0;
    for (const QFont& f : font) altezza += QFontMetricsF(f).height();
    double y = r.center().y() - altezza / 2;
    QColor tenue = s.testo;
    tenue.setAlphaF(0.8f);
    for (int i = 0; i < righe.size(); ++i) {
        const QFontMetricsF m(font[i]);
        p.setFont(font[i]);
        p.setPen(i == 0 ? s.testo : tenue);
        p.drawText(QRectF(dentro.left(), y, dentro.width(), m.height()), Qt::AlignCenter,
                   m.elidedText(righe[i], Qt::ElideRight, dentro.width()));
        y += m.height();
    }
    if (_vista.modifica) {
        QColor icona = s.testo;
        icona.setAlphaF(0.55f);
        const double dentroBordo = _vista.tondo ? 22 : 8;
        disegnaIcona(p, QRectF(r.right() - dentroBordo - 16, r.top() + dentroBordo, 16, 16),
                     Icona::openWith, icona);
    }
}

SalaVuota::SalaVuota(const QString& testo, QWidget* parent) : QLabel(testo, parent) {
    setObjectName(QStringLiteral("sala_vuota"));
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgba(coloreTestoSecondario).name()));
}

}  // namespace tavolex::ui
