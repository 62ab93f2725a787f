#include "screens/sala/tavolo_tile.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/codici.h"
#include "data/piantina.h"
#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/icone.h"
#include "ui/theme.h"
#include "util/conteggio.h"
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

// The full content never shrinks below these: the smallest text size, and
// the smallest share of the full sizes.
constexpr int kTestoMinimo = 8;
// A tile's text at full size, before it shrinks with the tile: the table's
// name, read across the room, and the smallest line under it.
constexpr Testo kNomeTavolo{30};
constexpr Testo kRigaMinuta{11};
constexpr double kScalaMinima = 0.5;

// The fonts of the full content: the name's heading, and the plain and the
// bold text of the other lines.
enum class Carattere : quint32 { nome, testo, grassetto };

// Widths, cut texts and line heights, measured once per font and text. Every
// new state lays a tile's lines out again at a size or two, and shaping the
// text is the costly part; the tiles share most of their texts. UI thread only.
class Misure {
public:
    // The base of the plain and bold texts; a new one forgets what was measured.
    void base(const QFont& f) {
        if (f == _base) return;
        _base = f;
        _larghezze.clear();
        _tagli.clear();
        _altezze.clear();
    }
    QFont font(Carattere c, int px) const {
        if (c == Carattere::nome) return titolo(px).font;
        QFont f = _base;
        f.setPixelSize(px);
        f.setBold(c == Carattere::grassetto);
        return f;
    }
    double larghezza(Carattere c, int px, const QString& testo) {
        const auto chiave = std::make_pair(codice(c, px), testo);
        if (const auto it = _larghezze.constFind(chiave); it != _larghezze.cend()) return *it;
        if (_larghezze.size() >= kVoci) _larghezze.clear();
        const double w = QFontMetricsF(font(c, px)).horizontalAdvance(testo);
        _larghezze.insert(chiave, w);
        return w;
    }
    // The text cut with an ellipsis to the width.
    QString tagliato(Carattere c, int px, const QString& testo, double larghezza) {
        const auto chiave =
            std::make_pair((quint64(codice(c, px)) << 32) | quint64(larghezza * 4), testo);
        if (const auto it = _tagli.constFind(chiave); it != _tagli.cend()) return *it;
        if (_tagli.size() >= kVoci) _tagli.clear();
        const QString t = QFontMetricsF(font(c, px)).elidedText(testo, Qt::ElideRight, larghezza);
        _tagli.insert(chiave, t);
        return t;
    }
    double altezza(Carattere c, int px) {
        const quint32 chiave = codice(c, px);
        if (const auto it = _altezze.constFind(chiave); it != _altezze.cend()) return *it;
        const double h = QFontMetricsF(font(c, px)).height();
        _altezze.insert(chiave, h);
        return h;
    }

private:
    static quint32 codice(Carattere c, int px) {
        return (static_cast<quint32>(c) << 16) | static_cast<quint32>(px);
    }
    static constexpr qsizetype kVoci = 4096;
    QFont _base;
    QHash<std::pair<quint32, QString>, double> _larghezze;
    QHash<std::pair<quint64, QString>, QString> _tagli;
    QHash<quint32, double> _altezze;
};

Misure& misure() {
    static Misure m;
    return m;
}

// The biggest heading size up to `massimo` whose text fits the width.
int adatta(const QString& testo, int massimo, double larghezza) {
    const double pieno = misure().larghezza(Carattere::nome, massimo, testo);
    if (pieno <= larghezza) return massimo;
    // Widths grow with the size: start from the size in proportion, then
    // step down while hinting still makes it too wide.
    int px = std::clamp(static_cast<int>(massimo * larghezza / pieno), kTestoMinimo, massimo);
    while (px > kTestoMinimo && misure().larghezza(Carattere::nome, px, testo) > larghezza) --px;
    return px;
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
    QFont nome = titolo(Testo::titoloPagina).font;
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
        const Riga importo = importoCompatto(r);
        const QFont ora = testoDi(font(), 12);
        p.setPen(s.testo);
        p.setFont(importo.font);
        p.drawText(importo.dove.bottomLeft(), importo.testo);
        p.setPen(tenue);
        p.setFont(ora);
        p.drawText(QPointF(dentro.left(), dentro.bottom() - 2),
                   QStringLiteral("da ") + oraDa(_stato.apertaIl));
    }
}

