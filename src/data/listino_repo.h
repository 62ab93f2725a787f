#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "db/database.h"
#include "util/clock.h"

namespace tavolex {

// A category as the price-list screen lists it.
struct CategoriaListino {
    Categoria categoria{};
    // Products of the category, active or not.
    qint64 numeroProdotti = 0;
    // The order-ticket printer's name, active or not; none without a printer.
    std::optional<QString> stampanteNome{};
    bool operator==(const CategoriaListino&) const = default;
};

// A product with its wine card, if it has one.
struct ProdottoScheda {
    Prodotto prodotto{};
    std::optional<Vino> vino{};
    bool operator==(const ProdottoScheda&) const = default;
};

// What the dish card shows.
struct InfoPiatto {
    Prodotto prodotto{};
    // Allergen numbers 1 to 14, ascending.
    QList<qint64> allergeni{};

    // Nothing to show: no allergen and no ingredients but blanks.
    bool vuota() const;
    bool operator==(const InfoPiatto&) const = default;
};

// The wine card as a product save receives it.
struct DatiVino {
    std::optional<QString> produttore{};
    std::optional<qint64> annata{};
    std::optional<QString> tipologia{};
    std::optional<qint64> prezzoCaliceCent{};
    std::optional<qint64> costoAcquistoCent{};
    double scortaMinima = 0.0;
    bool operator==(const DatiVino&) const = default;
};

// A category save; no id makes a new category.
struct CategoriaDaSalvare {
    QString descrizione{};
    qint64 giroDefault = 1;
    std::optional<qint64> stampanteId{};
    QString tipo{};
    std::optional<qint64> id{};
    bool attivo = true;
    bool stampaComanda = true;
};

// A product save; no id makes a new product. ingredienti none leaves the
// stored text; allergeni and scelte none keep the stored rows, while an
// empty set removes them all; vino none removes the wine card.
struct ProdottoDaSalvare {
    std::optional<QSet<qint64>> allergeni{};
    bool attivo = true;
    qint64 categoriaId = 0;
    QString descrizione{};
    std::optional<QString> descrizioneBreve{};
    std::optional<qint64> id{};
    std::optional<QString> ingredienti{};
    qint64 ivaId = 0;
    bool preferito = false;
    qint64 prezzoCent = 0;
    std::optional<DatiVino> vino{};
    std::optional<QSet<qint64>> scelte{};
};

// A mandatory choice with its options (by ordine, then id) and the ids of
// the products linked to it.
struct SceltaCompleta {
    Scelta scelta{};
    QList<OpzioneScelta> opzioni{};
    QSet<qint64> prodotti{};
    bool operator==(const SceltaCompleta&) const = default;
};

// One option as the choice card hands it to salvaScelta: the text as typed,
// the stored option's id (none for a new one) and the supplement.
struct VoceOpzione {
    QString descrizione{};
    std::optional<qint64> id{};
    qint64 prezzoCent = 0;
};

// The price list: categories, products with their wine cards, allergens and
// choice links, and the mandatory choices with their options. Display order
// is per kind for categories, per category for products and over all
// choices: a new row goes last and numbers are never compacted. Each public
// operation is one job on the database worker; the overload taking Conn&
// runs inside a job that is already running (the import's transaction).
// Thread-safety: the QFuture and watch operations from the UI thread (watches
// on their owner's thread); the Conn& overloads only inside a job on the
// database worker.
class ListinoRepo {
public:
    explicit ListinoRepo(TavolexDb& db, std::shared_ptr<Clock> clock = systemClock());

    TavolexDb& db() const { return _db; }

    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = SuErrore;
    using AllergeniEScelte = std::pair<QSet<qint64>, QSet<qint64>>;

    // The categories of a kind, active or not, by ordine then description.
    // Follows categories, products and printers.
    WatchHandle* categorie(QObject* owner, const QString& tipo,
                           OnResult<QList<CategoriaListino>> onResult, OnError onError = {});

    // The products of a category, active or not, by ordine then description;
    // a non-blank search keeps those whose description contains it (LIKE:
    // "%" and "_" typed by the user are wildcards). Follows products and wine cards.
    WatchHandle* prodotti(QObject* owner, qint64 categoriaId, const QString& cerca,
                          OnResult<QList<ProdottoScheda>> onResult, OnError onError = {});

    // Every category by kind, then ordine.
    QFuture<QList<Categoria>> tutteLeCategorie();

    // The active products with their category: "FOOD" before "BEVERAGE", then
    // by category order, product order and description.
    QFuture<QList<std::pair<Prodotto, Categoria>>> prodottiPerCategoria();

