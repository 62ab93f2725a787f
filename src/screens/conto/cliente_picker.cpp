/*
 * Lets the user pick, edit or create the customer of an invoice, in a dialog whose search text
 * drives a live query. Each change of the text restarts the watch, and every answer or failure of
 * it ends in _suClienti, which chooses between a blank page, the list and a notice that there is
 * nobody. The list keeps a small pool of row widgets that _disponi binds again to the customers in
 * sight when the scroll, the size or the data changes. A tap on a row closes the overlay with that
 * customer as its result, and a customer saved in the card closes it the same way.
 */
#include "screens/conto/cliente_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/asincrono.h"
#include "ui/bottone_icona.h"
#include "ui/campo_ricerca.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// Left inset of a row's text; on the right the text is bounded by the pencil instead.
constexpr int kMargine = 12;

}  // namespace

QFuture<std::optional<Cliente>> scegliCliente(QWidget* contesto, const ServiziCliente& servizi) {
    if (!mostrata(contesto)) return QtFuture::makeReadyFuture(std::optional<Cliente>());
    // The type given here has to match the value that _SceltaCliente packs in a QVariant when it
    // closes the overlay.
    return apriDialogo<Cliente>(servizi.navigatore, new Dialogo(new _SceltaCliente(servizi)));
}

QString dettagliCliente(const Cliente& cliente) {
    QStringList parti;
    // Absent and empty values are both skipped, so the separator stands only between real parts:
    // no P.IVA, tax code X and town Roma give "CF X · Roma", and a customer with none of the three
    // gives an empty string.
    const auto aggiungi = [&parti](const QString& prefisso, const std::optional<QString>& valore) {
        if (valore && !valore->isEmpty()) parti << prefisso + *valore;
    };
    aggiungi(QStringLiteral("P.IVA "), cliente.partitaIva);
    aggiungi(QStringLiteral("CF "), cliente.codiceFiscale);
    aggiungi({}, cliente.citta);
    return parti.join(QStringLiteral(" · "));
}

void disegnaNomeEDettagli(QPainter& p, const QRect& area, const QFont& base, const QString& nome,
                          const QString& dettagli, QFont::Weight peso, const QColor& coloreNome) {
    const QFont grande = fontDa(base, Testo::evidenza, peso);
    const QFont piccolo = fontDa(base, Testo::secondario, QFont::Normal);
    const int larghezza = area.width();
    const int alto = QFontMetrics(grande).height();
    // Counts the 2 pixel gap above the details as well, which is why the gap is taken off again
    // when they are drawn. Zero means there is no second line.
    const int basso = dettagli.isEmpty() ? 0 : QFontMetrics(piccolo).height() + 2;
    // With an area 64 high at y 0, a name 20 high and details 16 high, basso is 18 and y is (64 -
    // 20 - 18) / 2 = 13; the details then start at 13 + 20 + 2 = 35 and end at 51, leaving 13
    // below as above.
    int y = area.y() + (area.height() - alto - basso) / 2;
    p.setFont(grande);
    p.setPen(coloreNome);
    p.drawText(QRect(area.x(), y, larghezza, alto), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(grande).elidedText(nome, Qt::ElideRight, larghezza));
    if (basso == 0) return;
    y += alto + 2;
    p.setFont(piccolo);
    p.setPen(colori::testoSecondario());
    p.drawText(QRect(area.x(), y, larghezza, basso - 2), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(piccolo).elidedText(dettagli, Qt::ElideRight, larghezza));
}

// ---- RigaCliente

RigaCliente::RigaCliente(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // ElencoClienti computes positions by multiplying with this height, so a row must not grow
    // with its content.
    setFixedHeight(kAltezza);
    _modifica = new BottoneIcona(Icona::edit, QStringLiteral("Modifica cliente"),
                                 [] { return colori::testoSecondario(); }, this);
}

void RigaCliente::imposta(const Cliente& cliente, bool ultima) {
    // Scrolling binds the rows in sight again at each step, and this spares the unchanged ones a
    // repaint. The text test lets the first call through even if the customer equals the default
    // one the row was built with.
    if (cliente == _cliente && ultima == _ultima && !text().isEmpty()) return;
    _cliente = cliente;
    _ultima = ultima;
    _dettagli = dettagliCliente(cliente);
    setText(cliente.ragioneSociale);
    setAccessibleName(cliente.ragioneSociale);
    setAccessibleDescription(_dettagli);
    // setText does nothing when the name is the same, so a change in only the details or the
    // divider needs its own repaint.
    update();
}

