/*
 * Ties the session's lock state to a cover laid over the application. A session notice goes
 * through _cambio, which settles a change of operator first, restarts the idle count next and
 * swaps the cover last; the order matters because each step still reads the state left by the
 * earlier notice. The application-wide event filter and the beat both feed the same idle counter,
 * and that counter can lead back here only through the session.
 */
#include "screens/accesso/blocco_app.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "screens/accesso/tastierino_pin.h"
#include "ui/asincrono.h"
#include "ui/navigatore.h"
#include "ui/theme.h"

namespace tavolex::ui {

BloccoApp::Battito BloccoApp::battitoDiUnSecondo() {
    return [](QObject* proprietario, std::function<void()> tic) {
        auto* timer = new QTimer(proprietario);
        timer->setInterval(1000);
        // The owner is both the timer's parent and the connection's context, so the beat stops
        // with it and `tic` may hold a bare pointer to it.
        QObject::connect(timer, &QTimer::timeout, proprietario,
                         [proprietario, tic = std::move(tic)] {
                             senzaAttendere(proprietario, QStringLiteral("conteggio di inattività"),
                                            tic);
                         });
        timer->start();
    };
}

QWidget* BloccoApp::paginaProvvisoria() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("accesso_provvisorio"));
    auto* colonna = new QVBoxLayout(pagina);
    auto* nome = new QLabel(QStringLiteral("Accesso"), pagina);
    nome->setAlignment(Qt::AlignCenter);
    nome->setFont(titolo(Testo::titoloPagina).font);
    colonna->addWidget(nome);
    return pagina;
}

BloccoApp::BloccoApp(Sessione& sessione, Navigatore& navigatore, FabbricaPagina primaPagina,
                     Battito battito, QWidget* parent)
    : QWidget(parent),
      _sessione(sessione),
      _navigatore(navigatore),
      _primaPagina(std::move(primaPagina)),
      _inattivita(sessione),
      _bloccata(sessione.daFermare()) {
    setObjectName(QStringLiteral("bloccoApp"));
    // Hidden on purpose while unlocked, so the layers leave the application
    // usable; while locked it is shown with its parent, whoever that becomes.
    if (_bloccata) {
        // Built but not shown by itself: as a child it appears with this widget.
        _creaCopertura();
    } else {
        hide();
    }
    connect(&_sessione, &Sessione::cambiato, this, &BloccoApp::_cambio);
    qApp->installEventFilter(this);
    // An empty `battito` starts no beat, and idle seconds are then not counted from here.
    if (battito) battito(this, [this] { _inattivita.tic(); });
}

BloccoApp::~BloccoApp() {
    qApp->removeEventFilter(this);
}

void BloccoApp::_cambio() {
    const bool daFermare = _sessione.daFermare();
    if (daFermare && !_bloccata) {
        // No field under the cover may keep receiving keys.
        if (QWidget* fuoco = QApplication::focusWidget()) fuoco->clearFocus();
    }
    if (!daFermare) {
        const std::optional<Operatore>& operatore = _sessione.operatore();
        const std::optional<qint64> id =
            operatore ? std::optional<qint64>(operatore->id) : std::nullopt;
        // Another operator must not find the previous one's pages and dialogs.
        const bool altro = _bloccata && _prima && id != _prima;
        if (altro) _navigatore.popToFirst();
        if (id) _prima = id;
        if (altro) Q_EMIT altroOperatore();
    }
    _inattivita.attivita();
    // Notices that leave the lock as it was do not touch the cover, so a page or dialog open in it
    // survives them.
    if (daFermare != _bloccata) {
        _bloccata = daFermare;
        _mostra(daFermare);
    }
}

void BloccoApp::_mostra(bool coperta) {
    if (!coperta) {
        hide();
        // The access page and its dialogs go with the cover; the next
        // cover starts afresh.
        if (Navigatore* vecchia = _copertura) {
            // Cleared first, so copertura() answers null at once and a new cover can be made
            // before the old one is deleted. The deletion is deferred because the unlocking may
            // have been started by a page inside this very cover, whose code is still running.
            _copertura = nullptr;
            vecchia->hide();
            vecchia->deleteLater();
        }
        return;
    }
    _creaCopertura();
    show();
    raise();
    if (auto* pad = _copertura->findChild<TastierinoPin*>()) pad->setFocus(Qt::OtherFocusReason);
}

void BloccoApp::_creaCopertura() {
    // One cover at a time; a second call keeps the one in place.
    if (_copertura != nullptr) return;
    _copertura = new Navigatore(this);
    _copertura->setObjectName(QStringLiteral("navigatore_blocco"));
    _copertura->setGeometry(rect());
    // Without a factory, or when it returns null, the plain page is pushed instead, so the cover
    // has a page in either case.
    QWidget* pagina = _primaPagina ? _primaPagina(*_copertura) : nullptr;
    const QFuture<QVariant> fine = _copertura->push(pagina ? pagina : paginaProvvisoria());
    Q_UNUSED(fine);
    _copertura->show();
}

bool BloccoApp::eventFilter(QObject* oggetto, QEvent* event) {
    // Seen on their way, never taken.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
            _inattivita.attivita();
            break;
        case QEvent::MouseMove:
        // Both kinds of event derive from QSinglePointEvent, which is what makes the cast valid.
        case QEvent::TabletMove:
            // A drag counts; a mouse merely passing over does not.
            if (static_cast<QSinglePointEvent*>(event)->buttons() != Qt::NoButton) {
                _inattivita.attivita();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(oggetto, event);
}

void BloccoApp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(C.fondo));
}

void BloccoApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cover is in no layout, so its size has to be followed by hand.
    if (_copertura != nullptr) _copertura->setGeometry(rect());
}

}  // namespace tavolex::ui
