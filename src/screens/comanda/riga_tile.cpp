/*
 * Draws one order row and, while it is selected, the tools below it. New data comes in through
 * imposta(), which stores the row and the selection, drops the cached measures, sets the colours a
 * fade starts from and refreshes the tools. misura() works out where the texts go at a given
 * width; height, painting, tool placement and tap area all rest on it, so they agree with one
 * another. The tools keep no row of their own: when pressed, they hand the stored one to the
 * callbacks in AzioniRiga.
 */
#include "screens/comanda/riga_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "screens/comanda/pezzi_comanda.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/misure.h"
#include "ui/theme.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kMargineX = spazio::medio;
constexpr int kMargineY = spazio::comodo;
// misura() starts the description after this column and paintEvent() draws the quantity inside it.
constexpr int kColonnaQuantita = 34;
constexpr int kAltezzaMinima = 52;
constexpr int kRaggio = 12;
// A long note keeps the row short; the ticket prints it whole.
constexpr int kRigheDettagli = 3;

// Both words are measured in misura() and drawn in paintEvent(); the fonts used there must stay
// the same, or the room kept on the right no longer fits.
const QString kNuovo = QStringLiteral("NUOVO");
const QString kOmaggio = QStringLiteral("omaggio");

}  // namespace

// A part that is missing adds nothing, so a plain row gives an empty string, which misura() and
// paintEvent() take as no details block. With two children, one at 0 and one at 150 cents, only
// the second is followed by its price.
QString dettagliRiga(const RigaVista& riga) {
    QStringList parti;
    for (const RigaComanda& figlio : riga.figli) {
        parti << (figlio.prezzoCent != 0
                      ? figlio.descrizione + QLatin1Char(' ') + euro(figlio.prezzoCent)
                      : figlio.descrizione);
    }
    // Tested for presence, not for value: an original price of 0 is still reported.
    if (riga.riga.prezzoOriginaleCent) {
        parti << QStringLiteral("prezzo cambiato, era ") + euro(*riga.riga.prezzoOriginaleCent);
    }
    if (riga.riga.nota && !riga.riga.nota->isEmpty()) {
        parti << QStringLiteral("“") + *riga.riga.nota + QStringLiteral("”");
    }
    return parti.join(QStringLiteral(" · "));
}

RigaTile::RigaTile(const AzioniRiga* azioni, QWidget* parent)
    : QAbstractButton(parent), _azioni(azioni), _transizione(this) {
    setCursor(Qt::PointingHandCursor);
    // A tap on the row leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Fixed);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Looked up at the tap, with the row as it is then. An empty std::function throws when
        // called, hence the test here and in the tools.
        if (_azioni->tocca) _azioni->tocca(_riga);
    });
}

// Returns early when neither the row nor the selection differs, so repeated emissions cost no
// measuring or repaint. The first call always goes through and shows its colours without a fade.
bool RigaTile::imposta(const RigaVista& riga, bool scelta) {
    if (_impostata && riga == _riga && scelta == _scelta) return false;
    // Read before _riga is replaced below, because nuova() answers from the stored row.
    const bool eraNuova = nuova();
    const bool aspetto = _impostata && (scelta != _scelta || eraNuova != !riga.riga.stampataIl);
    if (aspetto) {
        // The change starts from what is on screen now, a running one included.
        const double t = _transizione.progresso();
        // fondo() and bordo() still give the old targets here, since _riga and _scelta are
        // assigned only afterwards. Moving this below the assignments would make the fade start
        // from the wrong colour.
        _fondoDa = mescola(_fondoDa, fondo(), t);
        _bordoDa = mescola(_bordoDa, bordo(), t);
    }
    _riga = riga;
    _scelta = scelta;
    _dettagli = dettagliRiga(riga);
    // No real width is -1, so the next misura() call measures again with the new texts.
    _misura.larghezza = -1;
    // With equal start and target the blend has nothing to cross: a new quantity alone shows the
    // final colours at once, even if a fade was running.
    if (!_impostata || !aspetto) {
        _fondoDa = fondo();
        _bordoDa = bordo();
    }
    _impostata = true;
    setAccessibleName(riga.riga.descrizione);
    // What the row draws besides its name, for a screen reader.
    QStringList parlato{testoQuantita()};
    if (!_dettagli.isEmpty()) parlato << _dettagli;
    if (omaggio()) parlato << kOmaggio;
    setAccessibleDescription(parlato.join(QStringLiteral(" · ")));
    if (aspetto) _transizione.avvia();
    // The tools are built at the first selection and then kept, so rows that are never selected do
    // not pay for them.
    if (_scelta && _strumenti == nullptr) creaStrumenti();
    if (_strumenti != nullptr) aggiornaStrumenti();
    update();
    return true;
}

