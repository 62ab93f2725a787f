/*
 * Shows an order's bill as a header, a list of rows grouped by course and a footer with the
 * amounts and the send button, either as a page column or inside a sheet. `imposta` stores the
 * order in `_comanda`, which the buttons read when tapped, then refreshes the three parts in turn.
 * The list reuses its widgets by row id and course number, and ColonnaRighe places them at once,
 * so the scrolling methods can measure real positions. `scorriA` serves whoever wants a row or the
 * end in view, while a newly chosen row is scrolled to by `imposta` itself.
 */
#include "screens/comanda/pannello_conto.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "screens/comanda/pezzi_comanda.h"
#include "ui/barra_avvisi.h"
#include "ui/bottone_contorno.h"
#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

// ---- Course state

std::optional<QString> TitoloUscita::_ultima(const QList<std::optional<QString>>& stamps) {
    // The stamps are compared as text, so the latest is found only if their text order is also
    // their time order. Absent stamps are skipped; a list that is empty or has none answers none.
    std::optional<QString> ultima;
    for (const std::optional<QString>& s : stamps) {
        if (s && (!ultima || *s > *ultima)) ultima = s;
    }
    return ultima;
}

// One row with a `marciaIl` stamp is enough to put the whole course in "In marcia", even if others
// were never sent. Failing that, "Inviata" needs a `stampataIl` on every row and shows the latest:
// with two rows of which one is unsent the course is still "Da inviare".
StatoUscita statoUscita(const QList<RigaVista>& righe) {
    QList<std::optional<QString>> marce;
    QList<std::optional<QString>> invii;
    bool tutteInviate = true;
    for (const RigaVista& r : righe) {
        marce << r.riga.marciaIl;
        invii << r.riga.stampataIl;
        tutteInviate = tutteInviate && r.riga.stampataIl.has_value();
    }
    if (const auto marcia = TitoloUscita::_ultima(marce)) {
        return {QStringLiteral("In marcia ") + oraDa(marcia), StatoUscita::Tono::marcia};
    }
    // `tutteInviate` is still true when there are no rows, so the emptiness is tested too: an
    // empty course reads "Da inviare".
    if (tutteInviate && !righe.isEmpty()) {
        return {QStringLiteral("Inviata ") + oraDa(TitoloUscita::_ultima(invii)),
                StatoUscita::Tono::inviata};
    }
    return {QStringLiteral("Da inviare"), StatoUscita::Tono::daInviare};
}

// A send in progress wins over the count. The count is added only above zero, so an order with
// nothing new shows the plain label.
QString testoInvio(bool occupato, int daInviare) {
    if (occupato) return QStringLiteral("Invio in corso…");
    if (daInviare > 0) {
        return QStringLiteral("Invia in cucina · ") +
               conteggio(daInviare, QStringLiteral("nuovo"), QStringLiteral("nuovi"));
    }
    return QStringLiteral("Invia in cucina");
}

namespace {

QColor coloreTono(StatoUscita::Tono tono) {
    switch (tono) {
        case StatoUscita::Tono::marcia:
            return colori::successo();
        case StatoUscita::Tono::inviata:
            return QColor::fromRgba(C.petrolio);
        // Leaves the switch for the return below, which also gives the function a result on every
        // path. Without a default, a compiler that checks enum switches can point out a tone added
        // later.
        case StatoUscita::Tono::daInviare:
            break;
    }
    return QColor::fromRgba(colori::kNuovo);
}

// The three colour functions here are handed to the outlined buttons as functions, not as colours
// already worked out.
QColor accento() {
    return QColor::fromRgba(C.petrolio);
}

QColor neutro() {
    return colori::testo();
}

QColor bordoNeutro() {
    return QColor::fromRgba(colori::kBordoNeutro);
}

}  // namespace

