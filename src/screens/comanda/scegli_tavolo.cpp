/*
 * Lets the user pick the table to move a bill to, or to join it with, and gives the choice back as
 * the result of a dialog. The rooms are watched first; once they arrive, the tables of the room
 * shown are watched too, and each new list refreshes the grid. A tap goes back up by table id, is
 * matched against the latest list and closes the dialog with that table's state. One watch of
 * tables lives at a time, and the current table is shown but refused at more than one step of the
 * way.
 */
#include "screens/comanda/scegli_tavolo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kSpazio = spazio::comodo;
constexpr int kRaggio = 14;
// Bounds for adattato(), in pixels; each minimum must not exceed its maximum, or no size would be
// tried.
constexpr Testo kNomeMassimo = Testo::titoloPagina;
constexpr Testo kNomeMinimo = Testo::piccolo;
constexpr Testo kSecondaMassimo = Testo::didascalia;
constexpr Testo kSecondaMinimo{10};

// The largest size from `massimo` down to `minimo` at which the text fits.
QFont adattato(QFont f, const QString& testo, int larghezza, int massimo, int minimo, int passo) {
    // When nothing fits, the font keeps the last size tried and the painting cuts the text with an
    // ellipsis. The minimum is reached only if the steps land on it: from 20 down to 13 by 2 the
    // sizes tried are 20, 18, 16 and 14.
    for (int px = massimo; px >= minimo; px -= passo) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(testo) <= larghezza) break;
    }
    return f;
}

struct Look {
    QColor fondo;
    QColor bordo;
    QColor testo;
};

// The free case leaves the switch and takes the final return, so every path answers a look.
Look aspettoDi(SceltaTile::Caso caso) {
    switch (caso) {
        case SceltaTile::Caso::corrente:
            return {QColor::fromRgba(C.petrolioVelo), QColor::fromRgba(C.petrolio),
                    QColor::fromRgba(C.petrolio)};
        case SceltaTile::Caso::occupato:
            return {QColor::fromRgba(colori::kNuovoFondo), QColor::fromRgba(colori::kBordoOccupato),
                    QColor::fromRgba(colori::kNuovo)};
        case SceltaTile::Caso::libero:
            break;
    }
    return {colori::bianco(), QColor::fromRgba(colori::kBordoLibero), colori::testo()};
}

// A free or occupied table is announced as a button; the current one, which
// cannot be chosen, only as a text.
class AccessibileScelta : public QAccessibleWidget {
public:
    explicit AccessibileScelta(SceltaTile* tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    // Asked afresh each time, because a tile is reused and its table can become the current one or
    // stop being it.
    QAccessible::Role role() const override {
        return corrente() ? QAccessible::StaticText : QAccessible::Button;
    }
    QStringList actionNames() const override {
        return corrente() ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString& azione) override {
        // Goes through click(), so a screen reader's press follows the same path as a finger.
        if (azione == pressAction() && !corrente()) static_cast<SceltaTile*>(widget())->click();
    }

private:
    bool corrente() const {
        return static_cast<const SceltaTile*>(object())->caso() == SceltaTile::Caso::corrente;
    }
};

// Qt offers each installed factory a class name and an object; a null answer leaves the object to
// the others, so widgets that are not tiles keep their usual interface.
QAccessibleInterface* accessibile(const QString& classe, QObject* oggetto) {
    if (oggetto != nullptr && classe == QLatin1String(SceltaTile::staticMetaObject.className())) {
        return new AccessibileScelta(static_cast<SceltaTile*>(oggetto));
    }
    return nullptr;
}

}  // namespace

// ---- One table

SceltaTile::SceltaTile(std::function<void(qint64)> tocca, QWidget* parent)
    : QAbstractButton(parent) {
    // The static initialiser runs once for the whole program, when the first tile is built.
    static const bool conAccessibile = [] {
        QAccessible::installFactory(&accessibile);
        return true;
    }();
    (void)conAccessibile;
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this, tocca = std::move(tocca)] {
        // The id is read at the click, not captured, so the signal is connected once and follows
        // what imposta() last stored.
        if (_caso != Caso::corrente && tocca) tocca(_tavoloId);
    });
}

// Being the current table wins over being occupied: the current one normally has an open bill too,
// and must not be offered for joining with itself.
SceltaTile::Caso SceltaTile::casoDi(const TavoloStato& stato, bool corrente) {
    if (corrente) return Caso::corrente;
    return stato.comandaId ? Caso::occupato : Caso::libero;
}

