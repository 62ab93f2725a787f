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
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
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

// The rectangle in `genitore` of a widget of the list that lies inside it
// and is shown.
std::optional<QRect> mostrato(const QWidget* genitore, const QPointer<QWidget>& w) {
    if (w == nullptr || !genitore->isAncestorOf(w) || !w->isVisible()) return std::nullopt;
    return QRect(w->mapTo(genitore, QPoint(0, 0)), w->size());
}

// A control that a tap would reach in `genitore`: the rectangle of it that
// shows (cut by its parents, as a list's viewport hides the rest), and
// whether it is a plain row of a list: across the list, holding no control
// of its own and not checked, so a tap on it only opens or chooses it (the
// order's rows but the chosen one, with its actions).
struct Controllo {
    const QWidget* widget;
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
        if (!r.intersects(dove)) continue;
        // A finger anywhere on a grid over it: one that reaches it is enough
        // (a control half under a sheet still takes taps on its other half).
        bool raggiunto = false;
        for (int i = 0; i < 3 && !raggiunto; ++i) {
            for (int j = 0; j < 3 && !raggiunto; ++j) {
                const QPoint punto(r.left() + (r.width() - 1) * j / 2,
                                   r.top() + (r.height() - 1) * i / 2);
                const QWidget* sopra = genitore->childAt(punto);
                raggiunto = sopra == c || c->isAncestorOf(sopra);
            }
        }
        if (raggiunto) elenco.push_back({c, r});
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

void BarraAvvisi::mostra(const QString& testo, Tipo tipo) {
    _mostra(testo, tipo, _durata);
}

void BarraAvvisi::mostra(const QString& testo, Azione azione, int durataMs, Tipo tipo) {
    _mostra(testo, tipo, durataMs);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    _esegui = std::move(azione.esegui);
    _azione->setText(azione.testo);
    _azione->setAccessibleName(azione.testo);
    _azione->show();
    posiziona();
}

void BarraAvvisi::_mostra(const QString& testo, Tipo tipo, int durataMs) {
    nascondi();
    _tipo = tipo;
    _testo->setText(testo);
    setAccessibleName(testo);
    // Read at each message, so the label follows the palette.
    QPalette p = _testo->palette();
    p.setColor(QPalette::WindowText, colori::testoAvviso());
    _testo->setPalette(p);
    // Without a button the bar only informs: a tap on it reaches what lies
    // under it (often the page's main button), never lost for seconds.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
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
    _azione->hide();
    hide();
}

QAbstractButton* BarraAvvisi::azione() const {
    return isHidden() || _azione->isHidden() ? nullptr : _azione;
}

QString BarraAvvisi::testo() const {
    return isHidden() ? QString() : _testo->text();
}

void BarraAvvisi::posiziona() {
    const QWidget* genitore = parentWidget();
    if (genitore == nullptr) return;
    // Across the page, or across its zone for messages when one is shown.
    QRect spazioBarra = genitore->rect();
    for (const QPointer<QWidget>& zona : zone()) {
        if (const std::optional<QRect> r = mostrato(genitore, zona)) {
            spazioBarra = *r & genitore->rect();
            break;
        }
    }
    const int larghezza =
        std::max(0, std::min(kLarghezzaMassima, spazioBarra.width() - 2 * kMargine));
    const int altezza = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(larghezza)
                                                      : sizeHint().height();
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
    // there is none, the nearest that covers only plain rows of a list,
    // which scroll from under it; where there is none either, at the foot.
    const int cima = spazioBarra.top() + kMargine;
    const bool trasparente = testAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    const std::vector<Controllo> controlli = controlliToccabili(
        genitore, this,
        QRect(x, cima, larghezza, fondo - cima).adjusted(0, -kSopraFascia, 0, kSopraFascia));
    setAttribute(Qt::WA_TransparentForMouseEvents, trasparente);
    std::vector<QRect> tutti, soli;
    for (const Controllo& c : controlli) {
        const QRect r = c.r.adjusted(0, -kSopraFascia, 0, kSopraFascia);
        tutti.push_back(r);
        if (!c.riga) soli.push_back(r);
    }
    if (const std::optional<int> f = fondoLibero(tutti, x, larghezza, altezza, cima, fondo)) {
        fondo = *f;
    } else if (const std::optional<int> g = fondoLibero(soli, x, larghezza, altezza, cima, fondo)) {
        fondo = *g;
    }
    setGeometry(x, std::max(0, fondo - altezza), larghezza, altezza);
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