TitoloUscita::TitoloUscita(std::function<void(qint64)> marcia, QWidget* parent)
    : QWidget(parent),
      _marcia(std::move(marcia)),
      _numero(etichetta({}, Testo::piccolo, colori::kTestoSecondario, QFont::Bold, this)),
      _testoStato(etichetta({}, Testo::piccolo, colori::kNuovo, QFont::Bold, this)),
      _pulsante(new BottoneContorno(
          QStringLiteral("Marcia"), Icona::playArrow, [] { return colori::successo(); },
          [] { return colori::successo(); },
          [this] {
              // Reads `_giro` at the tap, so the button acts on the course last set by `imposta`.
              if (_marcia) _marcia(_giro);
          },
          {.altezza = kBersaglioMinimo,
           .altezzaRiquadro = 32,
           .testo = Testo::didascalia.px,
           .icona = 16,
           .bordo = 1.5,
           .raggio = 10,
           .margine = spazio::comodo},
          this)) {
    setObjectName(QStringLiteral("titolo_uscita"));
    // The lambda reads `_stato` when it is called, so it gives the colour of the state held then
    // and not of the one at construction.
    colora(_testoStato, [this] { return coloreTono(_stato.tono); });
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(spazio::stretto, spazio::normale, 0, 0);
    riga->setSpacing(spazio::comodo);
    riga->addWidget(_numero);
    riga->addWidget(_testoStato);
    riga->addStretch(1);
    riga->addWidget(_pulsante);
}

// The number and the state are written only when they differ from those shown, so a redraw that
// changes nothing leaves the labels alone.
void TitoloUscita::imposta(qint64 giro, const QList<RigaVista>& righe, bool marciaAttiva) {
    if (giro != _giro) {
        _giro = giro;
        _numero->setText(QString::number(giro) + QStringLiteral("ª USCITA"));
    }
    const StatoUscita stato = statoUscita(righe);
    if (!(stato == _stato)) {
        _stato = stato;
        _testoStato->setText(stato.testo);
        // Starts from the label's own palette so that only the text colour changes.
        QPalette p = _testoStato->palette();
        p.setColor(QPalette::WindowText, coloreTono(stato.tono));
        _testoStato->setPalette(p);
    }
    // Depends on the caller's flag alone, not on the state: a course already in "In marcia" keeps
    // its button enabled.
    _pulsante->setEnabled(marciaAttiva);
}

QString TitoloUscita::testoStato() const {
    return _stato.testo;
}

QAbstractButton* TitoloUscita::pulsanteMarcia() const {
    return _pulsante;
}

// ---- The list's column: its items stacked at their height for the width,
// laid out at once (so the scroll range is right as soon as an emission is
// shown) and again when the viewport changes width.

class ColonnaRighe : public QWidget {
public:
    // The viewport is kept apart: while the scroll area is being destroyed
    // it still sends events here, and it is no longer a scroll area then.
    explicit ColonnaRighe(QScrollArea* area) : QWidget(area), _viewport(area->viewport()) {
        // The column sets its own size, so it learns of a new available width only by watching the
        // viewport.
        _viewport->installEventFilter(this);
    }

    // The list gives the order on screen; the widgets belong to the column as its children. The
    // panel calls this in the same pass that drops the widgets of rows gone, so a later `disponi`
    // never meets a deleted one.
    void setVoci(QList<QWidget*> voci) {
        _voci = std::move(voci);
        disponi();
    }
    const QList<QWidget*>& voci() const { return _voci; }

    void disponi() {
        const int larghezza = _viewport->width();
        int y = kMargine;
        for (QWidget* w : _voci) {
            // A course title is indented a little more than the rows. Its width shrinks by the
            // same amount, so titles and rows end at the same right edge.
            const int x =
                qobject_cast<TitoloUscita*>(w) != nullptr ? kMargine + spazio::stretto : kMargine;
            const int l = larghezza - x - kMargine;
            // A widget whose height follows its width, such as one with wrapping text, is measured
            // at the width it will really have; the others use their size hint.
            const int h = w->hasHeightForWidth() ? w->heightForWidth(l) : w->sizeHint().height();
            const QRect g(x, y, l, h);
            if (w->geometry() != g) w->setGeometry(g);
            // A child made under a visible parent starts hidden. It is shown after its geometry is
            // set, so it never appears at a default place first.
            if (w->isHidden()) w->show();
            y += h + kSpazio;
        }
        // The scroll area does not resize its widget, so this size is what sets the scroll range.
        // After the last item `y` already includes one gap: a single item 40 high gives kMargine +
        // 40 + kSpazio + kMargine.
        resize(larghezza, y + kMargine);
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (oggetto == _viewport && event->type() == QEvent::Resize) disponi();
        // The event is only observed: answering true would keep the viewport from handling its own
        // resize.
        return false;
    }

private:
    static constexpr int kMargine = spazio::medio;
    static constexpr int kSpazio = spazio::ridotto;
    QPointer<QWidget> _viewport;
    QList<QWidget*> _voci;
};

