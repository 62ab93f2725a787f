/*
 * Shows one live order and routes taps to the row, kitchen and table actions, whose writes come
 * back as a new emission of the order. Emissions, changes of the busy state and most changes of
 * choice end in _ridisegna, which hands one snapshot of the order and the page's choices to the
 * widgets on screen. _ricostruisci replaces those widgets when the layout switches between tablet
 * and phone; the choices survive because they are fields of the page. The phone's sheet is opened
 * through the navigator and reads the same choices through callbacks, so code that changes them
 * must also redraw the sheet when it is open.
 */
#include "screens/comanda/comanda_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "screens/comanda/azioni_cucina.h"
#include "screens/comanda/azioni_righe.h"
#include "screens/comanda/azioni_tavolo.h"
#include "screens/comanda/listino.h"
#include "screens/comanda/pannello_conto.h"
#include "screens/comanda/scheda_piatto.h"
#include "screens/comanda/telefono.h"
#include "ui/barra_avvisi.h"
#include "ui/gesto_indietro.h"
#include "ui/navigatore.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"

namespace tavolex::ui {

// The order of the steps matters. The kitchen actions exist before anything can call _ridisegna,
// which asks them whether they are busy. The signals are connected before the two queries start,
// so a reply delivered at once is not missed.
ComandaScreen::ComandaScreen(ServiziComanda servizi, Rotte& rotte, qint64 comandaId,
                             QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _rotte(rotte),
      _comandaId(comandaId),
      _vista(new Osservazione<ComandaVista>(this)),
      _categorie(new Osservazione<QList<Categoria>>(this)),
      _tablet(new SegueTablet(this)),
      _pila(new QStackedLayout(this)),
      _attesa(new QWidget(this)) {
    setObjectName(QStringLiteral("comanda_screen"));
    auto* centro = new QVBoxLayout(_attesa);
    centro->addWidget(new Progresso(_attesa), 0, Qt::AlignCenter);
    _pila->addWidget(_attesa);
    _cucina = new AzioniCucina(_servizi.repo, _servizi.conto, _servizi.stampaCucina,
                               _servizi.sessione, _servizi.pendenti, _servizi.navigatore, this);
    _tavolo = new AzioniTavolo(
        _servizi.repo, _servizi.stampaCucina, _servizi.pendenti, _servizi.navigatore,
        [this](bool tieni) { _tieni(tieni); },
        [this](qint64 id, const QString& messaggio) { _sostituisciCon(id, messaggio); }, this);

    // A failed load redraws as well: _comanda() then finds no ready value and the page goes back
    // to the progress indicator, unless a held order is covering for it.
    connect(_vista, &OsservazioneBase::arrivata, this, &ComandaScreen::_ridisegna);
    connect(_vista, &OsservazioneBase::fallita, this, &ComandaScreen::_ridisegna);
    connect(_categorie, &OsservazioneBase::arrivata, this, &ComandaScreen::_ridisegna);
    connect(_cucina->occupato(), &Occupato::cambiato, this, [this] {
        _ridisegna();
        if (_foglio) _foglio->ridisegna();
    });
    // The sheet is closed on a tablet because the panel beside the catalogue takes its place. The
    // search is cleared before the rebuild, so the new catalogue receives the empty text in its
    // first redraw.
    connect(_tablet, &SegueTablet::cambiato, this, [this](bool tablet) {
        if (tablet && _foglio) _foglio->chiudi();
        // The phone has no search field: a search left from the tablet would
        // filter the products with nothing on screen saying so.
        if (!tablet) _cerca.clear();
        _ricostruisci();
    });
    new GestoIndietro(this, [this] { _chiudi(); });

    _servizi.repo.categorie(_categorie, _categorie->suValore(), _categorie->suErrore());
    // These are functions and not values, so that the row actions read the course, the categories
    // and the rows as they are at the moment of a tap, not as they were when the page was built.
    AzioniRighe::Vista pagina;
    pagina.uscita = [this] { return _uscitaScelta; };
    pagina.categorie = [this] { return _categorie->valore().value_or(QList<Categoria>{}); };
    pagina.inOrdine = [this](qint64 rigaId) { return _inOrdine(rigaId); };
    // Watches the product choices.
    _righe = new AzioniRighe(
        _servizi.repo, _servizi.listino, _servizi.navigatore, _servizi.permesso, _comandaId,
        std::move(pagina), [this](qint64 rigaId, bool scorri) { _mostraScritta(rigaId, scorri); },
        this);
    _servizi.repo.comanda(_vista, _comandaId, _vista->suValore(), _vista->suErrore());
    // The body is built without waiting for the order. The redraw at the end of the rebuild keeps
    // the progress indicator in front until the first emission.
    _ricostruisci();
}

ComandaScreen::~ComandaScreen() = default;

void ComandaScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

bool ComandaScreen::occupato() const {
    return _cucina->occupato()->attivo();
}

PannelloConto* ComandaScreen::pannello() const {
    return _pannello;
}

BarraTelefono* ComandaScreen::barra() const {
    return _barra;
}

FoglioConto* ComandaScreen::foglio() const {
    return _foglio;
}

Listino* ComandaScreen::listino() const {
    return _listino;
}

bool ComandaScreen::tablet() const {
    return _tablet->tablet();
}

// A held order wins over the live one, so every reader of the page's order sees the same rows
// during a merge. The pointer refers to storage that an emission or _tieni(false) can replace: use
// it at once and do not keep it.
const ComandaVista* ComandaScreen::_comanda() const {
    if (_tenuta) return &*_tenuta;
    return _vista->pronta() && _vista->valore() ? &*_vista->valore() : nullptr;
}

// Holding copies the order shown now; with no order to copy, nothing is held. Releasing must
// redraw both page and sheet by hand, because emissions that came in the meantime were drawn from
// the held copy and no new one may follow.
void ComandaScreen::_tieni(bool tieni) {
    if (tieni) {
        if (const ComandaVista* c = _comanda()) _tenuta = *c;
        return;
    }
    _tenuta.reset();
    _ridisegna();
    if (_foglio) _foglio->ridisegna();
}

// The chosen id may be ahead of the order (a row just added) or behind it (a row since removed).
// Both give no row here, while _rigaScelta stays set, so a row just added shows as selected as
// soon as it arrives.
std::optional<RigaVista> ComandaScreen::_rigaVista() const {
    const ComandaVista* c = _comanda();
    if (c == nullptr || !_rigaScelta) return std::nullopt;
    for (const RigaVista& r : c->righe) {
        if (r.riga.id == *_rigaScelta) return r;
    }
    return std::nullopt;
}

// One set of actions serves both the tablet's panel and the phone's sheet; _apriFoglio replaces
// the two that must behave differently there.
AzioniPannello ComandaScreen::_azioniPannello() {
    AzioniPannello a;
    a.indietro = [this] { _chiudi(); };
    a.coperti = [this](const ComandaVista& c) { _righe->coperti(c); };
    a.prezzoCoperto = [this](const ComandaVista& c) { _righe->prezzoCoperto(c); };
    a.sposta = [this](const ComandaVista& c) { _tavolo->sposta(c); };
    a.marcia = [this](const ComandaVista& c, qint64 giro) { _cucina->marcia(c, giro); };
    a.invia = [this](const ComandaVista& c) { _cucina->invia(c); };
    a.preconto = [this](const ComandaVista& c) { _cucina->preconto(c); };
    a.conto = [this] { _conto(); };
    a.righe.tocca = [this](const RigaVista& r) { _scegliRiga(r.riga.id); };
    a.righe.togliUno = [this](const RigaVista& r) { _righe->togliUno(r); };
    a.righe.aggiungiUno = [this](const RigaVista& r) { _righe->aggiungiUno(r); };
    a.righe.nota = [this](const RigaComanda& r) { _righe->nota(r); };
    a.righe.uscita = [this](const RigaVista& r, qint64 giro) { _righe->uscita(r, giro); };
    a.righe.omaggio = [this](const RigaVista& r) { _righe->omaggio(r); };
    a.righe.prezzo = [this](const RigaVista& r) { _righe->prezzo(r); };
    a.righe.varianti = [this](const RigaVista& r) { _righe->varianti(r); };
    a.righe.allergeni = [this](qint64 prodottoId) { _infoPiatto(prodottoId); };
    return a;
}

// Builds a whole new body for the current layout. The old one leaves the stack at once but is
// destroyed only when control is back in the event loop.
void ComandaScreen::_ricostruisci() {
    // Later: the tap that asked for it may come from inside the old body.
    if (_corpo) {
        _pila->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    auto* corpo = new QWidget(this);
    _corpo = corpo;
    // The old panel and bar are still alive until the deferred deletion, so their guarded pointers
    // do not clear by themselves yet. Without this, _ridisegna would go on feeding a widget of the
    // discarded layout.
    _pannello = nullptr;
    _barra = nullptr;
    AzioniListino azioni;
    azioni.categoria = [this](std::optional<qint64> id) { _scegliCategoria(id); };
    azioni.cerca = [this](const QString& testo) { _cercaCambiata(testo); };
    azioni.uscita = [this](qint64 giro) { _toccaUscita(giro); };
    azioni.aggiungi = [this](const ProdottoListino& p) { _righe->aggiungi(p); };
    azioni.info = [this](const ProdottoListino& p) { _infoPiatto(p.prodotto.id); };
    azioni.voceLibera = [this] { _righe->voceLibera(); };
    azioni.nota = [this](const RigaComanda& r) { _righe->nota(r); };
    azioni.indietro = [this] { _chiudi(); };
    _listino = new Listino(_servizi.repo, std::move(azioni), _tablet->tablet(), corpo);
    if (_tablet->tablet()) {
        auto* riga = new QHBoxLayout(corpo);
        riga->setContentsMargins(0, 0, 0, 0);
        riga->setSpacing(0);
        _pannello = new PannelloConto(_azioniPannello(), false, corpo);
        _pannello->setFixedWidth(420);
        riga->addWidget(_pannello);
        riga->addWidget(_listino, 1);
    } else {
        auto* colonna = new QVBoxLayout(corpo);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(0);
        colonna->addWidget(_listino, 1);
        _barra = new BarraTelefono([this] { _apriFoglio(); },
                                   [this] {
                                       // The order is looked up when the button is tapped, so what
                                       // goes to the kitchen is the latest order and not the one
                                       // present when the bar was built.
                                       if (const ComandaVista* c = _comanda()) _cucina->invia(*c);
                                   },
                                   corpo);
        colonna->addWidget(_barra);
    }
    _pila->addWidget(corpo);
    _ridisegna();
}

void ComandaScreen::_ridisegna() {
    const ComandaVista* comanda = _comanda();
    // No order data (not loaded yet, or the last load failed): only the
    // progress indicator, never a stale or empty order.
    if (comanda == nullptr || !_corpo) {
        _pila->setCurrentWidget(_attesa);
        return;
    }
    const bool occupato = _cucina->occupato()->attivo();
    if (_pannello) {
        // The selection is passed only if its row is in this order, so the panel is never told to
        // select a row it was not given.
        _pannello->imposta(*comanda, _rigaVista() ? _rigaScelta : std::nullopt, occupato);
    }
    if (_barra) _barra->imposta(*comanda, occupato);
    if (_listino) {
        DatiListino dati;
        dati.comanda = comanda;
        dati.categorie = _categorie->valore().value_or(QList<Categoria>{});
        dati.categoria = _categoriaScelta;
        dati.cerca = _cerca;
        dati.uscita = _uscitaScelta;
        dati.riga = _rigaVista();
        _listino->imposta(dati);
    }
    _pila->setCurrentWidget(_corpo);
    // Last, because the scroll looks for the row's tile, which exists only after the panel has
    // taken the order.
    _serviScorrimento();
}

// Tries to honour a pending scroll and leaves it pending when it cannot. For example, on a phone a
// row is added with the sheet closed: there is no panel, so the request stays set, and the sheet's
// callback comes back here once it can be served.
void ComandaScreen::_serviScorrimento() {
    if (!_richiestaScorrimento) return;
    // The rows' list: the tablet's panel, or the phone's sheet once it shows
    // the order (until then the request waits for it).
    PannelloConto* p = _pannello;
    if (p == nullptr && _foglio && _foglio->mostraComanda()) p = _foglio->pannello();
    if (p == nullptr) return;
    // Served once the order holding the new row is shown.
    if (_rigaScelta && p->tile(*_rigaScelta) == nullptr) return;
    // Cleared before the scroll is queued, so further redraws in the same frame do not queue a
    // second one. The row is captured by value: a later change of selection does not divert the
    // scroll.
    _richiestaScorrimento = false;
    // After this frame: the list has already taken its new height.
    QTimer::singleShot(0, p, [p = QPointer(p), riga = _rigaScelta] {
        if (p) p->scorriA(riga);
    });
}

// At most one sheet is open at a time. It belongs to the navigator and not to this page, so the
// callbacks written here check `guardia` before touching the page.
void ComandaScreen::_apriFoglio() {
    if (_foglio) return;
    QPointer<ComandaScreen> guardia(this);
    AzioniPannello azioni = _azioniPannello();
    // Toggles the same selection as _scegliRiga, but redraws the sheet, where the tap happened,
    // instead of the page beneath.
    azioni.righe.tocca = [guardia](const RigaVista& r) {
        if (!guardia) return;
        guardia->_rigaScelta =
            guardia->_rigaScelta == r.riga.id ? std::nullopt : std::optional(r.riga.id);
        if (guardia->_foglio) guardia->_foglio->ridisegna();
    };
    // The sheet closes first, so that the bill does not open on top of it.
    azioni.conto = [guardia] {
        if (!guardia) return;
        if (guardia->_foglio) guardia->_foglio->chiudi();
        guardia->_conto();
    };
    // Filled by position, so these functions must keep the order of Stato's fields. The third
    // answers only a held order, and null while the live one is to be followed.
    FoglioConto::Stato stato{[guardia] { return guardia ? guardia->_rigaScelta : std::nullopt; },
                             [guardia] { return guardia && guardia->occupato(); },
                             [guardia]() -> const ComandaVista* {
                                 return guardia && guardia->_tenuta ? &*guardia->_tenuta : nullptr;
                             },
                             [guardia] {
                                 if (guardia) guardia->_serviScorrimento();
                             }};
    auto* foglio = new FoglioConto(_servizi.repo, _comandaId, std::move(azioni), std::move(stato));
    _foglio = foglio;
    _servizi.navigatore.apri(foglio);
}

void ComandaScreen::_chiudi() {
    _servizi.navigatore.chiudi(this);
}

void ComandaScreen::_scegliRiga(qint64 rigaId) {
    // A toggle: with row 5 chosen, a tap on 7 moves the choice to 7, and a second tap on 7 clears
    // it.
    _rigaScelta = _rigaScelta == rigaId ? std::nullopt : std::optional(rigaId);
    _ridisegna();
}

void ComandaScreen::_toccaUscita(qint64 giro) {
    _uscitaScelta = _uscitaScelta == giro ? std::nullopt : std::optional(giro);
    _ridisegna();
}

// Choosing a category drops the search text, while typing a search leaves the category chosen. An
// empty id means no category.
void ComandaScreen::_scegliCategoria(std::optional<qint64> categoriaId) {
    _categoriaScelta = categoriaId;
    _cerca.clear();
    _ridisegna();
}

void ComandaScreen::_cercaCambiata(const QString& testo) {
    _cerca = testo;
    _ridisegna();
}

bool ComandaScreen::_inOrdine(qint64 rigaId) const {
    const ComandaVista* c = _comanda();
    if (c == nullptr) return false;
    return std::any_of(c->righe.begin(), c->righe.end(),
                       [rigaId](const RigaVista& r) { return r.riga.id == rigaId; });
}

// Sets the selection instead of toggling it, so writing to a row already selected keeps it
// selected. The scroll request is set before any redraw, since the redraw is what serves it.
void ComandaScreen::_mostraScritta(qint64 rigaId, bool scorri) {
    _rigaScelta = rigaId;
    if (scorri) _richiestaScorrimento = true;
    if (_foglio) _foglio->ridisegna();
    // A new row is not in the order shown yet: the order's next emission,
    // already on its way, redraws the page once with it selected.
    if (_inOrdine(rigaId)) _ridisegna();
}

void ComandaScreen::_conto() {
    // Only a settled or closed order closes the page; the bill's own back
    // leaves it here.
    dopo(this, _rotte.apriConto(_comandaId), [this](bool chiusa) {
        if (chiusa) _chiudi();
    });
}

void ComandaScreen::_sostituisciCon(qint64 comandaId, const QString& messaggio) {
    // Taken before the page is replaced: after that call only this reference and the message are
    // used, and no member of a page that is going away.
    Navigatore& n = _servizi.navigatore;
    // A menu open over the page is a window of its own: it goes too.
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    // The target's page starts afresh, from the routes, which cancel its
    // order if it is left empty; this page's opener hears it closed (its
    // order, merged away, has no rows). Nothing here waits on the new page.
    (void)_rotte.sostituisciComanda(this, comandaId);
    n.avvisi()->mostra(messaggio);
}

void ComandaScreen::_infoPiatto(qint64 prodottoId) {
    (void)mostraInfoPiatto(this, _servizi.navigatore, _servizi.listino, prodottoId);
}

}  // namespace tavolex::ui
