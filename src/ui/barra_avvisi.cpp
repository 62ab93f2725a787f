#include "ui/barra_avvisi.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "ui/bottone_testo.h"
#include "ui/colori_kit.h"
#include "ui/misure.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kMargine = spazio::largo;
// Between the bar and an action band under it.
constexpr int kSopraFascia = 8;
constexpr int kLarghezzaMassima = 600;
constexpr int kRaggio = 8;

// Every declared band still alive; few, so a placement reads them all.
std::vector<QPointer<QWidget>>& fasce() {
    static std::vector<QPointer<QWidget>> tutte;
    return tutte;
}

// Every declared zone for messages still alive.
std::vector<QPointer<QWidget>>& zone() {
    static std::vector<QPointer<QWidget>> tutte;
    return tutte;
}

// Keeps the widget in the list.
void registra(std::vector<QPointer<QWidget>>& elenco, QWidget* widget) {
    std::erase_if(elenco, [](const QPointer<QWidget>& f) { return f == nullptr; });
    elenco.emplace_back(widget);
}

// Whether a finger on `r` (in `genitore`) reaches `w`: anywhere on a grid
// over it, one point is enough (a control half under a sheet still takes
// taps on its other half). The bar itself must be looked through.
bool raggiunge(const QWidget* genitore, const QWidget* w, const QRect& r) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QPoint punto(r.left() + (r.width() - 1) * j / 2,
                               r.top() + (r.height() - 1) * i / 2);
            const QWidget* sopra = genitore->childAt(punto);
            if (sopra == w || w->isAncestorOf(sopra)) return true;
        }
    }
    return false;
}

// The rectangle in `genitore` of a widget of the list that lies inside it,
// is shown and is not under a dialog's veil.
std::optional<QRect> mostrato(const QWidget* genitore, const QPointer<QWidget>& w) {
    if (w == nullptr || !genitore->isAncestorOf(w) || !w->isVisible()) return std::nullopt;
    const QRect r(w->mapTo(genitore, QPoint(0, 0)), w->size());
    if (!raggiunge(genitore, w, r & genitore->rect())) return std::nullopt;
    return r;
}

// A control that a tap would reach in `genitore`: the rectangle of it that
// shows (cut by its parents, as a list's viewport hides the rest), and
// whether it is a plain row of a list: across the list, holding no control
// of its own and not checked, so a tap on it only opens or chooses it (the
// order's rows but the chosen one, with its actions).
struct Controllo {
    QWidget* widget;
    QRect r;
    bool riga = false;
};

// Whether the widget spans most of the list that scrolls it.
bool attraversoLista(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p)) {
            return w->width() * 4 >= area->viewport()->width() * 3;
        }
    }
    return false;
}

// The list that scrolls the widget up and down, or null.
QAbstractScrollArea* listaDi(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (area != nullptr && area->viewport() == p &&
            area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            return area;
        }
    }
    return nullptr;
}

// The controls a tap would reach in `genitore` that meet `dove`. One under
// a dialog's veil, scrolled out of sight or hidden by another is none.
std::vector<Controllo> controlliToccabili(const QWidget* genitore, const QWidget* barra,
                                          const QRect& dove) {
    std::vector<Controllo> elenco;
    for (QWidget* c : genitore->findChildren<QWidget*>()) {
        if (!controlloToccabile(c) || !c->isVisible() ||
            c->testAttribute(Qt::WA_TransparentForMouseEvents) || barra->isAncestorOf(c) ||
            c->window() != genitore->window()) {
            continue;
        }
        QRect r(c->mapTo(genitore, QPoint(0, 0)), c->size());
        for (const QWidget* w = c->parentWidget(); w != nullptr && w != genitore && !r.isEmpty();
             w = w->parentWidget()) {
            r &= QRect(w->mapTo(genitore, QPoint(0, 0)), w->size());
        }
        r &= genitore->rect();
        if (r.intersects(dove) && raggiunge(genitore, c, r)) elenco.push_back({c, r});
    }
    for (Controllo& a : elenco) {
        const auto* b = qobject_cast<const QAbstractButton*>(a.widget);
        a.riga = b != nullptr && !b->isChecked() && attraversoLista(b) &&
                 std::none_of(elenco.begin(), elenco.end(), [&](const Controllo& c) {
                     return c.widget != a.widget && a.widget->isAncestorOf(c.widget);
                 });
    }
    return elenco;
}

