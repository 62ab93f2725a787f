/*
 * Shows the bill of one order and takes it through division, payment and the issue of its
 * document, in a tablet or a phone layout. Live data on the remainder, the payment methods and the
 * kept documents, together with the changes reported by the division, takings and document
 * helpers, lead to _ridisegna. That computes one Calcolo and pushes it into the widgets the
 * current layout has, and the main button later acts on that same Calcolo. While a document is
 * being issued the page is busy: the remainder is frozen, a veil is shown and going back does
 * nothing. Switching between tablet and phone replaces the whole body, while the helpers and their
 * state stay.
 */
#include "screens/conto/conto_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

#include "data/conto_in_verifica.h"
#include "screens/conto/divisione.h"
#include "screens/conto/divisione_conto.h"
#include "screens/conto/documento.h"
#include "screens/conto/documento_conto.h"
#include "screens/conto/incasso_conto.h"
#include "screens/conto/pagamento.h"
#include "screens/conto/pezzi_conto.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/barre_scorrimento.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/gesto_indietro.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/velo_occupato.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

using namespace conto;

namespace {

// Includes the divider, for which the panel's column leaves a right margin.
constexpr int kPannelloSinistro = 420;
constexpr int kColonnaDestra = 300;
// The main button's size is chosen by _creaAzione from _corpoTablet, while each layout passes its
// own tile size to the takings.
constexpr int kAzioneTablet = 72;
constexpr int kAzioneTelefono = 64;
constexpr int kTileTablet = 76;
constexpr int kTileTelefono = 68;
// The strip under the list and the phone's action bar.
constexpr QMargins kMarginiFondo{spazio::largo, spazio::medio, spazio::largo, spazio::largo};
constexpr Testo kImportoDaPagare{32};

// A holder where a panel of the screen goes, with the panel when there is
// one; an empty holder stays hidden, so it takes no room in a column.
QWidget* slot(const QString& nome, QWidget* parent, QWidget* pannello = nullptr) {
    auto* w = new QWidget(parent);
    w->setObjectName(nome);
    auto* colonna = new QVBoxLayout(w);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    if (pannello != nullptr) colonna->addWidget(pannello);
    w->setVisible(pannello != nullptr);
    return w;
}

Icona iconaAzione(TipoAzione tipo) {
    switch (tipo) {
        case TipoAzione::scegli:
            return Icona::touchApp;
        case TipoAzione::aggiungi:
            return Icona::add;
        case TipoAzione::emetti:
            return Icona::print;
        case TipoAzione::chiudi:
            return Icona::check;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new kind of action has no icon.
    return Icona::check;
}

// The left panel of the tablet: white, with a divider on its right.
class PannelloLaterale : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colori::bianco());
        // Painted in the strip that the right margin of the column in _layoutTablet keeps free; a
        // child reaching the edge would cover it.
        p.fillRect(QRect(width() - kDivisore, 0, kDivisore, height()), QColor::fromRgba(C.linea));
    }
};

}  // namespace

