#pragma once

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/codici.h"
#include "db/database.h"
#include "util/clock.h"

namespace tavolex {

// One top-level order row with its children (chosen options, free variations).
struct RigaVista {
    RigaComanda riga;
    // Rows whose parent is this row, in ascending id.
    QList<RigaComanda> figli;

    // The row and each child at their own price and quantity; gift flags are not looked at.
    qint64 importoPienoCent() const;
    bool operator==(const RigaVista&) const = default;
};

// An order as the order and bill screens, the ticket printer and the bill
// repository see it.
struct ComandaVista {
    Comanda comanda;
    std::optional<Tavolo> tavolo;
    // Top-level rows in ascending id.
    QList<RigaVista> righe;
    // Cents already settled by the order's printed documents.
    qint64 pagatoCent = 0;

    QString titolo() const;
    // Top-level rows not yet sent to the kitchen.
    int daInviare() const;
    // A gifted top row counts 0 together with its children.
    qint64 righeCent() const;
    qint64 copertoCent() const;
    qint64 totaleCent() const;
    qint64 daPagareCent() const;
    // Top-level rows by course, courses ascending, rows in ascending id.
    QMap<qint64, QList<RigaVista>> perUscita() const;
    bool operator==(const ComandaVista&) const = default;
};

// One table with its open order, if any.
struct TavoloStato {
    Tavolo tavolo;
    std::optional<qint64> comandaId;
    std::optional<QString> stato;
    // Live amount still due (0 when free).
    qint64 totaleCent = 0;
    std::optional<QString> apertaIl;
    QString salaNome;

    bool preconto() const { return stato == kPreconto; }
    bool operator==(const TavoloStato&) const = default;
};

// One open counter bill.
struct ContoBanco {
    qint64 comandaId = 0;
    bool preconto = false;
    QString apertaIl;
    qint64 totaleCent = 0;
    bool operator==(const ContoBanco&) const = default;
};

// One product offered on the order screen.
struct ProdottoListino {
    Prodotto prodotto;
    // Glass price of the product's wine card, if any.
    std::optional<qint64> caliceCent;
    bool operator==(const ProdottoListino&) const = default;
};

// What aggiungiProdotto adds to an order: a product in a course with its
// chosen options; as a glass when calice, at prezzoCalice (else the product's price).
struct NuovoProdotto {
    qint64 comandaId = 0;
    Prodotto prodotto{};
    bool calice = false;
    qint64 giro = 0;
    QList<OpzioneScelta> opzioni{};
    std::optional<qint64> prezzoCalice{};
};

// One printer's share of an order's rows; no printer for the rows that go to none.
struct TicketCucina {
    std::optional<Stampante> stampante;
    QList<RigaVista> righe;
    bool operator==(const TicketCucina&) const = default;
};

// The two tables of a move or a merge.
struct CambioTavolo {
    Tavolo da;
    Tavolo a;
    QString salaDa;
    QString salaA;
    bool operator==(const CambioTavolo&) const = default;
};

// The two service windows of the cover charge, "HH:MM-HH:MM".
struct OrariCoperto {
    QString cena;
    QString pranzo;
    bool operator==(const OrariCoperto&) const = default;
};

// The order repository: orders, their rows, table state, kitchen tickets and
// the cover charge. Each public operation is one job on the database worker;
// the overload taking Conn& first runs inside another repository's job.
// Thread-safety: setOperatore, operatore and apriComanda (which reads the
// operator) from the UI thread only; the other QFuture operations from any
// thread; the watch operations from the owner's thread; the Conn& overloads
// only inside a job on the database worker, which never waits on a future of
// its own.
class ZeltoRepo {
public:
    explicit ZeltoRepo(TavolexDb& db, std::shared_ptr<Clock> clock = systemClock());

    TavolexDb& db() const { return _db; }

    // The logged-in operator's name, written into new orders. UI thread only.
    void setOperatore(std::optional<QString> nome) { _operatore = std::move(nome); }
    std::optional<QString> operatore() const { return _operatore; }

    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = SuErrore;

    // ---- Order views and table state ----

    QFuture<ComandaVista> caricaComanda(qint64 id);

    WatchHandle* comanda(QObject* owner, qint64 id, OnResult<ComandaVista> onResult,
                         OnError onError = {});

    WatchHandle* tavoli(QObject* owner, qint64 salaId, OnResult<QList<TavoloStato>> onResult,
                        OnError onError = {});

    WatchHandle* tavoliAperti(QObject* owner, OnResult<QList<TavoloStato>> onResult,
                              OnError onError = {});

