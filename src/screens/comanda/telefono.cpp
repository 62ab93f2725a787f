/*
 * Builds the two phone pieces of the order page: the bottom bar with summary, amount and send
 * control, and the sheet that holds the order panel. The bar keeps no order of its own and shows
 * what the last imposta call gave it. The sheet watches its order through its own Osservazione,
 * and each arrival or failure leads to ridisegna, which also reads the page's selection, busy flag
 * and held order through the callbacks in Stato. A row tap can therefore redraw the sheet without
 * the page being rebuilt.
 */
#include "screens/comanda/telefono.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/barra_avvisi.h"
#include "ui/bottone_contorno.h"
#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// " · k nuovo/nuovi", or nothing when every row went.
QString nuovi(const ComandaVista& comanda) {
    const int k = comanda.daInviare();
    if (k <= 0) return {};
    return QStringLiteral(" · ") + conteggio(k, QStringLiteral("nuovo"), QStringLiteral("nuovi"));
}

// The uncoloured part of the summary. Both the plain and the rich text start from it, so the two
// keep the same wording.
QString base(const ComandaVista& comanda) {
    QString testo = conteggio(comanda.righe.size(), QStringLiteral("voce"), QStringLiteral("voci"));
    if (comanda.comanda.coperti > 0) testo += QStringLiteral(" + coperto");
    return testo;
}

// Handed to BottoneContorno as a function, not as a colour, so C is read at each call instead of
// once when the bar is built.
QColor accento() {
    return QColor::fromRgba(C.petrolio);
}

}  // namespace

QString riepilogoTelefono(const ComandaVista& comanda) {
    return base(comanda) + nuovi(comanda);
}

BarraTelefono::BarraTelefono(std::function<void()> apriFoglio, std::function<void()> invia,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("barra_telefono"));
    fasciaAzioni(this);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(
        QMargins(spazio::largo, spazio::comodo, spazio::largo, spazio::medio));
    colonna->setSpacing(spazio::comodo);
    auto* prima = new QHBoxLayout;
    _riepilogo = etichetta({}, Testo::corpo, QFont::DemiBold, this);
    _riepilogo->setObjectName(QStringLiteral("riepilogo"));
    _riepilogo->setTextFormat(Qt::RichText);
    prima->addWidget(_riepilogo, 1);
    // A long total shrinks beside the summary rather than lose its "€".
    _importo =
        new EtichettaAdattata({}, titolo(Testo::titoloPagina).font, Testo::secondario.px, this);
    _importo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Its full width when there is room; less, down to nothing, when not.
    _importo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    colora(_importo, [] { return colori::testo(); });
    _importo->setObjectName(QStringLiteral("importo_telefono"));
    prima->addWidget(_importo);
    colonna->addLayout(prima);

    auto* seconda = new QHBoxLayout;
    seconda->setSpacing(spazio::comodo);
    auto* conto = new BottoneBordo(QStringLiteral("Conto"), std::move(apriFoglio), 52);
    conto->setFixedWidth(120);
    seconda->addWidget(conto);
    // Both send buttons run the same action. This one takes a copy, because the std::function is
    // moved into _reinvia just below; swapping the two would leave this button with an emptied
    // callback.
    _invia = new BottonePieno(QStringLiteral("Invia in cucina"), Icona::send, invia, 52, this);
    _invia->setObjectName(QStringLiteral("invia"));
    _reinvia = new BottoneContorno(QStringLiteral("Reinvia in cucina"), Icona::send, accento,
                                   accento, std::move(invia), {.altezza = 52}, this);
    _reinvia->setObjectName(QStringLiteral("reinvia"));
    seconda->addWidget(_invia, 1);
    seconda->addWidget(_reinvia, 1);
    colonna->addLayout(seconda);
}

