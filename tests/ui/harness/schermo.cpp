/*
 * Gives each test a private home folder and acts on widgets as a user would. Finders walk the
 * widget tree and prefer what is shown; the tapping and measuring helpers first let the layout
 * settle, then work with real positions. Clicks and keys go through the native window when it is
 * shown, so focus, pop-ups and overlapping widgets count, and they end by processing events so
 * that their effects are in place on return. The last helpers check that texts fit, that buttons
 * are big enough and what the message bar covers.
 */
#include "harness/schermo.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

#include "ui/barra_avvisi.h"
#include "ui/risorse.h"
#include "ui/tocco.h"

namespace tavolex::test {

// The environment belongs to the whole process, so a change lasts until the next call; TearDown
// calls this again with the earlier home.
void usaCasa(const QString& cartella) {
    QDir casa(cartella);
    casa.mkpath(QStringLiteral("Documents"));
    casa.mkpath(QStringLiteral(".config"));
    casa.mkpath(QStringLiteral(".local/share"));
    casa.mkpath(QStringLiteral(".cache"));
    casa.mkpath(QStringLiteral("runtime"));
    // Owner only: the XDG rules ask this of the runtime folder, and Qt checks it.
    QFile::setPermissions(casa.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(cartella));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(casa.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(casa.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(casa.filePath(QStringLiteral(".cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(casa.filePath(QStringLiteral("runtime"))));
    // Documents is $HOME/Documents only while no user-dirs file says otherwise.
    qunsetenv("XDG_DOCUMENTS_DIR");
}

void registraFont() {
    ui::registraRisorse();
}

void ProvaSchermo::SetUp() {
    ASSERT_TRUE(_casa.isValid());
    // Read before usaCasa overwrites it.
    _casaPrima = qgetenv("HOME");
    usaCasa(_casa.path());
}

void ProvaSchermo::TearDown() {
    // Pop-ups can be nested, and each pass closes the one on top. The bound keeps a pop-up that
    // refuses to close from hanging the teardown.
    for (int i = 0; i < 16 && QApplication::activePopupWidget() != nullptr; ++i) {
        QApplication::activePopupWidget()->close();
    }
    QToolTip::hideText();
    eliminaRimandati();
    usaCasa(QString::fromLocal8Bit(_casaPrima));
}

QString ProvaSchermo::documenti() const {
    return QDir(_casa.path()).filePath("Documents");
}

namespace {

// Widgets of other kinds answer an empty string, so a search for an empty text would match them
// too.
QString testoDi(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return {};
}

QList<QWidget*> tutti(const QWidget* radice) {
    // The root comes first, then its descendants at every depth, dialogs parented to it included.
    // The cast lets the finders take a const root and still return widgets a test can act on.
    QList<QWidget*> elenco{const_cast<QWidget*>(radice)};
    elenco.append(radice->findChildren<QWidget*>());
    return elenco;
}

QWidget* primoMostrato(const QList<QWidget*>& elenco) {
    for (QWidget* w : elenco) {
        if (w->isVisible()) return w;
    }
    // With nothing shown, the first hidden match is returned: a result that is not null does not
    // prove the widget is on screen.
    return elenco.isEmpty() ? nullptr : elenco.first();
}

QWindow* finestraMostrata(QWidget* widget) {
    QWidget* finestra = widget->window();
    // Null for a hidden window. Callers then either send the event straight to a widget or fail
    // the test.
    return finestra->isVisible() ? finestra->windowHandle() : nullptr;
}

}  // namespace

QWidget* trova(const QWidget* radice, const QString& nome) {
    QList<QWidget*> trovati;
    for (QWidget* w : tutti(radice)) {
        if (w->objectName() == nome || w->accessibleName() == nome) trovati.append(w);
    }
    return primoMostrato(trovati);
}

QWidget* trovaTesto(const QWidget* radice, const QString& testo) {
    QList<QWidget*> trovati;
    for (QWidget* w : tutti(radice)) {
        if (testoDi(w) == testo || w->accessibleName() == testo) trovati.append(w);
    }
    return primoMostrato(trovati);
}

// Unlike trovaTesto, this leaves hidden matches out, so an empty list means the text is not on
// screen.
QList<QWidget*> conTesto(const QWidget* radice, const QString& testo) {
    QList<QWidget*> trovati;
    for (QWidget* w : tutti(radice)) {
        if (w->isVisible() && (testoDi(w) == testo || w->accessibleName() == testo)) {
            trovati.append(w);
        }
    }
    return trovati;
}

bool mostra(QWidget* finestra) {
    finestra->show();
    finestra->activateWindow();
    // A window never exposed is not waited for again to become active. The layout is settled in
    // either case, and the result tells whether both waits succeeded.
    const bool pronta =
        QTest::qWaitForWindowExposed(finestra) && QTest::qWaitForWindowActive(finestra);
    assestaGeometria(finestra);
    return pronta;
}

namespace {

// Where every widget of the window is, and whether it shows.
QList<std::pair<QRect, bool>> disposizione(const QWidget* finestra) {
    QList<std::pair<QRect, bool>> posti;
    // Geometry is relative to the parent, so a moved container changes its own entry and not its
    // children's. A widget added or removed changes the list's length and counts as movement as
    // well.
    for (const QWidget* w : tutti(finestra)) posti.append({w->geometry(), w->isVisible()});
    return posti;
}

}  // namespace

void assestaGeometria(QWidget* widget) {
    QWidget* finestra = widget->window();
    // A layout that runs can show, hide or resize children, which post new
    // requests: deliver them until nothing moves. A layout that never settles
    // is a fault of its own, which the bound keeps from hanging the test.
    for (int giro = 0; giro < 32; ++giro) {
        // Each round compares the whole window before and after delivery, so a settled one returns
        // after a single round. If the 32 rounds run out, the function returns without failing the
        // test.
        const auto prima = disposizione(finestra);
        // A resize reaches the widgets at once; a child shown or hidden and
        // a changed size hint wait in posted requests, as do new widgets' polish.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        // After the polish, because polishing can change fonts and size hints and so post further
        // layout requests. With no receiver given, requests of other windows are delivered as
        // well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (disposizione(finestra) == prima) return;
    }
}

void mostraInArea(QScrollArea* area, QWidget* widget, int margineX, int margineY) {
    // The area works out its scroll from current positions, so pending layout must run first.
    assestaGeometria(area);
    area->ensureWidgetVisible(widget, margineX, margineY);
    assestaGeometria(area);
}

void clicca(QWidget* widget, QPoint dove) {
    assestaGeometria(widget);
    // A default point and (0, 0) are the same value, and both mean the centre: (49, 23) for a
    // widget of 100 by 48. To click at the corner, pass a point beside it such as (1, 1).
    if (dove.isNull()) dove = widget->rect().center();
    if (QWindow* finestra = finestraMostrata(widget)) {
        QTest::mouseClick(finestra, Qt::LeftButton, {}, widget->mapTo(widget->window(), dove));
    } else {
        // A hidden window has no use for a click through it, so the widget gets the event
        // directly, whatever might cover it.
        QTest::mouseClick(widget, Qt::LeftButton, {}, dove);
    }
    QCoreApplication::processEvents();
}

void cliccaFinestra(QWidget* finestra, QPoint dove) {
    assestaGeometria(finestra);
    QWindow* handle = finestraMostrata(finestra);
    ASSERT_NE(handle, nullptr) << "la finestra non è mostrata";
    QTest::mouseClick(handle, Qt::LeftButton, {}, dove);
    QCoreApplication::processEvents();
}

void doppioTocco(QWidget* finestra, QPoint dove, const std::function<void()>& traIDue) {
    doppioTocco(finestra, dove, traIDue, dove);
}

void doppioTocco(QWidget* finestra, QPoint dove, const std::function<void()>& traIDue,
                 QPoint secondo) {
    assestaGeometria(finestra);
    QWindow* handle = finestraMostrata(finestra);
    ASSERT_NE(handle, nullptr) << "la finestra non è mostrata";
    QTest::mouseClick(handle, Qt::LeftButton, {}, dove);
    QCoreApplication::processEvents();
    // A click moves the test's mouse clock past the double-click interval,
    // so that two clicks are never a double one: set back for this one.
    const int primo = QTest::lastMouseTimestamp - QTest::mouseDoubleClickInterval;
    // The window must survive this call, since it and its handle are used again below. The layout
    // is settled once more so that the second tap meets what now lies there.
    traIDue();
    assestaGeometria(finestra);
    // Without clicks in between, 1500 - 500 gives 1000, the clock is set to 1099, and the next
    // click adds 1 itself: 1100. If `traIDue` clicked too, the count starts from that later click.
    // The maximum keeps the stamp from falling before the first tap.
    QTest::lastMouseTimestamp =
        std::max(QTest::lastMouseTimestamp - QTest::mouseDoubleClickInterval, primo) + 99;
    QTest::mouseClick(handle, Qt::LeftButton, {}, secondo);
    QCoreApplication::processEvents();
}

void premiIndietro(QWidget* finestra, QPoint dove, quint64 tempo) {
    assestaGeometria(finestra);
    QWindow* handle = finestraMostrata(finestra);
    ASSERT_NE(handle, nullptr) << "la finestra non è mostrata";
    const QPointF punto(dove);
    const QPointF globale(finestra->mapToGlobal(dove));
    QMouseEvent premuto(QEvent::MouseButtonPress, punto, globale, Qt::BackButton, Qt::BackButton,
                        Qt::NoModifier);
    // The events are built by hand so that they carry exactly this stamp; the test's mouse clock
    // is neither read nor moved.
    premuto.setTimestamp(tempo);
    QCoreApplication::sendEvent(handle, &premuto);
    // On release the button that changed is still the back button, but the buttons held are none.
    QMouseEvent lasciato(QEvent::MouseButtonRelease, punto, globale, Qt::BackButton, Qt::NoButton,
                         Qt::NoModifier);
    lasciato.setTimestamp(tempo + 1);
    QCoreApplication::sendEvent(handle, &lasciato);
    QCoreApplication::processEvents();
}

void premiSuVoce(QComboBox* tendina, int riga, Qt::MouseButton pulsante) {
    QAbstractItemView* vista = tendina->view();
    ASSERT_TRUE(vista->isVisible()) << "l'elenco non è aperto";
    const QModelIndex voce = tendina->model()->index(riga, tendina->modelColumn());
    // Scrolled first, because visualRect below depends on the scroll position.
    vista->scrollTo(voce);
    QWidget* elenco = vista->window();
    QWindow* handle = elenco->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint dove = vista->viewport()->mapTo(elenco, vista->visualRect(voce).center());
    // A move to where the pointer already is counts for nothing: it comes
    // from beside the entry.
    QTest::mouseMove(handle, dove + QPoint(1, 1));
    QTest::mouseMove(handle, dove);
    QCoreApplication::processEvents();
    // Moving over an open list makes the entry under the pointer current. Checking it first keeps
    // the press from landing on another entry unnoticed.
    ASSERT_EQ(vista->currentIndex().row(), riga) << "il puntatore non è sulla voce";
    QTest::mousePress(handle, pulsante, {}, dove);
    QTest::mouseRelease(handle, pulsante, {}, dove);
    QCoreApplication::processEvents();
}

// For a shown window the text must be Latin-1: a character outside it, such as the euro sign,
// becomes 0 in toLatin1.
void scrivi(QWidget* finestra, const QString& testo) {
    if (QWindow* handle = finestraMostrata(finestra)) {
        // Through the window: the keys go wherever the focus is.
        for (const QChar c : testo) QTest::keyClick(handle, c.toLatin1());
    } else {
        QWidget* fuoco = QApplication::focusWidget();
        QTest::keyClicks(fuoco != nullptr ? fuoco : finestra, testo);
    }
    QCoreApplication::processEvents();
}

void premi(QWidget* finestra, Qt::Key tasto) {
    if (QWindow* handle = finestraMostrata(finestra)) {
        // With the window hidden and no widget in focus, no key is sent at all.
        QTest::keyClick(handle, tasto);
    } else if (QWidget* fuoco = QApplication::focusWidget()) {
        QTest::keyClick(fuoco, tasto);
    }
    QCoreApplication::processEvents();
}

void eliminaRimandati() {
    // Asked for by type, because processEvents alone does not run deferred deletions when called
    // outside a running event loop. The call after it handles what the destructors posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QColor coloreIn(QWidget* widget, QPoint punto) {
    assestaGeometria(widget);
    const QImage immagine = widget->grab().toImage();
    const qreal scala = immagine.devicePixelRatio();
    // The grab is in device pixels: at a ratio of 2, the point (10, 5) is read at (20, 10).
    return immagine.pixelColor(qRound(punto.x() * scala), qRound(punto.y() * scala));
}

QString salvaSchermata(QWidget* widget, const QString& nome) {
    const QString cartella = qEnvironmentVariable("TAVOLEX_SCHERMATE");
    if (cartella.isEmpty()) return {};
    QDir().mkpath(cartella);
    const QString file = QDir(cartella).filePath(nome + QStringLiteral(".png"));
    assestaGeometria(widget);
    // The whole window is saved, whichever widget in it was given. A failed save answers empty,
    // just as an unset folder does.
    return widget->window()->grab().save(file) ? file : QString();
}

QStringList righeDi(const QLabel* etichetta) {
    assestaGeometria(const_cast<QLabel*>(etichetta));
    // A line break in the text is one where the label draws it.
    QString testo = etichetta->text();
    // QTextLayout does not break at a newline but does at a line separator. One character replaces
    // one, so the positions below still fit the text.
    testo.replace(u'\n', QChar::LineSeparator);
    QTextLayout impaginato(testo, etichetta->font());
    QTextOption opzione;
    opzione.setWrapMode(QTextOption::WordWrap);
    impaginato.setTextOption(opzione);
    impaginato.beginLayout();
    QStringList righe;
    for (QTextLine r = impaginato.createLine(); r.isValid(); r = impaginato.createLine()) {
        // The width must be set before the line's start and length are read, since it decides
        // where the line ends. Trimming drops the space or separator left at the break.
        r.setLineWidth(etichetta->contentsRect().width());
        righe << testo.mid(r.textStart(), r.textLength()).trimmed();
    }
    impaginato.endLayout();
    return righe;
}

bool testoIntero(const QLabel* etichetta) {
    assestaGeometria(const_cast<QLabel*>(etichetta));
    if (!etichetta->isVisible()) return false;
    // The label needs a parent, and only that parent's edges are checked, not those of containers
    // further up.
    if (!etichetta->parentWidget()->rect().contains(etichetta->geometry())) return false;
    if (etichetta->wordWrap()) {
        return etichetta->heightForWidth(etichetta->width()) <= etichetta->height();
    }
    // The text is measured as a single line, so this suits labels whose text has no line break.
    return etichetta->fontMetrics().horizontalAdvance(etichetta->text()) <=
           etichetta->contentsRect().width();
}

QList<QWidget*> bersagliPiccoli(const QWidget* radice) {
    assestaGeometria(const_cast<QWidget*>(radice));
    QList<QWidget*> piccoli;
    for (auto* b : radice->findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        // One short side is enough: a button wide enough but a pixel too low is listed. The root
        // itself is not examined.
        if (b->width() < ui::kBersaglioMinimo || b->height() < ui::kBersaglioMinimo) {
            piccoli.append(b);
        }
    }
    return piccoli;
}

QList<QWidget*> toccabiliSottoAvviso(QWidget* finestra) {
    assestaGeometria(finestra);
    QList<QWidget*> sotto;
    auto* barra = finestra->findChild<ui::BarraAvvisi*>();
    if (barra == nullptr || !barra->isVisible()) return sotto;
    // In window coordinates, the ones childAt expects.
    const QRect r(barra->mapTo(finestra, QPoint(0, 0)), barra->size());
    // The bar takes the taps itself: looked through.
    barra->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // A finger on every other pixel of the bar, its edges included.
    for (int y = r.top(); y <= r.bottom() + 1; y += 2) {
        for (int x = r.left(); x <= r.right() + 1; x += 2) {
            // The loops run one past the edge and are clamped here, so the last column and row are
            // tried whatever the size: a bar from 10 to 13 is tried at 10, 12 and 13.
            const QPoint p(std::min(x, r.right()), std::min(y, r.bottom()));
            for (QWidget* w = finestra->childAt(p); w != nullptr && w != finestra;
                 w = w->parentWidget()) {
                // The climb stops at the nearest touchable ancestor, so a label inside a button
                // counts as the button, and a container around that button is not listed for this
                // point.
                if (!ui::controlloToccabile(w)) continue;
                if (!sotto.contains(w)) sotto.append(w);
                break;
            }
        }
    }
    // Undone before returning, so that the bar takes taps again for the rest of the test.
    barra->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return sotto;
}

QString nomeControllo(const QWidget* w) {
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    // Text first, then accessible name, then object name: a push button reading "Elimina" gives
    // QPushButton "Elimina".
    QString nome = b != nullptr && !b->text().isEmpty() ? b->text() : w->accessibleName();
    if (nome.isEmpty()) nome = w->objectName();
    return QStringLiteral("%1 \"%2\"").arg(w->metaObject()->className(), nome);
}

bool avvisoSopra(const QWidget* pannello) {
    if (pannello == nullptr) return false;
    QWidget* finestra = pannello->window();
    assestaGeometria(finestra);
    const QList<ui::BarraAvvisi*> barre = finestra->findChildren<ui::BarraAvvisi*>();
    const auto mostrata =
        std::find_if(barre.begin(), barre.end(), [](const QWidget* b) { return b->isVisible(); });
    if (mostrata == barre.end()) return false;
    const QWidget* barra = *mostrata;
    const QRect b(barra->mapTo(finestra, QPoint(0, 0)), barra->size());
    const QRect p(pannello->mapTo(finestra, QPoint(0, 0)), pannello->size());
    // Only left and right are compared, and touching edges pass: over a panel from 100 to 499, a
    // bar from 100 to 499 is within it and one starting at 90 is not.
    return b.left() >= p.left() && b.right() <= p.right();
}

QStringList controlliSottoAvviso(QWidget* finestra) {
    QStringList sotto;
    for (const QWidget* w : toccabiliSottoAvviso(finestra)) sotto << nomeControllo(w);
    return sotto;
}

}  // namespace tavolex::test
