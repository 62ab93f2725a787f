#pragma once

#include <QList>
#include <QObject>
#include <optional>
#include <utility>

#include "data/conto_repo.h"

namespace tavolex {

// One document of the archive as it stands now, followed as its order's
// documents change.
struct DocumentoSeguito {
    // None once it is gone.
    std::optional<DocumentoVista> vista;
    // For a document still to issue: why its order no longer owes it.
    ContoRepo::GiaPagato gia;
    // Every document of its order by id, also once it is gone: what stands
    // for its sale then.
    QList<Documento> delConto;
    // A printed document no record holds and no reading places: the first
    // and the last closure it may lie in.
    std::optional<std::pair<qint64, qint64>> senzaChiusura;
    bool operator==(const DocumentoSeguito& altro) const;
};

// Re-emits after every write to documents, their rows and payments, orders,
// their rows and tables (of any order), and the printer's journal.
WatchHandle* seguiDocumento(ContoRepo& conto, QObject* owner, qint64 documentoId,
                            ContoRepo::OnResult<DocumentoSeguito> onResult,
                            ContoRepo::OnError onError = {});

}  // namespace tavolex
