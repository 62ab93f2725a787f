// Where a printed document lies, read from sequences of readings around its
// closing as each make journals them.
#include <gtest/gtest.h>

#include "giornale/luogo_documento.h"
#include "support/riga_giornale.h"

namespace tavolex::luogo {
namespace {

using test::cifreGiornale;

// A journal of either make written row by row, ids in order; the document
// placed is 1, another sale's rows are 2.
struct Giornale {
    bool epson = false;
    QList<RtLog> righe;
    QHash<qint64, qint64> zFatte;

    Giornale& riga(const QString& comando, const QString& risposta, qint64 documento) {
        righe << test::rigaGiornale(righe.size() + 1, comando, risposta,
                                    documento ? std::optional<qint64>(documento) : std::nullopt);
        return *this;
    }
    // The closure counter read while `aperta` is the closure still to make;
    // with the documents of it counted in the next exchange when given.
    Giornale& lettura(qint64 aperta, std::optional<qint64> documenti = {}, qint64 doc = 1) {
        if (epson)
            riga("20502700", "20502700" + cifreGiornale(0, 11) + cifreGiornale(aperta - 1, 9), doc);
        else
            riga("1104", cifreGiornale(aperta - 1, 4) + "00000000", doc);
        if (!documenti) return *this;
        if (epson)
            return riga("107001", "107001" + cifreGiornale(*documenti + 1, 4) + "00000", doc);
        return riga("1003", QString(56, '0') + cifreGiornale(*documenti, 4), doc);
    }
    // A closure reading that gave nothing (an empty reply, an error).
    Giornale& muta(qint64 doc = 1) {
        return riga(epson ? "20502700" : "1104", epson ? "" : "ERR_TIMEOUT", doc);
    }
    // The document's list: its reading (none when lost), a line, the closing
    // whose reply was lost.
    Giornale& lista(std::optional<qint64> aperta, qint64 doc = 1) {
        aperta ? lettura(*aperta, {}, doc) : muta(doc);
        riga(epson ? "1080 riga" : "3101 riga", epson ? "1080" : "3101", doc);
        return riga(epson ? "108701" : "3013", "", doc);
    }
    // A Z of the program; `fatta`: the closure it made, when proven.
    Giornale& z(std::optional<qint64> fatta) {
        riga(epson ? "300101" : "2002", epson ? "300101" : "2002", 0);
        if (fatta) zFatte.insert(righe.last().id, *fatta);
        return *this;
    }
    // A void check of receipt 5 under closure `chiusura`; `trovato`: the
    // printer found it standing.
    Giornale& verifica(qint64 chiusura, bool trovato) {
        if (epson)
            return riga("92052" + QString(11, 'S') + "01062026" + cifreGiornale(5, 4) +
                            cifreGiornale(chiusura, 4),
                        trovato ? "92050" : "92052", 1);
        return riga("7101A" + cifreGiornale(chiusura, 4) + cifreGiornale(5, 4) + "0106269",
                    trovato ? "1" : "0", 1);
    }
    Luogo luogo(bool fattura = false) const { return dove(fatti(righe, zFatte, fattura)); }
};

Luogo tra(std::optional<qint64> da, std::optional<qint64> a) {
    return {da, a};
}

TEST(LuogoDocumento, aTableOfReadingSequencesOnBothMakes) {
    struct Caso {
        const char* nome;
        std::function<void(Giornale&)> scrivi;
        Luogo atteso;
    };
    const QList<Caso> casi{
        {"its own attempt's reading proves it alone", [](Giornale& g) { g.lista(42); },
         tra(42, 42)},
        {"its own reading proves it though a Z came after",
         [](Giornale& g) { g.lista(42).z(42).lettura(43, 3, 2); }, tra(42, 42)},
        {"own reading lost: an earlier one and one after that agree",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).lettura(42, 7, 2); }, tra(42, 42)},
        {"own reading lost, a Z at the keys and a sale since: either closure",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).lettura(43, 1); }, tra(42, 43)},
        {"a reading after a Z that shows the new closure empty places it before",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).lettura(43, 0); }, tra(42, 42)},
        {"an empty count read before the closure reading places it too",
         [](Giornale& g) {
             g.lettura(42, {}, 2).lista({});
             g.epson ? g.riga("107001", "107001000100000", 1).lettura(43)
                     : g.riga("1003", QString(56, '0') + "0000", 1).lettura(43);
         },
         tra(42, 42)},
        {"an empty count two exchanges from its closure reading proves nothing",
         [](Giornale& g) {
             g.lettura(42, {}, 2).lista({}).lettura(43).riga("1012", "0", 1);
             g.epson ? g.riga("107001", "107001000100000", 1)
                     : g.riga("1003", QString(56, '0') + "0000", 1);
         },
         tra(42, 43)},
        {"the program's Z after its closing bounds it",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).z(42).lettura(43, 2, 2); }, tra(42, 42)},
        {"the program's Z before its closing bounds it from below",
         [](Giornale& g) { g.z(42).lista({}).lettura(44, 3, 2); }, tra(43, 44)},
        {"a Z the program sent that nothing proves made bounds nothing",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).z({}).lettura(43, 2, 2); }, tra(42, 43)},
        {"nothing read after it: open above", [](Giornale& g) { g.lettura(42, {}, 2).lista({}); },
         tra(42, std::nullopt)},
        {"nothing read before it: open below", [](Giornale& g) { g.lista({}).lettura(43, 2, 2); },
         tra(std::nullopt, 43)},
        {"a void check that finds it standing places it",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).lettura(43, 1).verifica(42, true); },
         tra(42, 42)},
        {"a void check that finds nothing places nothing",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).lettura(43, 1).verifica(42, false); },
         tra(42, 43)},
        {"a receipt found under a closure the readings rule out is another",
         [](Giornale& g) { g.lettura(42, {}, 2).lista({}).lettura(43, 1).verifica(41, true); },
         tra(42, 43)},
        {"the last closing is the one: a retry read after a Z",
         [](Giornale& g) { g.lista(41).lettura(42, 0).lista(42); }, tra(42, 42)},
        {"what contradicts itself places nothing", [](Giornale& g) { g.lista(43).lettura(43, 0); },
         tra(std::nullopt, std::nullopt)},
        {"no closing sent: nothing to place", [](Giornale& g) { g.lettura(42).lettura(43, 0); },
         tra(std::nullopt, std::nullopt)},
    };
    for (const bool epson : {false, true})
        for (const Caso& caso : casi) {
            Giornale g;
            g.epson = epson;
            caso.scrivi(g);
            EXPECT_EQ(g.luogo(), caso.atteso) << (epson ? "Epson: " : "Custom: ") << caso.nome;
        }
}