// The foot nearest to `fondo`, up to `cima`, of a bar `altezza` high that
// covers none of `ostacoli` (already grown by the gap to keep); none when
// there is no such place.
std::optional<int> fondoLibero(const std::vector<QRect>& ostacoli, int x, int larghezza,
                               int altezza, int cima, int fondo) {
    std::vector<int> fondi{fondo};
    for (const QRect& r : ostacoli) {
        if (r.top() < fondo) fondi.push_back(r.top());
    }
    std::sort(fondi.begin(), fondi.end(), std::greater<>());
    for (const int f : fondi) {
        const QRect qui(x, f - altezza, larghezza, altezza);
        if (qui.top() < cima) break;
        if (std::none_of(ostacoli.begin(), ostacoli.end(),
                         [&](const QRect& r) { return r.intersects(qui); })) {
            return f;
        }
    }
    return std::nullopt;
}

}  // namespace

// Room at the end of a list a message lies over, so that its last row can
// scroll clear of the message. A list laid out by hand (a canvas it sizes
// itself) gets a taller canvas: one shorter than its view would not scroll
// at all. Any other gets a longer range: its area sizes the canvas again on
// every change. Once the message goes, the room is taken back only as far
// as the view does not reach into it: taken back at once, it would move
// every row under a finger about to tap one. The rest follows the view as
// it scrolls away from the end, until the list's own end is back.
class BarraAvvisi::Spazio : public QObject {
public:
    explicit Spazio(QAbstractScrollArea* area) : _area(area) {
        QScrollBar* barra = area->verticalScrollBar();
        connect(barra, &QScrollBar::valueChanged, this, [this] {
            if (!_lasciato || _dentro || _area == nullptr || richiesto() >= _altezza) return;
            applica();
            // A finger still on the list: its drag or fling goes on towards
            // the end the list has now, not the one it had when it began.
            if (QScroller::hasScroller(_area->viewport())) {
                QScroller* dito = QScroller::scroller(_area->viewport());
                if (dito->state() != QScroller::Inactive) dito->resendPrepareEvent();
            }
        });
        auto* scorre = qobject_cast<QScrollArea*>(area);
        if (scorre != nullptr && !scorre->widgetResizable() && scorre->widget() != nullptr) {
            _aMano = true;
            _tela = scorre->widget();
            _propria = _tela->height();
            _tela->installEventFilter(this);
            return;
        }
        _propria = barra->maximum();
        connect(barra, &QScrollBar::rangeChanged, this, [this](int, int massimo) {
            if (_dentro) return;
            _propria = massimo;
            applica();
        });
    }

    ~Spazio() override {
        if (_area == nullptr || _altezza == 0) return;
        _altezza = 0;
        applica();
    }

    QAbstractScrollArea* area() const { return _area; }
    // Whether all the room is back: nothing is left to take.
    bool finito() const { return _lasciato && _altezza == 0; }

    // At least this much room, kept while the message shows: taken back as
    // the list scrolls into it, it would push the rows under it again.
    void almeno(int altezza) {
        _lasciato = false;
        if (altezza <= _altezza) return;
        _altezza = altezza;
        applica();
    }

    // The message went: the room the view does not reach goes now, the
    // rest as the view leaves it.
    void lascia() {
        _lasciato = true;
        applica();
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        // The list sized its canvas anew: the room goes under that height.
        if (oggetto == _tela && event->type() == QEvent::Resize && !_dentro && !finito()) {
            _propria = _tela->height();
            applica();
        }
        return false;
    }

private:
    // The room the view reaches into: what of it can go moves no row.
    int richiesto() const {
        if (_area == nullptr) return 0;
        const int valore = _area->verticalScrollBar()->value();
        if (!_aMano) return std::max(0, valore - _propria);
        // A canvas shorter than its view does not scroll: at the top, the
        // room below it moves nothing either.
        return valore > 0 ? std::max(0, valore + _area->viewport()->height() - _propria) : 0;
    }

    void applica() {
        if (_area == nullptr) return;
        if (_lasciato) _altezza = std::min(_altezza, richiesto());
        _dentro = true;
        if (_aMano) {
            if (_tela != nullptr && _tela->height() != _propria + _altezza) {
                _tela->resize(_tela->width(), _propria + _altezza);
            }
        } else {
            _area->verticalScrollBar()->setMaximum(_propria + _altezza);
        }
        _dentro = false;
        decidiBarra();
        // All of it back: the list's own changes are its own again.
        if (finito()) disconnect(_area->verticalScrollBar(), nullptr, this, nullptr);
    }

    // The scroll bar the new range asks for, at once: a pass of the event
    // loop later, the rows would show laid out twice.
    void decidiBarra() { _area->setVerticalScrollBarPolicy(_area->verticalScrollBarPolicy()); }

