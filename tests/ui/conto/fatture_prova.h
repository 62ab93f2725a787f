#pragma once

#include <QList>
#include <QString>

#include "data/conto_repo.h"
#include "servizi/servizi.h"
#include "support/test_db.h"

namespace tavolex::test {

// The fiscal printer of that make at 127.0.0.1, on `porta`.
inline void puntaRt(Servizi& s, bool suEpson, quint16 porta) {
    await(s.conto().salvaRt(QStringLiteral("127.0.0.1"),
                            suEpson ? QStringLiteral("EPSON") : QStringLiteral("CUSTOM"), porta));
}

// An invoice of `cent` in cash for the order, made out to a new customer of
// that name.
inline NuovoDocumento fatturaPer(Servizi& s, qint64 comandaId, const QString& cliente,
                                 qint64 cent) {
    TavolexDb* db = &s.db();
    const ModalitaPagamento contanti = await(db->run([db](Conn& c) {
        const ModalitaPagamentoTable& m = db->modalitaPagamento();
        return m.select().where(m.id.equals(1)).getSingle(c);
    }));
    const qint64 id = await(s.conto().salvaCliente(
        ClientiCompanion::insert(QStringLiteral("cli-") + cliente, cliente,
                                 {.partitaIva = QStringLiteral("01234567890")}),
        std::nullopt));
    return {.comandaId = comandaId,
            .clienteId = id,
            .clienteJson = QStringLiteral("{\"ragione_sociale\":\"%1\",\"partita_iva\":"
                                          "\"01234567890\"}")
                               .arg(cliente),
            .pagamenti = {{contanti, cent, 0}},
            .tipo = QStringLiteral("FATTURA")};
}

// The order's documents, by id.
inline QList<Documento> documentiDelConto(Servizi& s, qint64 comandaId) {
    TavolexDb* db = &s.db();
    return await(db->run([db, comandaId](Conn& c) {
        const Documenti& d = db->documenti();
        return d.select().where(d.comandaId.equals(comandaId)).orderBy({d.id.asc()}).get(c);
    }));
}

}  // namespace tavolex::test