// The line under the name: the bill's total for an occupied table, the number of covers for a free
// one, with a dash when that number is not set.
QString SceltaTile::secondaRigaDi(const TavoloStato& stato, bool corrente) {
    switch (casoDi(stato, corrente)) {
        case Caso::corrente:
            return QStringLiteral("questo tavolo");
        case Caso::occupato:
            return QStringLiteral("unisci · ") + euro(stato.totaleCent);
        case Caso::libero:
            break;
    }
    if (!stato.tavolo.coperti) return QStringLiteral("- coperti");
    return testoCoperti(*stato.tavolo.coperti);
}

// The sentence for a screen reader, which says what a tap would do instead of giving the total or
// the covers.
QString SceltaTile::voceDi(const TavoloStato& stato, bool corrente) {
    QString voce;
    switch (casoDi(stato, corrente)) {
        case Caso::corrente:
            voce = QStringLiteral("questo tavolo");
            break;
        case Caso::occupato:
            voce = QStringLiteral("occupato: unisci i conti");
            break;
        case Caso::libero:
            voce = QStringLiteral("libero: sposta qui");
            break;
    }
    return QStringLiteral("Tavolo ") + stato.tavolo.descrizione + QStringLiteral(", ") + voce;
}

void SceltaTile::imposta(const TavoloStato& stato, bool corrente) {
    _tavoloId = stato.tavolo.id;
    const Caso caso = casoDi(stato, corrente);
    const QString seconda = secondaRigaDi(stato, corrente);
    // Everything shown or spoken derives from these three values, so when they are equal the
    // costly fitting of the fonts can be skipped.
    if (text() == stato.tavolo.descrizione && caso == _caso && seconda == _seconda) return;
    _caso = caso;
    _seconda = seconda;
    setText(stato.tavolo.descrizione);
    setAccessibleName(voceDi(stato, corrente));
    // The current table is shown, never offered.
    setEnabled(caso != Caso::corrente);
    // The current table is also left out of keyboard navigation.
    setFocusPolicy(caso == Caso::corrente ? Qt::NoFocus : Qt::StrongFocus);
    adattaTesti();
    update();
}

void SceltaTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The fitted sizes depend on the width, so they are worked out again.
    adattaTesti();
}

// Must run after each change of text or width, since paintEvent() uses the two fonts as they are.
// The 16 pixels are the 8 on each side that paintEvent() leaves free.
void SceltaTile::adattaTesti() {
    // Measured here, not at each paint: a room of 100 tiles repaints often.
    const int disponibile = std::max(0, width() - 16);
    _fontNome = adattato(titolo(kNomeMassimo).font, text(), disponibile, kNomeMassimo.px,
                         kNomeMinimo.px, 2);
    _fontSeconda = adattato(fontDa(font(), kSecondaMassimo, QFont::DemiBold), _seconda, disponibile,
                            kSecondaMassimo.px, kSecondaMinimo.px, 1);
}

void SceltaTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look a = aspettoDi(_caso);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(a.bordo, 2));
    p.setBrush(a.fondo);
    p.drawRoundedRect(r, kRaggio, kRaggio);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto());
        p.drawRoundedRect(r, kRaggio, kRaggio);
    }
    const QFontMetrics mNome(_fontNome);
    const QFontMetrics mSeconda(_fontSeconda);
    const int altezza = mNome.height() + 2 + mSeconda.height();
    // Centres the two lines as one block with 2 pixels between them. In a tile 100 high with lines
    // of 30 and 18, the block is 50, the name starts at 25 and the second line at 57.
    const int cima = (height() - altezza) / 2;
    const QRect testo = rect().adjusted(8, 0, -8, 0);
    p.setPen(a.testo);
    p.setFont(_fontNome);
    // The ellipsis matters only when the text is too wide even at the smallest size tried.
    p.drawText(QRect(testo.left(), cima, testo.width(), mNome.height()), Qt::AlignCenter,
               mNome.elidedText(text(), Qt::ElideRight, testo.width()));
    p.setFont(_fontSeconda);
    p.drawText(QRect(testo.left(), cima + mNome.height() + 2, testo.width(), mSeconda.height()),
               Qt::AlignCenter, mSeconda.elidedText(_seconda, Qt::ElideRight, testo.width()));
}

// ---- The grid

GrigliaScelta::GrigliaScelta(std::function<void(qint64)> tocca, QWidget* parent)
    : QScrollArea(parent), _tocca(std::move(tocca)) {
    setObjectName(QStringLiteral("griglia_tavoli"));
    _tela = new QWidget;
    listaAMano(this, _tela);
}

// In the order shown; the hash alone has no order.
QList<SceltaTile*> GrigliaScelta::tessere() const {
    QList<SceltaTile*> elenco;
    for (qint64 id : _ordine) elenco << _tessere.value(id);
    return elenco;
}

