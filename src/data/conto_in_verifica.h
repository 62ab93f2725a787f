#pragma once

#include <QFuture>
#include <QList>

#include "data/conto_repo.h"

// The kept documents of an order as the bill and the archive meet them: a
// document whose closing may have gone out is being checked on the printer,
// and the next issue of its order settles it there first. It never makes its
// order look paid, nor stops a document of it being issued.
namespace tavolex {

// What the bill offers: the remainder, unless only kept documents pay it,
// in which case what the printed ones leave. Database worker (Conn).
Residuo residuoDelConto(ContoRepo& conto, Conn& c, qint64 comandaId);
QFuture<Residuo> residuoDelConto(ContoRepo& conto, qint64 comandaId);

// The order's kept documents, oldest first, re-emitted after every write to
// the documents.
WatchHandle* tenutiLive(ContoRepo& conto, QObject* owner, qint64 comandaId,
                        ContoRepo::OnResult<QList<Documento>> onResult,
                        ContoRepo::OnError onError = {});

// ContoRepo::giaPagatoDa with only the printed documents counted: whether the
// archive offers to issue the document again (its attempt settles the kept
// ones before its own check).
QFuture<ContoRepo::GiaPagato> giaPagatoDaiStampati(ContoRepo& conto, qint64 documentoId);

// What a bill says of its kept documents: being checked, and what its issue
// does with them first. Empty without any.
QString testoInVerifica(const QList<Documento>& tenuti);

}  // namespace tavolex
