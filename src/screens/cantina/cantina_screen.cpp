/*
 * Shows the wines matching a search and a chip filter, as a table with a detail panel on the
 * tablet or as cards with a detail sheet on the phone. The search text starts an observation of
 * the repository; its arrivals and failures, and each change of filter or selection, lead to
 * `_aggiorna`, which works out chips, rows and panel again from the current state. That state and
 * the model belong to the screen, while the form builders only make widgets and keep pointers to
 * them. The refreshing methods skip parts that the current form does not have.
 */
#include "screens/cantina/cantina_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "data/listino_repo.h"
#include "screens/cantina/avviso.h"
#include "screens/cantina/carico_multiplo.h"
#include "screens/cantina/dettaglio_vino.h"
#include "screens/cantina/regole_cantina.h"
#include "screens/cantina/tabella_vini.h"
#include "screens/cantina/vista_elenco.h"
#include "screens/listino/scheda_prodotto.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/bottone_icona.h"
#include "ui/campo_ricerca.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pagina_sezione.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr int kLatoDettaglio = 330;

// Both enums are page indexes of stacked layouts, so their values must match the order in which
// the pages are inserted.
enum Pagina { attesa = 0, elenco = 1 };
enum Lato { vuoto = 0, dettaglio = 1 };

// The below-stock chip: red, filled when chosen.
Chip::Colori chipRosso(const Chip& chip) {
    if (chip.isChecked()) return {colori::errore(), colori::errore(), colori::bianco()};
    return {colori::bianco(), colori::errore(), colori::errore()};
}

}  // namespace

CantinaScreen::CantinaScreen(ServiziCantina servizi, QWidget* parent)
    : PaginaDueForme(QStringLiteral("cantina_screen"), parent),
      _servizi(std::move(servizi)),
      _modello(new ModelloVini(this)) {
    // Starts the observation before the widgets exist; `_aggiorna` tests the widget pointers, so
    // it can also run when a form has not been built.
    _ricerca(QString());
    costruisci();
}

CantinaScreen::~CantinaScreen() = default;

// ---- State

QList<VinoCantina> CantinaScreen::vini() const {
    // Empty both when no answer has arrived and when no wine matches; `_aggiorna` tells the two
    // apart with `pronta()`.
    if (_vini == nullptr || !_vini->valore()) return {};
    return *_vini->valore();
}

DettaglioVino* CantinaScreen::dettaglio() const {
    return _dettaglio;
}

// Replaces the whole observation for each text. Until the new one has a value `vini()` is empty,
// so callers that want the page to follow at once must call `_aggiorna` themselves.
void CantinaScreen::_ricerca(const QString& testo) {
    _cerca = testo;
    // Deleting the old observation ends its watch: a late answer of the
    // previous search cannot overwrite this one.
    delete _vini;
    _vini = new Vini(this);
    // Connected before the watch is started below, so that even an immediate answer reaches the
    // page.
    connect(_vini, &OsservazioneBase::arrivata, this, &CantinaScreen::_aggiorna);
    connect(_vini, &OsservazioneBase::fallita, this, [this] {
        // The handler reads the error from the current observation; the refresh after it lets the
        // page follow `pronta()` also on a failure.
        mostraErrore(this, *_vini->errore());
        _aggiorna();
    });
    _servizi.cantina.vini(_vini, _cerca, _vini->suValore(), _vini->suErrore());
}

// No value means no filter, the state of the "Tutti" chip.
void CantinaScreen::_filtra(const std::optional<QString>& chiave) {
    _filtro = chiave;
    _aggiorna();
}

// Stores only the id, not the wine, so new data for the same wine is picked up at the next
// refresh. The id is a wish: `cantina::mostrato` decides which of the filtered wines is shown.
void CantinaScreen::_seleziona(qint64 prodottoId) {
    _selezionato = prodottoId;
    _aggiorna();
}

// ---- Actions

