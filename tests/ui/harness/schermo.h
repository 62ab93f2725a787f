#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QFuture>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "support/pump.h"
#include "util/clock.h"

class QLabel;

// The widget test harness: offscreen, the application's fonts, a home and a
// Documents folder of each test's own, a fixed clock, and helpers that find,
// click, type, wait, sample colours and save screenshots.
namespace tavolex::test {

// Points HOME (and the XDG folders) at `cartella` and creates its Documents.
void usaCasa(const QString& cartella);
// Registers the application's fonts, as the program does at start.
void registraFont();

// One screen test: its own home and Documents folder, a fixed clock at
// Saturday 14 March 2026 20:30, and no popup or deferred deletion left behind.
class ProvaSchermo : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString documenti() const;

    std::shared_ptr<FixedClock> orologio =
        std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 14), QTime(20, 30)));

private:
    QTemporaryDir _casa;
    QByteArray _casaPrima;
};

// The widget under `radice` whose object name or accessible name is `nome`,
// shown ones first; null when there is none.
QWidget* trova(const QWidget* radice, const QString& nome);
template <class W>
W* trova(const QWidget* radice, const QString& nome) {
    return qobject_cast<W*>(trova(radice, nome));
}
// The widget showing exactly `testo` (a label's or a button's text, a
// field's text or an accessible name), shown ones first; null when none.
QWidget* trovaTesto(const QWidget* radice, const QString& testo);
// Every shown widget under `radice` (itself included) with that text.
QList<QWidget*> conTesto(const QWidget* radice, const QString& testo);

// Shows the window and waits until it is exposed and active, as a real one
// would be before anyone touches it; its layout then settled.
bool mostra(QWidget* finestra);

// Delivers the layout requests and geometry changes already posted (a widget
// shown or hidden, a size hint changed, a window resized) until the widgets
// of `widget`'s window stop moving. Every helper that taps, measures or grabs
// calls it first; a test that reads a position or a size itself calls it
// before. Never waits for time to pass.
void assestaGeometria(QWidget* widget);
// Scrolls the area until the widget is in sight (with the margins given), as
// a finger would, from where things really are.
void mostraInArea(QScrollArea* area, QWidget* widget, int margineX = 50, int margineY = 50);

// A click in the middle of the widget (or at `dove`, in its coordinates).
// Through the window when it is shown, so whatever lies on top gets it, as
// a finger's would.
void clicca(QWidget* widget, QPoint dove = {});
// A click at a point of the window, given in its coordinates.
void cliccaFinestra(QWidget* finestra, QPoint dove);
// A double tap at a point of the shown window, through the window: a tap,
// then `traIDue` (what the program does between the two taps: a job that
// ends, a page that closes), then a second tap stamped 100 ms after the
// first, well within the platform's double-click interval.
void doppioTocco(QWidget* finestra, QPoint dove, const std::function<void()>& traIDue);
// The same with the second tap at `secondo`, as quick.
void doppioTocco(QWidget* finestra, QPoint dove, const std::function<void()>& traIDue,
                 QPoint secondo);
// The mouse's back button pressed and released at a point of the shown
// window, through the window as the platform delivers it, the press stamped
// `tempo`. Sent twice with one stamp it is also the hand-on some platforms
// make of a press that closed a pop-up.
void premiIndietro(QWidget* finestra, QPoint dove, quint64 tempo);
// On the drop-down's open list: the pointer moved over the entry at `riga`,
// then `pulsante` pressed and released there, through the list's window.
void premiSuVoce(QComboBox* tendina, int riga, Qt::MouseButton pulsante);
// Typed keys, to whatever has the keyboard focus in the widget's window.
void scrivi(QWidget* finestra, const QString& testo);
void premi(QWidget* finestra, Qt::Key tasto);

// Runs the event loop until the condition holds (at most `ms`): never a sleep.
// It ends as soon as the condition holds, so the bound costs a passing test
// nothing; it is wide because a sanitizer build on two busy cores can take
// seconds for what takes milliseconds alone.
template <class Pred>
bool attendi(Pred condizione, int ms = kAttesaMassima) {
    return pumpUntil(condizione, ms);
}
// Until the future has finished and its continuations have run.
template <class T>
bool attendiFuturo(const QFuture<T>& futuro, int ms = kAttesaMassima) {
    const bool finito = pumpUntil([&] { return futuro.isFinished(); }, ms);
    QCoreApplication::processEvents();
    return finito;
}
// Deletes what deleteLater left for the event loop.
void eliminaRimandati();

// The colour of one pixel of what the widget paints.
QColor coloreIn(QWidget* widget, QPoint punto);
// Saves the window as <nome>.png in the folder named by TAVOLEX_SCHERMATE,
// when that is set; answers the file written, or empty.
QString salvaSchermata(QWidget* widget, const QString& nome);

// The lines a label's text breaks into at the label's width, once the layout
// settled.
QStringList righeDi(const QLabel* etichetta);
// Whether the shown label's whole text shows, once the layout settled: a
// wrapped label tall enough for all its lines, one on a line wide enough for
// it, and either inside its parent.
bool testoIntero(const QLabel* etichetta);

// Shown clickable widgets under `radice` smaller than a finger's target.
QList<QWidget*> bersagliPiccoli(const QWidget* radice);

// The controls lying under the snack bar shown in the window that a finger
// would reach there were the bar not in the way (buttons of any kind, the
// segments of a selector, switches, stars, rows, fields, drop-downs), each
// as its class and its text or name; empty when no message shows.
QStringList controlliSottoAvviso(QWidget* finestra);
// The same controls themselves.
QList<QWidget*> toccabiliSottoAvviso(QWidget* finestra);
// A control as controlliSottoAvviso names it.
QString nomeControllo(const QWidget* controllo);
// Whether the message shown in the panel's window lies across no more than
// the panel (the one it is about), left to right, once the layout settled.
bool avvisoSopra(const QWidget* pannello);

}  // namespace tavolex::test
