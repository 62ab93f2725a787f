#pragma once

#include <QFuture>
#include <QObject>
#include <memory>
#include <optional>

#include "data/analisi_repo.h"
#include "db/database.h"
#include "fiscale/stampa_fiscale.h"

namespace tavolex {
class BackupCloud;
class Sessione;
}  // namespace tavolex

namespace tavolex::ui {
class Navigatore;
class Occupato;
class Pendenti;
}  // namespace tavolex::ui

namespace tavolex::esiti {

// What the day close works with.
struct ServiziChiusuraGiornaliera {
    StampaFiscale& stampaFiscale;
    AnalisiRepo& analisi;
    // Its Documents folder holds the local copies ("backup_tavolex_zelto").
    DbLocation posizione;
    // None: no copy goes to the cloud, as without a configuration.
    BackupCloud* backupCloud;
    ui::Pendenti& pendenti;
    // The application's navigator: the outcome shows there once the
    // navigator of the box that started the close has gone.
    ui::Navigatore& navigatore;
    // Its inactivity lock is held from the Z report's start until the last
    // question is answered and the final message shown (a failure that
    // printed nothing lets it go before saying so); none: nothing held.
    Sessione* sessione = nullptr;
};

// The day close's work once the printer is asked, owned by the application
// and not by any box: the reading of the printer's totals, the Z report, the
// record of the close and its copies, with the question "La chiusura è
// uscita?" (asked through chiediEsito, like every uncertain fiscal outcome)
// and the final dialog. A Z report that printed is always recorded,
// or reported with its number, even when the box or its section has gone
// (its questions and dialogs then show on the application's navigator); a
// failed record offers "Riprova". One at a time: the busy flag covers the
// reading and the Z report until its record is written, and no other close
// starts until the one asked for has shown its final message (inCorso).
// Thread-safety: UI thread only.
class ChiusuraGiornaliera : public QObject {
    Q_OBJECT

public:
    explicit ChiusuraGiornaliera(ServiziChiusuraGiornaliera servizi, QObject* parent = nullptr);
    ~ChiusuraGiornaliera() override;

    bool occupata() const;
    // A close asked for with esegui has not ended: its printer jobs, record,
    // copies and questions are still to come, all for the operator who
    // started it. Longer than occupata; said by inCorsoCambiato.
    bool inCorso() const { return _corse > 0; }

    // The printer's (documents, total) of the day, or none when it cannot
    // tell; busy until it answers. None at all while busy.
    std::optional<QFuture<std::optional<TotaliRt>>> verifica();

    // Runs the Z report and, by its outcome, records the close and makes its
    // copies, asks whether an uncertain report came out, or says it was not
    // made. Its dialogs open in `dove` (the starting box's navigator) while it
    // exists, else in the application's. `totaleRtCent`: the printer's total
    // as last read. False when a reading is running or a close is in
    // progress (inCorso), its copies and final message included.
    bool esegui(ui::Navigatore* dove, std::optional<qint64> totaleRtCent);

    // What the close will settle on the printer before its Z (journal only).
    QFuture<SospesiRt> sospesi();
    // The Zs the printer made that no record holds yet, the close's first
    // records (nothing recorded here).
    QFuture<QList<ChiusuraPersa>> chiusurePerse();

    // The start's look for a Z the printer made that no record holds (a
    // program stopped during it): recorded under its own closure with the
    // documents issued before it, and told once on the application's
    // navigator. One nothing can prove is left to the next close, which asks.
    // Nothing when a close or a reading is running.
    void registraPerse();

Q_SIGNALS:
    void occupataCambiata(bool occupata);
    void inCorsoCambiato(bool inCorso);
    // A close was recorded: the printer's totals read before it are stale.
    void registrata(qint64 chiusuraId);

private:
    // Counts one close in progress until its last copy goes.
    std::shared_ptr<void> _corsa();

    ServiziChiusuraGiornaliera _servizi;
    ui::Occupato* _occupato;
    int _corse = 0;
};

}  // namespace tavolex::esiti
