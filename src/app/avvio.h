#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "servizi/avvio_sfondo.h"
#include "servizi/servizi.h"
#include "db/errors.h"
#include "util/fine_programma.h"

class QLockFile;
class QWidget;

namespace tavolex {

class TavolexZeltoApp;

namespace ui {
class Pendenti;
}

// A start-up failure as the user sees it: what went wrong, and the details
// for whoever looks into it.
struct ErroreAvvio {
    QString testo;
    QString dettaglio;
};

// What the start-up is built over. Production takes the defaults; tests point
// the Documents folder at a temporary one and catch the failure message.
struct AvvioConfig {
    ServiziConfig servizi = [] {
        ServiziConfig c;
        c.pubblica = true;
        return c;
    }();
    // The backup and update services started after the first load. Their
    // Documents folder, clock and process-wide names follow `servizi`.
    ConfigSfondo sfondo{};
    // Shows a failure before any window exists; production: a message box.
    std::function<void(const ErroreAvvio&)> mostraErrore;
    // The engine's view that the root fills; none: the root is a window of
    // its own (the tests').
    QWidget* vista = nullptr;
    // The program's way out, given to the services that end the program;
    // none: the end of the event loop.
    FineProgramma fine{};
};

// The process's start-up after the UI binding exists: the date formats, the
// one-program lock beside the database, the services in their order with the
// session's listener, the session's first load (which opens the database
// file, on the worker, while the event loop runs) and then the root window.
// A failure releases the services and the lock before the message is shown,
// so no process outlives it holding the file.
// Thread-safety: UI thread only.
class Avvio : public QObject {
    Q_OBJECT

public:
    explicit Avvio(AvvioConfig config = {}, QObject* parent = nullptr);
    ~Avvio() override;

    // Runs the steps; ends in pronta() or fallita(). Call it from the event loop.
    void avvia();

    // The services while they live (from the start until a failure).
    Servizi* servizi() const { return _servizi.get(); }
    // The program's way out with a code, for whatever ends the program.
    const FineProgramma& fine() const { return _config.fine; }
    // The root once shown.
    TavolexZeltoApp* app() const { return _app.get(); }

    static QString fileBlocco(const DbLocation& posizione);

Q_SIGNALS:
    void pronta();
    void fallita(const ErroreAvvio& errore);

private:
    void _fallisci(const ErroreAvvio& errore);
    void _riordina();
    void _caricata();
    void _mostra();
    void _quando(QFuture<void> futuro, void (Avvio::*poi)(),
                 std::function<ErroreAvvio(const Errore&)> comeDirlo);

    AvvioConfig _config;
    std::unique_ptr<QLockFile> _blocco;
    std::unique_ptr<Servizi> _servizi;
    // After the services, before the window: finishes what the pages leave
    // pending once the window has gone.
    std::unique_ptr<ui::Pendenti> _pendenti;
    // After the services: they work over the database and the analysis.
    std::unique_ptr<ServiziSfondoReali> _serviziSfondo;
    std::unique_ptr<AvvioSfondo> _sfondo;
    std::unique_ptr<TavolexZeltoApp> _app;
};

inline const QString kGiaAperto =
    QStringLiteral("TAVOLEX Zelto è già aperto su questo computer: usa la finestra già aperta.");
inline const QString kNonParte =
    QStringLiteral("TAVOLEX Zelto non può partire: il database non si apre.");
inline const QString kSolaLettura = QStringLiteral(
    "TAVOLEX Zelto non può partire: il file del database è in sola lettura. Togli la sola "
    "lettura dal file e riapri il programma.");

// The body of the application's entry, run by the engine with its view and
// its way out: the start-up begins on the engine's loop, owned by the view,
// so releasing the view ends the root and then the services in order. A
// start-up failure shows its message and ends the program with 1; the
// services end it with 0 after a staged restore or an installer start.
// Answers 0: the outcome comes later.
int main(QWidget& vista, FineProgramma fine);

}  // namespace tavolex