// The tappable cover line: "Coperto n × price", a pencil, and the amount.
class RigaCoperto : public QAbstractButton {
public:
    RigaCoperto(std::function<void()> azione, QWidget* parent) : QAbstractButton(parent) {
        setFixedHeight(kBersaglioMinimo);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(Testo::secondario.px);
        setFont(f);
        connect(this, &QAbstractButton::clicked, this, [azione] {
            if (azione) azione();
        });
    }

    void imposta(const QString& testo, const QString& importo) {
        // Called at each redraw of the footer; with the same text and amount there is nothing to
        // repaint.
        if (testo == text() && importo == _importo) return;
        setText(testo);
        setAccessibleName(testo);
        _importo = importo;
        update();
    }
    QString importo() const { return _importo; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) p.fillRect(rect(), colori::premuto(14));
        p.setFont(font());
        p.setPen(colori::testo());
        // The text is measured so that the pencil can follow it: 120 pixels of text put the icon
        // from 126 to 142. The amount is aligned to the right edge on its own.
        const int larghezza = fontMetrics().horizontalAdvance(text());
        p.drawText(QRect(0, 0, larghezza + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        disegnaIcona(p, QRectF(larghezza + 6, (height() - 16) / 2.0, 16, 16), Icona::edit,
                     colori::testoSecondario());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, _importo);
    }

private:
    QString _importo;
};

// ---- The panel

PannelloConto::PannelloConto(AzioniPannello azioni, bool foglio, QWidget* parent)
    : QWidget(parent), _azioni(std::move(azioni)), _foglio(foglio) {
    setObjectName(foglio ? QStringLiteral("pannello_foglio") : QStringLiteral("pannello_conto"));
    auto* colonna = new QVBoxLayout(this);
    // On the page a strip on the right is left free of children, as they would cover the dividing
    // line that `paintEvent` draws there.
    colonna->setContentsMargins(0, 0, foglio ? 0 : kLinea, 0);
    colonna->setSpacing(0);
    colonna->addWidget(creaTestata());

    _area = new QScrollArea(this);
    _area->setObjectName(QStringLiteral("elenco_righe"));
    _area->setFrameShape(QFrame::NoFrame);
    // ColonnaRighe works out its own width and height; a resizable widget would have them
    // overridden by the area.
    _area->setWidgetResizable(false);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(_area);
    _colonna = new ColonnaRighe(_area);
    _area->setWidget(_colonna);
    // setWidget makes it paint the palette's ground; the panel is white.
    _colonna->setAutoFillBackground(false);
    colonna->addWidget(_area, 1);

    // Takes the place of the list for an order with no rows. Both have the same stretch and
    // `aggiornaElenco` shows one at a time, so the footer stays at the bottom either way.
    _vuoto = etichetta(QStringLiteral("Tocca un piatto per aggiungerlo."), Testo::corpo,
                       colori::kTestoSecondario, QFont::Normal, this);
    _vuoto->setAlignment(Qt::AlignCenter);
    _vuoto->setWordWrap(true);
    _vuoto->hide();
    colonna->addWidget(_vuoto, 1);

    colonna->addWidget(creaPiede());
}

PannelloConto::~PannelloConto() = default;

void PannelloConto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // In the sheet the card is the ground; on the page the panel is white
    // with a dividing line on its right.
    if (_foglio) return;
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(C.linea));
}