    QPointer<QAbstractScrollArea> _area;
    bool _aMano = false;
    QPointer<QWidget> _tela;
    // The canvas's height or the range's end as the list set it.
    int _propria = 0;
    int _altezza = 0;
    bool _dentro = false;
    // The message went: the room only shrinks now.
    bool _lasciato = false;
};

// A list's scroll bar is only dragged, and would make a whole list one.
bool controlloToccabile(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w) != nullptr) return false;
    return qobject_cast<const QAbstractButton*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSlider*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           w->findChild<PressioneLunga*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

void fasciaAzioni(QWidget* fascia) {
    registra(fasce(), fascia);
}

void zonaAvvisi(QWidget* zona) {
    registra(zone(), zona);
}

BarraAvvisi::BarraAvvisi(QWidget* parent)
    : QWidget(parent),
      _testo(new QLabel(this)),
      _azione(new BottoneTesto(
          QString(), std::nullopt, [] { return QColor::fromRgba(colori::kSelezioneNotte); },
          this)) {
    setObjectName(QStringLiteral("snackbar"));
    _testo->setWordWrap(true);
    _testo->setObjectName(QStringLiteral("snackbar_testo"));
    _azione->setObjectName(QStringLiteral("snackbar_azione"));
    _azione->hide();
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(margini::riga);
    riga->addWidget(_testo, 1);
    riga->addWidget(_azione, 0, Qt::AlignVCenter);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &BarraAvvisi::nascondi);
    connect(_azione, &QAbstractButton::clicked, this, [this] {
        // Taken first: the action may show another message.
        std::function<void()> esegui = std::move(_esegui);
        nascondi();
        if (esegui) esegui();
    });
    hide();
}

BarraAvvisi::~BarraAvvisi() = default;

void BarraAvvisi::mostra(const QString& testo, Tipo tipo, QWidget* origine) {
    _mostra(testo, tipo, _durata, origine);
}

void BarraAvvisi::mostra(const QString& testo, Azione azione, int durataMs, Tipo tipo) {
    _mostra(testo, tipo, durataMs);
    _esegui = std::move(azione.esegui);
    _azione->setText(azione.testo);
    _azione->setAccessibleName(azione.testo);
    _azione->show();
    posiziona();
}

void BarraAvvisi::_mostra(const QString& testo, Tipo tipo, int durataMs, QWidget* origine) {
    nascondi();
    _tipo = tipo;
    _origine = origine;
    _testo->setText(testo);
    setAccessibleName(testo);
    // Read at each message, so the label follows the palette.
    QPalette p = _testo->palette();
    p.setColor(QPalette::WindowText, colori::testoAvviso());
    _testo->setPalette(p);
    show();
    raise();
    posiziona();
    // Once more after the layouts the caller's change asked for: the
    // controls it avoids may still move.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    _timer.start(durataMs);
}

void BarraAvvisi::nascondi() {
    _timer.stop();
    _esegui = {};
    _origine = nullptr;
    _azione->hide();
    hide();
    // The lists' own ends again, as far as that moves no row in sight.
    for (const auto& spazio : _spazi) spazio->lascia();
    _togliFiniti();
}

void BarraAvvisi::_togliFiniti() {
    std::erase_if(_spazi, [](const auto& s) { return s->finito() || s->area() == nullptr; });
}

QAbstractButton* BarraAvvisi::azione() const {
    return isHidden() || _azione->isHidden() ? nullptr : _azione;
}

QString BarraAvvisi::testo() const {
    return isHidden() ? QString() : _testo->text();
}

