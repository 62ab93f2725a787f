/*
 * Draws the day-close box, runs the flow from the printer's totals to the confirmed close, and
 * shows the box either inside another screen or on a page of its own. States observed from the
 * repository reach the box, which lays the close's promised figures over them and redraws from its
 * fields. Running a close chains asynchronous steps: printer totals, unrecorded Zs where needed,
 * what the close settles first, the confirmation, then the close. Each step stores its result
 * before the next one reads it, so the order matters. A recorded close clears what was read and
 * asks for a new promise.
 */
#include "screens/analisi/riquadro_chiusura.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "esiti/chiusura_giornaliera.h"
#include "esiti/dialoghi_chiusura.h"
#include "screens/analisi/regole_chiusura.h"
#include "ui/asincrono.h"
#include "ui/barra_titolo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/osservazione.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace analisi_screen {

namespace {

// Light texts on the dark surface.
QColor chiaro() {
    return colori::bianco();
}
QColor tenue() {
    return QColor::fromRgba(C.grigioMenu);
}
QColor arancio() {
    return QColor::fromRgba(colori::kAvvisoNotte);
}
QColor verde() {
    return QColor::fromRgba(colori::kSuccessoNotte);
}

// The colour is passed as a function, so it is handed to colora without being resolved here.
// Without a parent the label must be added to a layout, which gives it its parent and so its
// owner.
QLabel* testoNotte(const QString& testo, Testo dimensione, std::function<QColor()> colore,
                   QFont::Weight peso = QFont::Normal, QWidget* parent = nullptr) {
    auto* l = new QLabel(testo, parent);
    l->setFont(fontDa(l->font(), dimensione, peso));
    colora(l, std::move(colore));
    return l;
}

// A value on the right of its row.
QLabel* valoreNotte(QWidget* parent) {
    // Starts empty: _ridisegna writes the value.
    auto* l = testoNotte({}, Testo::corpo, chiaro, QFont::Bold, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// "Verifica": a bare text button in the light accent of dark surfaces.
class BottoneVerifica : public QAbstractButton {
public:
    explicit BottoneVerifica(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Verifica"));
        setAccessibleName(text());
        setObjectName(QStringLiteral("verifica"));
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(Testo::corpo.px);
        f.setWeight(QFont::Bold);
        setFont(f);
        setFixedHeight(kBersaglioMinimo);
    }
    QSize sizeHint() const override {
        // The width is the text plus 14 pixels of room on each side; the height is the same
        // minimum target set as fixed in the constructor.
        return {fontMetrics().horizontalAdvance(text()) + 2 * 14, kBersaglioMinimo};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor colore = QColor::fromRgba(colori::kSelezioneNotte);
        if (isDown()) {
            QColor velo = colore;
            velo.setAlpha(40);
            p.setPen(Qt::NoPen);
            p.setBrush(velo);
            // The pressed veil is inset by 6 pixels above and below, so it is 12 pixels lower than
            // the area that takes the touch.
            p.drawRoundedRect(QRectF(rect()).adjusted(0, 6, 0, -6), 10, 10);
        }
        // Applied after the veil took its copy of the colour, so this fades the text alone.
        if (!isEnabled()) colore.setAlphaF(0.4f);
        p.setPen(colore);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A label on the left and its value on the right.
QWidget* riga(const QString& etichetta, QWidget* valore, QWidget* parent) {
    // Adding `valore` to the layout reparents it to the row, so callers may create it without a
    // parent. The label takes all the spare width (stretch 1), which keeps the value at the right
    // edge.
    auto* r = new QWidget(parent);
    auto* fila = new QHBoxLayout(r);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(spazio::normale);
    fila->addWidget(testoNotte(etichetta, Testo::secondario, tenue), 1);
    fila->addWidget(valore, 0, Qt::AlignRight | Qt::AlignVCenter);
    r->setMinimumHeight(24);
    return r;
}

}  // namespace

Stato::Stato(QWidget* parent)
    : QWidget(parent), _icona(new QLabel(this)), _testo(new QLabel(this)) {
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(spazio::normale);
    _icona->setFont(fontIcone(18));
    _icona->setFixedSize(20, 20);
    _icona->setAlignment(Qt::AlignCenter);
    QFont f = _testo->font();
    f.setPixelSize(Testo::didascalia.px);
    f.setWeight(QFont::DemiBold);
    _testo->setFont(f);
    _testo->setWordWrap(true);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    fila->addWidget(_icona, 0, Qt::AlignTop);
    fila->addWidget(_testo, 1);
}

void Stato::imposta(Icona icona, const QString& testo, std::function<QColor()> colore) {
    _icona->setText(testoIcona(icona));
    _testo->setText(testo);
    setAccessibleName(testo);
    // The icon gets a copy and the text the moved original. In the opposite order the icon would
    // be given a function already moved from.
    colora(_icona, colore);
    colora(_testo, std::move(colore));
}

QString Stato::testo() const {
    return _testo->text();
}

// The widgets are created without a parent and get one when the layouts below take them in.
// `chiusura` and `navigatore` are kept as references, so both must outlive the box.
Chiusura::Chiusura(esiti::ChiusuraGiornaliera& chiusura, Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _chiusura(chiusura),
      _navigatore(navigatore),
      _ultima(testoNotte({}, Testo::didascalia, tenue)),
      _documenti(valoreNotte(nullptr)),
      _totale(valoreNotte(nullptr)),
      _totaleRt(valoreNotte(nullptr)),
      _verificaBottone(new BottoneVerifica(nullptr)),
      _riga(new Stato),
      _conti(new Stato),
      _eseguiBottone(new BottonePieno(
          QStringLiteral("Esegui chiusura"), Icona::print, [this] { _esegui(); }, 56)),
      _anello(new Progresso),
      _inCorso(testoNotte(QStringLiteral("Chiusura giornaliera in corso…"), Testo::corpo, chiaro,
                          QFont::DemiBold)) {
    setObjectName(QStringLiteral("box_chiusura"));
    _ultima->setObjectName(QStringLiteral("ultima_chiusura"));
    _documenti->setObjectName(QStringLiteral("documenti_da_chiudere"));
    _totale->setObjectName(QStringLiteral("totale_app"));
    _totaleRt->setObjectName(QStringLiteral("totale_rt"));
    _riga->setObjectName(QStringLiteral("stato_chiusura"));
    _conti->setObjectName(QStringLiteral("conti_aperti"));
    _eseguiBottone->setObjectName(QStringLiteral("esegui_chiusura"));
    _anello->setObjectName(QStringLiteral("anello_chiusura"));
    _inCorso->setObjectName(QStringLiteral("chiusura_in_corso"));
    _anello->setColore(chiaro);
    _anello->setFixedSize(32, 32);
    connect(_verificaBottone, &QAbstractButton::clicked, this, [this] { _verifica(); });

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(spazio::ampio, spazio::largo, spazio::ampio, spazio::largo);
    colonna->setSpacing(0);
    auto* intestazione = new QLabel(QStringLiteral("Chiusura giornaliera"), this);
    intestazione->setFont(titolo(Testo::titoloSezione).font);
    colora(intestazione, chiaro);
    colonna->addWidget(intestazione);
    colonna->addSpacing(spazio::fine);
    colonna->addWidget(_ultima);
    colonna->addSpacing(spazio::normale);
    colonna->addWidget(riga(QStringLiteral("Documenti da chiudere"), _documenti, this));
    colonna->addWidget(riga(QStringLiteral("Totale TAVOLEX Zelto"), _totale, this));
    // The printer's total: its value, or the button that reads it.
    auto* valoreRt = new QWidget(this);
    auto* filaRt = new QHBoxLayout(valoreRt);
    filaRt->setContentsMargins(0, 0, 0, 0);
    // Both widgets share this cell and _ridisegna shows one at a time; a hidden widget takes no
    // room in a layout.
    filaRt->addWidget(_totaleRt);
    filaRt->addWidget(_verificaBottone);
    auto* rigaRt = riga(QStringLiteral("Totale stampante fiscale"), valoreRt, this);
    rigaRt->setMinimumHeight(kBersaglioMinimo);
    colonna->addWidget(rigaRt);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(_riga);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(_conti);
    // Takes up the spare height, so the button and the note stay at the bottom whichever status
    // lines are shown.
    colonna->addStretch(1);
    colonna->addSpacing(spazio::ridotto);
    // The button and, while busy, the ring in its place, with what runs.
    auto* fondo = new QWidget(this);
    // The fixed height keeps the rest of the column still when the button and the ring swap
    // places.
    fondo->setFixedHeight(56);
    auto* filaFondo = new QHBoxLayout(fondo);
    filaFondo->setContentsMargins(0, 0, 0, 0);
    filaFondo->addWidget(_eseguiBottone, 1);
    _attesa = new QWidget(fondo);
    auto* filaAttesa = new QHBoxLayout(_attesa);
    filaAttesa->setContentsMargins(0, 0, 0, 0);
    filaAttesa->setSpacing(spazio::normale);
    filaAttesa->addWidget(_anello, 0, Qt::AlignCenter);
    filaAttesa->addWidget(_inCorso, 0, Qt::AlignVCenter);
    filaFondo->addWidget(_attesa, 0, Qt::AlignCenter);
    colonna->addWidget(fondo);
    colonna->addSpacing(spazio::ridotto);
    auto* nota = testoNotte(QStringLiteral("Dopo la chiusura parte il backup del database"),
                            Testo::piccolo, tenue, QFont::Normal, this);
    nota->setAlignment(Qt::AlignCenter);
    nota->setWordWrap(true);
    colonna->addWidget(nota);

    // Both signals lead to the same redraw, which reads the two flags again instead of relying on
    // what the signal carries.
    connect(&_chiusura, &esiti::ChiusuraGiornaliera::occupataCambiata, this, &Chiusura::_ridisegna);
    connect(&_chiusura, &esiti::ChiusuraGiornaliera::inCorsoCambiato, this, &Chiusura::_ridisegna);
    // With the reading and the promise gone, the figures come from _stato again and "Verifica"
    // returns. A promise request still running at this point is not lost: _chiediPromessa marks it
    // to be asked again and drops its answer.
    connect(&_chiusura, &esiti::ChiusuraGiornaliera::registrata, this, [this] {
        // Read before the close: they no longer say anything.
        _totali.reset();
        _tentato = false;
        _perse.clear();
        _promessa.reset();
        _ridisegna();
        _chiediPromessa();
    });
    // Must come after the layout is built, because _ridisegna uses _attesa, which is null until
    // then.
    _ridisegna();
}

// Redraws at once, still with the earlier promise if there is one, then asks for the promise that
// belongs to this state. The printer's totals already read are kept.
void Chiusura::imposta(const StatoChiusura& stato) {
    _stato = stato;
    _ridisegna();
    _chiediPromessa();
}

void Chiusura::_chiediPromessa() {
    // Sets the flag and tests its former value in one step. If three states arrive while one
    // request runs, each just sets _ancora, and a single further request follows the answer: two
    // requests in all, not four.
    if (std::exchange(_inAttesa, true)) {
        _ancora = true;
        return;
    }
    const auto fine = [this](const std::optional<SospesiRt>& promessa) {
        // Cleared before the repeat below; otherwise the nested call would find a request still
        // pending, set _ancora and return without asking anything.
        _inAttesa = false;
        // The state changed while this request ran, so its answer is dropped and a new one is
        // asked for.
        if (std::exchange(_ancora, false)) return _chiediPromessa();
        // An empty answer, as after an error, leaves the earlier promise in place.
        if (promessa) _promessa = promessa;
        _ridisegna();
    };
    // Errors go through the same function as answers, so _inAttesa is cleared either way and later
    // requests are not blocked.
    dopo(this, _chiusura.sospesi(), fine, [fine](const Errore&) { fine(std::nullopt); });
}

StatoChiusura Chiusura::_figure() const {
    StatoChiusura figure = _stato;
    // No promise yet, or one without figures: the state is used as it is.
    if (!_promessa || !_promessa->stato) return figure;
    // What the record takes; the rest as the state says now.
    const StatoChiusura& presi = *_promessa->stato;
    // With 12 documents in _stato and 10 in the promise, the box shows 10, while the last close is
    // still the one in _stato.
    figure.documenti = presi.documenti;
    figure.fatture = presi.fatture;
    figure.totaleCent = presi.totaleCent;
    figure.coperti = presi.coperti;
    figure.annulliCent = presi.annulliCent;
    figure.senzaChiusura = presi.senzaChiusura;
    figure.senza = presi.senza;
    return figure;
}

void Chiusura::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    disegnaRiquadro(p, QRectF(rect()), 20, QColor::fromRgba(C.notte));
}

// Rebuilds what the box shows from the fields and the service's flags, so it can be called again
// at any time. Code that changes one of those fields must call it afterwards.
void Chiusura::_ridisegna() {
    const bool occupata = _chiusura.occupata();
    const StatoChiusura figure = _figure();
    _ultima->setText(testoUltimaChiusura(figure.ultima));
    _documenti->setText(testoDocumenti(figure));
    _totale->setText(euro(figure.totaleCent) + QStringLiteral(" €"));
    // A reading that gave no totals also hides the button and shows "non disponibile". "Verifica"
    // returns once a close is recorded, while "Esegui chiusura" reads the printer again by itself.
    if (_totali || _tentato) {
        _totaleRt->setText(_totali ? euro(_totali->totaleCent) + QStringLiteral(" €")
                                   : QStringLiteral("non disponibile"));
        _totaleRt->show();
        _verificaBottone->hide();
    } else {
        _totaleRt->hide();
        _verificaBottone->show();
        _verificaBottone->setEnabled(!occupata);
    }
    if (const auto r = rigaStato(figure, _totali, _perse)) {
        _riga->imposta(r->avviso() ? Icona::warning : Icona::check, r->testo,
                       r->avviso() ? arancio : verde);
        _riga->show();
    } else {
        _riga->hide();
    }
    // Taken from _stato and not from the promised figures, which do not replace anything about
    // open bills.
    if (const auto conti = rigaContiAperti(_stato)) {
        _conti->imposta(Icona::tableRestaurant, *conti, arancio);
        _conti->show();
    } else {
        _conti->hide();
    }
    // A close asked for stays in progress after its record, through its
    // copies to its final message: no other close is offered meanwhile.
    const bool inCorso = _chiusura.inCorso();
    // Three cases follow: free shows the button; busy without a close in progress, the ring alone;
    // a close in progress, the ring with its text.
    const bool fermo = occupata || inCorso;
    _eseguiBottone->setVisible(!fermo);
    _eseguiBottone->setEnabled(!fermo);
    _anello->setVisible(fermo);
    _inCorso->setVisible(inCorso);
    _attesa->setVisible(fermo);
}

// Stores the totals, then the unrecorded Zs, then runs `poi`, so `poi` finds both up to date. An
// empty `poi`, as from the "Verifica" button, just ends the chain.
void Chiusura::_verifica(std::function<void()> poi) {
    const auto totali = _chiusura.verifica();
    // No reading was started, so the fields stay as they are and `poi` does not run; from _esegui
    // this means that no confirmation appears.
    if (!totali) return;
    dopo(this, *totali, [this, poi = std::move(poi)](const std::optional<TotaliRt>& t) {
        _totali = t;
        _tentato = true;
        // The old list belonged to the previous reading; it is emptied before the redraw so that
        // it is not shown beside the new totals.
        _perse.clear();
        _ridisegna();
        const auto fine = [this, poi](const QList<ChiusuraPersa>& perse) {
            _perse = perse;
            _ridisegna();
            // The closure read now tells what the close's own record takes.
            _chiediPromessa();
            if (poi) poi();
        };
        // Totals that differ may be those of a Z no record holds yet (the
        // close's own figures may then match, its record taking its
        // documents first); a printer that gives none (the Epson) shows it
        // by its counter.
        if (t && coincidono(_stato, t) && coincidono(_figure(), t)) return fine({});
        // If the list cannot be read the chain goes on as if there were none, so a failure here
        // does not stop the close.
        dopo(this, _chiusura.chiusurePerse(), fine, [fine](const Errore&) { fine({}); });
    });
}

// Reads the printer again even when totals are already shown, so the confirmation is based on a
// fresh reading.
void Chiusura::_esegui() {
    if (_chiusura.inCorso()) return;
    _verifica([this] {
        // Warnings from the state as it is now and from what the close will
        // settle on the printer first; none of them blocks.
        // The figures, like the warnings, are those the close's own rule
        // gives: the record takes what the confirmation says.
        const auto conferma = [this](const SospesiRt& sospesi) {
            // An answer without figures does not replace the promise, which may still hold those
            // of an earlier answer.
            if (sospesi.stato) _promessa = sospesi;
            // Brings the box in line with the figures the confirmation is about to show.
            _ridisegna();
            // One copy serves both the figures and the warnings, so the two cannot disagree if a
            // new state arrives meanwhile.
            const StatoChiusura figure = _figure();
            dopo(this,
                 esiti::confermaChiusura(_navigatore, esiti::cifreChiusura(figure),
                                         avvisiChiusura(figure, _totali, sospesi, _perse)),
                 [this](bool si) {
                     // Declining sends nothing to the close service, and the totals read stay on
                     // show.
                     if (!si) return;
                     // _totali is read when the answer comes, not when the dialog opens. Without
                     // printer totals the close still runs and is passed no amount.
                     _chiusura.esegui(&_navigatore, _totali
                                                        ? std::optional<qint64>(_totali->totaleCent)
                                                        : std::nullopt);
                 });
        };
        // Unread, the confirmation says only what the state says.
        dopo(this, _chiusura.sospesi(), conferma,
             [conferma](const Errore&) { conferma(SospesiRt{}); });
    });
}

}  // namespace analisi_screen

// ---- RiquadroChiusura

RiquadroChiusura::RiquadroChiusura(ServiziChiusura servizi, Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _stato(new Osservazione<StatoChiusura>(this)),
      _progresso(new Progresso(this)),
      _box(new analisi_screen::Chiusura(servizi.chiusura, navigatore, this)) {
    setObjectName(QStringLiteral("riquadro_chiusura"));
    _box->hide();
    // Connected before the observation starts, so a first state delivered immediately would not be
    // missed.
    connect(_stato, &OsservazioneBase::arrivata, this, &RiquadroChiusura::_suStato);
    servizi.analisi.statoChiusuraLive(_stato, _stato->suValore(), _stato->suErrore());
}

// Reads the value without testing it, so it may run only once a state has arrived. On later
// states, hiding the indicator and showing the box again change nothing.
void RiquadroChiusura::_suStato() {
    _box->imposta(*_stato->valore());
    _progresso->hide();
    _box->show();
}

// Paints nothing, so the parent's background shows around the box's rounded corners.
void RiquadroChiusura::paintEvent(QPaintEvent*) {}

// There is no layout here: the box fills the whole area and the indicator sits centred over it. In
// a width of 420, an indicator 40 wide starts at x = 190.
void RiquadroChiusura::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _box->setGeometry(rect());
    _progresso->move((width() - _progresso->width()) / 2, (height() - _progresso->height()) / 2);
}

// ---- SoloChiusura

namespace {
constexpr int kLarghezzaSolo = 420;
constexpr int kAltezzaSolo = 340;
}  // namespace

SoloChiusura::SoloChiusura(ServiziChiusura servizi, Navigatore& navigatore, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("solo_chiusura"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    // The title bar's callback holds a guarded pointer, which becomes null when the page is
    // destroyed, so a late call does nothing. The navigator is held as a plain pointer and must
    // outlive the page.
    QPointer<SoloChiusura> guardia(this);
    Navigatore* nav = &navigatore;
    colonna->addWidget(new BarraTitolo(
        QStringLiteral("Chiusura giornaliera"),
        [guardia, nav] {
            if (guardia) nav->chiudi(guardia);
        },
        this, Testo::titoloScheda));
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // Lets the canvas grow with the viewport, which gives the grid room to centre the box; when
    // the window is lower than the content, the area scrolls.
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(area);
    auto* tela = new QWidget;
    auto* griglia = new QGridLayout(tela);
    griglia->setContentsMargins(margini::scheda);
    // The struct holds references, so moving it just passes them on; the services stay owned
    // elsewhere and must outlive the widget.
    _riquadro = new RiquadroChiusura(std::move(servizi), navigatore, tela);
    // As wide as a phone allows, up to its own width, centred: never past
    // the window's edge.
    _riquadro->setFixedHeight(kAltezzaSolo);
    _riquadro->setMaximumWidth(kLarghezzaSolo);
    _riquadro->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With no horizontal flag the box takes the cell's width up to its maximum and is centred in
    // what remains: a 600 wide cell gives 420 with 90 on each side, a 360 wide one gives 360.
    griglia->addWidget(_riquadro, 0, 0, Qt::AlignVCenter);
    area->setWidget(tela);
    // Must follow setWidget, which turns the automatic background on; switched off here, it lets
    // the page's own colour show through.
    tela->setAutoFillBackground(false);
    colonna->addWidget(area, 1);
}

void SoloChiusura::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

}  // namespace tavolex::ui