// Matches tiles to tables by id, so a table that stays keeps its widget, even under a finger, when
// others come or go. The ids in the list must be distinct.
void GrigliaScelta::imposta(const QList<TavoloStato>& stati, qint64 correnteId) {
    QList<qint64> ordine;
    QHash<qint64, SceltaTile*> tessere;
    for (const TavoloStato& s : stati) {
        // take() empties the slot, so what is left in _tessere after the loop is exactly the tiles
        // whose table is gone.
        SceltaTile* t = _tessere.take(s.tavolo.id);
        if (t == nullptr) {
            t = new SceltaTile(_tocca, _tela);
            t->show();
        }
        t->imposta(s, s.tavolo.id == correnteId);
        tessere.insert(s.tavolo.id, t);
        ordine << s.tavolo.id;
    }
    // Tables gone from the room: later, a finger may be on one.
    for (SceltaTile* t : std::as_const(_tessere)) {
        // Hidden at once, since the deletion waits for the event loop.
        t->hide();
        t->deleteLater();
    }
    _tessere = std::move(tessere);
    // Compared before the list is moved. An added or removed table changes the order, so new tiles
    // do get a place; with the same order the old geometry still holds.
    const bool stessoOrdine = ordine == _ordine;
    _ordine = std::move(ordine);
    if (!stessoOrdine) disponi();
}

// The number must be at least 1, because disponi() divides by it.
void GrigliaScelta::setColonne(int colonne) {
    if (colonne == _colonne) return;
    _colonne = colonne;
    disponi();
}

void GrigliaScelta::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    disponi();
}

// Places the tiles by hand in rows of _colonne, each filling the viewport's width and a little
// wider than high. With a gap of 10, 5 columns in 640 pixels give cells (640 - 40) / 5 = 120 wide
// and 120 / 1.1, rounded to 109, high.
void GrigliaScelta::disponi() {
    const int larghezza = viewport()->width();
    const double cella = std::max(0.0, (larghezza - (_colonne - 1) * kSpazio) / double(_colonne));
    const int alta = static_cast<int>(std::lround(cella / 1.1));
    int fondo = 0;
    for (int i = 0; i < _ordine.size(); ++i) {
        const int colonna = i % _colonne;
        const int riga = i / _colonne;
        const int x = static_cast<int>(std::lround(colonna * (cella + kSpazio)));
        // Both edges are rounded from the exact position, not the width, so no error builds up.
        // With 3 columns in 400 pixels and a gap of 10, the widths are 127, 126 and 127 and the
        // last tile ends exactly at 400.
        const int fine = static_cast<int>(std::lround(colonna * (cella + kSpazio) + cella));
        const int y = riga * (alta + kSpazio);
        _tessere.value(_ordine[i])->setGeometry(x, y, fine - x, alta);
        fondo = y + alta;
    }
    // At least as high as the viewport, so a short list still fills it.
    _tela->resize(larghezza, std::max(fondo, viewport()->height()));
}

// ---- The content