TavoloTile::Riga TavoloTile::importoCompatto(const QRectF& r) const {
    const QRectF dentro = r.adjusted(12, 10, -12, -10);
    const QString testo = euro(_stato.totaleCent) + QStringLiteral(" €");
    // A long amount shrinks before it is cut.
    // Whole pixels, one spare: the widths measured here are rounded.
    const QFont f = fontCheEntra(testoDi(font(), 14, true), testo,
                                 static_cast<int>(dentro.width()) - 1, kTestoMinimo);
    const QFontMetricsF m(f);
    const QString mostrato = m.elidedText(testo, Qt::ElideRight, dentro.width());
    // On the baseline above the time's line.
    const double base = dentro.bottom() - QFontMetricsF(testoDi(font(), 12)).height() - 2;
    return {mostrato, f,
            QRectF(dentro.left(), base - m.ascent(), m.horizontalAdvance(mostrato), m.ascent())};
}

TavoloTile::Disposizione TavoloTile::disponiPieno(const QRectF& r) const {
    QStringList testi{_stato.tavolo.descrizione, _stato.tavolo.coperti
                                                     ? testoCoperti(*_stato.tavolo.coperti)
                                                     : QStringLiteral("- coperti")};
    if (_stato.comandaId) {
        testi << euro(_stato.totaleCent) + QStringLiteral(" €")
              << QStringLiteral("da ") + oraDa(_stato.apertaIl);
    }
    // Laid out once per content and size.
    ChiaveDisposizione chiave{testi, r.size(), _vista.tondo, _vista.modifica};
    if (chiave == _chiaveDisposizione) return _disposizione;
    misure().base(font());

    // A circle's usable width is narrower than its box.
    const QRectF dentro = _vista.tondo ? r.adjusted(r.width() * 0.15, r.height() * 0.15,
                                                    -r.width() * 0.15, -r.height() * 0.15)
                                       : r.adjusted(8, 6, -8, -6);
    Disposizione d;
    if (_vista.modifica) {
        // Near the top-right corner, in the plan's units: the icon scales with
        // the plan like the table it sits on.
        const QSizeF pianta = misuraTavolo(_stato.tavolo.forma, _stato.tavolo.coperti);
        const double scala = pianta.width() > 0 ? r.width() / pianta.width() : 1;
        const double dentroBordo = (_vista.tondo ? 22 : 8) * scala;
        const double lato = 16 * scala;
        d.icona = QRectF(r.right() - dentroBordo - lato, r.top() + dentroBordo, lato, lato);
    }
    const QRectF libera = d.icona.adjusted(-3, -3, 3, 3);

    // The lines at `k` times their size, the name within `larghezzaNome`,
    // from `alto` down (none: centred); answers where they end, whether each
    // one shows whole inside the table, and the share of their size at which
    // they would fit it (below 1 when they do not; the name fits its width
    // by itself).
    struct Esito {
        double fondo;
        bool interi;
        double quota;
    };
    struct Linea {
        Carattere carattere;
        int px;
    };
    QList<Linea> linee;
    const auto disponi = [&](double k, double larghezzaNome, std::optional<double> alto) {
        const auto px = [k](int pixel) {
            return std::max(kTestoMinimo, static_cast<int>(std::lround(pixel * k)));
        };
        linee = {{Carattere::nome, adatta(testi[0], px(kNomeTavolo.px), larghezzaNome)},
                 {Carattere::testo, px(Testo::piccolo.px)}};
        if (testi.size() > 2)
            linee << Linea{Carattere::grassetto, px(Testo::didascalia.px)}
                  << Linea{Carattere::testo, px(kRigaMinuta.px)};
        double altezza = 0;
        for (const Linea& l : linee) altezza += misure().altezza(l.carattere, l.px);
        double y = alto.value_or(r.center().y() - altezza / 2);
        double quota = (dentro.bottom() - alto.value_or(dentro.top())) / altezza;
        bool tagliata = false;
        d.righe.clear();
        for (qsizetype i = 0; i < linee.size(); ++i) {
            const Linea& l = linee[i];
            const double misura = i == 0 ? larghezzaNome : dentro.width();
            const double alta = misure().altezza(l.carattere, l.px);
            QString testo = testi[i];
            double larghezza = misure().larghezza(l.carattere, l.px, testo);
            // The name was fitted to its width already.
            if (i > 0) quota = std::min(quota, misura / larghezza);
            if (larghezza > misura) {
                testo = misure().tagliato(l.carattere, l.px, testo, misura);
                larghezza = std::min(misure().larghezza(l.carattere, l.px, testo), misura);
                tagliata = true;
            }
            d.righe.append(
                {testo, {}, QRectF(dentro.center().x() - larghezza / 2, y, larghezza, alta)});
            y += alta;
        }
        return Esito{y, quota >= 1 && !tagliata, quota};
    };
    // The biggest size, up to the full one, at which every line shows whole
    // inside the table: a crowded plan shrinks the tables and their texts.
    // Sizes grow the texts in proportion, so the share is worked out from
    // the full size, then checked.
    double k = 1;
    Esito esito = disponi(k, dentro.width(), std::nullopt);
    if (esito.quota < 1) {
        k = std::max(kScalaMinima, std::floor(esito.quota * 20) / 20);
        esito = disponi(k, dentro.width(), std::nullopt);
    }
    while (esito.quota < 1 && k > kScalaMinima) {
        k = std::max(kScalaMinima, k - 0.05);
        esito = disponi(k, dentro.width(), std::nullopt);
    }

    if (!d.icona.isEmpty() && d.righe.first().dove.intersects(libera)) {
        // The name meets the move icon: the lines start under the icon when
        // they still fit the table, else the name narrows to keep clear of it
        // on both sides, so it stays centred.
        if (!disponi(k, dentro.width(), libera.bottom()).interi) {
            disponi(k, std::max(0.0, 2 * (libera.left() - dentro.center().x())), std::nullopt);
        }
    }
    for (qsizetype i = 0; i < d.righe.size(); ++i) {
        d.righe[i].font = misure().font(linee[i].carattere, linee[i].px);
    }
    _chiaveDisposizione = std::move(chiave);
    _disposizione = d;
    return d;
}

