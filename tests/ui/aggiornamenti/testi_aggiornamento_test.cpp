/*
 * Checks the pure text and version functions behind the update screens through tables of inputs
 * and expected results, then the wrapping of their button row. No service, database or network
 * takes part; the current time is passed in as an argument, so the results do not depend on the
 * day the tests run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/aggiornamenti/pezzi_aggiornamento.h"
#include "screens/aggiornamenti/testi_aggiornamento.h"

using namespace tavolex;
using namespace tavolex::ui::aggiornamento;

namespace {

// Size and date keep their defaults, so a test that needs them sets them itself.
VersioneOnline versione(qint64 build) {
    VersioneOnline v;
    v.versione = QStringLiteral("1.0.14");
    v.build = build;
    return v;
}

}  // namespace

TEST(TestiAggiornamento, ANewerBuildAndACompulsoryOne) {
    struct Caso {
        qint64 installata;
        std::optional<qint64> online;
        bool obbligatorio;
        bool nuova;
        bool obbligatoria;
    };
    // The flag counts only together with a higher build: 17 against 18 with the flag set is
    // compulsory, while 17 against 17 or 16 is not even new.
    const Caso casi[] = {
        {17, std::nullopt, false, false, false},
        {17, std::nullopt, true, false, false},
        {17, 18, false, true, false},
        {17, 18, true, true, true},
        // An equal build is never newer, whatever the flag says.
        {17, 17, true, false, false},
        {17, 16, true, false, false},
    };
    for (const Caso& c : casi) {
        const auto online = c.online ? std::optional(versione(*c.online)) : std::nullopt;
        EXPECT_EQ(nuova(c.installata, online), c.nuova)
            << c.installata << " " << c.online.value_or(-1);
        EXPECT_EQ(obbligatoria(c.installata, online, c.obbligatorio), c.obbligatoria)
            << c.installata << " " << c.online.value_or(-1) << " " << c.obbligatorio;
    }
}

TEST(TestiAggiornamento, MegabytesRoundHalfAwayFromZeroAndNothingIsNoSize) {
    // A megabyte here is 1048576 bytes: 80000000 / 1048576 is about 76.3, shown as 76. Exactly
    // half, 524288, goes up to 1 and one byte less goes down to 0. Zero and negative sizes give an
    // empty text, unlike a small positive size, which reads "0 MB". The last case does not fit in
    // 32 bits.
    const std::pair<qint64, const char*> casi[] = {
        {80000000, "76 MB"},       {524288, "1 MB"},  {524287, "0 MB"},
        {100000, "0 MB"},          {0, ""},           {-5, ""},
        {1048576, "1 MB"},         {1572864, "2 MB"}, {104857600, "100 MB"},
        {5368709120LL, "5120 MB"},
    };
    for (const auto& [byte, atteso] : casi) EXPECT_EQ(mb(byte), QString::fromUtf8(atteso)) << byte;
}

TEST(TestiAggiornamento, ItalianDatesFromIsoTexts) {
    // The day is taken as written: the time is dropped, and the trailing Z does not move 31
    // December into the next year. Impossible days and months or days without two digits give an
    // empty text.
    const std::pair<const char*, const char*> casi[] = {
        {"2026-03-05", "05/03/2026"},
        {"2026-03-05T10:30:00", "05/03/2026"},
        {"2026-12-31T23:59:59Z", "31/12/2026"},
        {"", ""},
        {"5 marzo 2026", ""},
        {"2026-02-30", ""},
        {"2026-3-5", ""},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(dataIt(QString::fromUtf8(testo)), QString::fromUtf8(atteso)) << testo;
}

TEST(TestiAggiornamento, TheLastCheckReadsTodayOrItsDate) {
    const QDateTime adesso(QDate(2026, 12, 14), QTime(20, 30));
    // What counts is the calendar day, not the hours gone by: midnight is 20 and a half hours
    // before adesso and still reads "oggi".
    const std::pair<std::optional<QDateTime>, const char*> casi[] = {
        {std::nullopt, "mai"},
        {QDateTime(QDate(2026, 12, 14), QTime(9, 5)), "oggi 09:05"},
        {QDateTime(QDate(2026, 12, 14), QTime(0, 0)), "oggi 00:00"},
        {QDateTime(QDate(2026, 12, 4), QTime(21, 40)), "04/12/2026 21:40"},
        // The same day of another year is not today.
        {QDateTime(QDate(2025, 12, 14), QTime(9, 5)), "14/12/2025 09:05"},
    };
    for (const auto& [quandoCheck, atteso] : casi)
        EXPECT_EQ(quando(quandoCheck, adesso), QString::fromUtf8(atteso)) << atteso;
}

TEST(TestiAggiornamento, TheOfferLineTheAmountAndTheOpenBills) {
    VersioneOnline v = versione(18);
    v.byte = 80000000;
    v.data = QStringLiteral("2026-03-05");
    EXPECT_EQ(fatti(QStringLiteral("1.0.13"), v),
              QStringLiteral("Dalla 1.0.13 · 76 MB · pubblicata il 05/03/2026"));
    // An unreadable date removes its whole part, separator included, and a size of 0 does the same
    // below.
    v.data = QStringLiteral("presto");
    EXPECT_EQ(fatti(QStringLiteral("1.0.13"), v), QStringLiteral("Dalla 1.0.13 · 76 MB"));
    v.byte = 0;
    EXPECT_EQ(fatti(QStringLiteral("1.0.13"), v), QStringLiteral("Dalla 1.0.13"));

    // Nothing received still reads "0 MB", where mb(0) alone would be empty. A total of 0 drops
    // the "di" part.
    EXPECT_EQ(ricevuti(0, 80000000), QStringLiteral("0 MB di 76 MB"));
    EXPECT_EQ(ricevuti(3145728, 0), QStringLiteral("3 MB"));
    EXPECT_EQ(ricevuti(0, 0), QStringLiteral("0 MB"));

    EXPECT_EQ(contiAperti(0), QString());
    EXPECT_EQ(contiAperti(1),
              QStringLiteral("1 conto aperto: resta salvato e lo ritrovi dopo l'aggiornamento."));
    EXPECT_EQ(contiAperti(2),
              QStringLiteral("2 conti aperti: restano salvati e li ritrovi dopo l'aggiornamento."));
}

TEST(PezziAggiornamento, TheButtonsStayRightAlignedWhenTheyWrap) {
    QWidget riga;
    auto* a = new QPushButton(QStringLiteral("Chiusura giornaliera"));
    auto* b = new QPushButton(QStringLiteral("Aggiorna"));
    // With the 8 pixel gap the two buttons need 230 + 8 + 130 = 368 pixels, so they share a row at
    // 600 and must wrap at 300.
    a->setFixedSize(230, 48);
    b->setFixedSize(130, 48);
    auto* colonna = new QVBoxLayout(&riga);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(tavolex::ui::aggiornamento::tasti({a, b}));
    colonna->addStretch(1);
    riga.show();
    for (int larghezza : {600, 300}) {
        riga.resize(larghezza, 300);
        // A wrap can change the row's height and so ask for another layout, hence more than one
        // round.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        auto destra = [&](QWidget* w) { return w->mapTo(&riga, QPoint(w->width() - 1, 0)).x(); };
        EXPECT_EQ(destra(b), larghezza - 1) << larghezza;
        if (larghezza == 600) {
            // At 600 the second button covers x 470 to 599 and the first ends at 461, which leaves
            // the 8 pixels 462 to 469 between them.
            EXPECT_EQ(destra(a) + 8, b->mapTo(&riga, QPoint()).x() - 1);
            EXPECT_EQ(a->y(), b->y());
        } else {
            EXPECT_EQ(destra(a), larghezza - 1);
            EXPECT_GT(b->y(), a->y());
        }
    }
}