SceltaTavolo::SceltaTavolo(ZeltoRepo& repo, const Tavolo& corrente, bool tablet,
                           std::function<void(const TavoloStato&)> scelto, QWidget* parent)
    : QWidget(parent),
      _repo(repo),
      _corrente(corrente),
      _scelto(std::move(scelto)),
      _salaId(corrente.salaId),
      _sale(new Osservazione<QList<Sala>>(this)),
      _segue(new SegueTablet(this)),
      _pila(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("scelta_tavolo"));
    _attesa = new QWidget(this);
    auto* centro = new QVBoxLayout(_attesa);
    centro->addWidget(new Progresso(_attesa), 0, Qt::AlignCenter);
    // The first widget added to a stacked layout becomes its current one, so the wait shows until
    // suSale() switches to the body.
    _pila->addWidget(_attesa);

    _corpo = new QWidget(this);
    auto* colonna = new QVBoxLayout(_corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* riga = etichetta(QStringLiteral("Tocca un tavolo libero per spostare il conto, o un "
                                          "tavolo occupato per unire i due conti."),
                           Testo::secondario, colori::kTestoSecondario, QFont::Normal, _corpo);
    riga->setWordWrap(true);
    colonna->addWidget(riga);

    // The rooms scroll sideways on a tablet when they do not fit.
    _areaSegmenti = new QScrollArea(_corpo);
    _areaSegmenti->setObjectName(QStringLiteral("sale_scelta"));
    _areaSegmenti->setFrameShape(QFrame::NoFrame);
    _areaSegmenti->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _areaSegmenti->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _areaSegmenti->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(_areaSegmenti);
    // Hidden until aggiornaSegmenti() finds at least two rooms.
    _areaSegmenti->hide();
    colonna->addWidget(_areaSegmenti);

    auto* tavoli = new QWidget(_corpo);
    // A second stack inside the body: changing room brings back a wait here, while the rooms above
    // stay in view and can be tapped.
    _pilaTavoli = new QStackedLayout(tavoli);
    _attesaTavoli = new QWidget(tavoli);
    auto* centroTavoli = new QVBoxLayout(_attesaTavoli);
    centroTavoli->addWidget(new Progresso(_attesaTavoli), 0, Qt::AlignCenter);
    _vuota = etichetta(QStringLiteral("Nessun tavolo in questa sala."), Testo::corpo,
                       colori::kTestoSecondario, QFont::Normal, tavoli);
    _vuota->setAlignment(Qt::AlignCenter);
    _griglia = new GrigliaScelta([this](qint64 id) { tocca(id); }, tavoli);
    _pilaTavoli->addWidget(_attesaTavoli);
    _pilaTavoli->addWidget(_vuota);
    _pilaTavoli->addWidget(_griglia);
    colonna->addWidget(tavoli, 1);
    _pila->addWidget(_corpo);

    connect(_sale, &OsservazioneBase::arrivata, this, &SceltaTavolo::suSale);
    connect(_segue, &SegueTablet::cambiato, this, &SceltaTavolo::aggiornaTablet);
    // Needs the grid, whose columns it sets, so it comes after the widgets are built.
    aggiornaTablet(tablet);
    // Asked last, so that even a value delivered at once finds the slot connected and the widgets
    // ready.
    _repo.sale(_sale, _sale->suValore(), _sale->suErrore());
}

QSize SceltaTavolo::sizeHint() const {
    // On a phone as wide as the dialog allows: the card clamps this.
    return _tablet ? QSize(640, 460) : QSize(QWIDGETSIZE_MAX / 2, 420);
}

QSize SceltaTavolo::minimumSizeHint() const {
    // No minimum width, so a narrow screen can shrink the content.
    return {0, _tablet ? 460 : 420};
}

void SceltaTavolo::aggiornaTablet(bool tablet) {
    // Stored first, because aggiornaSegmenti() reads it.
    _tablet = tablet;
    setFixedHeight(tablet ? 460 : 420);
    setMaximumWidth(tablet ? 640 : QWIDGETSIZE_MAX);
    _griglia->setColonne(tablet ? 5 : 3);
    // The segments are built with equal widths on a phone and natural ones on a tablet, so equal
    // widths on a tablet, or natural ones on a phone, mean they were built for the other form and
    // must be replaced.
    if (_segmenti && _segmenti->larghezzaUguale() == tablet) aggiornaSegmenti();
    updateGeometry();
}

Segmenti* SceltaTavolo::segmenti() const {
    return _segmenti;
}

// Gives no room while the list has not arrived or is empty, and suSale() then shows the wait.
std::optional<qint64> SceltaTavolo::salaMostrata() const {
    if (!_sale->valore() || _sale->valore()->isEmpty()) return std::nullopt;
    for (const Sala& s : *_sale->valore()) {
        if (s.id == _salaId) return s.id;
    }
    // The table's room is no longer active: the first one, _salaId kept.
    return _sale->valore()->first().id;
}

// Runs at each emission of the rooms. The tables are watched anew only when the room shown is
// another one, so a renamed room does not empty the grid.
void SceltaTavolo::suSale() {
    const std::optional<qint64> sala = salaMostrata();
    if (!sala) {
        _pila->setCurrentWidget(_attesa);
        return;
    }
    aggiornaSegmenti();
    if (_tavoli == nullptr || _tavoliDi != *sala) osservaTavoli(*sala);
    _pila->setCurrentWidget(_corpo);
}

