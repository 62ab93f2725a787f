#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "util/clock.h"

class QThreadPool;

namespace tavolex {

// Printers that did not take their sheet, by description in the order tried,
// and how many tickets went out.
struct EsitoStampa {
    QStringList falliti;
    int stampati = 0;
    bool operator==(const EsitoStampa&) const = default;
};

inline constexpr std::chrono::milliseconds kAttesaStampante{2500};

// Prints the non-fiscal sheets on the network ticket printers. A printer that
// does not answer is an outcome, never an error; a failing database read or
// write reaches the caller through the future. The work runs on a pool thread,
// each delivery awaited before the next ticket.
// Thread-safety: call from the UI thread; the sheet builders from any thread.
class StampaCucina {
public:
    explicit StampaCucina(ZeltoRepo& repo, std::shared_ptr<Clock> clock = systemClock(),
                          std::chrono::milliseconds attesa = kAttesaStampante);
    ~StampaCucina();
    StampaCucina(const StampaCucina&) = delete;
    StampaCucina& operator=(const StampaCucina&) = delete;

    ZeltoRepo& repo() const { return _repo; }

    QFuture<QStringList> invia(const ComandaVista& vista, const std::optional<QString>& operatore);
    QFuture<EsitoStampa> ristampa(const ComandaVista& vista,
                                  const std::optional<QString>& operatore);
    QFuture<EsitoStampa> marcia(const ComandaVista& vista, qint64 giro,
                                const std::optional<QString>& operatore);
    QFuture<bool> preconto(const ComandaVista& vista, const Stampante& stampante);
    QFuture<QStringList> avvisoCambioTavolo(qint64 comandaId, const CambioTavolo& cambio,
                                            const QList<Stampante>& stampanti, bool unione = false);
    QFuture<bool> copiaDocumento(const DocumentoVista& documento, const Stampante& stampante);
    QFuture<bool> prova(const QString& ip, qint64 porta, const QString& descrizione);

    // ---- Sheets and delivery, synchronous ----

    // The kitchen ticket; marcia is the course called, if any.
    static QByteArray _ticket(const ComandaVista& vista, const TicketCucina& ticket, int larghezza,
                              const std::optional<QString>& operatore, const QDateTime& ora,
                              std::optional<qint64> marcia = std::nullopt, bool ristampa = false);
    static QByteArray _preconto(const ComandaVista& vista, const std::optional<Azienda>& azienda,
                                int larghezza, const QDateTime& ora);
    static QByteArray _avvisoCambio(const ComandaVista& vista, const CambioTavolo& cambio,
                                    bool unione, const QDateTime& ora);
    static QByteArray _copia(const DocumentoVista& documento, const std::optional<Azienda>& azienda,
                             int larghezza);
    static QByteArray _prova(const QString& descrizione, const QDateTime& ora);

    // One TCP connection carrying the sheet; false on any failure, never raises.
    static bool _manda(const QString& ip, qint64 porta, const QByteArray& byte,
                       std::chrono::milliseconds attesa = kAttesaStampante);

private:
    template <class R, class F>
    QFuture<R> _lavoro(F corpo);

    std::optional<Azienda> _azienda();
    bool _mandaA(const Stampante& stampante, const QByteArray& byte) const;

    ZeltoRepo& _repo;
    std::shared_ptr<Clock> _clock;
    std::chrono::milliseconds _attesa;
    std::unique_ptr<QThreadPool> _pool;
};

}  // namespace tavolex