// The callbacks given to the helpers capture the page and may use members set up later in this
// list, as the division's does with _incasso. They must therefore not run until construction is
// over.
ContoScreen::ContoScreen(qint64 comandaId, ServiziConto servizi, QWidget* parent)
    : QWidget(parent),
      _comandaId(comandaId),
      _servizi(std::move(servizi)),
      _residuo(new Osservazione<Residuo>(this)),
      _modalita(new Osservazione<QList<ModalitaPagamento>>(this)),
      _tenuti(new Osservazione<QList<Documento>>(this)),
      _occupato(new Occupato(this)),
      _tablet(new SegueTablet(this)),
      _velo(new VeloOccupato(this)),
      _divisione(new DivisioneConto(
          _servizi.navigatore, _servizi.permesso,
          {[this] { return _pronto() ? std::optional<qint64>(_res().totaleCent()) : std::nullopt; },
           [this] {
               // The part's total of the redraw whose button was pressed.
               return _calcolo ? std::optional<qint64>(_calcolo->parte.totaleCent()) : std::nullopt;
           }},
          [this] {
              // The takings are reset before the redraw, because the redraw asks them for the
              // amounts left on the new part.
              _incasso->azzera();
              _ridisegna();
          },
          this)),
      _incasso(new IncassoConto(
          _servizi.navigatore, [this] { _ridisegna(); }, this)),
      _documento(new DocumentoConto(
          comandaId, {_servizi.conto, _servizi.vies, _servizi.emissione, _servizi.navigatore},
          {[this] { _ridisegna(); }, [this] { _ricomincia(); }, [this] { _daCapo(); }}, this)),
      _colonna(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("conto_screen"));
    setFocusPolicy(Qt::StrongFocus);
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    _residuo->setObjectName(QStringLiteral("residuo"));
    _modalita->setObjectName(QStringLiteral("modalita"));
    // A failure redraws just like an arrival, since _ridisegna looks at the state of the data
    // again and falls back to the waiting page by itself.
    for (OsservazioneBase* o :
         {static_cast<OsservazioneBase*>(_residuo), static_cast<OsservazioneBase*>(_modalita),
          static_cast<OsservazioneBase*>(_tenuti)}) {
        connect(o, &OsservazioneBase::arrivata, this, &ContoScreen::_ridisegna);
        connect(o, &OsservazioneBase::fallita, this, &ContoScreen::_ridisegna);
    }
    connect(_tablet, &SegueTablet::cambiato, this, [this] {
        // The phone's keypad sheet has no place on a tablet.
        _incasso->chiudiFoglio();
        // Does nothing while the data are missing; _ridisegna then finds the wrong layout, or
        // none, and builds the right one later.
        _costruisci();
    });
    connect(_occupato, &Occupato::cambiato, this, &ContoScreen::_suOccupato);
    // The three watches start only now, with their signals connected, so that not even an
    // immediate answer goes unseen.
    _servizi.conto.residuoLive(_residuo, _comandaId, _residuo->suValore(), _residuo->suErrore());
    tenutiLive(_servizi.conto, _tenuti, _comandaId, _tenuti->suValore(), _tenuti->suErrore());
    _servizi.conto.modalita(_modalita, _modalita->suValore(), _modalita->suErrore());
    // Puts the waiting indicator on the page if the data are not there yet.
    _ridisegna();
}

ContoScreen::~ContoScreen() = default;

void ContoScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

void ContoScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // So the back key reaches the page.
    if (!_occupato->attivo()) setFocus();
}