// What contradicts itself is named between the closures its readings allow;
// a document placed, or one with no closing, is not a contradiction.
TEST(LuogoDocumento, aContradictionIsNamedByTheClosuresItsReadingsAllow) {
    using Tra = std::optional<std::pair<qint64, qint64>>;
    struct Caso {
        const char* nome;
        std::function<void(Giornale&)> scrivi;
        Tra atteso;
    };
    const QList<Caso> casi{
        {"read open in 43 before, 43 empty after", [](Giornale& g) { g.lista(43).lettura(43, 0); },
         std::pair<qint64, qint64>{42, 43}},
        {"placed", [](Giornale& g) { g.lista(42); }, std::nullopt},
        {"no closing sent", [](Giornale& g) { g.lettura(42).lettura(43, 0); }, std::nullopt},
    };
    for (const bool epson : {false, true})
        for (const Caso& caso : casi) {
            Giornale g;
            g.epson = epson;
            caso.scrivi(g);
            EXPECT_EQ(contraddetto(fatti(g.righe, g.zFatte)), caso.atteso)
                << (epson ? "Epson: " : "Custom: ") << caso.nome;
        }
}

TEST(LuogoDocumento, anEmptyReceiptCountSaysNothingOfAnInvoice) {
    // An invoice's own reading before its closing, a reading right after it
    // with no receipt numbered: the invoice, numbered apart, lies in 43.
    for (const bool epson : {false, true}) {
        Giornale g;
        g.epson = epson;
        g.lista(43).lettura(43, 0);
        EXPECT_EQ(g.luogo(true), tra(43, 43)) << (epson ? "Epson" : "Custom");
        EXPECT_EQ(g.luogo(), tra(std::nullopt, std::nullopt)) << (epson ? "Epson" : "Custom");
    }
}

TEST(LuogoDocumento, aClosingTheCustomRefusedIsNoClosing) {
    // Printed in 42 (its own reading), then a retry whose closing the printer
    // refused after a Z: still 42's; a closing whose link failed counts.
    Giornale g;
    g.lista(42).lettura(43, 0, 2).lettura(43).riga("3101 riga", "3101", 1).riga("3013", "ERR05", 1);
    EXPECT_EQ(g.luogo(), tra(42, 42));
    g.righe.last().risposta = QStringLiteral("ERR_TIMEOUT");
    EXPECT_EQ(g.luogo(), tra(43, 43));
}

Fatto letta(std::optional<qint64> aperta, std::optional<qint64> documenti = {},
            bool propria = false) {
    return {Fatto::Tipo::lettura, aperta, documenti, propria};
}
const Fatto kChiusa{Fatto::Tipo::chiusura, {}, {}, false};

TEST(LuogoDocumento, theRuleOnItsOwnFacts) {
    // Another sale's reading right before the closing is no proof of its own.
    EXPECT_EQ(dove({letta(42), kChiusa, letta(43, 1)}), tra(42, 43));
    // An unreadable reading of its own between hides an earlier own one.
    EXPECT_EQ(dove({letta(42, {}, true), letta({}, {}, true), kChiusa, letta(44, 2)}), tra(42, 44));
    // The highest bound below and the lowest above win.
    EXPECT_EQ(dove({letta(40),
                    {Fatto::Tipo::zProgramma, 41, {}, false},
                    kChiusa,
                    letta(45, 3),
                    letta(44, 0)}),
              tra(42, 43));
}

}  // namespace
}  // namespace tavolex::luogo
