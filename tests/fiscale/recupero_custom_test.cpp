// The table of the Custom retry's recovery: the printer's readings and what
// the journal says of this document's last attempt give the next step.
#include <gtest/gtest.h>

#include "fiscale/recupero_custom.h"

namespace tavolex::recupero {
namespace {

TEST(RecuperoCustom, theStateReading) {
    const struct {
        const char* r1012;
        const char* r1021;
        Stato stato;
    } casi[] = {
        {"ERR", "04", Stato::illeggibile}, {"err 05", "00", Stato::illeggibile},
        {"", "00", Stato::illeggibile},    {"A1", "00", Stato::illeggibile},
        {"1", "00", Stato::daPagare},      {" 4 ", "00", Stato::daPagare},
        {"5", "00", Stato::pagato},        {"6", "00", Stato::pagato},
        {"8", "00", Stato::bloccato},      {"0", " 04 ", Stato::fatturaAperta},
        {"0", "00", Stato::nessuno},       {"0", "ERR", Stato::nessuno},
        {"9", "04", Stato::altro},         {"1012", "1021", Stato::altro},
    };
    for (const auto& c : casi)
        EXPECT_EQ(stato(c.r1012, c.r1021), c.stato) << c.r1012 << " / " << c.r1021;
}

TEST(RecuperoCustom, aCounterProvesOnlyAMoveOfOne) {
    EXPECT_EQ(prova(7, 8), Prova::mosso);
    EXPECT_EQ(prova(7, 7), Prova::fermo);
    // Someone else printed too: nothing is proven.
    EXPECT_EQ(prova(7, 9), Prova::ignoto);
    EXPECT_EQ(prova(7, 6), Prova::ignoto);
    EXPECT_EQ(prova(std::nullopt, 8), Prova::ignoto);
    EXPECT_EQ(prova(7, std::nullopt), Prova::ignoto);
}

TEST(RecuperoCustom, theTable) {
    using C = ChiusuraProvata;
    // The journal's side: a receipt or an invoice; this document's whole one
    // (nobody printed since); its closing sent.
    const Giornale scontrino{false, false, false};
    const Giornale scontrinoIntero{false, true, false};
    const Giornale scontrinoChiuso{false, true, true};
    const Giornale fattura{true, false, false};
    const Giornale fatturaIntera{true, true, false};
    const Giornale fatturaChiusa{true, true, true};
    const struct {
        const char* riga;
        Lettura lettura;
        Giornale giornale;
        Passo passo;
    } casi[] = {
        // The state decides.
        {"state unreadable", {Stato::illeggibile}, scontrinoIntero, Passo::fermati},
        {"body open, unpaid", {Stato::daPagare}, scontrino, Passo::chiudiCorpo},
        {"body open, paid", {Stato::pagato}, fattura, Passo::chiudiCorpo},
        {"state 8", {Stato::bloccato}, scontrino, Passo::sblocca},
        {"this invoice, whole, open", {Stato::fatturaAperta}, fatturaIntera, Passo::chiudiFattura},
        {"an incomplete invoice open", {Stato::fatturaAperta}, fattura, Passo::abbandonaFattura},
        {"an invoice open, the document a receipt",
         {Stato::fatturaAperta},
         scontrinoIntero,
         Passo::abbandonaFattura},
        {"nothing open, this receipt's closing sent",
         {Stato::nessuno},
         scontrinoChiuso,
         Passo::verifica},
        {"nothing open, this invoice's closing sent",
         {Stato::nessuno},
         fatturaChiusa,
         Passo::verifica},
        {"nothing open, no closing sent", {Stato::nessuno}, scontrinoIntero, Passo::stampa},
        {"another state", {Stato::altro}, scontrinoChiuso, Passo::stampa},
        // A body closed here: the receipt counter read around it.
        {"closed here, moved, this whole receipt",
         {Stato::pagato, C::qui, Prova::mosso},
         scontrinoIntero,
         Passo::prendi},
        {"closed here, moved, incomplete",
         {Stato::pagato, C::qui, Prova::mosso},
         scontrino,
         Passo::annulla},
        {"closed here, moved, the document an invoice",
         {Stato::pagato, C::qui, Prova::mosso},
         fatturaIntera,
         Passo::annulla},
        {"closed here, unchanged",
         {Stato::daPagare, C::qui, Prova::fermo},
         scontrinoIntero,
         Passo::rileggi},
        {"closed here, unknown, this whole receipt",
         {Stato::pagato, C::qui, Prova::ignoto},
         scontrinoIntero,
         Passo::chiedi},
        {"closed here, unknown, incomplete",
         {Stato::pagato, C::qui, Prova::ignoto},
         scontrino,
         Passo::daProvare},
        {"read again: an invoice open",
         {Stato::fatturaAperta, C::nessuna, Prova::ignoto, true},
         fatturaIntera,
         Passo::chiudiFattura},
        {"read again: still open",
         {Stato::pagato, C::nessuna, Prova::ignoto, true},
         scontrino,
         Passo::nonChiuso},
        {"read again: nothing open",
         {Stato::nessuno, C::nessuna, Prova::ignoto, true},
         scontrinoChiuso,
         Passo::nonChiuso},
        // This document's closing, the counter it moves read by its attempt and now.
        {"its closing, moved",
         {Stato::nessuno, C::delTentativo, Prova::mosso},
         fatturaChiusa,
         Passo::prendi},
        {"its closing, unchanged",
         {Stato::nessuno, C::delTentativo, Prova::fermo},
         fatturaChiusa,
         Passo::stampa},
        {"its closing, unknown",
         {Stato::nessuno, C::delTentativo, Prova::ignoto},
         fatturaChiusa,
         Passo::chiedi},
        // A body an earlier recovery closed, its number lost.
        {"earlier recovery, moved",
         {Stato::altro, C::delRecupero, Prova::mosso},
         scontrino,
         Passo::annulla},
        {"earlier recovery, unchanged",
         {Stato::altro, C::delRecupero, Prova::fermo},
         scontrino,
         Passo::stampa},
        {"earlier recovery, unknown",
         {Stato::altro, C::delRecupero, Prova::ignoto},
         scontrino,
         Passo::daProvare},
        {"earlier recovery, unknown, others printed since",
         {Stato::altro, C::delRecupero, Prova::ignoto, false, true},
         scontrino,
         Passo::chiediIncompleto},
        {"earlier recovery, moved, others printed since",
         {Stato::altro, C::delRecupero, Prova::mosso, false, true},
         scontrino,
         Passo::annulla},
    };
    for (const auto& c : casi) EXPECT_EQ(decidi(c.lettura, c.giornale), c.passo) << c.riga;
}

}  // namespace
}  // namespace tavolex::recupero