void ContoScreen::keyPressEvent(QKeyEvent* event) {
    // The mouse's back button arrives as the Back key too.
    if (tastoIndietro(*event)) {
        event->accept();
        // Same path as the back buttons of the two layouts, so the busy check holds for the key
        // too.
        _indietro();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Live data and redraw

bool ContoScreen::_pronto() const {
    // Methods that never arrived count as none: no way to pay, nothing to offer.
    return _residuo->pronta() && _modalita->pronta() && _modalita->valore() &&
           !_modalita->valore()->isEmpty();
}

// The remainder to draw and charge: the frozen copy while there is one, else the live value. The
// live value is read without a check, so callers make sure of _pronto() first. The reference
// points into that storage and should not be kept across a change of the busy state.
const Residuo& ContoScreen::_res() const {
    return _residuoFermo ? *_residuoFermo : *_residuo->valore();
}

// Derives every amount and state once, then hands them to the widgets, so that all of them show
// the same moment. Whoever changes the division, the takings or the document calls it afterwards
// instead of touching single widgets.
void ContoScreen::_ridisegna() {
    if (!_pronto()) {
        // Without a Calcolo the main button does nothing and the division gets no total for the
        // part, so no stale amount can be acted on.
        _calcolo.reset();
        if (_corpo) _corpo->hide();
        // Made on the first wait and then only shown and hidden.
        if (!_attesa) {
            _attesa = new QWidget(this);
            auto* centro = new QVBoxLayout(_attesa);
            centro->addWidget(new Progresso(_attesa), 0, Qt::AlignCenter);
            _colonna->addWidget(_attesa);
        }
        _attesa->show();
        return;
    }
    const QList<ModalitaPagamento>& modalita = *_modalita->valore();
    // Comes before the body is built and before the takings are asked for amounts, so both start
    // from a chosen method.
    _incasso->scegliIniziale(modalita);
    if (_attesa) _attesa->hide();
    // True at the first complete data, and when the device changed layout while data were missing.
    // _costruisci calls back into this method, but finds body and layout in agreement there, so
    // the recursion stops after one level.
    if (!_corpo || _corpoTablet != _tablet->tablet()) _costruisci();

    const Residuo& residuo = _res();
    const DivisioneConto& d = *_divisione;
    Calcolo c;
    c.parte = d.parte(residuo);
    // Each amount needs the one before: part, to pay, remaining, current. They are whole cents: a
    // part of 50,00 € with a discount of 5,00 € gives 5000 - 500 = 4500 to pay, and the takings
    // work out the rest from 4500.
    c.daPagare = c.parte.totaleCent() - d.sconto();
    c.rimanente = _incasso->rimanente(c.daPagare);
    c.corrente = _incasso->corrente(c.rimanente);
    c.modo = d.modo(residuo);
    // Everything the button depends on goes in here, the busy flag included, so its text, icon and
    // enabled state come from one decision.
    c.azione = _statoAzione({d.split(), c.daPagare, residuo.totaleCent(), c.rimanente, c.corrente,
                             _documento->fattura(), _documento->cliente().has_value(),
                             _occupato->attivo(), d.posizioneQuota()});
    // Stored before the widgets are filled, because the division's callback reads the part's total
    // from it.
    _calcolo = c;

    // The tests for null below tell the layouts apart: header, mode label and amount exist on the
    // tablet, title and card on the phone. The banner exists on both.
    if (_testata) _testata->imposta(residuo);
    if (_titoloTelefono)
        _titoloTelefono->setText(QStringLiteral("Conto · ") + residuo.vista.titolo());
    if (_carta) _carta->imposta(c.modo.etichetta, c.daPagare, residuo, d.sconto());
    if (_banner) {
        // Kept documents are told whatever the mode: the bill never reads as
        // paid on their account.
        std::optional<QString> banner = c.modo.banner;
        // Kept documents that have not arrived count as an empty list; unlike the remainder and
        // the methods, they do not hold the page back.
        const QString verifica = testoInVerifica(_tenuti->valore().value_or(QList<Documento>{}));
        // With both texts present the mode's notice comes first and the one on kept documents
        // follows on a new line; with one, that one stands alone.
        if (!verifica.isEmpty()) banner = banner ? *banner + u'\n' + verifica : verifica;
        _banner->imposta(banner);
    }
    if (_etichettaModo) _etichettaModo->setText(c.modo.etichetta);
    // On the phone the list shows only while choosing items.
    if (!_corpoTablet) _slotLista->setVisible(d.split());
    // The last argument is true whenever the list is in view: at all times on the tablet, only
    // while choosing items on the phone.
    _divisione->imposta(residuo, c.parte, _corpoTablet || d.split());
    if (_importoDaPagare) _importoDaPagare->setText(euro(c.daPagare) + QStringLiteral(" €"));
    _incasso->imposta(modalita, c.corrente, c.rimanente);
    _documento->imposta();
    _azione->setTesto(c.azione.testo);
    _azione->setIcona(iconaAzione(c.azione.tipo));
    _azione->setEnabled(c.azione.abilitato);
    // A redraw during the issue sets the veil's words again, since they depend on whether the
    // document is an invoice.
    if (_occupato->attivo()) _velo->mostra(_testoOccupato());
    // Shown once filled: a new body is laid out once, top down, rather than
    // again for each line its list adds while on screen.
    _corpo->show();
    // Its lists' scroll bars before the frame: nothing moves after it.
    decidiBarre(_corpo);
}

// Replaces the body with one for the current layout and fills it. The helpers keep their state, so
// a payment half entered survives the switch except for the keypad sheet, which is closed before.
void ContoScreen::_costruisci() {
    if (!_pronto()) return;
    if (_corpo) {
        // Later: the tap that flipped the layout may come from inside it.
        _colonna->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    // Set before the layout is built, because _creaAzione reads it to size the button.
    _corpoTablet = _tablet->tablet();
    _corpo = _corpoTablet ? _layoutTablet() : _layoutTelefono();
    _colonna->addWidget(_corpo);
    // The new body is the youngest child and would otherwise lie over the veil.
    _velo->raise();
    _ridisegna();
}

// Makes the button with no text or icon, which _ridisegna fills in. It has no parent until a
// layout places it, so each layout calls this first and then adds _azione.
void ContoScreen::_creaAzione() {
    _azione = new BottonePieno(
        QString(), std::nullopt, [this] { _suAzione(); },
        _corpoTablet ? kAzioneTablet : kAzioneTelefono);
    _azione->setObjectName(QStringLiteral("azione"));
    fasciaAzioni(_azione);
}

// Builds the bill's panel on the left and, on the right, the document with its payment beside the
// amount received. The helpers' crea() has to come before their accessors such as lista() or
// griglia(), whose widgets are placed here.
QWidget* ContoScreen::_layoutTablet() {
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("conto_tablet"));
    auto* riga = new QHBoxLayout(corpo);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(0);

    auto* sinistra = new PannelloLaterale(corpo);
    sinistra->setObjectName(QStringLiteral("pannello_conto"));
    sinistra->setFixedWidth(kPannelloSinistro);
    auto* colonna = new QVBoxLayout(sinistra);
    // The right margin keeps the children off the divider the panel paints.
    colonna->setContentsMargins(0, 0, kDivisore, 0);
    colonna->setSpacing(0);
    _testata = new Testata([this] { _indietro(); }, sinistra);
    colonna->addWidget(_testata);
    _banner = new Banner(sinistra);
    colonna->addWidget(_banner);
    _divisione->crea();
    auto* scorre = new QScrollArea(sinistra);
    scorre->setObjectName(QStringLiteral("scorrimento_voci"));
    scorre->setFrameShape(QFrame::NoFrame);
    scorre->setWidgetResizable(true);
    scorre->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorre->setWidget(_divisione->lista());
    scorre->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the background filling of the widget on; with both
    // fills off the panel's white shows through.
    _divisione->lista()->setAutoFillBackground(false);
    scorrimentoTouch(scorre);
    _slotLista = slot(QStringLiteral("slot_lista"), sinistra, scorre);
    // The list takes all the spare height, so the buttons and the total stay at the bottom however
    // few items there are.
    colonna->addWidget(_slotLista, 1);
    auto* linea = tinta([] { return QColor::fromRgba(C.linea); }, sinistra);
    linea->setFixedHeight(kDivisore);
    colonna->addWidget(linea);
    auto* fondo = new QVBoxLayout;
    fondo->setContentsMargins(kMarginiFondo);
    fondo->setSpacing(spazio::medio);
    _slotDivisione = slot(QStringLiteral("slot_divisione"), sinistra, _divisione->pulsanti());
    fasciaAzioni(_slotDivisione);
    fondo->addWidget(_slotDivisione);
    auto* totale = new QHBoxLayout;
    _etichettaModo = etichetta({}, Testo::evidenza, colori::kTestoSecondario, QFont::DemiBold);
    _etichettaModo->setObjectName(QStringLiteral("etichetta_modo"));
    _importoDaPagare = new EtichettaCifre(sinistra);
    _importoDaPagare->setObjectName(QStringLiteral("importo_da_pagare"));
    _importoDaPagare->setFont(fontImporto(kImportoDaPagare));
    colora(_importoDaPagare, [] { return colori::testo(); });
    // The label takes the spare width and pushes the amount to the right edge.
    totale->addWidget(_etichettaModo, 1, Qt::AlignVCenter);
    totale->addWidget(_importoDaPagare, 0, Qt::AlignVCenter);
    fondo->addLayout(totale);
    colonna->addLayout(fondo);
    riga->addWidget(sinistra);

    _incasso->crea(kTileTablet);
    _creaAzione();
    auto* destra = new QHBoxLayout;
    destra->setContentsMargins(margini::uguali(spazio::ampio));
    destra->setSpacing(spazio::ampio);
    // The document, its payment and the main button: the messages
    // show over it, the division's over the bill's panel.
    auto* latoDocumento = new QWidget(corpo);
    latoDocumento->setObjectName(QStringLiteral("lato_documento"));
    auto* centro = new QVBoxLayout(latoDocumento);
    centro->setContentsMargins(0, 0, 0, 0);
    centro->setSpacing(spazio::normale);
    centro->addWidget(etichettaSezione(QStringLiteral("Documento")));
    _slotTipoDocumento = slot(QStringLiteral("slot_tipo_documento"), corpo, _documento->crea());
    centro->addWidget(_slotTipoDocumento);
    centro->addSpacing(spazio::medio);
    centro->addWidget(etichettaSezione(QStringLiteral("Pagamento")));
    centro->addWidget(_incasso->griglia());
    centro->addSpacing(spazio::stretto);
    centro->addWidget(_incasso->riassunto());
    // Pushes the main button to the bottom of its column.
    centro->addStretch(1);
    centro->addWidget(_azione);
    destra->addWidget(latoDocumento, 1);
    zonaAvvisi(latoDocumento);
    zonaAvvisi(sinistra);

    auto* ricevuto = new QVBoxLayout;
    ricevuto->setSpacing(spazio::normale);
    auto* colonnaDestra = new QWidget(corpo);
    colonnaDestra->setObjectName(QStringLiteral("colonna_ricevuto"));
    // Only this column and the bill's panel have a fixed width; the document's side takes what is
    // left.
    colonnaDestra->setFixedWidth(kColonnaDestra);
    colonnaDestra->setLayout(ricevuto);
    ricevuto->setContentsMargins(0, 0, 0, 0);
    ricevuto->addWidget(etichettaSezione(QStringLiteral("Importo ricevuto")));
    ricevuto->addWidget(_incasso->ricevuto(colonnaDestra));
    ricevuto->addSpacing(spazio::stretto);
    ricevuto->addWidget(_incasso->rapidi());
    ricevuto->addSpacing(spazio::stretto);
    // The keypad gets the height that the widgets above it leave.
    ricevuto->addWidget(_incasso->tastierino(colonnaDestra), 1);
    destra->addWidget(colonnaDestra);
    riga->addLayout(destra, 1);

    // These belong to the phone's body. Without the reset _ridisegna and _ricomincia would reach
    // widgets of a body that is about to be deleted.
    _titoloTelefono = nullptr;
    _carta = nullptr;
    _scorrimento = nullptr;
    return corpo;
}

// Builds one scrolling column between a title bar and an action bar that both stay put. It makes
// the same calls to crea() as the tablet, but places the pieces in another order and leaves out
// the received amount and the keypad column.
QWidget* ContoScreen::_layoutTelefono() {
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("conto_telefono"));
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    auto* barra = new Barra(true, corpo);
    barra->setObjectName(QStringLiteral("barra_conto"));
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(
        QMargins(spazio::stretto, spazio::ridotto, spazio::largo, spazio::ridotto));
    riga->setSpacing(spazio::stretto);
    riga->addWidget(bottoneIndietro(barra, [this] { _indietro(); }));
    auto* titoloBarra = new EtichettaUnaRiga(barra);
    titoloBarra->setObjectName(QStringLiteral("titolo_conto"));
    titoloBarra->setFont(titolo(Testo::titoloSezione).font);
    colora(titoloBarra, [] { return colori::testo(); });
    _titoloTelefono = titoloBarra;
    riga->addWidget(titoloBarra, 1);
    colonna->addWidget(barra);

    _incasso->crea(kTileTelefono);
    _creaAzione();
    auto* area = new QScrollArea(corpo);
    area->setObjectName(QStringLiteral("scorrimento_conto"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimentoTouch(area);
    auto* contenuto = tinta([] { return QColor::fromRgba(C.fondo); });
    auto* pezzi = new QVBoxLayout(contenuto);
    pezzi->setContentsMargins(margini::uguali(spazio::largo));
    pezzi->setSpacing(spazio::medio);
    _carta = new CartaImporto(contenuto);
    pezzi->addWidget(_carta);
    _banner = new Banner(contenuto);
    pezzi->addWidget(_banner);
    _divisione->crea();
    // Placed without a scroll area of its own, so the items scroll with the page. _ridisegna hides
    // this holder unless items are being chosen.
    _slotLista = slot(QStringLiteral("slot_lista"), contenuto, _divisione->lista());
    pezzi->addWidget(_slotLista);
    _slotTipoDocumento = slot(QStringLiteral("slot_tipo_documento"), contenuto, _documento->crea());
    pezzi->addWidget(_slotTipoDocumento);
    pezzi->addWidget(_incasso->griglia());
    pezzi->addWidget(_incasso->rapidi());
    // Only the phone has this piece; the tablet shows the received amount and the keypad outright.
    pezzi->addWidget(_incasso->altroImporto());
    pezzi->addWidget(_incasso->riassunto());
    _slotDivisione = slot(QStringLiteral("slot_divisione"), contenuto, _divisione->pulsanti());
    pezzi->addWidget(_slotDivisione);
    // Keeps the pieces together at the top when they are shorter than the screen.
    pezzi->addStretch(1);
    // Handed over once its layout is in place, as QScrollArea needs in order to size the widget
    // from it.
    area->setWidget(contenuto);
    colonna->addWidget(area, 1);
    // Kept so that _ricomincia can go back to the top; the tablet leaves it null.
    _scorrimento = area;

    // Always in sight, above the system's bottom edge (none on this platform's
    // windows: the window is the safe area).
    auto* fondo = new Barra(false, corpo);
    fondo->setObjectName(QStringLiteral("barra_azione"));
    fasciaAzioni(fondo);
    auto* basso = new QVBoxLayout(fondo);
    basso->setContentsMargins(kMarginiFondo);
    basso->addWidget(_azione);
    colonna->addWidget(fondo);

    // The tablet's own pieces, cleared for the same reason as the phone's in _layoutTablet.
    _testata = nullptr;
    _etichettaModo = nullptr;
    _importoDaPagare = nullptr;
    return corpo;
}

// ---- Frame

void ContoScreen::_ricomincia() {
    // The page follows the order again.
    _residuoFermo.reset();
    // Takings and division both move on before the single redraw, so no state between the two is
    // ever drawn. The division is told that a document was made rather than reset, which is the
    // difference from _daCapo.
    _incasso->azzera();
    _divisione->dopoDocumento();
    _ridisegna();
    // The next part starts where its amount shows whole, not where the
    // column was scrolled to pay the last one.
    if (_scorrimento != nullptr) _scorrimento->verticalScrollBar()->setValue(0);
}

// Starts over on the remainder as it now stands. Unlike _ricomincia it clears the division too and
// leaves the scroll where it is.
void ContoScreen::_daCapo() {
    // What is left changed: no part of the old remainder stays.
    _residuoFermo.reset();
    _incasso->azzera();
    _divisione->azzera();
    _ridisegna();
}

void ContoScreen::_indietro() {
    // The document's callbacks lead back to this page, so the page stays until the issue is over.
    if (_occupato->attivo()) return;
    _servizi.navigatore.chiudi(this);
}

QString ContoScreen::_testoOccupato() const {
    return _documento->fattura() ? QStringLiteral("Emissione della fattura…")
                                 : QStringLiteral("Stampa dello scontrino…");
}

// Follows the busy state taken in _emetti. The remainder is frozen for as long as it lasts, so a
// live change that arrives while the document is being issued does not alter the amounts under the
// veil.
void ContoScreen::_suOccupato(bool attivo) {
    if (attivo) {
        // Copied before the redraw below, which already draws from it. _ricomincia and _daCapo may
        // drop the copy before the busy state ends.
        _residuoFermo = _residuo->valore();
        _velo->mostra(_testoOccupato());
    } else {
        _residuoFermo.reset();
        _velo->nascondi();
    }
    _ridisegna();
}

// ---- Main button

void ContoScreen::_suAzione() {
    // The data may have gone missing since the last redraw, and _res() needs them.
    if (!_calcolo || !_pronto()) return;
    // A copy, because the takings answer a change by calling _ridisegna, which replaces _calcolo
    // while this method is still running.
    const Calcolo c = *_calcolo;
    switch (c.azione.tipo) {
        case TipoAzione::scegli:
            return;
        case TipoAzione::aggiungi:
            return _incasso->aggiungiParziale(c.daPagare);
        case TipoAzione::emetti:
            // Passes the whole amount of the part, after discount, and not the current entry: the
            // takings work out the payments against it.
            return _emetti(_res(), c.daPagare);
        case TipoAzione::chiudi:
            return _documento->chiudiSaldato(_res());
    }
}

// Puts the document together in a fixed order: the division fills in its share of it, the takings
// add theirs and return the resto, then everything is handed to the document helper.
void ContoScreen::_emetti(const Residuo& residuo, qint64 daPagare) {
    if (!_incasso->modalitaScelta()) return;
    // Taking the hold marks the page as busy. An empty one means there is nothing to proceed with,
    // so a second tap during the issue does not start another document.
    std::shared_ptr<void> presa = _occupato->prendi();
    if (!presa) return;
    NuovoDocumento nuovo;
    _divisione->completa(nuovo, residuo);
    const qint64 resto = _incasso->completa(nuovo, daPagare);
    // A list that never arrived counts as no kept documents, as it does in the banner.
    const bool tenuti = _tenuti->valore() && !_tenuti->valore()->isEmpty();
    // The third argument is the total of the whole remainder, not of the part being paid. The hold
    // moves along with the document and no copy is kept here, so this method's return does not end
    // the busy state.
    _documento->emetti(std::move(nuovo), resto, residuo.totaleCent(), tenuti, std::move(presa));
}

}  // namespace tavolex::ui
