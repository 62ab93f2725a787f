/*
 * Shows the price list as the categories of one type and the products of the category on show, in
 * a tablet or a phone form built over the same state. That state is the type, the chosen category
 * and the search text, plus two database observations, one for categories and one for products.
 * Taps and typing change the state and then call `_aggiorna`, which brings the widgets of the
 * current form into line; new products go straight to `_mostraProdotti`. Edits are sent to the
 * service and come back through the observations, so the widgets are not changed by hand. Widgets
 * that only one form has are checked before use.
 */
#include "screens/listino/listino_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "screens/listino/elenco_prodotti.h"
#include "screens/listino/regole_listino.h"
#include "screens/listino/scheda_categoria.h"
#include "screens/listino/scheda_prodotto.h"
#include "screens/listino/tile_categoria.h"
#include "screens/listino/varianti_screen.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/bottone_icona.h"
#include "ui/bottone_testo.h"
#include "ui/campo_ricerca.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pagina_sezione.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// The tablet panel's full width, with its border line included.
constexpr int kLatoPannello = 320;

// The pages of the main area.
enum Pagina { attesa = 0, vuota = 1, prodotti = 2 };

// A finger-scrolled area for a column (vertical) or a strip (horizontal) on
// the page's own ground.
QScrollArea* area(QWidget* contenuto, bool orizzontale) {
    auto* a = new QScrollArea;
    a->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the size of the viewport, so a column takes its whole width and a
    // strip its whole height.
    a->setWidgetResizable(true);
    // A bar can appear only along the direction the area scrolls in.
    a->setHorizontalScrollBarPolicy(orizzontale ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    a->setVerticalScrollBarPolicy(orizzontale ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    a->setWidget(contenuto);
    a->viewport()->setAutoFillBackground(false);
    // Has to come after `setWidget`, which switches the content's background filling on and would
    // hide the page's ground.
    contenuto->setAutoFillBackground(false);
    scorrimentoTouch(a);
    return a;
}

// Removes a layout's widgets after the current event: the tap that asked
// for the change may come from one of them.
void svuotaDopo(QLayout* layout) {
    // `takeAt` hands the item over, so it is deleted here. A stretch is an item with no widget:
    // only the item goes.
    while (QLayoutItem* voce = layout->takeAt(0)) {
        if (QWidget* w = voce->widget()) {
            // Hidden at once, because the deferred deletion would otherwise leave the old widgets
            // drawn together with their replacements for a moment.
            w->hide();
            w->deleteLater();
        }
        delete voce;
    }
}

}  // namespace

// `_listino` and `_navigatore` are taken from the stored `_servizi`, so that member has to be
// declared before them in the class. The observation is opened before the form is built, so
// `_categorie` is already set when the widgets are made.
ListinoScreen::ListinoScreen(ServiziListino servizi, Rotte& rotte, QWidget* parent)
    : PaginaDueForme(QStringLiteral("listino_screen"), parent),
      _servizi(servizi),
      _listino(_servizi.listino),
      _navigatore(_servizi.navigatore),
      _rotte(rotte),
      _tipo(listino::kFood) {
    _osservaCategorie();
    costruisci();
}

ListinoScreen::~ListinoScreen() = default;

// ---- State

QList<CategoriaListino> ListinoScreen::_lista() const {
    // An empty list stands both for "not arrived yet" and for "no categories"; a caller that must
    // tell them apart looks at `pronta()`, as `_aggiorna` does.
    if (_categorie == nullptr || !_categorie->pronta() || !_categorie->valore()) return {};
    return *_categorie->valore();
}

// The pointer leads into the observed list, so it is good only until the next arrival or change of
// type. Use it at once and keep the id instead, through `categoriaMostrata`.
const CategoriaListino* ListinoScreen::_mostrata() const {
    if (_categorie == nullptr || !_categorie->pronta() || !_categorie->valore()) return nullptr;
    const QList<CategoriaListino>& lista = *_categorie->valore();
    if (lista.isEmpty()) return nullptr;
    for (const CategoriaListino& c : lista) {
        // With categories 4, 7 and 9, a choice of 7 shows 7, while no choice, or a choice of 12,
        // falls through to 4.
        if (_scelta && c.categoria.id == *_scelta) return &c;
    }
    // The choice itself is left alone, so a category whose id is known before the list holds it is
    // shown as soon as the list brings it.
    return &lista.first();
}

std::optional<qint64> ListinoScreen::categoriaMostrata() const {
    const CategoriaListino* c = _mostrata();
    return c != nullptr ? std::optional<qint64>(c->categoria.id) : std::nullopt;
}

void ListinoScreen::_osservaCategorie() {
    // Deleting the old observation ends its watch.
    delete _categorie;
    _categorie = new Categorie(this);
    // The new observation may bring a list equal to the last one drawn; clearing the flag makes
    // the tiles be built again all the same.
    _tileFatte = false;
    // Both signals are connected before the watch starts below, so no arrival goes unheard.
    connect(_categorie, &OsservazioneBase::arrivata, this, &ListinoScreen::_aggiorna);
    connect(_categorie, &OsservazioneBase::fallita, this, [this] {
        registraErrore(QStringLiteral("categorie del listino"), *_categorie->errore());
        _aggiorna();
    });
    _listino.categorie(_categorie, _tipo, _categorie->suValore(), _categorie->suErrore());
}

void ListinoScreen::_tipologia(int indice) {
    _tipo = indice == 0 ? listino::kFood : listino::kBeverage;
    // The chosen id belongs to the type being left. The search text is kept and applies to the new
    // type as well.
    _scelta.reset();
    _osservaCategorie();
    // Run without waiting for the new list, so the old type's categories leave the screen at once.
    _aggiorna();
}

void ListinoScreen::_seleziona(qint64 id) {
    // Only the choice changes: the category list isn't asked for again, while the products are,
    // because their key holds the category id.
    _scelta = id;
    _aggiorna();
}

void ListinoScreen::_suRicerca(const QString& testo) {
    // The text is part of the products' key, so each edit that changes it opens a new observation
    // through `_aggiorna`.
    _cerca = testo;
    _aggiorna();
}

// Keeps one observation, for the latest pair of category and search text. Going from (7, "") to
// (7, "ro") replaces it; a refresh with the same pair gets the one already open, so its products
// stay on screen.
ListinoScreen::Prodotti* ListinoScreen::_prodotti(qint64 categoriaId) {
    const QPair<qint64, QString> chiave(categoriaId, _cerca);
    if (_cache != nullptr && _prodottiDi == chiave) return _cache;
    // Deleting the old observation also drops its connections, so a late answer for the former
    // pair can't land in the new list.
    delete _cache;
    _cache = new Prodotti(this);
    _prodottiDi = chiave;
    connect(_cache, &OsservazioneBase::arrivata, this, &ListinoScreen::_mostraProdotti);
    connect(_cache, &OsservazioneBase::fallita, this, [this] {
        // Reading `_cache` when the signal fires is right because the observation it replaced is
        // already deleted: the signal can only come from the current one.
        registraErrore(QStringLiteral("prodotti del listino"), *_cache->errore());
        _mostraProdotti();
    });
    _listino.prodotti(_cache, categoriaId, _cerca, _cache->suValore(), _cache->suErrore());
    return _cache;
}

// ---- Actions

void ListinoScreen::_categoria(const std::optional<Categoria>& riga) {
    // An existing category opens with its own type, a new one with the type on show.
    dopo(this, apriSchedaCategoria(_navigatore, _listino, riga, riga ? riga->tipo : _tipo),
         [this](const std::optional<qint64>& id) {
             // No id means there is nothing to follow, and the choice stays as it was.
             if (!id) return;
             // An id from 1 up becomes the choice. A lower one clears it, and `_mostrata` then
             // falls back to the first category.
             if (*id >= 1) {
                 _scelta = *id;
             } else {
                 _scelta.reset();
             }
             _aggiorna();
         });
}

void ListinoScreen::_prodotto(std::optional<qint64> categoriaId,
                              const std::optional<ProdottoScheda>& scheda) {
    const QList<CategoriaListino> lista = _lista();
    if (lista.isEmpty()) {
        _avviso(QStringLiteral("Crea prima una categoria ") + listino::nomeTipo(_tipo) +
                QStringLiteral("."));
        return;
    }
    // A product's own category wins, then the one handed in, then the first. A product of category
    // 9 opened with 4 handed in still gets 9.
    const qint64 id = scheda        ? scheda->prodotto.categoriaId
                      : categoriaId ? *categoriaId
                                    : lista.first().categoria.id;
    // Nothing follows the card: the lists follow the database.
    dopo(this, SchedaProdotto::apri(_navigatore, _listino, scheda, id, false), [] {});
}

void ListinoScreen::_varianti() {
    // A page of this section: nothing waits on it.
    _navigatore.push(new VariantiScreen({_listino, _navigatore}));
}

void ListinoScreen::_importa() {
    // The function is optional: where none was given, the tap does nothing.
    if (_servizi.importa) _servizi.importa(this);
}

void ListinoScreen::_avviso(const QString& testo) {
    _navigatore.avvisi()->nascondi();
    _navigatore.avvisi()->mostra(testo);
}

// ---- Forms

QWidget* ListinoScreen::_tablet() {
    // The form starts with no tiles, so they must be built even if the list hasn't changed since
    // the previous form.
    _tileFatte = false;
    auto* corpo = new QWidget(this);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    const TestataTablet testata = testataTablet(QStringLiteral("Listino"), spazio::largo, corpo);
    QHBoxLayout* riga = testata.riga;
    // Starts on Food whatever `_tipo` holds; `_aggiorna` moves it to the type in use.
    _tipi = new Segmenti({QStringLiteral("Food"), QStringLiteral("Beverage")}, 0,
                         [this](int i) { _tipologia(i); });
    riga->addWidget(_tipi);
    riga->addStretch(1);
    // The field takes the free space before the free space does, up to its
    // 280 pixels, so its hint shows whole whenever the row has room.
    riga->addWidget(_ricerca(), 100);
    riga->addWidget(new BottoneBordo(
        QStringLiteral("Importa da Excel"), [this] { _importa(); }, 52, C.petrolio));
    // The category is asked for on the tap, not now, so the new product goes to the one shown at
    // that moment.
    riga->addWidget(new BottonePieno(
        QStringLiteral("Nuovo prodotto"), Icona::add,
        [this] { _prodotto(categoriaMostrata(), std::nullopt); }, 52));
    colonna->addWidget(testata.barra);

    auto* sotto = new QHBoxLayout;
    sotto->setContentsMargins(0, 0, 0, 0);
    sotto->setSpacing(0);
    // White, with its border line on the right.
    auto* laterale = new Sfondo([](QPainter& p, const QRect& r) {
        p.fillRect(r, colori::bianco());
        p.fillRect(QRect(r.width() - kLinea, 0, kLinea, r.height()), QColor::fromRgba(C.linea));
    });
    laterale->setObjectName(QStringLiteral("pannello_categorie"));
    laterale->setFixedWidth(kLatoPannello);
    auto* colonnaLaterale = new QVBoxLayout(laterale);
    // The right margin is wider by the border line, which is painted inside the panel, so that the
    // content doesn't cover it.
    colonnaLaterale->setContentsMargins(spazio::largo, spazio::largo, spazio::largo + kLinea,
                                        spazio::largo);
    colonnaLaterale->setSpacing(spazio::comodo);
    // Empty for now: this title and the category's name and details below get their text from
    // `_aggiorna`.
    _titoloCategorie = etichetta({}, Testo::didascalia, coloreTestoSecondario, QFont::Bold);
    _titoloCategorie->setObjectName(QStringLiteral("titolo_categorie"));
    colonnaLaterale->addWidget(_titoloCategorie);
    _tiles = new QWidget;
    _tiles->setObjectName(QStringLiteral("categorie"));
    auto* tiles = new QVBoxLayout(_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(spazio::ridotto);
    // Sized by its height for the column's width: the wrapped details'
    // minimum heights (one word per line) would otherwise make the column
    // scroll with room to spare.
    _tiles->setMinimumHeight(1);
    // The stretch gives the tiles the free height and keeps the two buttons at the foot of the
    // panel.
    colonnaLaterale->addWidget(area(_tiles, false), 1);
    colonnaLaterale->addWidget(new BottoneBordo(
        QStringLiteral("Nuova categoria"), Icona::add, [this] { _categoria(std::nullopt); }, 48));
    colonnaLaterale->addWidget(new BottoneBordo(
        QStringLiteral("Varianti obbligatorie"), Icona::tune, [this] { _varianti(); }, 48));
    sotto->addWidget(laterale);

    // The shown category's head over its products.
    auto* contenuto = new QWidget;
    auto* colonnaContenuto = new QVBoxLayout(contenuto);
    colonnaContenuto->setContentsMargins(0, 0, 0, 0);
    colonnaContenuto->setSpacing(0);
    auto* testa = new QHBoxLayout;
    testa->setContentsMargins(spazio::pieno, spazio::ampio, spazio::largo, spazio::stretto);
    testa->setSpacing(spazio::medio);
    auto* nomi = new QVBoxLayout;
    nomi->setSpacing(spazio::fine);
    _nomeCategoria = etichettaTitolo({}, Testo::titoloTelefono);
    _nomeCategoria->setObjectName(QStringLiteral("nome_categoria"));
    _dettagli = etichetta({}, Testo::secondario, coloreTestoSecondario);
    _dettagli->setObjectName(QStringLiteral("dettagli_categoria"));
    aCapo(_dettagli);
    nomi->addWidget(_nomeCategoria);
    nomi->addWidget(_dettagli);
    testa->addLayout(nomi, 1);
    auto* modifica =
        new BottoneTesto(QStringLiteral("Modifica categoria"), Icona::edit, &colori::accento);
    connect(modifica, &QAbstractButton::clicked, this, [this] {
        // The category is looked up on the tap and copied into the argument, so the card doesn't
        // depend on a list that may be replaced while it is open.
        if (const CategoriaListino* c = _mostrata()) _categoria(c->categoria);
    });
    testa->addWidget(modifica, 0, Qt::AlignTop);
    colonnaContenuto->addLayout(testa);
    colonnaContenuto->addWidget(
        _areaProdotti(QMargins(spazio::pieno, spazio::medio, spazio::pieno, spazio::pieno)), 1);
    // Only this side switches between waiting, empty and products. The panel stays in reach, and
    // with it the button that creates the first category.
    sotto->addWidget(_principaleCon(contenuto), 1);
    // The categories' column keeps its buttons clear of the messages.
    zonaAvvisi(contenuto);
    colonna->addLayout(sotto, 1);
    return corpo;
}

QWidget* ListinoScreen::_telefono() {
    // The chip strip starts without chips, so the next refresh must build them even for an
    // unchanged list.
    _tileFatte = false;
    auto* corpo = new QWidget(this);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    const TestataTelefono testata = testataTelefono(
        QStringLiteral("Listino"),
        {{Icona::tune, QStringLiteral("Varianti obbligatorie"), [this] { _varianti(); }},
         {Icona::upload, QStringLiteral("Importa da Excel"), [this] { _importa(); }},
         {Icona::edit, QStringLiteral("Modifica categoria"),
          [this] {
              if (const CategoriaListino* c = _mostrata()) _categoria(c->categoria);
          }}},
        corpo);
    // Follows the order of the actions above: 0 variants, 1 import, 2 edit. Moving an action means
    // changing this index, or `_aggiorna` would hide the wrong button.
    _modificaTelefono = testata.pulsanti.at(2);
    QVBoxLayout* colonnaBlocco = testata.colonna;
    Barra* blocco = testata.barra;
    _tipi = new Segmenti(
        {QStringLiteral("Food"), QStringLiteral("Beverage")}, 0, [this](int i) { _tipologia(i); },
        true);
    colonnaBlocco->addWidget(_tipi);
    // The empty widget only holds the place until `_costruisciCategorie` puts the first strip in.
    _chips = area(new QWidget, true);
    // Moved by the finger: no bar takes the strip's height.
    _chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chips->setObjectName(QStringLiteral("striscia_categorie"));
    _chips->setFixedHeight(kBersaglioMinimo);
    colonnaBlocco->addWidget(_chips);
    colonna->addWidget(blocco);

    // The larger bottom margin lets the last products scroll clear of the button floating over the
    // list.
    colonna->addWidget(_principaleCon(_areaProdotti(QMargins(spazio::medio, spazio::medio,
                                                             spazio::medio, kSpazioGalleggiante))),
                       1);

    // A child of the page itself and in no layout, so it lies over the body instead of taking room
    // in it.
    _nuovoGalleggiante = new BottonePieno(
        QStringLiteral("Nuovo prodotto"), Icona::add,
        [this] { _prodotto(categoriaMostrata(), std::nullopt); }, 56, this);
    _nuovoGalleggiante->setObjectName(QStringLiteral("nuovo_prodotto"));
    // Qt leaves a child hidden when it is added to a parent already on screen, so it is shown
    // explicitly.
    _nuovoGalleggiante->show();
    return corpo;
}

QWidget* ListinoScreen::_principaleCon(QWidget* contenuto) {
    auto* principale = new QWidget;
    // The pages sit at the indexes of `Pagina`, by which `_aggiorna` switches them: the waiting
    // page first, then the two inserted below.
    _principale = pilaConAttesa(principale);
    _vuoto = etichetta({}, Testo::evidenza, coloreTestoSecondario);
    _vuoto->setObjectName(QStringLiteral("categorie_vuoto"));
    _vuoto->setAlignment(Qt::AlignCenter);
    aCapo(_vuoto);
    _principale->insertWidget(Pagina::vuota, _vuoto);
    _principale->insertWidget(Pagina::prodotti, contenuto);
    return principale;
}

QWidget* ListinoScreen::_ricerca() {
    auto* campo = new CampoRicerca(QStringLiteral("Cerca nella categoria"));
    campo->setObjectName(QStringLiteral("cerca"));
    // Set before the signal is connected, so putting the text back in a rebuilt form doesn't count
    // as typing and starts no refresh.
    campo->setText(_cerca);
    campo->setFixedHeight(52);
    campo->setMinimumWidth(180);
    campo->setMaximumWidth(280);
    campo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(campo, &QLineEdit::textChanged, this, &ListinoScreen::_suRicerca);
    _campoCerca = campo;
    return campo;
}

QWidget* ListinoScreen::_areaProdotti(const QMargins& margini) {
    // The three callbacks are matched by position: open the product, switch its favourite mark,
    // switch whether it is active.
    _elenco = new ElencoListino(
        {[this](const ProdottoScheda& s) { _prodotto(categoriaMostrata(), s); },
         [this](const ProdottoScheda& s) {
             // Asks for the opposite of what the row shows: a stored 1 sends false, anything else
             // true. Nothing is done with the answer, as the observed list brings the new state.
             dopo(this, _listino.impostaPreferito(s.prodotto.id, s.prodotto.preferito != 1),
                  [](qint64) {});
         },
         [this](const ProdottoScheda& s) {
             // Same rule as for the favourite: an active product, stored as 1, is switched off,
             // any other on.
             dopo(this, _listino.impostaAttivo(s.prodotto.id, s.prodotto.attivo != 1),
                  [](qint64) {});
         }});
    _elenco->setMargini(margini);
    return _elenco;
}

// ---- Showing the state

void ListinoScreen::_aggiorna() {
    const CategoriaListino* mostrata = _mostrata();
    // Set from the state and not from the tap, so a form just built shows the right type too.
    if (_tipi) _tipi->setSelezionato(_tipo == listino::kBeverage ? 1 : 0);
    if (_titoloCategorie) {
        _titoloCategorie->setText(QStringLiteral("CATEGORIE ") +
                                  listino::nomeTipo(_tipo).toUpper());
    }
    _aggiornaCategorie();
    if (_modificaTelefono) _modificaTelefono->setVisible(mostrata != nullptr);
    // There is nothing more to refresh until a form has made its stack.
    if (!_principale) return;
    // Must come before the test for no category: `_mostrata` gives null in both cases, and the
    // "create one" text would show while the list is still loading.
    if (_categorie == nullptr || !_categorie->pronta()) {
        _principale->setCurrentIndex(Pagina::attesa);
        return;
    }
    if (mostrata == nullptr) {
        _vuoto->setText(QStringLiteral("Nessuna categoria ") + listino::nomeTipo(_tipo) +
                        QStringLiteral(": creane una."));
        _principale->setCurrentIndex(Pagina::vuota);
        return;
    }
    // The name and the details have labels of their own only in the tablet form; the phone form
    // shows the name on its chips.
    if (_nomeCategoria) _nomeCategoria->setText(mostrata->categoria.descrizione);
    if (_dettagli) _dettagli->setText(listino::dettagliCategoria(*mostrata));
    _principale->setCurrentIndex(Pagina::prodotti);
    _listaProdotti();
}

void ListinoScreen::_aggiornaCategorie() {
    const QList<CategoriaListino> lista = _lista();
    const std::optional<qint64> mostrata = categoriaMostrata();
    // Compared by value, so a tap or a typed letter leaves the tiles in place, and with them the
    // scroll position. A changed name or product count makes the lists differ and rebuilds them.
    if (!_tileFatte || lista != _tileDi) {
        _tileFatte = true;
        _tileDi = lista;
        _costruisciCategorie();
    }
    // Another choice only moves the selection.
    if (_tiles) {
        // With no category on show the optional is empty and equals no id, so no tile is selected.
        // Replaced tiles awaiting deletion may be visited too, which changes nothing on screen as
        // they are hidden.
        for (auto* t : _tiles->findChildren<TileCategoria*>())
            t->setSelezionata(t->categoria().categoria.id == mostrata);
    }
    if (_chips && _chips->widget()) {
        for (auto* c : _chips->widget()->findChildren<Chip*>()) {
            const QVariant id = c->property("categoriaId");
            // The chip that adds a category carries no id and must stay unchecked; the validity
            // test stops its missing value from being read as 0.
            c->setChecked(id.isValid() && id.toLongLong() == mostrata);
            if (c->isChecked()) {
                // Brought into sight once the strip is laid out.
                QTimer::singleShot(0, c, [area = _chips, c] {
                    // The chip is also the timer's context, so the call is dropped if the chip is
                    // deleted first. The 16 pixels keep the chip off the edge of the strip.
                    if (area) area->ensureWidgetVisible(c, 16, 0);
                });
            }
        }
    }
}

void ListinoScreen::_costruisciCategorie() {
    // The copy that `_aggiornaCategorie` has just stored, so it must be called after that
    // assignment.
    const QList<CategoriaListino>& lista = _tileDi;
    if (_tiles) {
        // The cast relies on `_tablet` having given this widget a vertical layout.
        auto* colonna = static_cast<QVBoxLayout*>(_tiles->layout());
        svuotaDopo(colonna);
        for (const CategoriaListino& c : lista) {
            // Copied for the tap handlers: the list can be replaced while a tile still waits for
            // its deletion.
            const Categoria riga = c.categoria;
            colonna->addWidget(new TileCategoria(
                c, false, [this, id = riga.id] { _seleziona(id); },
                [this, riga] { _categoria(riga); }, _tiles));
        }
        // Keeps a short list at the top. The previous stretch went with the old tiles, so
        // stretches don't pile up over the rebuilds.
        colonna->addStretch(1);
    }
    if (_chips) {
        // The chips are made in a new strip that replaces the old one whole, unlike the tiles,
        // which are changed inside their own layout.
        auto* striscia = new QWidget;
        striscia->setObjectName(QStringLiteral("chip_categorie"));
        auto* fila = new QHBoxLayout(striscia);
        fila->setContentsMargins(0, 0, 0, 0);
        fila->setSpacing(spazio::normale);
        for (const CategoriaListino& c : lista) {
            auto* chip = new Chip(c.categoria.descrizione + QStringLiteral(" (") +
                                      QString::number(c.numeroProdotti) + QStringLiteral(")"),
                                  Chip::scuro, striscia);
            // Read back by `_aggiornaCategorie` to find the chip to check, so the property name
            // must be the same in both places.
            chip->setProperty("categoriaId", c.categoria.id);
            connect(chip, &QAbstractButton::clicked, this,
                    [this, id = c.categoria.id] { _seleziona(id); });
            fila->addWidget(chip);
        }
        // Given no id on purpose: it opens the card for a new category and is not a choice.
        auto* nuova = new Chip(QStringLiteral("Categoria"), Chip::scuro, striscia);
        nuova->setIcona(Icona::add);
        connect(nuova, &QAbstractButton::clicked, this, [this] { _categoria(std::nullopt); });
        fila->addWidget(nuova);
        fila->addStretch(1);
        // The old strip goes after the tap that may have come from it.
        if (QWidget* vecchia = _chips->takeWidget()) {
            // Taken out beforehand because `setWidget` deletes the widget it replaces at once, and
            // with it the chip whose tap may still be running.
            vecchia->hide();
            vecchia->deleteLater();
        }
        _chips->setWidget(striscia);
        // Off again after `setWidget`, which has just switched it on.
        striscia->setAutoFillBackground(false);
    }
}

void ListinoScreen::_listaProdotti() {
    const CategoriaListino* mostrata = _mostrata();
    if (mostrata == nullptr) return;
    // Called for its effect: afterwards `_cache` belongs to this category and search text. The
    // answer isn't needed, since `_mostraProdotti` reads `_cache` itself.
    _prodotti(mostrata->categoria.id);
    _mostraProdotti();
}

void ListinoScreen::_mostraProdotti() {
    // Looked up again because this also runs straight from the products' signals, when the
    // categories may have changed or be loading.
    const CategoriaListino* mostrata = _mostrata();
    if (!_elenco || mostrata == nullptr) return;
    if (_cache == nullptr || !_cache->pronta() || !_cache->valore()) {
        // Emptied while the products are on their way, so those of the former category don't stand
        // under the new one's name.
        _elenco->svuota();
        return;
    }
    // The text is for a list with no products: without a search it names the category, with one it
    // says that nothing matched.
    _elenco->imposta(*_cache->valore(),
                     _cerca.isEmpty() ? QStringLiteral("Nessun prodotto in ") +
                                            mostrata->categoria.descrizione + QStringLiteral(".")
                                      : QStringLiteral("Nessun prodotto trovato."));
}

}  // namespace tavolex::ui