    WatchHandle* contiBancoAperti(QObject* owner, OnResult<QList<ContoBanco>> onResult,
                                  OnError onError = {});
    // The same list read once.
    QFuture<QList<ContoBanco>> contiBancoAperti();

    WatchHandle* sale(QObject* owner, OnResult<QList<Sala>> onResult, OnError onError = {});

    WatchHandle* categorie(QObject* owner, OnResult<QList<Categoria>> onResult,
                           OnError onError = {});

    WatchHandle* prodotti(QObject* owner, std::optional<qint64> categoriaId, const QString& cerca,
                          OnResult<QList<ProdottoListino>> onResult, OnError onError = {});

    WatchHandle* variazioni(QObject* owner, OnResult<QList<Variazione>> onResult,
                            OnError onError = {});

    QFuture<std::optional<QString>> ultimaChiusura();

    // ---- Order lifecycle ----

    // Without a table: a new counter order.
    QFuture<qint64> apriComanda(qint64 coperti, std::optional<qint64> tavoloId = std::nullopt);

    QFuture<std::optional<qint64>> comandaApertaDi(qint64 tavoloId);

    QFuture<void> annullaSeVuota(qint64 id);
    // Every open order annullaSeVuota would cancel, cancelled at once: what a
    // program stopped with an empty order page left behind. Answers how many.
    QFuture<qint64> annullaVuote();

    QFuture<void> eliminaConto(qint64 id);

    QFuture<bool> haVociInviate(qint64 id);

    QFuture<void> segnaPreconto(qint64 id);

    QFuture<void> setCoperti(qint64 id, qint64 coperti);

    QFuture<void> setCostoCoperto(qint64 id, qint64 cent);

    // ---- Order rows ----

    QFuture<qint64> aggiungiProdotto(const NuovoProdotto& nuovo);

    QFuture<qint64> aggiungiVoceLibera(qint64 comandaId, const QString& descrizione,
                                       qint64 prezzoCent, qint64 giro);

    QFuture<void> cambiaQuantita(qint64 id, double delta);

    QFuture<void> cambiaPrezzo(qint64 id, qint64 prezzoCent);

    QFuture<qint64> omaggio(qint64 id, double quanti);

    QFuture<void> togliOmaggio(qint64 id);

    QFuture<void> impostaNota(qint64 id, const QString& testo);

    QFuture<QList<qint64>> opzioniDi(qint64 id);

    QFuture<void> cambiaOpzioni(qint64 id, const QList<OpzioneScelta>& opzioni);

    QFuture<void> alternaVariazione(qint64 id, const Variazione& variazione);

    QFuture<void> spostaUscita(qint64 id, qint64 giro);

    QFuture<double> quantitaPagata(qint64 id);

    // ---- Kitchen tickets ----

    QFuture<QList<TicketCucina>> ticketDaInviare(qint64 comandaId);

    QFuture<QList<TicketCucina>> ticketGiaInviati(qint64 comandaId);

    QFuture<QList<TicketCucina>> ticketUscita(qint64 comandaId, qint64 giro);

    QFuture<void> segnaInviate(const QList<RigaVista>& righe);

    QFuture<void> segnaMarcia(qint64 comandaId, qint64 giro);

    QFuture<QList<Stampante>> stampantiUsate(qint64 comandaId);

    // ---- Moves and merges ----

    QFuture<CambioTavolo> spostaComanda(qint64 comandaId, qint64 tavoloId);

    QFuture<CambioTavolo> unisciComande(qint64 daId, qint64 aId);

    // ---- Cover charge ----

    // The cover price of an order opened now.
    QFuture<qint64> costoCoperto();

    QFuture<OrariCoperto> orariCoperto();

    QFuture<void> salvaOrariCoperto(const QString& cena, const QString& pranzo);

    WatchHandle* copertoSettimana(QObject* owner, OnResult<QList<CopertoGiorno>> onResult,
                                  OnError onError = {});

    // Lunch (pranzo true) or dinner price of the listed weekdays; null closes the service.
    QFuture<void> salvaCopertoServizio(const QList<qint64>& giorni, std::optional<qint64> cent,
                                       bool pranzo);

    QFuture<void> salvaCopertoFuoriOrario(qint64 cent);

    QFuture<void> chiudiGiorno(qint64 giorno, bool chiudi);

    // ---- Inside a running job ----
    // The same operations as bodies that run synchronously in the caller's
    // job (nested in its transaction); the operator is passed in because the
    // worker never reads the UI thread's copy.