QString RigaTile::testoQuantita() const {
    return qta(_riga.riga.quantita) + QStringLiteral("×");
}

QString RigaTile::testoImporto() const {
    return euro(_riga.importoPienoCent());
}

QColor RigaTile::fondo() const {
    if (_scelta) return QColor::fromRgba(C.petrolioVelo);
    if (nuova()) return QColor::fromRgba(colori::kNuovoFondo);
    // White with alpha 0 rather than Qt::transparent, whose colour channels are black.
    QColor nessuno = colori::bianco();
    nessuno.setAlpha(0);
    return nessuno;
}

QColor RigaTile::bordo() const {
    QColor c = QColor::fromRgba(C.petrolio);
    // The same colour at alpha 0, so a fade of the border changes its opacity alone.
    if (!_scelta) c.setAlpha(0);
    return c;
}

// Remembers the last width only. The reference points at that one cache, so a call with another
// width overwrites what an earlier caller still holds.
const RigaTile::Misura& RigaTile::misura(int larghezza) const {
    if (_misura.larghezza == larghezza) return _misura;
    Misura m;
    m.larghezza = larghezza;
    const QFontMetrics importo(fontDa(font(), Testo::corpo, QFont::Bold));
    int destra = importo.horizontalAdvance(testoImporto());
    if (omaggio()) {
        // The gift word stands above the struck amount, so the column needs the wider of the two,
        // not their sum.
        destra = std::max(
            destra,
            QFontMetrics(fontDa(font(), Testo::piccolo, QFont::Bold)).horizontalAdvance(kOmaggio));
    }
    // 14 is the pill's inner padding and 8 the gap before the amount, as in paintEvent(). An
    // amount 50 wide and a word 40 wide give 50 + 40 + 14 + 8 = 112.
    if (nuova()) {
        destra +=
            QFontMetrics(fontDa(font(), Testo::piccolo, QFont::Bold)).horizontalAdvance(kNuovo) +
            14 + 8;
    }
    m.destra = destra;
    const int x = kMargineX + kColonnaQuantita;
    // The text keeps at least 40 pixels, however narrow the tile or wide the amount.
    const int testo = std::max(40, larghezza - x - kMargineX - destra - 8);
    const QRect spazio(x, kMargineY, testo, 100000);
    m.descrizione = QFontMetrics(fontDa(font(), Testo::corpo, QFont::Bold))
                        .boundingRect(spazio, Qt::TextWordWrap, _riga.riga.descrizione);
    // boundingRect() may answer a narrower box; the full width is restored so that paintEvent()
    // wraps the words at the same points.
    m.descrizione.setWidth(testo);
    // QRect::bottom() is the last row inside the rectangle, so the first free one is one further.
    int fondo = m.descrizione.bottom() + 1;
    if (!_dettagli.isEmpty()) {
        const QFont f = fontDa(font(), Testo::didascalia, QFont::Normal);
        const int righe = righeTesto(_dettagli, f, testo, kRigheDettagli);
        const int alto = qCeil(QFontMetricsF(f).lineSpacing() * righe);
        m.dettagli = QRect(x, fondo + 2, testo, alto);
        fondo = m.dettagli.bottom() + 1;
    }
    m.altezza = std::max(kAltezzaMinima, fondo + kMargineY);
    _misura = m;
    return _misura;
}

int RigaTile::altezzaRiga() const {
    return misura(width()).altezza;
}

// While selected, the tools add their own height at the inner width plus one margin below;
// resizeEvent() takes the same margins off again.
int RigaTile::heightForWidth(int larghezza) const {
    int altezza = misura(larghezza).altezza;
    if (_scelta && _strumenti != nullptr) {
        altezza += _strumenti->heightForWidth(larghezza - 2 * kMargineX) + kMargineY;
    }
    return altezza;
}

