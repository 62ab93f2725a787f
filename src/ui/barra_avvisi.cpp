#include "ui/barra_avvisi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "ui/bottone_testo.h"
#include "ui/colori_kit.h"
#include "ui/misure.h"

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

// Places the snack bar of the band's navigator again when the band moves,
// changes size, shows or hides while a message is up.
class SeguiFasce : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                break;
            default:
                return false;
        }
        for (QWidget* w = static_cast<QWidget*>(oggetto)->parentWidget(); w != nullptr;
             w = w->parentWidget()) {
            if (auto* barra = w->findChild<BarraAvvisi*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (barra->isVisible()) barra->posiziona();
                break;
            }
        }
        return false;
    }
};

// Keeps the widget in the list and the bar following it.
void segui(std::vector<QPointer<QWidget>>& elenco, QWidget* widget) {
    static QPointer<SeguiFasce> filtro;
    if (filtro == nullptr) filtro = new SeguiFasce(qApp);
    std::erase_if(elenco, [](const QPointer<QWidget>& f) { return f == nullptr; });
    elenco.emplace_back(widget);
    widget->installEventFilter(filtro);
}

// The rectangle in `genitore` of a widget of the list that lies inside it
// and is shown.
std::optional<QRect> mostrato(const QWidget* genitore, const QPointer<QWidget>& w) {
    if (w == nullptr || !genitore->isAncestorOf(w) || !w->isVisible()) return std::nullopt;
    return QRect(w->mapTo(genitore, QPoint(0, 0)), w->size());
}

// The rectangles in `genitore` of the shown buttons a tap would reach there,
// cut to what of them shows (a list's viewport hides the rest), that meet
// `dove`. A button under a dialog's veil or scrolled out of sight is none.
std::vector<QRect> pulsantiVisibili(const QWidget* genitore, const QWidget* barra,
                                    const QRect& dove) {
    std::vector<QRect> elenco;
    for (QAbstractButton* b : genitore->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            barra->isAncestorOf(b) || b->window() != genitore->window()) {
            continue;
        }
        QRect r(b->mapTo(genitore, QPoint(0, 0)), b->size());
        for (const QWidget* w = b->parentWidget(); w != nullptr && w != genitore && !r.isEmpty();
             w = w->parentWidget()) {
            r &= QRect(w->mapTo(genitore, QPoint(0, 0)), w->size());
        }
        r &= genitore->rect();
        if (!r.intersects(dove)) continue;
        const QWidget* sopra = genitore->childAt(r.center());
        if (sopra == b || b->isAncestorOf(sopra)) elenco.push_back(r);
    }
    return elenco;
}

}  // namespace

void fasciaAzioni(QWidget* fascia) {
    segui(fasce(), fascia);
}

void zonaAvvisi(QWidget* zona) {
    segui(zone(), zona);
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
    // Once more after the layouts the caller's change asked for: the buttons
    // it avoids may still move.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible()) posiziona();
        },
        Qt::QueuedConnection);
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
    // Up from there to the nearest place where it covers no button (a page
    // without bands declared for it, a list's row actions, a sheet), clear
    // of them by the same gap; where there is none, it stays at the foot.
    const int cima = spazioBarra.top() + kMargine;
    const bool trasparente = testAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    std::vector<QRect> ostacoli = pulsantiVisibili(
        genitore, this,
        QRect(x, cima, larghezza, fondo - cima).adjusted(0, -kSopraFascia, 0, kSopraFascia));
    setAttribute(Qt::WA_TransparentForMouseEvents, trasparente);
    for (QRect& r : ostacoli) r.adjust(0, -kSopraFascia, 0, kSopraFascia);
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
            fondo = f;
            break;
        }
    }
    setGeometry(x, std::max(0, fondo - altezza), larghezza, altezza);
}

void BarraAvvisi::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_tipo == Tipo::errore ? colori::errore() : colori::avviso());
    p.drawRoundedRect(rect(), kRaggio, kRaggio);
}

}  // namespace tavolex::ui
