#include "app/avvio.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include <sqlite3.h>

#include "app/tavolex_zelto_app.h"
#include "db/errors.h"
#include "ui/asincrono.h"
#include "ui/pendenti.h"
#include "ui/risorse.h"
#include "ui/theme.h"

namespace tavolex {

namespace {

void mostraInScatola(const ErroreAvvio& errore) {
    QMessageBox scatola(QMessageBox::Critical, QStringLiteral("TAVOLEX Zelto"), errore.testo,
                        QMessageBox::Ok);
    scatola.setObjectName(QStringLiteral("erroreAvvio"));
    if (!errore.dettaglio.isEmpty()) scatola.setInformativeText(errore.dettaglio);
    scatola.exec();
}

bool solaLettura(const Errore& errore) {
    try {
        errore.rilancia();
    } catch (const DbError& e) {
        return e.codice() == SQLITE_READONLY;
    } catch (...) {
    }
    return false;
}

}  // namespace

Avvio::Avvio(AvvioConfig config, QObject* parent) : QObject(parent), _config(std::move(config)) {
    if (!_config.mostraErrore) _config.mostraErrore = mostraInScatola;
    if (!_config.fine) _config.fine = fineCicloEventi();
}

Avvio::~Avvio() {
    // The window and its watches go before the services, the lock last.
    _app.reset();
    _pendenti.reset();
    _sfondo.reset();
    _serviziSfondo.reset();
    _servizi.reset();
    _blocco.reset();
}

QString Avvio::fileBlocco(const DbLocation& posizione) {
    const QString cartella = posizione.documentsFolder ? posizione.documentsFolder() : QString();
    return QDir(cartella).filePath(TavolexDb::fileName + QStringLiteral(".lock"));
}

void Avvio::avvia() {
    // Fonts and icons before the first widget; Italian dates, numbers and
    // standard texts.
    ui::registraRisorse();
    ui::installaItaliano();

    // One running program per database file, taken before anything opens it.
    // Only a dead holder frees it: a lock's age means nothing for a program
    // that stays open for days.
    const QString blocco = fileBlocco(_config.servizi.posizione);
    QDir().mkpath(QFileInfo(blocco).absolutePath());
    _blocco = std::make_unique<QLockFile>(blocco);
    _blocco->setStaleLockTime(0);
    if (!_blocco->tryLock(0)) {
        const bool altroProgramma = _blocco->error() == QLockFile::LockFailedError;
        _fallisci(altroProgramma ? ErroreAvvio{kGiaAperto, {}}
                                 : ErroreAvvio{kNonParte, QStringLiteral("File: ") +
                                                              QDir::toNativeSeparators(blocco)});
        return;
    }

    // A restore staged during the previous run replaces the file now, before
    // the database object exists.
    try {
        const QString cartella = _config.servizi.posizione.documentsFolder
                                     ? _config.servizi.posizione.documentsFolder()
                                     : QString();
        BackupCloud::applicaRipristino(cartella, *_config.servizi.clock);
        _servizi = std::make_unique<Servizi>(_config.servizi);
    } catch (const std::exception& e) {
        _fallisci({kNonParte, QString::fromUtf8(e.what())});
        return;
    }

    // The first query of the process: it opens, creates or upgrades the file
    // on the worker while this thread keeps its event loop.
    _quando(_servizi->sessione().carica(), &Avvio::_riordina, [this](const Errore& errore) {
        const QString file = _servizi->db().filePath();
        if (file.isEmpty()) return ErroreAvvio{kNonParte, errore.testo()};
        const QString nome = QStringLiteral("File: ") + QDir::toNativeSeparators(file);
        if (solaLettura(errore)) return ErroreAvvio{kSolaLettura, nome};
        return ErroreAvvio{kNonParte, nome + QLatin1Char('\n') + errore.testo()};
    });
}

void Avvio::_quando(QFuture<void> futuro, void (Avvio::*poi)(),
                    std::function<ErroreAvvio(const Errore&)> comeDirlo) {
    // Waits with the event loop running; a failure, of the job or of the next
    // step, ends the start-up.
    ui::dopoSempre(
        this, std::move(futuro), [this, poi] { (this->*poi)(); },
        [this, comeDirlo = std::move(comeDirlo)](const Errore& errore) {
            _fallisci(comeDirlo(errore));
        });
}

void Avvio::_riordina() {
    // An order page left empty by a program that was stopped would keep its
    // table taken: cancelled now, as its page would have on closing. A
    // failure here costs a table to free by hand, not the start.
    ui::dopoSempre(
        this, _servizi->repo().annullaVuote(), [this](qint64) { _caricata(); },
        [this](const Errore& errore) {
            ui::registraErrore(QStringLiteral("ordini vuoti all'avvio"), errore);
            _caricata();
        });
}

void Avvio::_caricata() {
    // Completing a restore, the update service and the two periodic jobs; the
    // first check and backup attempt go on in the background.
    ConfigSfondo sfondo = _config.sfondo;
    sfondo.posizione = _config.servizi.posizione;
    sfondo.clock = _config.servizi.clock;
    sfondo.pubblica = _config.servizi.pubblica;
    sfondo.fine = _config.fine;
    try {
        _serviziSfondo =
            std::make_unique<ServiziSfondoReali>(_servizi->db(), _servizi->analisi(), sfondo);
        _sfondo = std::make_unique<AvvioSfondo>(*_serviziSfondo);
    } catch (const std::exception& e) {
        _fallisci({kNonParte, QString::fromUtf8(e.what())});
        return;
    }
    _quando(_sfondo->avvia(), &Avvio::_mostra, [](const Errore& errore) {
        return ErroreAvvio{kNonParte, errore.testo()};
    });
}

void Avvio::_mostra() {
    // The dark status-bar style has no meaning for a desktop window.
    // The theme is laid before the root's first widget and follows every
    // palette change from then on, over every window and layer.
    ui::installaTema();
    _pendenti = std::make_unique<ui::Pendenti>();
    _app = std::make_unique<TavolexZeltoApp>(*_servizi, *_pendenti, _config.servizi.pubblica,
                                             nullptr, _serviziSfondo->backupCloud(), _config.fine,
                                             _serviziSfondo->aggiornamenti());
    // In the engine's view the root is a child that fills it: the title,
    // place and size belong to the runner's window. This object is the
    // view's earlier child: releasing the view deletes it first, and it
    // deletes the root before the services.
    if (_config.vista != nullptr) _app->setParent(_config.vista, Qt::Widget);
    _app->show();
    Q_EMIT pronta();
}

void Avvio::_fallisci(const ErroreAvvio& errore) {
    // Nothing may keep the file or the lock while the message waits for the user.
    _app.reset();
    _pendenti.reset();
    _sfondo.reset();
    _serviziSfondo.reset();
    _servizi.reset();
    _blocco.reset();
    _config.mostraErrore(errore);
    Q_EMIT fallita(errore);
}

int main(QWidget& vista, FineProgramma fine) {
    AvvioConfig config;
    config.vista = &vista;
    config.fine = fine;
    auto* avvio = new Avvio(std::move(config), &vista);
    QObject::connect(avvio, &Avvio::fallita, avvio, [fine] { fine(1); });
    QTimer::singleShot(0, avvio, &Avvio::avvia);
    return 0;
}

}  // namespace tavolex