void RigaCliente::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    _modifica->move(width() - _modifica->width() - 4, (height() - _modifica->height()) / 2);
}

void RigaCliente::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isDown()) p.fillRect(rect(), colori::premuto());
    // The divider is painted over the row's own last pixel line, so it adds nothing to the height.
    if (!_ultima) p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(C.linea));

    const int x = kMargine;
    // The text stops 4 pixels before the pencil. In a row 320 wide with a pencil 48 wide, the
    // pencil sits at 320 - 48 - 4 = 268 and the text gets 268 - 4 - 12 = 252 pixels from x 12.
    disegnaNomeEDettagli(p, QRect(x, 0, _modifica->x() - 4 - x, height()), font(), text(),
                         _dettagli, QFont::Bold, colori::testo());
}

// ---- ElencoClienti

ElencoClienti::ElencoClienti(std::function<void(const Cliente&)> scegli,
                             std::function<void(const Cliente&)> modifica, QWidget* parent)
    : QScrollArea(parent), _scegli(std::move(scegli)), _modifica(std::move(modifica)) {
    setObjectName(QStringLiteral("elenco_clienti"));
    _tela = new QWidget;
    listaAMano(this, _tela);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _disponi(); });
}

void ElencoClienti::imposta(const QList<Cliente>& clienti, bool daCapo) {
    _clienti = clienti;
    // The canvas is sized for the whole list, even though few rows exist on it. It comes before
    // _disponi, which takes the rows' width from it.
    _tela->resize(viewport()->width(), static_cast<int>(_clienti.size()) * RigaCliente::kAltezza);
    if (daCapo) verticalScrollBar()->setValue(0);
    // Called directly because a scroll bar already at 0 emits no valueChanged, and the new data
    // would not reach the rows.
    _disponi();
}

QList<RigaCliente*> ElencoClienti::righe() const {
    QList<RigaCliente*> righe;
    for (RigaCliente* r : _righe) {
        // Tests for rows hidden by _disponi rather than for visible ones, so the answer also holds
        // while the window itself is not on screen.
        if (!r->isHidden()) righe << r;
    }
    std::sort(righe.begin(), righe.end(),
              [](const RigaCliente* a, const RigaCliente* b) { return a->y() < b->y(); });
    return righe;
}

void ElencoClienti::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    _tela->resize(viewport()->width(), static_cast<int>(_clienti.size()) * RigaCliente::kAltezza);
    _disponi();
}

// Binds the pool to the range of customers in sight. With rows 64 high, scroll 100, a viewport of
// 300 and 50 customers, primo is 100 / 64 = 1 and dopoUltimo is 400 / 64 + 1 = 7, so six rows show
// customers 1 to 6, the first and last cut by the edges. An empty list gives 0 and 0, and every
// pooled row is hidden.
void ElencoClienti::_disponi() {
    const int quanti = static_cast<int>(_clienti.size());
    const int y = verticalScrollBar()->value();
    const int primo = std::clamp(y / RigaCliente::kAltezza, 0, quanti);
    const int dopoUltimo =
        std::min(quanti, (y + viewport()->height()) / RigaCliente::kAltezza + 1);
    const int servono = std::max(0, dopoUltimo - primo);
    // The pool only grows; rows beyond the need are hidden below and kept for a taller viewport.
    while (_righe.size() < servono) {
        auto* riga = new RigaCliente(_tela);
        // The row reports whichever customer it shows when tapped.
        connect(riga, &QAbstractButton::clicked, this, [this, riga] {
            if (_scegli) _scegli(riga->cliente());
        });
        connect(riga->pulsanteModifica(), &QAbstractButton::clicked, this, [this, riga] {
            if (_modifica) _modifica(riga->cliente());
        });
        _righe << riga;
    }
    const int larghezza = _tela->width();
    for (int i = 0; i < _righe.size(); ++i) {
        RigaCliente* riga = _righe[i];
        if (i >= servono) {
            riga->hide();
            continue;
        }
        const int indice = primo + i;
        riga->imposta(_clienti[indice], indice == quanti - 1);
        // The position is on the canvas, not in the viewport, so it depends on the customer's
        // index and not on the scroll.
        riga->setGeometry(0, indice * RigaCliente::kAltezza, larghezza, RigaCliente::kAltezza);
        riga->show();
    }
}

// ---- _SceltaCliente