void CantinaScreen::_apriScheda(const VinoCantina& vino) {
    // The sheet keeps the wine as tapped; only its movements follow.
    auto* contenuto = new DettaglioVino(_servizi, vino);
    // The sheet takes 88% of the navigator's height in whole pixels: 800 gives 704.
    contenuto->setFixedHeight(_servizi.navigatore.height() * 88 / 100);
    auto* foglio = new FoglioInferiore(contenuto);
    foglio->setImbottitura(0);
    foglio->setFuocoAlCampo(false);
    dopo(this, _servizi.navigatore.apri(foglio), [](const QVariant&) {});
}

void CantinaScreen::_nuovoVino() {
    // The categories are read at each tap, so one just created in the price list counts without
    // reopening the page.
    dopo(this, _servizi.listino.tutteLeCategorie(),
         [this](const QList<Categoria>& categorie) {
             const std::optional<Categoria> categoria = cantina::categoriaNuovoVino(categorie);
             // The sheet needs a category id to start from, so without one the user gets a message
             // and nothing opens.
             if (!categoria) {
                 _avviso(QStringLiteral(
                     "Crea prima una categoria Beverage nel Listino (es. \"Vini\")."));
                 return;
             }
             // A saved wine comes into the list by itself.
             dopo(this,
                  SchedaProdotto::apri(_servizi.navigatore, _servizi.listino, std::nullopt,
                                       categoria->id, true),
                  [] {});
         });
}

void CantinaScreen::_caricaBottiglie(const QList<VinoCantina>& vini) {
    // The later steps may run after this screen is destroyed, so their lambdas capture these
    // pointers and a guard, never `this`. The services themselves must outlive the chain.
    CantinaRepo* cantina = &_servizi.cantina;
    Pendenti* pendenti = &_servizi.pendenti;
    Navigatore* navigatore = &_servizi.navigatore;
    QPointer<QWidget> guardia(this);
    // Used by both steps. With the page gone there is nowhere to show the error, so it is logged
    // instead of being lost.
    const SuErrore suErrore = [guardia](const Errore& e) {
        if (mostrata(guardia)) {
            mostraErrore(guardia, e);
        } else {
            registraErrore(QStringLiteral("carico di bottiglie"), e);
        }
    };
    // Quantities the user confirmed are loaded even if the page goes.
    dopoSempre(
        pendenti, CaricoMultiplo::apri(*navigatore, vini),
        [cantina, pendenti, navigatore, guardia,
         suErrore](const std::optional<cantina::Quantita>& quantita) {
            // Dismissed, or confirmed without any quantity: the repository is not called.
            if (!quantita || quantita->isEmpty()) return;
            // Changes the chosen quantities into the map the repository takes, bottles by product
            // id. `insert` replaces, so an id present twice would keep its last value.
            QMap<qint64, double> mappa;
            for (const auto& [id, bottiglie] : *quantita) mappa.insert(id, bottiglie);
            dopoSempre(
                pendenti, cantina->caricoMultiplo(mappa),
                [navigatore, guardia, quantita](int caricati) {
                    // The load is already done here; only the message depends on the page. It
                    // needs both the requested quantities and the number loaded, hence the
                    // captured `quantita`.
                    if (mostrata(guardia))
                        avviso(*navigatore, cantina::testoCaricate(*quantita, caricati));
                },
                suErrore);
        },
        suErrore);
}

void CantinaScreen::_importa() {
    // The import action may be absent, and then the button does nothing.
    if (_servizi.importa) _servizi.importa(this);
}

void CantinaScreen::_avviso(const QString& testo) {
    avviso(_servizi.navigatore, testo);
}

// ---- Forms

