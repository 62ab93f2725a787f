/*
 * Stores and checks the operators: their names, permission flags and salted PIN hashes, plus the
 * idle limit kept as a setting. The database operations come in pairs: the QFuture form queues a
 * job that calls the Conn& form of the same name, which does the work and can also be called from
 * a job already running. Saving, renewing a PIN and deleting each read, write and check inside one
 * transaction, and refuse by throwing Rifiuto. The rule on managers is checked after the write, so
 * it relies on the transaction undoing that write when the exception leaves it.
 */
#include "data/operatori_repo.h"

#include <QCryptographicHash>
#include <algorithm>
#include <utility>

#include "data/impostazioni.h"
#include "db/select.h"

namespace tavolex {

namespace {

const QString kChiaveBlocco = QStringLiteral("blocco_secondi");
// A limit on draws, not on distinct PINs: draws can repeat, so reaching it does not prove that
// every PIN was tried.
constexpr int kEstrazioniMassime = 10000;

// Writes exactly 1 or 0, because concede and the queries on attivo and responsabile compare with
// 1.
qint64 flag(bool acceso) {
    return acceso ? 1 : 0;
}

}  // namespace

// Does not look at attivo: a caller holding a deactivated operator's row would still get its
// permissions.
bool concede(const Operatore& operatore, Permesso permesso) {
    // Comes before the flags, so a manager saved with all four at 0 is still granted everything.
    if (operatore.responsabile == 1) return true;
    switch (permesso) {
        case Permesso::sconti:
            return operatore.puoSconti == 1;
        case Permesso::annulli:
            return operatore.puoAnnulli == 1;
        case Permesso::chiusura:
            return operatore.puoChiusura == 1;
        case Permesso::gestione:
            return operatore.puoGestione == 1;
    }
    // Reached only by a value outside the enumerators, which is refused.
    return false;
}

// The database is kept by reference and the queued jobs capture this, so the database must outlive
// the repository, and the repository its jobs.
OperatoriRepo::OperatoriRepo(TavolexDb& db, std::shared_ptr<RandomSource> random)
    : _db(db), _random(std::move(random)) {}

// ---- UI-facing operations: one job each ----

QFuture<bool> OperatoriRepo::ciSono() {
    return _db.run([this](Conn& c) { return ciSono(c); });
}

QFuture<std::optional<Operatore>> OperatoriRepo::daPin(const QString& pin) {
    // The PIN is captured by value, since the job may run after the caller's string is gone.
    return _db.run([this, pin](Conn& c) { return daPin(c, pin); });
}

QFuture<std::optional<Operatore>> OperatoriRepo::daId(qint64 id) {
    return _db.run([this, id](Conn& c) { return daId(c, id); });
}

WatchHandle* OperatoriRepo::tutti(QObject* owner, OnResult<QList<Operatore>> onResult,
                                  OnError onError) {
    return _db.watch<QList<Operatore>>(
        owner, {_db.operatori().actualName()}, [this](Conn& c) { return tutti(c); },
        std::move(onResult), std::move(onError));
}

QFuture<QList<Operatore>> OperatoriRepo::responsabili() {
    return _db.run([this](Conn& c) { return responsabili(c); });
}

QFuture<OperatoreSalvato> OperatoriRepo::salva(const QString& nome, bool responsabile,
                                               OpzioniOperatore opzioni) {
    return _db.run([this, nome, responsabile, opzioni = std::move(opzioni)](Conn& c) {
        return salva(c, nome, responsabile, opzioni);
    });
}

QFuture<QString> OperatoriRepo::nuovoPin(qint64 id) {
    return _db.run([this, id](Conn& c) { return nuovoPin(c, id); });
}

QFuture<void> OperatoriRepo::elimina(qint64 id) {
    return _db.run([this, id](Conn& c) { elimina(c, id); });
}

QFuture<qint64> OperatoriRepo::secondiBlocco() {
    return _db.run([this](Conn& c) { return secondiBlocco(c); });
}

QFuture<void> OperatoriRepo::salvaSecondiBlocco(qint64 secondi) {
    return _db.run([this, secondi](Conn& c) { salvaSecondiBlocco(c, secondi); });
}

// Keeps three guesses alive until a step breaks them. 4321 gives -1, -1, -1 and stays descending,
// so it is trivial; 7890 gives 1, 1, -9, which breaks all three, so it is accepted. Of the 10000
// four-digit PINs this rules out 24: 10 repeated, 7 ascending and 7 descending.
bool OperatoriRepo::banale(const QString& pin) {
    if (pin.size() < 2) return true;
    // Each character's code less that of '0'; only the steps between them matter.
    bool uguali = true, salgono = true, scendono = true;
    for (qsizetype i = 1; i < pin.size(); ++i) {
        const int passo = int(pin.at(i).unicode()) - int(pin.at(i - 1).unicode());
        uguali = uguali && passo == 0;
        salgono = salgono && passo == 1;
        scendono = scendono && passo == -1;
    }
    return uguali || salgono || scendono;
}

// ---- Bodies, on the worker ----

bool OperatoriRepo::ciSono(Conn& c) {
    const Operatori& o = _db.operatori();
    // One row is enough to answer, so the query stops there.
    return !o.select().where(o.attivo.equals(1)).limit(1).get(c).isEmpty();
}

// Deactivated operators are left out, so their PIN finds nobody even though it stays reserved in
// _pinLibero. Returning the first match is enough because PINs are unique.
std::optional<Operatore> OperatoriRepo::daPin(Conn& c, const QString& pin) {
    const Operatori& o = _db.operatori();
    // Every operator has a salt of its own, so each is hashed in turn.
    for (const Operatore& op : o.select().where(o.attivo.equals(1)).get(c))
        if (_haPin(op, pin)) return op;
    return std::nullopt;
}

// Callers that need an active operator must check attivo themselves, as Sessione::aggiorna does.
std::optional<Operatore> OperatoriRepo::daId(Conn& c, qint64 id) {
    const Operatori& o = _db.operatori();
    return o.select().where(o.id.equals(id)).getOptional(c);
}

namespace {

OrderTerm perNome(const Operatori& o) {
    // SQLite's NOCASE folds ASCII letters only, so an accented capital is not sorted together with
    // its small form.
    return OrderTerm{o.nome.qualifiedName() + QStringLiteral(" COLLATE NOCASE ASC")};
}

}  // namespace

QList<Operatore> OperatoriRepo::tutti(Conn& c) {
    const Operatori& o = _db.operatori();
    return o.select().orderBy({perNome(o)}).get(c);
}

QList<Operatore> OperatoriRepo::responsabili(Conn& c) {
    const Operatori& o = _db.operatori();
    return o.select()
        .where(o.attivo.equals(1) && o.responsabile.equals(1))
        .orderBy({perNome(o)})
        .get(c);
}

OperatoreSalvato OperatoriRepo::salva(Conn& c, const QString& nome, bool responsabile,
                                      const OpzioniOperatore& opzioni) {
    const QString pulito = nome.trimmed();
    if (pulito.isEmpty()) throw Rifiuto(QStringLiteral("Scrivi il nome dell'operatore."));
    return c.transaction([&] {
        const Operatori& o = _db.operatori();
        // The whole table, deactivated operators included: both the name check and the PIN draw
        // below must see them, or reactivating one could bring back a duplicate.
        const QList<Operatore> elenco = o.select().get(c);
        const QString chiave = pulito.toLower();
        for (const Operatore& op : elenco) {
            // On an update the operator's own row is skipped, otherwise saving it with its name
            // unchanged would be refused.
            if (opzioni.id && op.id == *opzioni.id) continue;
            // Case and outer spaces do not tell names apart: " anna" is refused when "Anna"
            // exists.
            if (op.nome.trimmed().toLower() == chiave)
                throw Rifiuto(QStringLiteral("C'è già un operatore \"") + pulito +
                              QStringLiteral("\"."));
        }

        // Every flag is rewritten, so a permission missing from opzioni.permessi is taken away on
        // an update; callers pass the full set. Hash and salt are set only in the branch for a new
        // operator.
        OperatoriCompanion record{
            .nome = pulito,
            .responsabile = flag(responsabile),
            .puoSconti = flag(opzioni.permessi.contains(Permesso::sconti)),
            .puoAnnulli = flag(opzioni.permessi.contains(Permesso::annulli)),
            .puoChiusura = flag(opzioni.permessi.contains(Permesso::chiusura)),
            .puoGestione = flag(opzioni.permessi.contains(Permesso::gestione)),
            .attivo = flag(opzioni.attivo),
        };
        OperatoreSalvato salvato;
        if (opzioni.id) {
            o.updateWhere(c, record, o.id.equals(*opzioni.id));
            salvato.id = *opzioni.id;
        } else {
            const QString pin = _pinLibero(elenco);
            const QString sale = _nuovoSale();
            record.pinHash = _hash(sale, pin);
            record.sale = sale;
            salvato.id = o.insert(c, record);
            // The only way out for the plain PIN: the row holds just its hash, so it cannot be
            // read back later.
            salvato.pin = pin;
        }
        // After the write, so the rule sees the table as it would be kept.
        _controllaResponsabile(c);
        return salvato;
    });
}

QString OperatoriRepo::nuovoPin(Conn& c, qint64 id) {
    return c.transaction([&] {
        const Operatori& o = _db.operatori();
        const QList<Operatore> elenco = o.select().get(c);
        const bool esiste = std::any_of(elenco.cbegin(), elenco.cend(),
                                        [id](const Operatore& op) { return op.id == id; });
        // A PIN for nobody would be shown as if it worked.
        if (!esiste) throw Rifiuto(QStringLiteral("Questo operatore non esiste più."));
        // The list includes the operator itself, so the new PIN differs from its old one.
        const QString pin = _pinLibero(elenco);
        const QString sale = _nuovoSale();
        // Hash and salt change together, since a hash can be checked only with the salt it was
        // made from.
        o.updateWhere(c, OperatoriCompanion{.pinHash = _hash(sale, pin), .sale = sale},
                      o.id.equals(id));
        return pin;
    });
}

void OperatoriRepo::elimina(Conn& c, qint64 id) {
    c.transaction([&] {
        const Operatori& o = _db.operatori();
        o.deleteWhere(c, o.id.equals(id));
        // Checked on what is left: deleting the last manager is refused while other active
        // operators remain, but deleting the only active operator passes.
        _controllaResponsabile(c);
    });
}

qint64 OperatoriRepo::secondiBlocco(Conn& c) {
    const std::optional<QString> valore = leggiImpostazione(_db, c, kChiaveBlocco);
    if (!valore) return 0;
    bool ok = false;
    // Text that is not a whole number, such as "12x", or that overflows clears ok and gives 0,
    // which turns the automatic lock off.
    const qint64 secondi = valore->toLongLong(&ok, 10);
    return ok ? secondi : 0;
}

void OperatoriRepo::salvaSecondiBlocco(Conn& c, qint64 secondi) {
    scriviImpostazione(_db, c, kChiaveBlocco, QString::number(std::max<qint64>(secondi, 0)));
}

// Must run inside the caller's transaction, after its write. With no active operator there is
// nobody to manage and the rule is met.
void OperatoriRepo::_controllaResponsabile(Conn& c) {
    const Operatori& o = _db.operatori();
    const QList<Operatore> attivi = o.select().where(o.attivo.equals(1)).get(c);
    if (attivi.isEmpty()) return;
    for (const Operatore& op : attivi)
        if (op.responsabile == 1) return;
    // With a single active operator who is not a manager, as when the very first one is created
    // without that role, the message explains what the first must be.
    if (attivi.size() == 1)
        throw Rifiuto(
            QStringLiteral("Il primo operatore dev'essere un responsabile: può tutto, "
                           "anche gestire gli operatori."));
    throw Rifiuto(QStringLiteral("Deve restare almeno un responsabile attivo."));
}

// The stored hashes depend on this exact form, salt, colon and PIN in UTF-8, then lower-case hex;
// changing any part would make every existing PIN fail.
QString OperatoriRepo::_hash(const QString& sale, const QString& pin) {
    const QByteArray testo = (sale + QLatin1Char(':') + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(testo, QCryptographicHash::Sha256).toHex());
}

bool OperatoriRepo::_haPin(const Operatore& operatore, const QString& pin) {
    return _hash(operatore.sale, pin) == operatore.pinHash;
}

QString OperatoriRepo::_nuovoSale() {
    // 16 random bytes become 32 hex characters, so the salt never contains the colon that _hash
    // puts after it.
    return QString::fromLatin1(_random->bytes(16).toHex());
}

// `elenco` must hold all operators, not just the active ones, for the PIN to be unique in the
// table.
QString OperatoriRepo::_pinLibero(const QList<Operatore>& elenco) {
    // Independent draws, not an exhaustive search: a few operators leave
    // thousands of free PINs.
    for (int i = 0; i < kEstrazioniMassime; ++i) {
        // Padded with zeros to four digits: a draw of 42 becomes "0042".
        const QString pin =
            QStringLiteral("%1").arg(_random->bounded(10000), 4, 10, QLatin1Char('0'));
        if (banale(pin)) continue;
        // The stored hashes have different salts, so the candidate is hashed again for each
        // operator until one matches.
        const bool preso = std::any_of(elenco.cbegin(), elenco.cend(),
                                       [&pin](const Operatore& op) { return _haPin(op, pin); });
        if (!preso) return pin;
    }
    // Throwing here leaves the caller's transaction before anything is written.
    throw Rifiuto(QStringLiteral("Non trovo un PIN libero."));
}

}  // namespace tavolex
