// Whether the readings after a receipt's last closing disprove that it
// printed, from a document's own journal rows of either make.
#include <gtest/gtest.h>

#include "fiscale/uscito_smentito.h"
#include "support/riga_giornale.h"

namespace tavolex::registro {
namespace {

using test::cifreGiornale;

// Builds a journal by chaining calls that each append rows and return the object, so the order of
// the calls is the order of the rows. `epson` must be set before the first one, since it picks the
// command set for both `lettura` and `lista`.
struct Giornale {
    bool epson = false;
    QList<RtLog> righe;

    Giornale& riga(const QString& comando, const QString& risposta) {
        // The size is read before the append, so rows get ids 1, 2, 3 in order, and the closing's
        // row can be told apart by its id.
        righe << test::rigaGiornale(righe.size() + 1, comando, risposta, 1);
        return *this;
    }
    // The closure counter read while `aperta` is the closure still to make,
    // then the receipts count (`aperto`: the Epson shows a document open).
    Giornale& lettura(qint64 aperta, qint64 contati, bool aperto = false) {
        // The closure sent is one below `aperta`, the last one made, while the count sent is one
        // above `contati`: `lettura(42, 20)` writes 41 and 21. The digit after the count is 0 with
        // a document open and 1 otherwise.
        if (epson)
            return riga("20502700",
                        "20502700" + cifreGiornale(0, 11) + cifreGiornale(aperta - 1, 9))
                .riga("107001",
                      "107001" + cifreGiornale(contati + 1, 4) + (aperto ? "0" : "1") + "0000");
        // Here the count goes out as it is, after 56 filler digits: `lettura(42, 1)` writes 41 and
        // 1. `aperto` has no effect on this make.
        return riga("1104", cifreGiornale(aperta - 1, 4) + "00000000")
            .riga("1003", QString(56, '0') + cifreGiornale(contati, 4));
    }
    // The receipt's list, read in `aperta` with `contati` before it, whose
    // closing's reply was lost.
    Giornale& lista(qint64 aperta, qint64 contati, bool fattura = false) {
        // Both makes end on a closing with an empty reply, which stands for the lost one. An Epson
        // invoice reads 4225 in place of the 107001 count, so its list holds no receipts count to
        // compare with.
        if (epson) {
            riga("20502700", "20502700" + cifreGiornale(0, 11) + cifreGiornale(aperta - 1, 9));
            if (fattura)
                riga("4225", "4225" + cifreGiornale(3, 4)).riga("108801", "108801");
            else
                riga("108801", "108801")
                    .riga("107001", "107001" + cifreGiornale(contati + 1, 4) + "10000");
            return riga("1080 riga", "1080").riga("108701", "");
        }
        // The count comes before the closure here, the reverse of `lettura`, so the two readings
        // have to be paired whichever comes first.
        riga("1003", QString(56, '0') + cifreGiornale(contati, 4));
        riga("1104", cifreGiornale(aperta - 1, 4) + "00000000");
        if (fattura) riga("7102300000", "7102300000");
        return riga("3101 riga", "3101").riga(fattura ? "71043R" : "3013", "");
    }
};

TEST(UscitoSmentito, onlyAReadingOfTheSameClosureThatCountedNothingDisproves) {
    struct Caso {
        const char* nome;
        bool epson;
        std::function<void(Giornale&)> scrivi;
        bool smentito;
        bool aperto;
    };
    // With one receipt counted before the list, a later 1 in closure 42 disproves it and a 2 does
    // not. After an equal reading, a later 3 must not undo the result. In the open Epson case the
    // list carries 21 and the reading 20 with the open digit, and that still disproves.
    const std::vector<Caso> casi = {
        {"same closure, same count", false, [](Giornale& g) { g.lista(42, 1).lettura(42, 1); },
         true, false},
        {"first of its closure, 0 both times", false,
         [](Giornale& g) { g.lista(42, 0).lettura(42, 0); }, true, false},
        {"the count moved: it printed", false, [](Giornale& g) { g.lista(42, 1).lettura(42, 2); },
         false, false},
        {"the same count in the next closure proves nothing", false,
         [](Giornale& g) { g.lista(42, 0).lettura(43, 0); }, false, false},
        {"no reading after the closing", false, [](Giornale& g) { g.lista(42, 1); }, false, false},
        {"a reading only before the closing", false,
         [](Giornale& g) { g.lettura(42, 1).lista(42, 1); }, false, false},
        {"an invoice is not counted by receipts", false,
         [](Giornale& g) { g.lista(42, 1, true).lettura(42, 1); }, false, false},
        {"an earlier equal reading, a later moved one: still disproved", false,
         [](Giornale& g) { g.lista(42, 1).lettura(42, 1).lettura(42, 3); }, true, false},
        {"Epson, same count", true, [](Giornale& g) { g.lista(42, 20).lettura(42, 20); }, true,
         false},
        {"Epson, a document still open", true,
         [](Giornale& g) { g.lista(42, 20).lettura(42, 19, true); }, true, true},
        {"Epson, open but a count past it", true,
         [](Giornale& g) { g.lista(42, 20).lettura(42, 21, true); }, false, false},
        {"Epson, the count moved", true, [](Giornale& g) { g.lista(42, 20).lettura(42, 21); },
         false, false},
        {"Epson, open in the next closure", true,
         [](Giornale& g) { g.lista(42, 20).lettura(43, 20, true); }, false, false},
        {"Epson, an invoice", true, [](Giornale& g) { g.lista(42, 20, true).lettura(42, 20); },
         false, false},
    };
    for (const Caso& caso : casi) {
        Giornale g{caso.epson, {}};
        caso.scrivi(g);
        const std::optional<Smentita> s = smentita(g.righe);
        EXPECT_EQ(s.has_value(), caso.smentito) << caso.nome;
        // The remaining checks need a value. A wrong outcome has already been reported above
        // without stopping the other cases.
        if (!s) continue;
        // Every case expected to be disproved writes its list in closure 42, the one still to
        // make, though the rows themselves carry 41.
        EXPECT_EQ(s->chiusura, 42) << caso.nome;
        EXPECT_EQ(s->aperto, caso.aperto) << caso.nome;
        // Named by its closing's row.
        qint64 chiusura = 0;
        // Only receipt closings are looked for, as invoices are expected to give no result. Each
        // journal has a single closing, so the match is unique.
        for (const RtLog& r : g.righe)
            if (r.comando == QStringLiteral("3013") || r.comando == QStringLiteral("108701"))
                chiusura = r.id;
        EXPECT_EQ(s->riga, chiusura) << caso.nome;
    }
}

}  // namespace
}  // namespace tavolex::registro