// Brings the whole bar in line with one order and the busy flag. It can be called at any time,
// since everything shown is derived again from the two arguments.
void BarraTelefono::imposta(const ComandaVista& comanda, bool occupato) {
    const QString piano = riepilogoTelefono(comanda);
    // The accessible name doubles as the memory of the last summary: it holds the plain text,
    // while text() holds markup that would not compare equal. The two must be set together, or
    // riepilogo() would answer an old line.
    if (piano != _riepilogo->accessibleName()) {
        // The unsent count in bold brown; the whole line in the accessible name.
        QString ricco = base(comanda).toHtmlEscaped();
        const QString n = nuovi(comanda);
        if (!n.isEmpty()) {
            ricco += QStringLiteral("<span style=\"color:%1; font-weight:700\">%2</span>")
                         .arg(QColor::fromRgba(colori::kNuovo).name(), n.toHtmlEscaped());
        }
        _riepilogo->setText(ricco);
        _riepilogo->setAccessibleName(piano);
    }
    // Rows plus covers minus what was already paid: 4200 + 600 - 1000 cents shows "38,00 €".
    _importo->setTesto(euro(comanda.righeCent() + comanda.copertoCent() - comanda.pagatoCent) +
                       QStringLiteral(" €"));
    const int daInviare = comanda.daInviare();
    // Exactly one of the two send buttons is visible. The resend button needs rows, none of them
    // unsent, and no send in progress; an empty order keeps the filled button, disabled further
    // down.
    const bool pieno = daInviare > 0 || comanda.righe.isEmpty() || occupato;
    _invia->setVisible(pieno);
    _reinvia->setVisible(!pieno);
    const QString testo = occupato ? QStringLiteral("Invio…") : QStringLiteral("Invia in cucina");
    if (testo != _invia->text()) {
        _invia->setText(testo);
        _invia->setAccessibleName(testo);
    }
    _invia->setEnabled(daInviare > 0 && !occupato);
}

QString BarraTelefono::riepilogo() const {
    return _riepilogo->accessibleName();
}

QString BarraTelefono::importo() const {
    return _importo->text();
}

void BarraTelefono::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(C.linea));
}

FoglioConto::FoglioConto(ZeltoRepo& repo, qint64 comandaId, AzioniPannello azioni, Stato stato)
    : FoglioInferiore(new QWidget),
      _vista(new Osservazione<ComandaVista>(this)),
      _stato(std::move(stato)) {
    setObjectName(QStringLiteral("foglio_conto"));
    setImbottitura(0);
    QWidget* dentro = contenuto();
    _pila = new QStackedLayout(dentro);
    _attesa = new QWidget(dentro);
    auto* centro = new QVBoxLayout(_attesa);
    centro->addWidget(new Progresso(_attesa), 0, Qt::AlignCenter);
    // Must come before azioni is moved into the panel. It replaces the page's own "Indietro", so
    // that the button closes this sheet.
    azioni.indietro = [this] { chiudi(); };
    _pannello = new PannelloConto(std::move(azioni), true, dentro);
    _pila->addWidget(_attesa);
    _pila->addWidget(_pannello);
    connect(_vista, &OsservazioneBase::arrivata, this, &FoglioConto::ridisegna);
    connect(_vista, &OsservazioneBase::fallita, this, &FoglioConto::ridisegna);
    // Started last: ridisegna uses both pages of the stack and is reached through the two
    // connections above, so all of them must exist before a result can arrive.
    repo.comanda(_vista, comandaId, _vista->suValore(), _vista->suErrore());
}

// Chooses what to show: the order held by the page if there is one, else the live one, else the
// progress indicator. A failure before any data also ends here and leaves the indicator up.
void FoglioConto::ridisegna() {
    const ComandaVista* tenuta = _stato.tenuta ? _stato.tenuta() : nullptr;
    if (tenuta == nullptr && !_vista->pronta()) {
        _pila->setCurrentWidget(_attesa);
        return;
    }
    // Dereferencing valore() relies on the early return above: with no held order, this line is
    // reached only when _vista is ready. Missing callbacks count as no selection and not busy.
    _pannello->imposta(tenuta != nullptr ? *tenuta : *_vista->valore(),
                       _stato.scelta ? _stato.scelta() : std::nullopt,
                       _stato.occupato && _stato.occupato());
    _pila->setCurrentWidget(_pannello);
    // Called after the panel became the current page, so a listener that asks mostraComanda() gets
    // true.
    if (_stato.mostrata) _stato.mostrata();
}

bool FoglioConto::mostraComanda() const {
    return _pila->currentWidget() == _pannello;
}

// Centres the card at the bottom, at most 640 wide and 92 % of the height. An area of 800 × 1000
// gives a card of 640 × 920 at (80, 80); one 400 wide is filled from edge to edge.
QRect FoglioConto::geometriaCarta(QSize area) const {
    const int larghezza = std::min(area.width(), 640);
    const int altezza = area.height() * 92 / 100;
    // Measured like every card, so it knows the room it has; its height is fixed.
    (void)misuraCarta(larghezza, altezza);
    return {(area.width() - larghezza) / 2, area.height() - altezza, larghezza, altezza};
}

}  // namespace tavolex::ui