QSize RigaTile::sizeHint() const {
    // 380 stands in for the width while the tile has none.
    const int larghezza = width() > 0 ? width() : 380;
    return {larghezza, heightForWidth(larghezza)};
}

bool RigaTile::hitButton(const QPoint& punto) const {
    // The tools below the row are buttons of their own; the space between
    // them does not toggle the selection.
    return rect().contains(punto) && punto.y() < altezzaRiga();
}

void RigaTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (_strumenti != nullptr && _scelta) {
        const int sopra = altezzaRiga();
        // The height is held at 0 while the tile is still too short for its tools.
        _strumenti->setGeometry(kMargineX, sopra, width() - 2 * kMargineX,
                                std::max(0, height() - sopra - kMargineY));
    }
}

void RigaTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Misura& m = misura(width());
    const double t = _transizione.progresso();
    const QColor fondo = mescola(_fondoDa, this->fondo(), t);
    const QColor bordo = mescola(_bordoDa, this->bordo(), t);
    // Drawn one pixel in, so the 2-pixel border falls inside the widget and is not cut.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(bordo.alpha() > 0 ? QPen(bordo, 2) : QPen(Qt::NoPen));
    p.setBrush(fondo);
    p.drawRoundedRect(r, kRaggio, kRaggio);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(14));
        p.drawRoundedRect(r, kRaggio, kRaggio);
    }

    const QColor scuro = colori::testo();
    const QColor marrone = QColor::fromRgba(colori::kNuovo);
    const QFont grassetto = fontDa(font(), Testo::corpo, QFont::Bold);
    p.setFont(grassetto);
    p.setPen(scuro);
    p.drawText(QRect(kMargineX, kMargineY, kColonnaQuantita, QFontMetrics(grassetto).height()),
               Qt::AlignLeft | Qt::AlignTop, testoQuantita());
    p.drawText(m.descrizione, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               _riga.riga.descrizione);
    if (!_dettagli.isEmpty()) {
        p.setPen(marrone);
        disegnaRighe(p, _dettagli, fontDa(font(), Testo::didascalia, QFont::Normal), m.dettagli,
                     kRigheDettagli);
    }

    // The right column: the amount at the edge, "NUOVO" before it.
    int destra = width() - kMargineX;
    const QFontMetrics fm(grassetto);
    const QString importo = testoImporto();
    if (omaggio()) {
        const QFont piccolo = fontDa(font(), Testo::piccolo, QFont::Bold);
        p.setFont(piccolo);
        p.setPen(colori::successo());
        const int alto = QFontMetrics(piccolo).height();
        p.drawText(QRect(destra - 200, kMargineY, 200, alto), Qt::AlignRight | Qt::AlignTop,
                   kOmaggio);
        QFont barrato = grassetto;
        barrato.setStrikeOut(true);
        p.setFont(barrato);
        p.setPen(colori::testoSecondario());
        p.drawText(QRect(destra - 200, kMargineY + alto, 200, fm.height()),
                   Qt::AlignRight | Qt::AlignTop, importo);
        // Moves left by the wider line, as misura() reserved, so the pill clears both.
        destra -= std::max(fm.horizontalAdvance(importo),
                           QFontMetrics(piccolo).horizontalAdvance(kOmaggio));
    } else {
        p.setFont(grassetto);
        p.setPen(scuro);
        p.drawText(QRect(destra - 200, kMargineY, 200, fm.height()), Qt::AlignRight | Qt::AlignTop,
                   importo);
        destra -= fm.horizontalAdvance(importo);
    }
    if (nuova()) {
        const QFont f = fontDa(font(), Testo::piccolo, QFont::Bold);
        const int larghezza = QFontMetrics(f).horizontalAdvance(kNuovo) + 14;
        const QRectF pillola(destra - 8 - larghezza, kMargineY, larghezza, 20);
        p.setPen(QPen(marrone, 1));
        p.setBrush(QColor::fromRgba(colori::kNuovoFondo));
        // The half pixel puts the 1-pixel outline on whole pixels and keeps it sharp.
        p.drawRoundedRect(pillola.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setFont(f);
        p.setPen(marrone);
        p.drawText(pillola, Qt::AlignCenter, kNuovo);
    }
}