    ComandaVista caricaComanda(Conn& c, qint64 id);
    QList<TavoloStato> tavoli(Conn& c, qint64 salaId);
    QList<TavoloStato> tavoliAperti(Conn& c);
    QList<ContoBanco> contiBancoAperti(Conn& c);
    QList<Sala> sale(Conn& c);
    QList<Categoria> categorie(Conn& c);
    QList<ProdottoListino> prodotti(Conn& c, std::optional<qint64> categoriaId,
                                    const QString& cerca);
    QList<Variazione> variazioni(Conn& c);
    std::optional<QString> ultimaChiusura(Conn& c);

    qint64 apriComanda(Conn& c, qint64 coperti, std::optional<qint64> tavoloId,
                       const std::optional<QString>& operatore);
    std::optional<qint64> comandaApertaDi(Conn& c, qint64 tavoloId);
    void annullaSeVuota(Conn& c, qint64 id);
    qint64 annullaVuote(Conn& c);
    void eliminaConto(Conn& c, qint64 id);
    bool haVociInviate(Conn& c, qint64 id);
    void segnaPreconto(Conn& c, qint64 id);
    void setCoperti(Conn& c, qint64 id, qint64 coperti);
    void setCostoCoperto(Conn& c, qint64 id, qint64 cent);

    qint64 aggiungiProdotto(Conn& c, const NuovoProdotto& nuovo);
    qint64 aggiungiVoceLibera(Conn& c, qint64 comandaId, const QString& descrizione,
                              qint64 prezzoCent, qint64 giro);
    void cambiaQuantita(Conn& c, qint64 id, double delta);
    void cambiaPrezzo(Conn& c, qint64 id, qint64 prezzoCent);
    qint64 omaggio(Conn& c, qint64 id, double quanti);
    void togliOmaggio(Conn& c, qint64 id);
    void impostaNota(Conn& c, qint64 id, const QString& testo);
    QList<qint64> opzioniDi(Conn& c, qint64 id);
    void cambiaOpzioni(Conn& c, qint64 id, const QList<OpzioneScelta>& opzioni);
    void alternaVariazione(Conn& c, qint64 id, const Variazione& variazione);
    void spostaUscita(Conn& c, qint64 id, qint64 giro);
    double quantitaPagata(Conn& c, qint64 id);

    QList<TicketCucina> ticketDaInviare(Conn& c, qint64 comandaId);
    QList<TicketCucina> ticketGiaInviati(Conn& c, qint64 comandaId);
    QList<TicketCucina> ticketUscita(Conn& c, qint64 comandaId, qint64 giro);
    void segnaInviate(Conn& c, const QList<RigaVista>& righe);
    void segnaMarcia(Conn& c, qint64 comandaId, qint64 giro);
    QList<Stampante> stampantiUsate(Conn& c, qint64 comandaId);

    CambioTavolo spostaComanda(Conn& c, qint64 comandaId, qint64 tavoloId);
    CambioTavolo unisciComande(Conn& c, qint64 daId, qint64 aId);

    qint64 costoCoperto(Conn& c);
    OrariCoperto orariCoperto(Conn& c);
    void salvaOrariCoperto(Conn& c, const QString& cena, const QString& pranzo);
    QList<CopertoGiorno> copertoSettimana(Conn& c);
    void salvaCopertoServizio(Conn& c, const QList<qint64>& giorni, std::optional<qint64> cent,
                              bool pranzo);
    void salvaCopertoFuoriOrario(Conn& c, qint64 cent);
    void chiudiGiorno(Conn& c, qint64 giorno, bool chiudi);

private:
    // Order rows.
    RigaComanda _riga(Conn& c, qint64 id);
    void _mettiOpzioni(Conn& c, qint64 rigaId, const QList<OpzioneScelta>& opzioni);
    static bool _stesse(const QList<qint64>& a, const QList<qint64>& b);

    // Kitchen tickets: the top-level rows that pass the filter, grouped by printer.
    QList<TicketCucina> _ticket(Conn& c, qint64 comandaId,
                                const std::function<bool(const RigaVista&)>& filtro);

    // Moves and merges.
    Comanda _comandaDiTavolo(Conn& c, qint64 id, const QString& messaggio);
    CambioTavolo _cambio(Conn& c, qint64 daTavoloId, qint64 aTavoloId);

    // Table state: the rows of one live-amount statement.
    QList<TavoloStato> _statiTavoli(Conn& c, const QString& where, const QString& orderBy,
                                    const QVariantList& params);

    TavolexDb& _db;
    std::shared_ptr<Clock> _clock;
    // Written and read on the UI thread only; jobs get a captured copy.
    std::optional<QString> _operatore;
};

}  // namespace tavolex