QWidget* PannelloConto::creaTestata() {
    auto* testata = new Barra(true, this);
    testata->setObjectName(QStringLiteral("testata_conto"));
    const Intestazione parti = intestazione(testata, Testo::titoloTelefono, [this] {
        if (_azioni.indietro) _azioni.indietro();
    });
    QHBoxLayout* riga = parti.riga;
    riga->setContentsMargins(margini::uguali(spazio::medio));
    _titolo = parti.titolo;
    _titolo->setObjectName(QStringLiteral("titolo_conto"));
    _sottotitolo = parti.sottotitolo;
    _sottotitolo->setObjectName(QStringLiteral("aperto_alle"));
    // The order is read from `_comanda` at the tap, not captured, so the action gets the one last
    // shown even though the button is built before any order is set. The other buttons that hand
    // over the order do the same.
    const auto sposta = [this] {
        if (_azioni.sposta) _azioni.sposta(_comanda);
    };
    // Compact outlines: the title needs the room.
    const BottoneContorno::Misure misure{.testo = Testo::corpo.px, .margine = spazio::medio};
    if (_foglio) {
        _sposta = new IconaQuadra(Icona::swapHoriz, QStringLiteral("Sposta o unisci il tavolo"),
                                  sposta, testata);
    } else {
        _sposta = new BottoneContorno(QStringLiteral("Sposta"), Icona::swapHoriz, neutro,
                                      bordoNeutro, sposta, misure, testata);
    }
    riga->addWidget(_sposta);
    _coperti = new BottoneContorno(
        QStringLiteral("0"), Icona::people, neutro, bordoNeutro,
        [this] {
            if (_azioni.coperti) _azioni.coperti(_comanda);
        },
        misure, testata);
    _coperti->setObjectName(QStringLiteral("coperti"));
    riga->addWidget(_coperti);
    return testata;
}

QWidget* PannelloConto::creaPiede() {
    auto* piede = new Barra(false, this);
    piede->setObjectName(QStringLiteral("piede_conto"));
    fasciaAzioni(piede);
    auto* colonna = new QVBoxLayout(piede);
    colonna->setContentsMargins(
        QMargins(spazio::largo, spazio::normale, spazio::largo, spazio::largo));
    colonna->setSpacing(spazio::ridotto);

    _rigaCoperto = new RigaCoperto(
        [this] {
            if (_azioni.prezzoCoperto) _azioni.prezzoCoperto(_comanda);
        },
        piede);
    _rigaCoperto->setObjectName(QStringLiteral("riga_coperto"));
    colonna->addWidget(_rigaCoperto);

    // A widget of its own around the label and the amount, so that `aggiornaPiede` can hide both,
    // with the space they take, in one call.
    _rigaPagato = new QWidget(piede);
    auto* pagato = new QHBoxLayout(_rigaPagato);
    pagato->setContentsMargins(0, 0, 0, 0);
    pagato->addWidget(etichetta(QStringLiteral("Già pagato (split / quote)"), Testo::secondario,
                                colori::kSuccesso, QFont::DemiBold, _rigaPagato));
    pagato->addStretch(1);
    _pagato = etichetta({}, Testo::secondario, colori::kSuccesso, QFont::DemiBold, _rigaPagato);
    _pagato->setObjectName(QStringLiteral("gia_pagato"));
    pagato->addWidget(_pagato);
    colonna->addWidget(_rigaPagato);

    auto* totale = new QHBoxLayout;
    _etichettaTotale = etichetta(QStringLiteral("Totale"), Testo::sottotitolo, QFont::Bold, piede);
    _etichettaTotale->setObjectName(QStringLiteral("etichetta_totale"));
    totale->addWidget(_etichettaTotale);
    totale->addStretch(1);
    _totale = etichettaTitolo({}, Testo::titoloPagina, piede);
    _totale->setObjectName(QStringLiteral("totale"));
    totale->addWidget(_totale);
    colonna->addLayout(totale);
    colonna->addSpacing(spazio::stretto);

    auto* coppia = new QHBoxLayout;
    coppia->setSpacing(spazio::comodo);
    _preconto = new BottoneBordo(
        QStringLiteral("Preconto"),
        [this] {
            if (_azioni.preconto) _azioni.preconto(_comanda);
        },
        48, BottoneBordo::kTestoNeutro, BottoneBordo::kBordoNeutro, piede);
    _conto = new BottoneContorno(
        QStringLiteral("Conto"), std::nullopt, accento, accento,
        [this] {
            if (_azioni.conto) _azioni.conto();
        },
        {.altezza = 48}, piede);
    coppia->addWidget(_preconto, 1);
    coppia->addWidget(_conto, 1);
    colonna->addLayout(coppia);

    // Shared by the full and the outlined button: both hand over the whole order and differ only
    // in look and in when `aggiornaPiede` shows them.
    const auto invia = [this] {
        if (_azioni.invia) _azioni.invia(_comanda);
    };
    _invia = new BottonePieno(QStringLiteral("Invia in cucina"), Icona::send, invia, 56, piede);
    _invia->setObjectName(QStringLiteral("invia"));
    _reinvia = new BottoneContorno(QStringLiteral("Reinvia in cucina"), Icona::send, accento,
                                   accento, invia, {.altezza = 56}, piede);
    _reinvia->setObjectName(QStringLiteral("reinvia"));
    colonna->addWidget(_invia);
    colonna->addWidget(_reinvia);
    return piede;
}

