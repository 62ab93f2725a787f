/*
 * Keeps two views of the same business data up to date, the wide side panel and the narrow header.
 * The constructor creates all the labels, then watches the two lists of open bills and asks once
 * for the last close and the business; each reply stores its value and rewrites the labels that
 * depend on it. Time comes from outside through tic, which remembers the moment it was given so
 * that a late reply can be drawn with it. Both views are written whichever of them is visible, so
 * a change of layout needs no refresh.
 */
#include "screens/accesso/pannello_accesso.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "screens/accesso/pezzi_accesso.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "util/conteggio.h"

namespace tavolex::ui {

namespace {

// Also the header's title as long as the business is not known.
const QString kProdotto = QStringLiteral("TAVOLEX Zelto");
// The side panel's logo and the room between it and the product's two words.
constexpr int kLogoPannello = 44;
constexpr int kSpazioMarchio = spazio::comodo;
// The clock, the biggest text of the program.
constexpr Testo kOrologio{50};

QLabel* biancoGrassetto(const QString& testo, Testo dimensione, QWidget* parent) {
    auto* l = etichetta(testo, dimensione, QFont::Bold, parent);
    colora(l, [] { return colori::bianco(); });
    return l;
}

QLabel* grigioMenu(const QString& testo, Testo dimensione, QWidget* parent) {
    auto* l = etichetta(testo, dimensione, QFont::DemiBold, parent);
    colora(l, [] { return QColor(C.grigioMenu); });
    return l;
}

}  // namespace

PannelloAccesso::PannelloAccesso(ZeltoRepo& repo, ContoRepo& conto, QWidget* schermata)
    : QObject(schermata),
      _tavoli(new Osservazione<QList<TavoloStato>>(this)),
      _banco(new Osservazione<QList<ContoBanco>>(this)) {
    // The widgets come before the subscriptions, because the replies write straight into their
    // labels.
    _pannello = _creaPannello(schermata);
    _intestazione = _creaIntestazione(schermata);
    repo.tavoliAperti(_tavoli, _tavoli->suValore(), _tavoli->suErrore());
    connect(_tavoli, &OsservazioneBase::arrivata, this, &PannelloAccesso::_aggiornaConti);
    repo.contiBancoAperti(_banco, _banco->suValore(), _banco->suErrore());
    connect(_banco, &OsservazioneBase::arrivata, this, &PannelloAccesso::_aggiornaConti);
    dopo(schermata, repo.ultimaChiusura(), [this](const std::optional<QString>& chiusura) {
        _chiusura = chiusura;
        // Draws the close with the moment of the last tick instead of waiting for the next one.
        tic(_adesso);
    });
    dopo(schermata, conto.azienda(), [this](const std::optional<Azienda>& azienda) {
        _azienda = azienda;
        _aggiornaAzienda();
    });
    // First drawing: whatever has not arrived yet shows as 0 bills and as no business name.
    _aggiornaConti();
    _aggiornaAzienda();
}

int PannelloAccesso::contiAperti() const {
    // Generic because the two observations hold lists of different types. With three open tables
    // and the counter's list still to come, the sum is 3 + 0.
    const auto quanti = [](const auto& osservazione) {
        return osservazione->valore() ? static_cast<int>(osservazione->valore()->size()) : 0;
    };
    return quanti(_tavoli) + quanti(_banco);
}

void PannelloAccesso::tic(const QDateTime& adesso) {
    _adesso = adesso;
    _ora->setText(_adesso.toString(QStringLiteral("HH:mm")));
    // The locale is fixed, so day and month names are Italian whatever the system's language.
    _data->setText(QLocale(QLocale::Italian, QLocale::Italy)
                       .toString(_adesso, QStringLiteral("dddd d MMMM yyyy")));
    // _chiusura has two levels: the outer one is empty until the reply comes, the inner one when
    // the reply holds no close. Both end up as "-".
    _chiusuraPannello->setText(
        quandoChiusura(_chiusura ? *_chiusura : std::optional<QString>(), _adesso));
}

QString PannelloAccesso::quandoChiusura(const std::optional<QString>& chiusura,
                                        const QDateTime& adesso) {
    if (!chiusura) return QStringLiteral("-");
    const QDateTime quando = QDateTime::fromString(chiusura->trimmed(), Qt::ISODate);
    if (!quando.isValid()) return QStringLiteral("-");
    // Calendar days, not elapsed hours: a close at 23:50 read at 00:10 gives 1 and so "ieri
    // 23:50", though only twenty minutes have passed. A close dated after today gives a negative
    // number and falls through to the plain date.
    const qint64 giorni = quando.date().daysTo(adesso.date());
    const QString ora = quando.time().toString(QStringLiteral("HH:mm"));
    if (giorni == 0) return QStringLiteral("oggi ") + ora;
    if (giorni == 1) return QStringLiteral("ieri ") + ora;
    return quando.date().toString(QStringLiteral("dd/MM/yyyy"));
}

void PannelloAccesso::adattaMarchio(int larghezzaPannello) {
    // "TAVOLEX" and "Zelto" shrink together until the pair fits beside the logo.
    const QMargins m = _pannello->layout()->contentsMargins();
    // Two gaps are taken off, one after the logo and one between the words. If the side margins
    // were 24 and the gap 12, a panel of 300 would leave 300 - 48 - 44 - 24 = 184 pixels for the
    // text.
    const int spazio =
        larghezzaPannello - m.left() - m.right() - kLogoPannello - 2 * kSpazioMarchio;
    QFont grande = _tavolex->font();
    QFont piccolo = _zelto->font();
    // Tries 13 scales, from 1.0 down to 0.4 in steps of 0.05, and stops at the first that fits; if
    // none does, the smallest stays. Each call starts again from full size, so the words grow back
    // when the panel widens.
    for (int passo = 0; passo <= 12; ++passo) {
        const double scala = 1.0 - passo * 0.05;
        grande.setPixelSize(static_cast<int>(std::lround(Testo::titoloScheda.px * scala)));
        piccolo.setPixelSize(static_cast<int>(std::lround(Testo::sottotitolo.px * scala)));
        if (QFontMetrics(grande).horizontalAdvance(_tavolex->text()) +
                QFontMetrics(piccolo).horizontalAdvance(_zelto->text()) <=
            spazio) {
            break;
        }
    }
    // An unchanged font is not set again, which spares a needless new layout.
    if (_tavolex->font() != grande) _tavolex->setFont(grande);
    if (_zelto->font() != piccolo) _zelto->setFont(piccolo);
}

QWidget* PannelloAccesso::_creaPannello(QWidget* schermata) {
    // Dark, with a large translucent circle at the lower right.
    auto* pannello = new Sfondo(
        [](QPainter& p, const QRect& r) {
            p.fillRect(r, QColor(C.notte));
            QColor cerchio(C.petrolio);
            cerchio.setAlphaF(0.35);
            p.setPen(Qt::NoPen);
            p.setBrush(cerchio);
            // The circle follows the width: at 400 pixels the radius is 220 and the centre lies 55
            // pixels from the right edge and 44 from the bottom, so part of it falls outside the
            // panel and is cut off.
            const double raggio = r.width() * 0.55;
            p.drawEllipse(QPointF(r.width() - raggio * 0.25, r.height() - raggio * 0.2), raggio,
                          raggio);
        },
        schermata);
    pannello->setObjectName(QStringLiteral("pannello"));
    auto* colonna = new QVBoxLayout(pannello);
    colonna->setContentsMargins(margini::pannello);
    colonna->setSpacing(spazio::ridotto);

    auto* marchio = new QHBoxLayout;
    marchio->setSpacing(kSpazioMarchio);
    marchio->addWidget(new LogoZelto(kLogoPannello, pannello));
    _tavolex = etichettaTitolo(QStringLiteral("TAVOLEX"), Testo::titoloScheda, pannello);
    colora(_tavolex, [] { return colori::bianco(); });
    marchio->addWidget(_tavolex);
    _zelto = grigioMenu(QStringLiteral("Zelto"), Testo::sottotitolo, pannello);
    marchio->addWidget(_zelto);
    marchio->addStretch(1);
    colonna->addLayout(marchio);
    colonna->addSpacing(spazio::esteso);

    _nomeAzienda = biancoGrassetto({}, Testo::sottotitolo, pannello);
    _nomeAzienda->setObjectName(QStringLiteral("nome_azienda"));
    _nomeAzienda->setWordWrap(true);
    colonna->addWidget(_nomeAzienda);
    colonna->addSpacing(spazio::largo);

    _ora = etichettaTitolo({}, kOrologio, pannello);
    _ora->setObjectName(QStringLiteral("ora"));
    colora(_ora, [] { return colori::bianco(); });
    colonna->addWidget(_ora);
    _data = grigioMenu({}, Testo::corpo, pannello);
    _data->setObjectName(QStringLiteral("data"));
    _data->setWordWrap(true);
    colonna->addWidget(_data);
    // Takes up the free height, which pushes the rows below to the foot of the panel.
    colonna->addStretch(1);

    // Adds a thin line and a row with the name on the left and the value on the right, and returns
    // the still empty value label for the caller to keep and fill.
    const auto rigaStato = [&](const QString& nome, const QString& oggetto) {
        auto* linea = new QFrame(pannello);
        linea->setFixedHeight(1);
        linea->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 30);"));
        colonna->addWidget(linea);
        auto* r = new QHBoxLayout;
        r->setContentsMargins(margini::verticali(spazio::normale));
        r->addWidget(grigioMenu(nome, Testo::secondario, pannello));
        r->addStretch(1);
        auto* valore = biancoGrassetto({}, Testo::corpo, pannello);
        valore->setObjectName(oggetto);
        r->addWidget(valore);
        colonna->addLayout(r);
        return valore;
    };
    _contiPannello = rigaStato(QStringLiteral("Conti aperti"), QStringLiteral("conti_aperti"));
    _chiusuraPannello =
        rigaStato(QStringLiteral("Ultima chiusura"), QStringLiteral("ultima_chiusura"));
    return pannello;
}

