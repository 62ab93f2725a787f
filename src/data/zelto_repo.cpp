#include "data/zelto_repo.h"

#include <utility>

#include "util/euro.h"

namespace tavolex {

ZeltoRepo::ZeltoRepo(TavolexDb& db, std::shared_ptr<Clock> clock)
    : _db(db), _clock(std::move(clock)) {}

// ---- Records ----

qint64 RigaVista::importoPienoCent() const {
    qint64 somma = importoRiga(riga.prezzoCent, riga.quantita);
    for (const RigaComanda& f : figli) somma += importoRiga(f.prezzoCent, f.quantita);
    return somma;
}

QString ComandaVista::titolo() const {
    if (!tavolo) return QStringLiteral("Banco");
    return QStringLiteral("Tavolo ") + tavolo->descrizione;
}

int ComandaVista::daInviare() const {
    int n = 0;
    for (const RigaVista& r : righe)
        if (!r.riga.stampataIl) ++n;
    return n;
}

qint64 ComandaVista::righeCent() const {
    qint64 somma = 0;
    for (const RigaVista& r : righe)
        if (r.riga.omaggio != 1) somma += r.importoPienoCent();
    return somma;
}

qint64 ComandaVista::copertoCent() const {
    return comanda.coperti * comanda.costoCopertoCent;
}

qint64 ComandaVista::totaleCent() const { return righeCent() + copertoCent(); }

qint64 ComandaVista::daPagareCent() const { return totaleCent() - pagatoCent; }

QMap<qint64, QList<RigaVista>> ComandaVista::perUscita() const {
    QMap<qint64, QList<RigaVista>> out;
    for (const RigaVista& r : righe) out[r.riga.giro].append(r);
    return out;
}

}  // namespace tavolex