void PannelloConto::imposta(const ComandaVista& comanda, std::optional<qint64> scelta,
                            bool occupato) {
    // Only a row chosen on the list shown: a list opening on a chosen row
    // is placed by whoever opens it.
    const bool sceltaNuova = _impostato && scelta && scelta != _scelta;
    _impostato = true;
    // Stored after the comparison above, which needs the previous choice. A first call with row 7
    // does not scroll, nor does a second with 7; row 9 then does. Going to none does not scroll,
    // but choosing 9 again after that does.
    _scelta = scelta;
    _comanda = comanda;
    aggiornaTestata(comanda);
    // Has to run before `mostraScelta`, which looks the tile up in the map rebuilt here.
    aggiornaElenco(comanda, scelta, occupato);
    aggiornaPiede(comanda, occupato);
    // A chosen row opens its tools under it: they come into view with it.
    if (sceltaNuova) mostraScelta(*scelta);
}

void PannelloConto::aggiornaTestata(const ComandaVista& comanda) {
    _titolo->setTesto(comanda.titolo());
    QString aperto = QStringLiteral("aperto alle ") + oraDa(comanda.comanda.apertaIl);
    // The operator's name may be absent or empty; in both cases the separator is left out too.
    if (comanda.comanda.operatore && !comanda.comanda.operatore->isEmpty()) {
        aperto += QStringLiteral(" · ") + *comanda.comanda.operatore;
    }
    if (aperto != _sottotitolo->text()) _sottotitolo->setText(aperto);
    // An order with no table has nothing to move and no covers to change, so both buttons go. The
    // covers text is still updated while hidden.
    const bool tavolo = comanda.tavolo.has_value();
    _sposta->setVisible(tavolo);
    _coperti->setVisible(tavolo);
    _coperti->setTesto(QString::number(comanda.comanda.coperti));
}

