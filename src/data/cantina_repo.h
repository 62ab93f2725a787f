#pragma once

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "db/database.h"

namespace tavolex {

// A wine (a product with a wine card) with its stock in bottles.
struct VinoCantina {
    Prodotto prodotto{};
    Vino vino{};
    double giacenza = 0.0;
    bool operator==(const VinoCantina&) const = default;
};

// One stock movement as the cellar screen lists it.
struct MovimentoVista {
    MovimentoMagazzino movimento{};
    QString descrizione{};

    // Positive for a load ("C"), negative otherwise.
    double quantita() const;
    bool operator==(const MovimentoVista&) const = default;
};

// The wine cellar. Stock is never stored: it is the sum of a wine's
// movements, loads positive and unloads negative, and may go below zero.
// Sales and their reversals are written by the schema's triggers.
//
// The list of wines keeps each wine's stock between runs and sums again only
// the wines whose movements were written since (the connection's own
// temporary triggers note them), so the movements, which grow with the
// restaurant's history, are read in full only the first time; the stocks are
// always those a sum from nothing would give. Each public
// operation is one job on the database worker; the overload taking Conn&
// runs inside a job that is already running (nested in its transaction).
// Thread-safety: the QFuture operations from any thread; the watch operations
// from the owner's thread; the Conn& overloads only inside a job on the
// database worker, which never waits on a future of its own (the kept
// stocks are touched only there).
class CantinaRepo {
public:
    explicit CantinaRepo(TavolexDb& db);
    ~CantinaRepo();
    CantinaRepo(const CantinaRepo&) = delete;
    CantinaRepo& operator=(const CantinaRepo&) = delete;

    TavolexDb& db() const { return _db; }

    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = SuErrore;

    // Every wine, active or not, by description, whose description or
    // producer matches the trimmed search with LIKE ("%" and "_" typed by the
    // user are wildcards). Follows products, wine cards and movements.
    WatchHandle* vini(QObject* owner, const QString& cerca, OnResult<QList<VinoCantina>> onResult,
                      OnError onError = {});

    // A wine's 100 newest movements, newest first. Follows movements and documents.
    WatchHandle* movimenti(QObject* owner, qint64 prodottoId,
                           OnResult<QList<MovimentoVista>> onResult, OnError onError = {});

    // Records one movement; the database stamps its time. A quantity not
    // above 0 is refused; a blank note is stored as none.
    QFuture<void> movimento(qint64 prodottoId, const std::optional<QString>& nota, double quantita,
                            const QString& tipo,
                            const QString& causale = QStringLiteral("MANUALE"));

    // A supplier's delivery: one load per wine whose quantity is above 0, all
    // or none. Answers how many loads were written.
    QFuture<int> caricoMultiplo(const QMap<qint64, double>& quantita);

    QFuture<double> giacenza(qint64 prodottoId);

    // Brings the stock to the counted bottles with one "INVENTARIO" movement;
    // false, writing nothing, when it is already there.
    QFuture<bool> portaGiacenza(qint64 prodottoId, double contate,
                                const std::optional<QString>& nota = std::nullopt);

    // ---- Inside a running job ----

    QList<VinoCantina> vini(Conn& c, const QString& cerca);
    QList<MovimentoVista> movimenti(Conn& c, qint64 prodottoId);
    void movimento(Conn& c, qint64 prodottoId, const std::optional<QString>& nota, double quantita,
                   const QString& tipo, const QString& causale = QStringLiteral("MANUALE"));
    int caricoMultiplo(Conn& c, const QMap<qint64, double>& quantita);
    double giacenza(Conn& c, qint64 prodottoId);
    // A savepoint inside the caller's transaction (the price-list import).
    bool portaGiacenza(Conn& c, qint64 prodottoId, double contate,
                       const std::optional<QString>& nota = std::nullopt);

private:
    struct Memoria;

    // Drops the kept stocks of the wines written since the last run (all of
    // them the first time, or when the connection lost its triggers) and
    // answers true. Inside a transaction, which may still roll back, nothing
    // kept changes: `daRileggere` gets the wines written since instead, and
    // false means nothing kept can be used.
    bool _aggiorna(Conn& c, QSet<qint64>& daRileggere);

    // The text a movement is listed with, from the movement and, for one
    // that refers to a document, the document's type and number.
    static QString _descrizione(const MovimentoMagazzino& movimento,
                                const std::optional<QString>& tipoDocumento,
                                std::optional<qint64> numeroDocumento);

    TavolexDb& _db;
    // The stock per wine; worker thread only.
    std::unique_ptr<Memoria> _memoria;
};

}  // namespace tavolex