_SceltaCliente::_SceltaCliente(ServiziCliente servizi, QWidget* parent)
    : QWidget(parent), _servizi(servizi) {
    setObjectName(QStringLiteral("scelta_cliente"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);

    auto* testata = new QHBoxLayout;
    testata->setSpacing(spazio::normale);
    auto* intestazione =
        etichettaTitolo(QStringLiteral("Cliente per la fattura"), Testo::titoloScheda);
    testata->addWidget(intestazione, 1);
    auto* chiudi = new BottoneIcona(Icona::close, QStringLiteral("Chiudi"),
                                    [] { return colori::testo(); });
    // Closes without a value, which the caller receives as no choice.
    connect(chiudi, &QAbstractButton::clicked, this, [this] { Sovrapposizione::chiudiDi(this); });
    testata->addWidget(chiudi);
    colonna->addLayout(testata);

    _ricerca = new CampoRicerca(QStringLiteral("Ragione sociale, P.IVA o codice fiscale"));
    _ricerca->setObjectName(QStringLiteral("cerca_cliente"));
    connect(_ricerca, &QLineEdit::textChanged, this, [this](const QString& testo) {
        _cerca = testo;
        _osserva();
    });
    colonna->addWidget(_ricerca);

    _pila = new QStackedLayout;
    _niente = new QWidget;
    _pila->addWidget(_niente);
    _elenco = new ElencoClienti([this](const Cliente& c) {
        Sovrapposizione::chiudiDi(this, QVariant::fromValue(c));
    }, [this](const Cliente& c) { _apriScheda(c); });
    _pila->addWidget(_elenco);
    _vuoto = etichetta(QStringLiteral("Nessun cliente. Creane uno nuovo."), Testo::corpo,
                       colori::kTestoSecondario);
    _vuoto->setObjectName(QStringLiteral("nessun_cliente"));
    _vuoto->setAlignment(Qt::AlignCenter);
    _pila->addWidget(_vuoto);
    // Until the first answer neither the list nor the notice is true, so the blank page stands in.
    _pila->setCurrentWidget(_niente);
    colonna->addLayout(_pila, 1);

    colonna->addWidget(new BottonePieno(QStringLiteral("Nuovo cliente"), Icona::personAdd,
                                        [this] { _apriScheda(std::nullopt); }, 52));
    // Comes last because the handlers it connects switch the pages of the stack and fill the list.
    _osserva();
}

void _SceltaCliente::_osserva() {
    // The old watch goes first: a late answer to an older text is never shown.
    delete _clienti;
    _clienti = new Osservazione<QList<Cliente>>(this);
    // Arrival and failure share one handler, which tells them apart by pronta(). Both are
    // connected before the query starts, so an early answer is not lost.
    connect(_clienti, &OsservazioneBase::arrivata, this, &_SceltaCliente::_suClienti);
    connect(_clienti, &OsservazioneBase::fallita, this, &_SceltaCliente::_suClienti);
    _daCapo = true;
    _servizi.conto.clienti(_clienti, _cerca, _clienti->suValore(), _clienti->suErrore());
}

void _SceltaCliente::_suClienti() {
    if (!_clienti->pronta()) {
        // A list that can no longer be vouched for is not shown.
        if (_clienti->errore()) registraErrore(QStringLiteral("clienti"), *_clienti->errore());
        _pila->setCurrentWidget(_niente);
        Q_EMIT mostrato();
        return;
    }
    const QList<Cliente>& clienti = *_clienti->valore();
    if (clienti.isEmpty()) {
        _pila->setCurrentWidget(_vuoto);
    } else {
        _pila->setCurrentWidget(_elenco);
        _elenco->imposta(clienti, _daCapo);
    }
    // Later answers of the same watch are changes in the data and keep the user's scroll. A
    // failure returns before this line, so if it came first the next good answer still starts at
    // the top.
    _daCapo = false;
    Q_EMIT mostrato();
}

// An empty customer opens the card for a new one. A card closed without saving leaves the picker
// open as it was.
void _SceltaCliente::_apriScheda(const std::optional<Cliente>& cliente) {
    dopo(this, _SchedaCliente::apri(_servizi.navigatore, _servizi, cliente),
         [this](const std::optional<Cliente>& salvato) {
             // A saved customer is at once the chosen one.
             if (salvato) Sovrapposizione::chiudiDi(this, QVariant::fromValue(*salvato));
         });
}

}  // namespace tavolex::ui