QRectF TavoloTile::rettangoloNome() const {
    return disponiPieno(forma()).righe.first().dove;
}

QRectF TavoloTile::rettangoloIcona() const {
    return disponiPieno(forma()).icona;
}

void TavoloTile::disegnaPieno(QPainter& p, const QRectF& r, const StileTavolo& s) {
    const Disposizione d = disponiPieno(r);
    QColor tenue = s.testo;
    tenue.setAlphaF(0.8f);
    for (int i = 0; i < d.righe.size(); ++i) {
        const Riga& riga = d.righe[i];
        p.setFont(riga.font);
        p.setPen(i == 0 ? s.testo : tenue);
        p.drawText(riga.dove.adjusted(-2, 0, 2, 0), Qt::AlignCenter, riga.testo);
    }
    if (!d.icona.isEmpty()) {
        QColor icona = s.testo;
        icona.setAlphaF(0.55f);
        disegnaIcona(p, d.icona, Icona::openWith, icona);
    }
}

SalaVuota::SalaVuota(const QString& testo, QWidget* parent) : QLabel(testo, parent) {
    setObjectName(QStringLiteral("sala_vuota"));
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setPixelSize(Testo::evidenza.px);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgba(coloreTestoSecondario).name()));
}

}  // namespace tavolex::ui