// Brings the list up to date while keeping the widgets of the rows still there. Each one is taken
// out of the old maps as it is reused, so what is left in them at the end is what has gone. With
// rows 1, 2, 3 shown and 2, 3, 4 arriving, tiles 2 and 3 are reused, 4 is made and 1 is dropped.
void PannelloConto::aggiornaElenco(const ComandaVista& comanda, std::optional<qint64> scelta,
                                   bool occupato) {
    const bool vuota = comanda.righe.isEmpty();
    _area->setVisible(!vuota);
    _vuoto->setVisible(vuota);

    QList<QWidget*> voci;
    QHash<qint64, RigaTile*> tile;
    QHash<qint64, TitoloUscita*> titoli;
    // A QMap goes through its keys in ascending order, so the courses are listed by number.
    const QMap<qint64, QList<RigaVista>> perUscita = comanda.perUscita();
    for (auto it = perUscita.cbegin(); it != perUscita.cend(); ++it) {
        TitoloUscita* t = _titoli.take(it.key());
        if (t == nullptr) {
            t = new TitoloUscita(
                [this](qint64 giro) {
                    if (_azioni.marcia) _azioni.marcia(_comanda, giro);
                },
                _colonna);
        }
        t->imposta(it.key(), it.value(), !occupato);
        titoli.insert(it.key(), t);
        voci << t;
        for (const RigaVista& r : it.value()) {
            RigaTile* rt = _tile.take(r.riga.id);
            // The tile gets the address of the panel's own actions, so `_azioni` has to stay in
            // place as long as the tiles use it.
            if (rt == nullptr) rt = new RigaTile(&_azioni.righe, _colonna);
            rt->imposta(r, scelta && *scelta == r.riga.id);
            tile.insert(r.riga.id, rt);
            voci << rt;
        }
    }
    // Rows and courses gone: their widgets go after this event (one of them
    // may be the button that asked for this redraw).
    for (RigaTile* rt : std::as_const(_tile)) {
        rt->hide();
        rt->deleteLater();
    }
    for (TitoloUscita* t : std::as_const(_titoli)) {
        t->hide();
        t->deleteLater();
    }
    _tile = std::move(tile);
    _titoli = std::move(titoli);
    // Comes last because it lays the list out and shows the hidden widgets it is given; those
    // dropped above are not in `voci`, so they stay hidden.
    _colonna->setVoci(std::move(voci));
}

void PannelloConto::aggiornaPiede(const ComandaVista& comanda, bool occupato) {
    const qint64 coperti = comanda.comanda.coperti;
    // With no covers the line disappears, and with it the way to change the cover price.
    _rigaCoperto->setVisible(coperti > 0);
    if (coperti > 0) {
        _rigaCoperto->imposta(QStringLiteral("Coperto %1 × %2")
                                  .arg(coperti)
                                  .arg(euro(comanda.comanda.costoCopertoCent)),
                              euro(comanda.copertoCent()));
    }
    _rigaPagato->setVisible(comanda.pagatoCent > 0);
    _pagato->setText(QStringLiteral("−") + euro(comanda.pagatoCent));
    _etichettaTotale->setText(comanda.pagatoCent > 0 ? QStringLiteral("Da pagare")
                                                     : QStringLiteral("Totale"));
    // Everything is added in whole cents and formatted at the end: rows 4500, covers 600 and 2000
    // already paid leave 3100. The label above turns to "Da pagare" as soon as something has been
    // paid.
    _totale->setText(euro(comanda.righeCent() + comanda.copertoCent() - comanda.pagatoCent) +
                     QStringLiteral(" €"));

    const bool conRighe = !comanda.righe.isEmpty();
    _preconto->setEnabled(conRighe);
    _conto->setEnabled(conRighe);

    const int daInviare = comanda.daInviare();
    // Chooses which of the two send buttons is shown. The outlined one appears only when there are
    // rows, all already sent, and no send is running. An empty order or a send in progress keeps
    // the full one, which then carries the text but is disabled below.
    const bool pieno = daInviare > 0 || !conRighe || occupato;
    _invia->setVisible(pieno);
    _reinvia->setVisible(!pieno);
    const QString testo = testoInvio(occupato, daInviare);
    if (testo != _invia->text()) {
        _invia->setText(testo);
        _invia->setAccessibleName(testo);
    }
    // During a send the outlined button is hidden and this one is disabled, so a second tap cannot
    // start another.
    _invia->setEnabled(daInviare > 0 && !occupato);
}