// Runs once per tile. The callbacks read _riga when pressed, so the same buttons serve each later
// value of the row.
void RigaTile::creaStrumenti() {
    _strumenti = new QWidget(this);
    _strumenti->setObjectName(QStringLiteral("strumenti_riga"));
    auto* colonna = new QVBoxLayout(_strumenti);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    auto* prima = new QHBoxLayout;
    prima->setSpacing(spazio::normale);
    prima->addWidget(new IconaQuadra(Icona::remove, QStringLiteral("Togli uno"), [this] {
        if (_azioni->togliUno) _azioni->togliUno(_riga);
    }));
    prima->addWidget(new IconaQuadra(Icona::add, QStringLiteral("Aggiungi uno"), [this] {
        if (_azioni->aggiungiUno) _azioni->aggiungiUno(_riga);
    }));
    prima->addWidget(new IconaQuadra(Icona::stickyNote, QStringLiteral("Nota"), [this] {
        if (_azioni->nota) _azioni->nota(_riga.riga);
    }));
    prima->addStretch(1);
    // Circle n is stored at index n - 1, the order aggiornaStrumenti() counts on.
    for (int n = 1; n <= 4; ++n) {
        auto* tondo = new Tondo(QString::number(n), QStringLiteral("Uscita %1").arg(n), [this, n] {
            if (_azioni->uscita) _azioni->uscita(_riga, n);
        });
        prima->addWidget(tondo);
        _uscite << tondo;
    }
    colonna->addLayout(prima);

    auto* seconda = new LayoutFlusso(nullptr, spazio::normale, spazio::ridotto);
    // Takes a pointer to a member of AzioniRiga, so the callback is looked up at the press, not
    // when the button is built.
    const auto chiama = [this](std::function<void(const RigaVista&)> AzioniRiga::*azione) {
        return [this, azione] {
            if (_azioni->*azione) (_azioni->*azione)(_riga);
        };
    };
    _omaggio =
        new Azione(Icona::cardGiftcard, QStringLiteral("Omaggio"), chiama(&AzioniRiga::omaggio),
                   [this] { return omaggio() ? colori::testo() : colori::successo(); });
    _prezzo = new Azione(Icona::sell, QStringLiteral("Prezzo"), chiama(&AzioniRiga::prezzo),
                         [] { return colori::testo(); });
    _varianti = new Azione(Icona::tune, QStringLiteral("Varianti"), chiama(&AzioniRiga::varianti),
                           [] { return colori::testo(); });
    _allergeni = new Azione(
        Icona::info, QStringLiteral("Allergeni"),
        [this] {
            if (_azioni->allergeni && _riga.riga.prodottoId) {
                _azioni->allergeni(*_riga.riga.prodottoId);
            }
        },
        [] { return colori::testo(); });
    for (Azione* a : {_omaggio, _prezzo, _varianti, _allergeni}) seconda->addWidget(a);
    colonna->addLayout(seconda);
}

void RigaTile::aggiornaStrumenti() {
    _strumenti->setVisible(_scelta);
    // Hidden tools may go stale: selecting the row again passes through imposta(), which refreshes
    // them.
    if (!_scelta) return;
    // A giro of 2 checks the circle at index 1; a value outside 1 to 4 leaves all of them
    // unchecked.
    for (int i = 0; i < _uscite.size(); ++i) _uscite[i]->setChecked(_riga.riga.giro == i + 1);
    _omaggio->setTesto(omaggio() ? QStringLiteral("Togli omaggio") : QStringLiteral("Omaggio"));
    _prezzo->setHidden(omaggio());
    const bool conOpzioni =
        std::any_of(_riga.figli.begin(), _riga.figli.end(),
                    [](const RigaComanda& f) { return f.opzioneId.has_value(); });
    // Offered only while the row is unsent and at least one child comes from an option; plain
    // variations do not count.
    _varianti->setHidden(!(nuova() && conOpzioni));
    _allergeni->setHidden(!_riga.riga.prodottoId.has_value());
    // Hiding or showing a button can change how the line wraps, so the layout must forget the
    // height it worked out before.
    _strumenti->layout()->invalidate();
}

}  // namespace tavolex::ui