QWidget* PannelloAccesso::_creaIntestazione(QWidget* schermata) {
    auto* intestazione = new QWidget(schermata);
    intestazione->setObjectName(QStringLiteral("intestazione"));
    auto* riga = new QHBoxLayout(intestazione);
    riga->setContentsMargins(spazio::largo, spazio::medio, spazio::largo, spazio::stretto);
    riga->setSpacing(spazio::comodo);
    riga->addWidget(new LogoZelto(38, intestazione));
    auto* testi = new QVBoxLayout;
    testi->setSpacing(0);
    _nomeIntestazione = new EtichettaUnaRiga(kProdotto, intestazione);
    _nomeIntestazione->setObjectName(QStringLiteral("nome_intestazione"));
    _nomeIntestazione->setFont(titolo(Testo::sottotitolo).font);
    colora(_nomeIntestazione, [] { return QColor(coloreTesto); });
    testi->addWidget(_nomeIntestazione);
    _contiIntestazione = etichetta({}, Testo::didascalia, QFont::Normal, intestazione);
    _contiIntestazione->setObjectName(QStringLiteral("conti_intestazione"));
    colora(_contiIntestazione, [] { return QColor(coloreTestoSecondario); });
    testi->addWidget(_contiIntestazione);
    // The texts take all the width the logo leaves.
    riga->addLayout(testi, 1);
    return intestazione;
}

void PannelloAccesso::_aggiornaConti() {
    const qint64 n = contiAperti();
    _contiPannello->setText(QString::number(n));
    // conteggio gets both the singular and the plural, since one open bill needs a different
    // wording from several.
    _contiIntestazione->setText(
        kProdotto + QStringLiteral(" · ") +
        conteggio(n, QStringLiteral("conto aperto"), QStringLiteral("conti aperti")));
}

// Without a business the panel's name stays blank, as the product's name already stands above it,
// while the header falls back on the product's name.
void PannelloAccesso::_aggiornaAzienda() {
    _nomeAzienda->setText(_azienda ? _azienda->ragioneSociale : QString());
    _nomeIntestazione->setText(_azienda ? _azienda->ragioneSociale : kProdotto);
}

}  // namespace tavolex::ui