    // The active printers by id.
    QFuture<QList<Stampante>> stampanti();

    // The active VAT codes by rate.
    QFuture<QList<CodiceIva>> codiciIva();

    // A missing product: database error.
    QFuture<InfoPiatto> info(qint64 prodottoId);

    // The product's allergen numbers and the ids of its linked choices.
    QFuture<AllergeniEScelte> allergeniEScelte(qint64 prodottoId);

    // Answers the category's id; an existing category keeps its ordine.
    QFuture<qint64> salvaCategoria(const CategoriaDaSalvare& dati);

    // One transaction: the product, its wine card, allergens and choice
    // links are written together or not at all. Answers the product's id.
    QFuture<qint64> salvaProdotto(const ProdottoDaSalvare& dati);

    // Answer the rows changed.
    QFuture<qint64> impostaAttivo(qint64 prodottoId, bool attivo);
    QFuture<qint64> impostaPreferito(qint64 prodottoId, bool preferito);

    // Refuses a product used by an order row or a document row.
    QFuture<void> eliminaProdotto(qint64 prodottoId);

    // Refuses a category that holds products, or that a free variation or a
    // document row still refers to.
    QFuture<void> eliminaCategoria(qint64 categoriaId);

    // Every choice, active or not, by ordine then id. Follows choices,
    // options and product links.
    WatchHandle* scelte(QObject* owner, OnResult<QList<SceltaCompleta>> onResult,
                        OnError onError = {});

    // The active choices linked to the product that have at least one option,
    // in choice order: what the order screen asks.
    QFuture<QList<SceltaCompleta>> scelteDelProdotto(qint64 prodottoId);
    // The same taken from every choice as `scelte` delivers them.
    static QList<SceltaCompleta> scelteDi(const QList<SceltaCompleta>& tutte, qint64 prodottoId);

    // Saves a choice (no id: a new one, placed last) with its non-blank
    // options, numbered 0, 1, 2… in the given order, and its product links.
    // Answers the choice's id.
    QFuture<qint64> salvaScelta(bool attivo, const QString& nome, std::optional<qint64> id,
                                const QList<VoceOpzione>& opzioni, const QSet<qint64>& prodotti);

    // Options and links go with it; answers the rows deleted.
    QFuture<qint64> eliminaScelta(qint64 sceltaId);

    // ---- Inside a running job ----

    QList<CategoriaListino> categorie(Conn& c, const QString& tipo);
    QList<ProdottoScheda> prodotti(Conn& c, qint64 categoriaId, const QString& cerca);
    QList<Categoria> tutteLeCategorie(Conn& c);
    QList<std::pair<Prodotto, Categoria>> prodottiPerCategoria(Conn& c);
    QList<Stampante> stampanti(Conn& c);
    QList<CodiceIva> codiciIva(Conn& c);
    InfoPiatto info(Conn& c, qint64 prodottoId);
    AllergeniEScelte allergeniEScelte(Conn& c, qint64 prodottoId);
    qint64 salvaCategoria(Conn& c, const CategoriaDaSalvare& dati);
    // A savepoint inside the caller's transaction (the price-list import).
    qint64 salvaProdotto(Conn& c, const ProdottoDaSalvare& dati);
    qint64 impostaAttivo(Conn& c, qint64 prodottoId, bool attivo);
    qint64 impostaPreferito(Conn& c, qint64 prodottoId, bool preferito);
    void eliminaProdotto(Conn& c, qint64 prodottoId);
    void eliminaCategoria(Conn& c, qint64 categoriaId);
    QList<SceltaCompleta> scelte(Conn& c);
    QList<SceltaCompleta> scelteDelProdotto(Conn& c, qint64 prodottoId);
    qint64 salvaScelta(Conn& c, bool attivo, const QString& nome, std::optional<qint64> id,
                       const QList<VoceOpzione>& opzioni, const QSet<qint64>& prodotti);
    qint64 eliminaScelta(Conn& c, qint64 sceltaId);

private:
    // One more than the largest ordine of the table's rows that match the
    // condition, 1 when none does. Table and column come from the schema
    // and the condition is typed, so no outside text reaches the SQL.
    qint64 _prossimoOrdine(Conn& c, const TableInfo& tabella, const Expr& condizione);

    // The choices with their options and links.
    QList<SceltaCompleta> _scelte(Conn& c);

    // The trimmed text; none when none or blank.
    static std::optional<QString> _testo(const std::optional<QString>& testo);

    TavolexDb& _db;
    std::shared_ptr<Clock> _clock;
};

}  // namespace tavolex
