#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavolex {

class ContoRepo;
class Conn;
class CustomRtSessione;

// Marks the document whose rows were just journalled when its closing may
// have gone out (an item of either make's ledger not proven not carried
// out): the data layer keeps such a document when its order's documents are
// made again. Inside the caller's transaction.
void segnaChiusura(ContoRepo& conto, Conn& c, std::optional<qint64> documentoId);

// The journal rows of commands about to go out to the fiscal printer,
// written with no reply before the first byte of them is sent: a program
// stopped at any moment leaves in the journal what the printer may have got,
// which the ledger reads as possibly carried out. The replies are filled in
// as they arrive. Each write is one transaction of the database worker; the
// caller waits for it (printer thread).
class GiornaleInCorso {
public:
    GiornaleInCorso(ContoRepo& conto, const QStringList& comandi,
                    std::optional<qint64> documentoId);

    // The replies of the rows from `da` on, in order: one transaction. The
    // empty reply of a command that went out is a reply lost, journalled as
    // not answered.
    void rispondi(qsizetype da, const QStringList& risposte);
    // The run ended after the first `risposte.size()` commands: their replies
    // filled in and the rows of the commands never sent dropped, in one
    // transaction.
    void concludi(const QStringList& risposte);

private:
    void _scrivi(const QList<qint64>& righe, const QStringList& risposte,
                 const QList<qint64>& scartate);

    ContoRepo& _conto;
    std::optional<qint64> _documentoId;
    QList<qint64> _righe;
};

// Sends the commands on the session, every one sent whatever the replies,
// journalled as above: the rows before, the replies once they came.
QStringList inviaGiornalato(ContoRepo& conto, CustomRtSessione& sessione,
                            const QStringList& comandi, std::optional<qint64> documentoId);

}  // namespace tavolex