QWidget* CantinaScreen::_tablet() {
    // The strip made for this form starts without chips. Forgetting the last key makes `_filtri`
    // fill it even when types and count are the same as before.
    _chipsDi.reset();
    auto* corpo = new QWidget(this);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    const TestataTablet testata = testataTablet(QStringLiteral("Cantina"), spazio::medio, corpo);
    QHBoxLayout* riga = testata.riga;
    riga->addStretch(1);
    riga->addWidget(
        new BottoneBordo(QStringLiteral("Importa da Excel"), [this] { _importa(); }, 48));
    // `vini()` is called at the tap, so the dialog gets the current search result in full, not
    // just the rows left by the chosen chip.
    auto* carica = new BottoneBordo(
        QStringLiteral("Carica bottiglie"), [this] { _caricaBottiglie(vini()); }, 48, C.petrolio,
        C.petrolio);
    carica->setObjectName(QStringLiteral("carica_bottiglie"));
    // Kept so that `_aggiorna` can disable the button while there are no wines.
    _carica = carica;
    riga->addWidget(carica);
    auto* nuovo = new BottonePieno(QStringLiteral("Nuovo vino"), Icona::add,
                                   [this] { _nuovoVino(); }, 48);
    nuovo->setObjectName(QStringLiteral("nuovo_vino"));
    riga->addWidget(nuovo);
    colonna->addWidget(testata.barra);

    auto* filtri = new QHBoxLayout;
    filtri->setContentsMargins(margini::barra);
    filtri->setSpacing(spazio::medio);
    filtri->addWidget(_campoRicerca(300));
    // The search field has a fixed width of 300, so the stretch gives the strip all the rest.
    filtri->addWidget(_strisciaFiltri(), 1);
    colonna->addLayout(filtri);

    auto* sotto = new QHBoxLayout;
    sotto->setContentsMargins(margini::foglio.left(), 0, margini::foglio.right(),
                              margini::foglio.bottom());
    sotto->setSpacing(spazio::largo);
    // A tap only records the selection; the panel changes through `_aggiorna`, which also tells
    // the model which row is shown.
    auto* tabella = new TabellaVini(_modello, [this](qint64 id) { _seleziona(id); });
    QWidget* principale = _principaleCon(tabella);
    sotto->addWidget(principale, 1);
    // Each message over the panel it is about: a wine's over its detail, the
    // others over the list.
    zonaAvvisi(principale);

    auto* lato = new QWidget;
    lato->setObjectName(QStringLiteral("lato_dettaglio"));
    lato->setFixedWidth(kLatoDettaglio);
    // Only the empty page is inserted now. The detail page is added by `_pannello` when there is a
    // wine to show.
    _lato = new QStackedLayout(lato);
    // The half-pixel inset puts the centre line of the border on pixel centres and keeps it inside
    // the widget.
    auto* scatola = new Sfondo([](QPainter& p, const QRect& r) {
        disegnaRiquadro(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, colori::bianco(),
                        QColor::fromRgba(C.linea));
    });
    auto* centro = new QVBoxLayout(scatola);
    centro->setContentsMargins(margini::pagina);
    _vuoto = etichetta({}, Testo::corpo, colori::kTestoSecondario);
    _vuoto->setObjectName(QStringLiteral("nessun_vino"));
    _vuoto->setAlignment(Qt::AlignCenter);
    aCapo(_vuoto);
    centro->addWidget(_vuoto);
    _lato->insertWidget(Lato::vuoto, scatola);
    sotto->addWidget(lato);
    zonaAvvisi(lato);
    colonna->addLayout(sotto, 1);
    return corpo;
}