void PannelloConto::scorriA(std::optional<qint64> rigaId) {
    QScrollBar* barra = _area->verticalScrollBar();
    const QMap<qint64, QList<RigaVista>> perUscita = _comanda.perUscita();
    // Null both when no row was asked for and when the list has no tile for the id. Either case
    // scrolls to the end.
    RigaTile* rt = rigaId ? _tile.value(*rigaId) : nullptr;
    // The order of the tests matters: `rigaId` is read only when a tile was found, so it has a
    // value, and `last()` is called only on a map that is not empty. A row of the last course also
    // goes to the end, which brings the whole end of the list into view.
    const bool ultimaUscita = rt == nullptr || perUscita.isEmpty() ||
                              std::any_of(perUscita.last().cbegin(), perUscita.last().cend(),
                                          [&](const RigaVista& r) { return r.riga.id == *rigaId; });
    // A row of an earlier course sits among the others: the end would leave
    // it out of sight.
    scorri(ultimaUscita ? barra->maximum() : finoA(rt));
}

void PannelloConto::mostraScelta(qint64 rigaId) {
    // After this frame: the tile has already taken the height of its tools.
    QTimer::singleShot(0, this, [this, rigaId] {
        // The tile is looked up again by id because a redraw in between may have removed it. The
        // panel is the timer's context, so nothing runs if it has been destroyed, and a hidden
        // list is left where it is.
        if (RigaTile* rt = _tile.value(rigaId); rt != nullptr && _area->isVisible()) {
            scorri(finoA(rt));
        }
    });
}

// Gives the smallest move that brings the tile into view, or the current position if it is already
// there. With 300 pixels in view from 100, a tile from 380 to 440 gives 140, and one starting at
// 50 gives 50. The tile has to be inside the scrolled column for its position to be mapped.
int PannelloConto::finoA(RigaTile* rt) const {
    const QScrollBar* barra = _area->verticalScrollBar();
    const int cima = rt->mapTo(_area->widget(), QPoint()).y();
    const int fondo = cima + rt->height();
    const int vista = _area->viewport()->height();
    int meta = barra->value();
    if (fondo > meta + vista) meta = fondo - vista;
    // Tested after the bottom, so the top wins for a tile taller than the view: from 100 to 500 in
    // a view of 300, the first test gives 200 and this one brings it back to 100.
    if (cima < meta) meta = cima;
    return std::clamp(meta, barra->minimum(), barra->maximum());
}

void PannelloConto::scorri(int meta) {
    QScrollBar* barra = _area->verticalScrollBar();
    // Being at the goal is enough only when nothing is moving: a running animation may just be
    // passing through this position and has to be given the new goal.
    if (meta == barra->value() &&
        (_scorrimento == nullptr || _scorrimento->state() == QAbstractAnimation::Stopped)) {
        return;
    }
    // Made at the first scroll and then reused, so `valueChanged` is connected once only.
    if (_scorrimento == nullptr) {
        _scorrimento = new QVariantAnimation(this);
        _scorrimento->setDuration(250);
        _scorrimento->setEasingCurve(QEasingCurve::OutCubic);
        connect(_scorrimento, &QVariantAnimation::valueChanged, this,
                [barra](const QVariant& v) { barra->setValue(v.toInt()); });
    }
    _scorrimento->stop();
    // Starts again from where the list is now, so a scroll cut short does not jump: stopped at 80
    // on its way to 200, a new goal of 50 runs from 80 to 50.
    _scorrimento->setStartValue(barra->value());
    _scorrimento->setEndValue(meta);
    _scorrimento->start();
}

// Walks the column's items and not `_tile`, because a hash has no order and this answers the rows
// from top to bottom as shown.
QList<RigaTile*> PannelloConto::tiles() const {
    QList<RigaTile*> elenco;
    for (QWidget* w : _colonna->voci()) {
        if (auto* t = qobject_cast<RigaTile*>(w)) elenco << t;
    }
    return elenco;
}

// Reads the same items as `tiles`, keeping the course titles instead, so these too come in the
// order shown.
QList<TitoloUscita*> PannelloConto::titoli() const {
    QList<TitoloUscita*> elenco;
    for (QWidget* w : _colonna->voci()) {
        if (auto* t = qobject_cast<TitoloUscita*>(w)) elenco << t;
    }
    return elenco;
}

}  // namespace tavolex::ui