void BarraAvvisi::posiziona() {
    QWidget* genitore = parentWidget();
    if (genitore == nullptr) return;
    // Looked through while it finds what a finger reaches under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    _posiziona(genitore);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

std::optional<QRect> BarraAvvisi::_zona(const QWidget* genitore) const {
    std::optional<QRect> scelta;
    const QWidget* tiene = nullptr;
    for (const QPointer<QWidget>& zona : zone()) {
        const std::optional<QRect> r = mostrato(genitore, zona);
        if (!r) continue;
        // The innermost zone that holds the origin; else the first shown.
        const bool origineDentro =
            _origine != nullptr && (zona == _origine || zona->isAncestorOf(_origine));
        if (origineDentro && (tiene == nullptr || tiene->isAncestorOf(zona))) {
            scelta = r;
            tiene = zona;
        } else if (!scelta) {
            scelta = r;
        }
    }
    return scelta;
}

void BarraAvvisi::_posiziona(QWidget* genitore) {
    // Across the page, or across its zone for messages when one is shown.
    QRect spazioBarra = genitore->rect();
    if (const std::optional<QRect> zona = _zona(genitore)) spazioBarra = *zona & genitore->rect();
    const int larghezza =
        std::max(0, std::min(kLarghezzaMassima, spazioBarra.width() - 2 * kMargine));
    // A tap target too, since a tap hides it.
    const int altezza = std::max(kBersaglioMinimo, layout()->hasHeightForWidth()
                                                       ? layout()->totalHeightForWidth(larghezza)
                                                       : sizeHint().height());
    const int x = spazioBarra.left() + (spazioBarra.width() - larghezza) / 2;
    int fondo = spazioBarra.bottom() + 1 - kMargine;
    for (const QPointer<QWidget>& fascia : fasce()) {
        const std::optional<QRect> r = mostrato(genitore, fascia);
        if (!r || r->right() < x || r->left() >= x + larghezza) continue;
        fondo = std::min(fondo, r->top() - kSopraFascia);
    }
    if (!isVisible()) {
        setGeometry(x, std::max(0, fondo - altezza), larghezza, altezza);
        return;
    }
    // Up from there to the nearest place where it covers no control a tap
    // reaches (a page without bands declared for it, a selector, a list's
    // row and its actions, a sheet), clear of them by the same gap. Where
    // there is none, the nearest that covers only plain rows of a list, else
    // only what a list scrolls; such a list gains room at its end, so that
    // its last row can scroll clear. Where there is none either, at the foot.
    const int cima = spazioBarra.top() + kMargine;
    const std::vector<Controllo> controlli = controlliToccabili(
        genitore, this,
        QRect(x, cima, larghezza, fondo - cima).adjusted(0, -kSopraFascia, 0, kSopraFascia));
    std::vector<QRect> tutti, soloRighe, soloListe;
    for (const Controllo& c : controlli) {
        const QRect r = c.r.adjusted(0, -kSopraFascia, 0, kSopraFascia);
        tutti.push_back(r);
        if (!c.riga) soloRighe.push_back(r);
        if (listaDi(c.widget) == nullptr) soloListe.push_back(r);
    }
    for (const std::vector<QRect>* ostacoli : {&tutti, &soloRighe, &soloListe}) {
        if (const std::optional<int> f =
                fondoLibero(*ostacoli, x, larghezza, altezza, cima, fondo)) {
            fondo = *f;
            break;
        }
    }
    const QRect qui(x, std::max(0, fondo - altezza), larghezza, altezza);
    setGeometry(qui);
    // A list that had all its room back starts anew here.
    _togliFiniti();
    for (const Controllo& c : controlli) {
        QAbstractScrollArea* lista = listaDi(c.widget);
        if (lista == nullptr || !c.r.intersects(qui.adjusted(0, -kSopraFascia, 0, kSopraFascia))) {
            continue;
        }
        const QWidget* vista = lista->viewport();
        const int piede = vista->mapTo(genitore, QPoint(0, vista->height())).y();
        auto spazio = std::find_if(_spazi.begin(), _spazi.end(),
                                   [&](const auto& s) { return s->area() == lista; });
        if (spazio == _spazi.end()) {
            _spazi.push_back(std::make_unique<Spazio>(lista));
            spazio = std::prev(_spazi.end());
        }
        (*spazio)->almeno(piede - (qui.top() - kSopraFascia));
    }
}

bool BarraAvvisi::event(QEvent* event) {
    // Posted when what lies under the bar moved, showed or hid: once for
    // all the changes a layout pass made, after them.
    if (event->type() == QEvent::LayoutRequest && isVisible()) posiziona();
    return QWidget::event(event);
}

bool BarraAvvisi::eventFilter(QObject* oggetto, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            break;
        default:
            return false;
    }
    if (!oggetto->isWidgetType() || oggetto == this) return false;
    const auto* w = static_cast<QWidget*>(oggetto);
    const QWidget* genitore = parentWidget();
    if (genitore != nullptr && (w == genitore || genitore->isAncestorOf(w)) && !isAncestorOf(w)) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return false;
}

// A tap on the message is the message's, never what lies under it (a
// dish's "+", a row): a plain message goes; one with a button stays for it.
void BarraAvvisi::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void BarraAvvisi::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (_azione->isHidden() && rect().contains(event->position().toPoint())) nascondi();
}

void BarraAvvisi::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void BarraAvvisi::showEvent(QShowEvent* event) {
    // While a message shows, every change of the page under it places it
    // again: a dialog that closes, a row chosen, a list reloaded.
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void BarraAvvisi::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void BarraAvvisi::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_tipo == Tipo::errore ? colori::errore() : colori::avviso());
    p.drawRoundedRect(rect(), kRaggio, kRaggio);
}

}  // namespace tavolex::ui