QWidget* CantinaScreen::_telefono() {
    _chipsDi.reset();
    auto* corpo = new QWidget(this);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    const TestataTelefono testata = testataTelefono(
        QStringLiteral("Cantina"),
        {{Icona::upload, QStringLiteral("Importa da Excel"), [this] { _importa(); }},
         {Icona::inbox, QStringLiteral("Carica bottiglie"),
          [this] { _caricaBottiglie(vini()); }}},
        corpo);
    // Index 1 is "Carica bottiglie" in the list above; if the order there changes, this must
    // change too, or `_aggiorna` would enable and disable the wrong button.
    _carica = testata.pulsanti.at(1);
    _carica->setObjectName(QStringLiteral("carica_bottiglie"));
    testata.colonna->addWidget(_campoRicerca(0));
    testata.colonna->addWidget(_strisciaFiltri());
    colonna->addWidget(testata.barra);

    // A card hands over the whole wine and opens a sheet, so the phone form never sets the
    // selection.
    VistaElenco* schede =
        elencoVini(_modello, [this](const VinoCantina& v) { _apriScheda(v); });
    // The bottom margin lets the last card scroll clear of the floating button.
    schede->setMargini(QMargins(0, spazio::normale, 0, kSpazioGalleggiante));
    colonna->addWidget(_principaleCon(schede), 1);

    // A child of the screen, not of `corpo`, so no layout here places it and it can lie over the
    // list. It needs an explicit `show()`, because a child added to a widget already visible stays
    // hidden.
    _nuovoGalleggiante = new BottonePieno(QStringLiteral("Nuovo vino"), Icona::add,
                                          [this] { _nuovoVino(); }, 56, this);
    _nuovoGalleggiante->setObjectName(QStringLiteral("nuovo_vino"));
    _nuovoGalleggiante->show();
    return corpo;
}

QWidget* CantinaScreen::_campoRicerca(int larghezza) {
    auto* campo = new CampoRicerca(QStringLiteral("Cerca vino o produttore"));
    campo->setObjectName(QStringLiteral("cerca"));
    // The current search is put back before the signal is connected; the other way round, filling
    // the field would start the search again.
    campo->setText(_cerca);
    campo->setFixedHeight(48);
    if (larghezza > 0) campo->setFixedWidth(larghezza);
    connect(campo, &QLineEdit::textChanged, this, [this](const QString& testo) {
        _ricerca(testo);
        // Refreshes at once, without waiting for the new observation's first signal, so rows of
        // the old search do not stay on screen under the new text.
        _aggiorna();
    });
    return campo;
}

QScrollArea* CantinaScreen::_strisciaFiltri() {
    auto* a = new QScrollArea;
    a->setObjectName(QStringLiteral("striscia_filtri"));
    a->setFrameShape(QFrame::NoFrame);
    a->setWidgetResizable(true);
    // Moved by the finger: no bar takes the strip's height.
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->viewport()->setAutoFillBackground(false);
    a->setFixedHeight(Chip::kAltezza);
    scorrimentoTouch(a);
    // `_filtri` fills the strip later; until then the area holds no widget.
    _chips = a;
    return a;
}

QWidget* CantinaScreen::_principaleCon(QWidget* contenuto) {
    auto* principale = new QWidget;
    // `pilaConAttesa` must supply the waiting page at index 0, so that the content lands at index
    // 1, the one `_aggiorna` switches to.
    _principale = pilaConAttesa(principale);
    _principale->insertWidget(Pagina::elenco, contenuto);
    return principale;
}

// ---- Showing the state

void CantinaScreen::_aggiorna() {
    const QList<VinoCantina> lista = vini();
    // Chips are worked out from the whole search result, before the chip filter, so choosing one
    // does not make the others vanish or change the count.
    _filtri(cantina::tipologie(lista), cantina::quantiSottoScorta(lista));
    if (_carica) _carica->setEnabled(!lista.isEmpty());
    if (_principale) {
        _principale->setCurrentIndex(_vini != nullptr && _vini->pronta() ? Pagina::elenco
                                                                         : Pagina::attesa);
    }
    const QList<VinoCantina> filtrati = cantina::filtrati(lista, _filtro);
    // The phone has no side panel, so the model gets the rows without a wine marked as shown.
    if (!tablet()) {
        _modello->imposta(filtrati);
        return;
    }
    // The wine is picked from the filtered rows, and the same one goes to model and panel, so the
    // marked row and the detail agree.
    const std::optional<VinoCantina> mostrato = cantina::mostrato(filtrati, _selezionato);
    _modello->imposta(filtrati, mostrato ? std::optional<qint64>(mostrato->prodotto.id)
                                         : std::nullopt);
    // The second argument is about the unfiltered list: it tells "no wines at all" from "none in
    // this filter" when the panel is empty.
    _pannello(mostrato, lista.isEmpty());
}

