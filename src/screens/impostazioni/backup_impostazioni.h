#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "data/backup_cloud.h"
#include "data/operatori_repo.h"

class QLabel;
class QLineEdit;

namespace tavolex::esiti {
class RipristinoCloud;
}  // namespace tavolex::esiti

namespace tavolex::ui {

class BottoneBordo;
class BottonePieno;
class Navigatore;
class Occupato;

// What the cloud-backup card works with.
struct ServiziBackup {
    BackupCloud& backupCloud;
    Sessione& sessione;
    // The application's owner of a confirmed restore's end.
    esiti::RipristinoCloud& ripristino;
    // Where the card is shown: the choice of a copy and its confirmation.
    Navigatore& navigatore;
};

// The card of the section "Backup in cloud": the server's address, when the
// last copy reached it and whether the last attempt failed, a copy sent at
// once, and a restore from a copy kept on the server. The address is stored
// as the first step of both actions. Only who may restore (anybody while no
// active operator exists, else a logged-in manager) may change the address
// or restore; the right is weighed at every redraw and session notice.
// Failures of the service show as the card's bold message, word for word.
// Thread-safety: UI thread only.
class BackupImpostazioni : public QWidget {
    Q_OBJECT

public:
    explicit BackupImpostazioni(ServiziBackup servizi, QWidget* parent = nullptr);
    ~BackupImpostazioni() override;

    // The stored address and state have arrived.
    bool letta() const { return _letta; }
    bool occupata() const;
    bool puoRipristinare() const;
    const std::optional<QString>& messaggio() const { return _messaggio; }

    QLineEdit* indirizzo() const { return _indirizzo; }
    BottonePieno* backupAdesso() const { return _backupAdesso; }
    BottoneBordo* ripristina() const { return _ripristina; }

private:
    using Presa = std::shared_ptr<std::shared_ptr<void>>;

    void _ridisegna();
    void _salva(const Presa& presa, std::function<void()> poi);
    void _inviaAdesso();
    void _ripristinaDaServer();
    void _scegli(const QList<BackupRemoto>& copie);
    void _rileggiStato(const Presa& presa);
    // A BackupCloudException becomes the card's message; anything else goes
    // to the kit's handler. Answers whether it was the service's.
    bool _fallito(const Errore& errore);

    ServiziBackup _servizi;
    Occupato* _occupato;
    bool _letta = false;
    std::optional<StatoBackupCloud> _stato;
    std::optional<QString> _messaggio;

    QLineEdit* _indirizzo;
    QLabel* _ultimo;
    QLabel* _erroreUltimo;
    QLabel* _testoMessaggio;
    BottonePieno* _backupAdesso;
    BottoneBordo* _ripristina;
    QLabel* _soloResponsabile;
};

}  // namespace tavolex::ui