// The rooms must have arrived, as their value is read without a test.
void SceltaTavolo::aggiornaSegmenti() {
    const QList<Sala>& sale = *_sale->valore();
    if (sale.size() < 2) {
        _areaSegmenti->hide();
        // takeWidget() hands the ownership back, so the old segments must be deleted here; on an
        // empty area it gives null, which delete accepts.
        delete _areaSegmenti->takeWidget();
        _segmenti = nullptr;
        return;
    }
    QStringList nomi;
    int scelta = -1;
    const std::optional<qint64> mostrata = salaMostrata();
    for (int i = 0; i < sale.size(); ++i) {
        nomi << sale[i].descrizione;
        if (sale[i].id == mostrata) scelta = i;
    }
    const bool tablet = _tablet;
    // With the same names and the same form only the selection moves, which keeps the widget and
    // its sideways position.
    if (_segmenti && _segmenti->etichette() == nomi && _segmenti->larghezzaUguale() == !tablet) {
        _segmenti->setSelezionato(scelta);
    } else {
        delete _areaSegmenti->takeWidget();
        // The callback carries just an index, which scegliSala() looks up in the list of that
        // moment.
        _segmenti = new Segmenti(
            nomi, scelta, [this](int i) { scegliSala(i); }, !tablet, true);
        _segmenti->setObjectName(QStringLiteral("segmenti_sale"));
        _areaSegmenti->setWidget(_segmenti);
        // Must follow setWidget(), which turns the background filling on.
        _segmenti->setAutoFillBackground(false);
        // Natural widths on a tablet (scrolling sideways), the whole width on a phone.
        _areaSegmenti->setWidgetResizable(!tablet);
        _areaSegmenti->setFixedHeight(_segmenti->sizeHint().height());
    }
    _areaSegmenti->show();
}

void SceltaTavolo::scegliSala(int indice) {
    // An index outside the current list is ignored.
    if (!_sale->valore() || indice < 0 || indice >= _sale->valore()->size()) return;
    const qint64 id = _sale->valore()->at(indice).id;
    _salaId = id;
    if (_segmenti) _segmenti->setSelezionato(indice);
    // Tapping the room already shown keeps its watch and its grid.
    if (_tavoliDi != id) osservaTavoli(id);
}

void SceltaTavolo::osservaTavoli(qint64 salaId) {
    // Deleting the old observation ends its watch: a late emission of the
    // room left behind can no longer fill the grid.
    delete _tavoli;
    _tavoliDi = salaId;
    _tavoli = new Osservazione<QList<TavoloStato>>(this);
    connect(_tavoli, &OsservazioneBase::arrivata, this, &SceltaTavolo::suTavoli);
    // The grid still holds the tiles of the room left behind, so it stays covered until the first
    // list arrives.
    _pilaTavoli->setCurrentWidget(_attesaTavoli);
    _repo.tavoli(_tavoli, salaId, _tavoli->suValore(), _tavoli->suErrore());
}

void SceltaTavolo::suTavoli() {
    const QList<TavoloStato>& stati = *_tavoli->valore();
    // Filled even with an empty list, so that old tiles are removed behind the message.
    _griglia->imposta(stati, _corrente.id);
    _pilaTavoli->setCurrentWidget(stati.isEmpty() ? static_cast<QWidget*>(_vuota) : _griglia);
}

// Passes on the state from the latest list, not the one the tile was drawn from. A table no longer
// in the list does nothing.
void SceltaTavolo::tocca(qint64 tavoloId) {
    if (_tavoli == nullptr || !_tavoli->valore() || tavoloId == _corrente.id) return;
    for (const TavoloStato& s : *_tavoli->valore()) {
        if (s.tavolo.id == tavoloId) {
            if (_scelto) _scelto(s);
            return;
        }
    }
}

// ---- The dialog

QFuture<std::optional<TavoloStato>> scegliTavolo(Navigatore& navigatore, ZeltoRepo& repo,
                                                 const Tavolo& tavolo) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("sposta_unisci"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* intestazione =
        etichettaTitolo(QStringLiteral("Sposta o unisci il tavolo ") + tavolo.descrizione,
                        Testo::titoloScheda, contenuto);
    intestazione->setObjectName(QStringLiteral("titolo_scelta"));
    intestazione->setWordWrap(true);
    colonna->addWidget(intestazione);
    auto* scelta = new SceltaTavolo(
        repo, tavolo, isTablet(&navigatore),
        [contenuto](const TavoloStato& s) {
            // Closes by way of the content, as the dialog does not exist yet when this callback is
            // made. The variant must hold the same type that apriDialogo() is given below.
            Sovrapposizione::chiudiDi(contenuto, QVariant::fromValue(s));
        },
        contenuto);
    colonna->addWidget(scelta, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    auto* annulla =
        new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, contenuto);
    pulsanti->addWidget(annulla);
    colonna->addLayout(pulsanti);

    auto* dialogo = new Dialogo(contenuto);
    dialogo->setObjectName(QStringLiteral("dialogo_scegli_tavolo"));
    dialogo->setFuocoAlCampo(false);
    // With the dialog as context, the connection ends when the dialog is destroyed.
    QObject::connect(annulla, &QAbstractButton::clicked, dialogo, [dialogo] { dialogo->chiudi(); });
    return apriDialogo<TavoloStato>(navigatore, dialogo);
}

}  // namespace tavolex::ui