void CantinaScreen::_pannello(const std::optional<VinoCantina>& vino, bool nessunVino) {
    // The stack exists only where `_tablet` has built it.
    if (!_lato) return;
    if (!vino) {
        if (_dettaglio) {
            _lato->removeWidget(_dettaglio);
            _dettaglio->hide();
            _dettaglio->deleteLater();
        }
        _vuoto->setText(nessunVino ? QStringLiteral("Nessun vino: aggiungilo con \"Nuovo vino\" "
                                                    "o importa un foglio.")
                                   : QStringLiteral("Nessun vino in questo filtro."));
        _lato->setCurrentIndex(Lato::vuoto);
        return;
    }
    // The same wine keeps its panel and its movement list; another wine
    // gets a new one.
    if (_dettaglio && _dettaglio->vino().prodotto.id == vino->prodotto.id) {
        // Passes on the new data, since the wine may have changed while its id stayed the same.
        _dettaglio->imposta(*vino);
        return;
    }
    if (_dettaglio) {
        _lato->removeWidget(_dettaglio);
        _dettaglio->hide();
        _dettaglio->deleteLater();
    }
    _dettaglio = new DettaglioVino(_servizi, *vino);
    _lato->insertWidget(Lato::dettaglio, _dettaglio);
    _lato->setCurrentIndex(Lato::dettaglio);
}

void CantinaScreen::_filtri(const QStringList& tipi, int sotto) {
    if (!_chips) return;
    const QPair<QStringList, int> chiave(tipi, sotto);
    // Chips are rebuilt only when the types or the below-stock count change. Other refreshes just
    // move the check mark, which keeps the strip's scroll position.
    if (_chipsDi != chiave) {
        _chipsDi = chiave;
        auto* striscia = new QWidget;
        striscia->setObjectName(QStringLiteral("chip_filtri"));
        auto* fila = new QHBoxLayout(striscia);
        fila->setContentsMargins(0, 0, 0, 0);
        fila->setSpacing(spazio::normale);
        const auto aggiungi = [this, striscia, fila](const QString& testo,
                                                     const std::optional<QString>& filtro,
                                                     Chip::Tinte tinte) {
            auto* chip = new Chip(testo, std::move(tinte), striscia);
            // The "Tutti" chip stores an invalid value, so the property reads back as invalid; the
            // loop at the end recognises it by that.
            chip->setProperty("filtro", filtro ? QVariant(*filtro) : QVariant());
            connect(chip, &QAbstractButton::clicked, this, [this, filtro] { _filtra(filtro); });
            fila->addWidget(chip);
        };
        aggiungi(QStringLiteral("Tutti"), std::nullopt, Chip::scuro);
        for (const QString& tipo : tipi) aggiungi(tipo, tipo, Chip::scuro);
        // With none below stock the chip is left out. With 4 it reads "Sotto scorta (4)", while
        // its filter key stays the same whatever the count.
        if (sotto > 0) {
            aggiungi(QStringLiteral("Sotto scorta (") + QString::number(sotto) + u')',
                     cantina::kSottoScorta, chipRosso);
        }
        fila->addStretch(1);
        // The old strip goes after the tap that may have come from it.
        if (QWidget* vecchia = _chips->takeWidget()) {
            vecchia->hide();
            vecchia->deleteLater();
        }
        _chips->setWidget(striscia);
        striscia->setAutoFillBackground(false);
    }
    for (auto* c : _chips->widget()->findChildren<Chip*>()) {
        const QVariant filtro = c->property("filtro");
        // The check mark is set from `_filtro` for old and new chips alike. An empty filter equals
        // no string, so then only "Tutti" is checked.
        c->setChecked(filtro.isValid() ? _filtro == filtro.toString() : !_filtro);
    }
}

}  // namespace tavolex::ui
