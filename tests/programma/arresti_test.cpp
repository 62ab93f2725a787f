// The program stopped at any moment, as a frozen tablet is ended from the task
// manager: the played twin (tests/programma/gemello.cpp) serves tables on one
// file, through the printer doubles on 127.0.0.1, and is killed with SIGKILL
// after a random delay or just after a named step. After each kill the file
// is checked with plain SQL and the next start must show what was stored.
//
// TAVOLEX_ARRESTI_GIRI sets the number of kill rounds (a long local run),
// TAVOLEX_ARRESTI_SEME replays a run.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <set>

#include "data/conto_repo.h"
#include "data/listino_repo.h"
#include "data/operatori_repo.h"
#include "db/database.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/escpos_double.h"
#include "percorsi_prova.h"
#include "support/test_db.h"

namespace tavolex::test {
namespace {

constexpr int kGiriPredefiniti = 22;

struct Casa {
    QTemporaryDir dir;

    QString documenti() const { return QDir(dir.path()).filePath(QStringLiteral("Documents")); }
    QString fileDb() const { return QDir(documenti()).filePath(TavolexDb::fileName); }

    QProcessEnvironment ambiente() const {
        QDir casa(dir.path());
        for (const char* c : {"Documents", ".config", ".local/share", ".cache", "runtime"})
            casa.mkpath(QString::fromLatin1(c));
        QFile::setPermissions(casa.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), casa.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), casa.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), casa.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), casa.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Rome"));
        return env;
    }
};

// ---- The file as plain SQL sees it ----

class File {
public:
    // Read-write, as the program opens it: a hot journal is rolled back.
    explicit File(const QString& percorso) {
        _ok = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &_db,
                              SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    }
    ~File() { sqlite3_close(_db); }
    bool ok() const { return _ok; }

    QList<QStringList> righe(const QString& sql, const QVariantList& parametri = {}) const {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(_db);
            return out;
        }
        for (int i = 0; i < parametri.size(); ++i) {
            const QByteArray testo = parametri[i].toString().toUtf8();
            sqlite3_bind_text(st, i + 1, testo.constData(), int(testo.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    }
    QString uno(const QString& sql, const QVariantList& parametri = {}) const {
        const auto r = righe(sql, parametri);
        return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
    }
    qint64 numero(const QString& sql, const QVariantList& parametri = {}) const {
        return uno(sql, parametri).toLongLong();
    }

private:
    sqlite3* _db = nullptr;
    bool _ok = false;
};

// The tables whose order holds rows, and a "-" for each counter bill that
// does: what the room must show taken.
QStringList tavoliOccupati(const File& f) {
    QStringList out;
    for (const QStringList& r : f.righe(QStringLiteral(
             "SELECT COALESCE(t.descrizione, '-') FROM comande c "
             "LEFT JOIN tavoli t ON t.id = c.tavolo_id "
             "WHERE c.stato IN ('APERTA', 'PRECONTO') "
             "AND EXISTS (SELECT 1 FROM comanda_righe r WHERE r.comanda_id = c.id)")))
        out << r.first();
    out.sort();
    return out;
}

// ---- A run of the twin ----

struct Esecuzione {
    QStringList righe;
    bool ucciso = false;
    int codice = -1;
    QString errori;
    QString momento;
};

class Prova : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray seme = qgetenv("TAVOLEX_ARRESTI_SEME");
        _seme = seme.isEmpty() ? std::random_device{}() : seme.toUInt();
        _caso.seed(_seme);
        const QByteArray giri = qgetenv("TAVOLEX_ARRESTI_GIRI");
        _giri = giri.isEmpty() ? kGiriPredefiniti : giri.toInt();
        _chiusiIniziali = _rt.chiusi().size();
    }

    void TearDown() override {
        if (HasFailure())
            std::printf("Replay with TAVOLEX_ARRESTI_SEME=%u\n", _seme);
        std::printf("%s\n", riassunto().toUtf8().constData());
    }

    QString riassunto() const {
        QStringList parti;
        for (auto it = _uccisioni.cbegin(); it != _uccisioni.cend(); ++it)
            parti << it.key() + QLatin1Char('=') + QString::number(it.value());
        return QStringLiteral(
                   "seme %1, giri %2, domande all'avvio %3, Z ai tasti %4, "
                   "uccisioni: %5")
            .arg(_seme)
            .arg(_giri)
            .arg(_domande)
            .arg(_zAiTasti)
            .arg(parti.join(QStringLiteral(" ")));
    }

    // The file through the project's own layer: created when absent or left
    // empty by a kill during its creation; every printer at the doubles.
    void prepara() {
        TavolexDb db(DbConnection{DbLocation::inFolder(_casa.documenti(), QDir::tempPath())});
        eseguiSql(db, QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1', porta = ?"),
                  {_cucina.porta()});
        eseguiSql(db,
                  QStringLiteral("UPDATE azienda SET rt_ip = '127.0.0.1', rt_modello = ?, "
                                 "rt_porta = ?"),
                  {_epsonAttiva ? QStringLiteral("EPSON") : QStringLiteral("CUSTOM"),
                   _epsonAttiva ? _epson.porta() : _rt.porta()});
        // The pre-bill on the first ticket printer.
        eseguiSql(db,
                  QStringLiteral("INSERT INTO impostazioni (chiave, valore) VALUES "
                                 "('preconto_stampante', '1') ON CONFLICT (chiave) DO UPDATE "
                                 "SET valore = excluded.valore"));
        if (_pin.isEmpty()) {
            OperatoriRepo operatori(db);
            _pin = *await(operatori.salva(QStringLiteral("Anna"), true)).pin;
            // The dish the twin serves with two choices (a row and two children).
            ListinoRepo listino(db);
            const qint64 tagliata = await(db.run([](Conn& c) {
                return c
                    .select(QStringLiteral("SELECT id FROM prodotti WHERE descrizione = "
                                           "'Tagliata di manzo'"))
                    .first()
                    .value(QStringLiteral("id"))
                    .toLongLong();
            }));
            await(listino.salvaScelta(true, QStringLiteral("Cottura"), std::nullopt,
                                      {{QStringLiteral("Al sangue")}, {QStringLiteral("Media")}},
                                      {tagliata}));
            await(listino.salvaScelta(true, QStringLiteral("Contorno"), std::nullopt,
                                      {{QStringLiteral("Patate")},
                                       {QStringLiteral("Insalata"), std::nullopt, 100}},
                                      {tagliata}));
        }
        const qint64 altrove = await(db.run([](Conn& c) {
            return c
                .select(QStringLiteral("SELECT (SELECT COUNT(*) FROM stampanti WHERE ip <> "
                                       "'127.0.0.1') + (SELECT COUNT(*) FROM azienda WHERE "
                                       "rt_ip <> '127.0.0.1') AS n"))
                .first()
                .value(QStringLiteral("n"))
                .toLongLong();
        }));
        ASSERT_EQ(altrove, 0);
        db.close().waitForFinished();
    }

    // Starts the twin; `uccidi` answers true when it must die now, given the
    // lines so far. Without it the run ends by itself.
    Esecuzione esegui(int giriTavoli, std::function<bool(const QStringList&)> uccidi,
                      int limiteMs = 180000) {
        QProcessEnvironment env = _casa.ambiente();
        env.insert(QStringLiteral("TAVOLEX_GEMELLO_PIN"), _pin.isEmpty() ? QStringLiteral("0000") : _pin);
        env.insert(QStringLiteral("TAVOLEX_GEMELLO_GIRI"), QString::number(giriTavoli));
        env.insert(QStringLiteral("TAVOLEX_GEMELLO_USCITO"),
                   ricevute() > stampati() ? QStringLiteral("si") : QStringLiteral("no"));
        env.insert(QStringLiteral("TAVOLEX_GEMELLO_DOMANDE"), QString::number(interrotti()));
        for (auto it = _ambienteGemello.cbegin(); it != _ambienteGemello.cend(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(TAVOLEX_GEMELLO), {});
        Esecuzione e;
        if (!p.waitForStarted(10000)) {
            e.errori = QStringLiteral("did not start");
            return e;
        }
        QElapsedTimer tempo;
        tempo.start();
        QByteArray resto;
        // The closure open on the printer when each receipt was seen: its
        // number starts again after each Z. (No Z is made while a sale runs.)
        QMap<qsizetype, int> chiusuraDi;
        const auto leggi = [&](const QString& r) {
            if (r.startsWith(QLatin1String("SCRITTO scontrino ")))
                chiusuraDi.insert(e.righe.size(), zStampante() + 1);
            e.righe << r;
        };
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(2);
            resto += p.readAllStandardOutput();
            qsizetype a;
            while ((a = resto.indexOf('\n')) >= 0) {
                leggi(QString::fromUtf8(resto.left(a)));
                resto.remove(0, a + 1);
            }
            if (uccidi && uccidi(e.righe)) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                e.ucciso = true;
                break;
            }
            if (tempo.elapsed() > limiteMs) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                e.errori = QStringLiteral("did not end in time");
                break;
            }
        }
        p.waitForFinished(20000);
        resto += p.readAllStandardOutput();
        for (const QByteArray& r : resto.split('\n'))
            if (!r.isEmpty()) leggi(QString::fromUtf8(r));
        e.errori += QString::fromUtf8(p.readAllStandardError()).right(4000);
        if (!e.ucciso && p.exitStatus() == QProcess::NormalExit) e.codice = p.exitCode();
        for (qsizetype i = 0; i < e.righe.size(); ++i) {
            if (!e.righe.at(i).startsWith(QLatin1String("SCRITTO "))) continue;
            _scritti << e.righe.at(i) +
                            (chiusuraDi.contains(i)
                                 ? QStringLiteral(" chiusura=%1").arg(chiusuraDi.value(i))
                                 : QString());
        }
        // A move or merge in flight at the kill may have been stored unseen:
        // its rows may be on either table.
        static const QRegularExpression inVolo(
            QStringLiteral("^PASSO (sposta_qui|unisci) (da=\\S+ a=\\S+)$"));
        for (qsizetype i = e.righe.size() - 1; i >= 0; --i) {
            const QString& r = e.righe.at(i);
            if (r.startsWith(QLatin1String("SCRITTO sposta ")) ||
                r.startsWith(QLatin1String("SCRITTO unione ")))
                break;
            const auto m = inVolo.match(r);
            if (!m.hasMatch()) continue;
            _scritti << (m.captured(1) == QLatin1String("unisci") ? QStringLiteral("SCRITTO unione ")
                                                                 : QStringLiteral("SCRITTO sposta ")) +
                            m.captured(2);
            break;
        }
        // A row's quantity or note in flight at the kill may have been stored
        // unseen: either value is right.
        static const QRegularExpression riga(QStringLiteral(
            "^PASSO (?:aggiungi_uno|togli_uno|nota) (tavolo=.*)$"));
        for (qsizetype i = e.righe.size() - 1; i >= 0; --i) {
            const QString& r = e.righe.at(i);
            if (!r.startsWith(QLatin1String("PASSO "))) continue;
            const auto m = riga.match(r);
            const bool visto = std::any_of(e.righe.cbegin() + i, e.righe.cend(), [](const QString& x) {
                return x.startsWith(QLatin1String("SCRITTO "));
            });
            if (m.hasMatch() && e.ucciso && !visto) {
                _scritti << (r.contains(QLatin1String(" nota=")) ? QStringLiteral("SCRITTO nota ")
                                                                 : QStringLiteral("SCRITTO quantita ")) +
                                m.captured(1) + QStringLiteral(" forse=1");
            }
            break;
        }
        _domande += e.righe.filter(QRegularExpression(QStringLiteral("^DOMANDA "))).size();
        return e;
    }

    // The documents the next start asks about.
    qint64 interrotti() const {
        if (!QFile::exists(_casa.fileDb())) return 0;
        File f(_casa.fileDb());
        return f.numero(QStringLiteral(
                            "SELECT COUNT(*) FROM documenti d JOIN comande c ON c.id = "
                            "d.comanda_id WHERE c.stato IN ('APERTA', 'PRECONTO') AND "
                            "d.stato_fiscale = 'ERRORE' AND d.rt_errore = ?"),
                        {kStampaInterrotta});
    }

    qint64 stampati() const {
        if (!QFile::exists(_casa.fileDb())) return 0;
        File f(_casa.fileDb());
        return f.numero(QStringLiteral(
            "SELECT COUNT(*) FROM documenti WHERE stato_fiscale = 'STAMPATO' AND tipo = "
            "'COMMERCIALE'"));
    }

    // What a kill may never leave.
    void controlla(const QString& dopo) {
        SCOPED_TRACE(dopo.toStdString());
        File f(_casa.fileDb());
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f.uno(QStringLiteral("PRAGMA integrity_check")), "ok");
        EXPECT_TRUE(f.righe(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
        EXPECT_EQ(f.numero(QStringLiteral("PRAGMA user_version")), 9);

        // Every write seen on screen is stored.
        static const QRegularExpression campi(QStringLiteral("(\\w+)=([^=]*?)(?= \\w+=|$)"));
        QList<QPair<QString, QMap<QString, QString>>> scritti;
        for (const QString& s : _scritti) {
            QMap<QString, QString> v;
            for (auto it = campi.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                v[m.captured(1)] = m.captured(2);
            }
            scritti.append({s.section(QLatin1Char(' '), 1, 1), v});
        }
        // Where the order of `tavolo` seen at line `i` may be now: moves and
        // merges seen later carry it on.
        const auto dove = [&scritti](qsizetype i, const QString& tavolo) {
            QStringList tavoli{tavolo};
            for (qsizetype j = i + 1; j < scritti.size(); ++j) {
                const auto& [tipo, v] = scritti.at(j);
                if ((tipo == QLatin1String("sposta") || tipo == QLatin1String("unione")) &&
                    tavoli.contains(v["da"]) && !tavoli.contains(v["a"]))
                    tavoli << v["a"];
            }
            return tavoli;
        };
        // "?, ?, …" for the tables, then the other values.
        const auto in = [](const QStringList& tavoli) {
            QStringList segni;
            for (qsizetype k = 0; k < tavoli.size(); ++k) segni << QStringLiteral("?");
            return segni.join(QStringLiteral(", "));
        };
        const auto valori = [](const QStringList& tavoli, const QVariantList& altri) {
            QVariantList out;
            for (const QString& t : tavoli) out << t;
            return out + altri;
        };
        // `valore` over the rows named `descrizione` in the live orders of
        // `tavoli` that meet `condizione`.
        const auto righeSu = [&](const QStringList& tavoli, const QString& descrizione,
                                 const QString& condizione,
                                 const QString& valore = QStringLiteral("COUNT(*)")) {
            return f.uno(QStringLiteral("SELECT %1 FROM comanda_righe r JOIN comande c ON c.id = "
                                        "r.comanda_id LEFT JOIN tavoli t ON t.id = c.tavolo_id "
                                        "WHERE COALESCE(t.descrizione, '-') IN (%2) AND "
                                        "r.descrizione = ? AND c.stato <> 'ANNULLATA' AND (%3)")
                             .arg(valore, in(tavoli), condizione),
                         valori(tavoli, {descrizione}));
        };
        QMap<QString, QStringList> daInviare;
        // The last quantity and note seen of each free item, and the one
        // before: a kill may leave either.
        struct Valore {
            qsizetype i = -1;
            QString ora;
            QString prima;
            bool forse = false;
        };
        QMap<QString, Valore> quantita;
        QMap<QString, Valore> note;
        for (qsizetype i = 0; i < scritti.size(); ++i) {
            const auto& [tipo, v] = scritti.at(i);
            if (tipo != QLatin1String("quantita") && tipo != QLatin1String("nota")) continue;
            Valore& x = (tipo == QLatin1String("quantita") ? quantita : note)[v["descrizione"]];
            x.prima = x.i < 0 ? (tipo == QLatin1String("quantita") ? QStringLiteral("1") : QString())
                              : x.ora;
            x.i = i;
            x.ora = v[tipo];
            x.forse = v.contains(QStringLiteral("forse"));
        }
        for (qsizetype i = 0; i < scritti.size(); ++i) {
            const auto& [tipo, v] = scritti.at(i);
            const std::string s = _scritti.at(i).toStdString();
            if (tipo == QLatin1String("riga")) {
                daInviare[v["tavolo"]] << v["descrizione"];
                const QStringList tavoli = dove(i, v["tavolo"]);
                EXPECT_GT(righeSu(tavoli, v["descrizione"], QStringLiteral("1")).toLongLong(), 0) << s;
            } else if (tipo == QLatin1String("opzioni")) {
                // The dish with its two options, in one order.
                const QStringList tavoli = dove(i, v["tavolo"]);
                EXPECT_GT(righeSu(tavoli, v["descrizione"],
                                  QStringLiteral("r.riga_padre_id IS NULL AND (SELECT "
                                                 "group_concat(f.descrizione, '+') FROM (SELECT "
                                                 "f.descrizione FROM comanda_righe f WHERE "
                                                 "f.riga_padre_id = r.id ORDER BY f.descrizione) "
                                                 "f) = 'Insalata+Media'"))
                              .toLongLong(),
                          0)
                    << s;
            } else if (tipo == QLatin1String("quantita") || tipo == QLatin1String("nota")) {
                const Valore& x = (tipo == QLatin1String("quantita") ? quantita : note)[v["descrizione"]];
                if (x.i != i || (x.forse && tipo == QLatin1String("nota"))) continue;
                const QStringList tavoli = dove(i, v["tavolo"]);
                QString stored = righeSu(tavoli, v["descrizione"], QStringLiteral("1"),
                                         tipo == QLatin1String("quantita")
                                             ? QStringLiteral("SUM(r.quantita)")
                                             : QStringLiteral("group_concat(r.nota, '|')"));
                if (tipo == QLatin1String("quantita")) stored = QString::number(stored.toDouble());
                if (x.forse) {
                    EXPECT_TRUE(stored == x.ora || stored == x.prima) << s << " " << stored.toStdString();
                } else {
                    // A gift splits the row in two: each part keeps the note.
                    const QStringList parti = stored.split(QLatin1Char('|'));
                    EXPECT_TRUE(tipo == QLatin1String("quantita")
                                    ? stored == x.ora
                                    : !parti.isEmpty() && parti.count(x.ora) == parti.size())
                        << s << " " << stored.toStdString();
                }
            } else if (tipo == QLatin1String("omaggio")) {
                const QStringList tavoli = dove(i, v["tavolo"]);
                EXPECT_EQ(righeSu(tavoli, v["descrizione"], QStringLiteral("r.omaggio <> 0")).toLongLong(), 1)
                    << s;
            } else if (tipo == QLatin1String("comanda")) {
                daInviare[v["tavolo"]].clear();
            } else if (tipo == QLatin1String("unione")) {
                daInviare[v["a"]] << daInviare.take(v["da"]);
            } else if (tipo == QLatin1String("sposta")) {
                daInviare[v["a"]] = daInviare.take(v["da"]);
            } else if (tipo == QLatin1String("inviata")) {
                // The rows seen on this visit went out with the ticket.
                const QStringList tavoli = dove(i, v["tavolo"]);
                for (const QString& descrizione : daInviare.take(v["tavolo"])) {
                    EXPECT_GT(righeSu(tavoli, descrizione, QStringLiteral("r.stampata_il IS NOT NULL"))
                                  .toLongLong(),
                              0)
                        << s << " " << descrizione.toStdString();
                }
            } else if (tipo == QLatin1String("preconto")) {
                const QStringList tavoli = dove(i, v["tavolo"]);
                // A product added since takes the order back to open.
                bool riaperta = false;
                for (qsizetype j = i + 1; j < scritti.size(); ++j)
                    riaperta = riaperta || (scritti.at(j).first == QLatin1String("comanda") &&
                                            tavoli.contains(scritti.at(j).second["tavolo"]));
                if (riaperta) continue;
                EXPECT_GT(f.numero(QStringLiteral(
                                       "SELECT COUNT(*) FROM comande c JOIN tavoli t ON t.id = "
                                       "c.tavolo_id WHERE t.descrizione IN (%1) AND c.stato IN "
                                       "('PRECONTO', 'CHIUSA')")
                                       .arg(in(tavoli)),
                                   valori(tavoli, {})),
                          0)
                    << s;
            } else if ((tipo == QLatin1String("chiusura") ||
                        tipo == QLatin1String("chiusura_persa")) &&
                       v["numero"] != QLatin1String("-")) {
                // A close shown done, or a lost one shown recorded: one record.
                EXPECT_EQ(
                    f.numero(QStringLiteral("SELECT COUNT(*) FROM chiusure WHERE rt_numero_z = ?"),
                             {v["numero"]}),
                    1)
                    << s;
            } else if (tipo == QLatin1String("scontrino") && v["numero"] != QLatin1String("-")) {
                // One receipt of that number in the closure it was seen in.
                EXPECT_EQ(
                    f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE stato_fiscale = "
                                            "'STAMPATO' AND rt_numero_doc = ? AND rt_numero_z = ?"),
                             {v["numero"], v["chiusura"]}),
                    1)
                    << s;
                // Paid as chosen on screen: a share by card, the rest in cash.
                if (!v["pagamento"].isEmpty()) {
                    EXPECT_EQ(f.numero(QStringLiteral(
                                           "SELECT COUNT(*) FROM documenti d JOIN "
                                           "documento_pagamenti p ON p.documento_id = d.id JOIN "
                                           "modalita_pagamento m ON m.id = p.modalita_id WHERE "
                                           "d.stato_fiscale = 'STAMPATO' AND d.rt_numero_doc = ? "
                                           "AND d.rt_numero_z = ? AND m.descrizione = ?"),
                                       {v["numero"], v["chiusura"], v["pagamento"]}),
                              1)
                        << s;
                }
            }
        }
        // What a kill may never leave: each query counts the cases found.
        struct MaiLasciato {
            const char* cosa;
            const char* sql;
        };
        const MaiLasciato mai[] = {
            {"a merge half done: the order merged away keeps a row or a document, or is open",
             "SELECT COUNT(*) FROM comande c WHERE c.nota LIKE 'Unito al tavolo %' AND "
             "(c.stato <> 'ANNULLATA' OR EXISTS (SELECT 1 FROM comanda_righe r WHERE "
             "r.comanda_id = c.id) OR EXISTS (SELECT 1 FROM documenti d WHERE "
             "d.comanda_id = c.id))"},
            {"a table with two open orders",
             "SELECT COUNT(*) FROM (SELECT tavolo_id FROM comande WHERE tavolo_id IS NOT NULL "
             "AND stato IN ('APERTA', 'PRECONTO') GROUP BY tavolo_id HAVING COUNT(*) > 1)"},
            {"a row without one option child per choice of its product, in its order, with "
             "its quantity",
             "SELECT COUNT(*) FROM comanda_righe r WHERE r.riga_padre_id IS NULL AND "
             "r.prodotto_id IN (SELECT prodotto_id FROM prodotti_scelte) AND (SELECT COUNT(*) "
             "FROM comanda_righe f WHERE f.riga_padre_id = r.id AND f.opzione_id IS NOT NULL "
             "AND f.comanda_id = r.comanda_id AND f.quantita = r.quantita) <> (SELECT COUNT(*) "
             "FROM prodotti_scelte ps WHERE ps.prodotto_id = r.prodotto_id)"},
            {"a child row in another order than its parent",
             "SELECT COUNT(*) FROM comanda_righe f JOIN comanda_righe p ON p.id = "
             "f.riga_padre_id WHERE f.comanda_id <> p.comanda_id"},
            {"a document without rows or payments",
             "SELECT COUNT(*) FROM documenti d WHERE NOT EXISTS (SELECT 1 FROM documento_righe "
             "r WHERE r.documento_id = d.id) OR NOT EXISTS (SELECT 1 FROM documento_pagamenti "
             "p WHERE p.documento_id = d.id)"},
            {"a document in a state the path never makes",
             "SELECT COUNT(*) FROM documenti WHERE stato_fiscale NOT IN ('STAMPATO', "
             "'DA_STAMPARE', 'ERRORE')"},
            {"a closed order without a printed document",
             "SELECT COUNT(*) FROM comande c WHERE c.stato IN ('CHIUSA') AND NOT EXISTS "
             "(SELECT 1 FROM documenti d WHERE d.comanda_id = c.id AND d.stato_fiscale = "
             "'STAMPATO')"},
            // The next issue of a bill replaces its unprinted document.
            {"an order with two unprinted documents",
             "SELECT COUNT(*) FROM (SELECT comanda_id FROM documenti WHERE stato_fiscale IN "
             "('DA_STAMPARE', 'ERRORE') GROUP BY comanda_id HAVING COUNT(*) > 1)"},
        };
        for (const MaiLasciato& m : mai)
            EXPECT_EQ(f.numero(QString::fromUtf8(m.sql)), 0) << m.cosa;

        // Each receipt the printer closed is stored as printed, but for the
        // one in flight at the kill, marked as interrupted before its first
        // byte; never one printed twice. One killed before its session began
        // stays "DA_STAMPARE", never printed, until its bill's next issue
        // replaces it.
        const qint64 sullaCarta = ricevute();
        const qint64 registrati = f.numero(QStringLiteral(
            "SELECT COUNT(*) FROM documenti WHERE stato_fiscale = 'STAMPATO' AND tipo = "
            "'COMMERCIALE'"));
        const qint64 inVolo = f.numero(
            QStringLiteral("SELECT COUNT(*) FROM documenti WHERE stato_fiscale = 'ERRORE' AND "
                           "rt_errore = ?"),
            {kStampaInterrotta});
        EXPECT_GE(sullaCarta, registrati);
        EXPECT_LE(sullaCarta, registrati + inVolo);
        EXPECT_LE(inVolo, 1);
        // No receipt stored as printed is voided on the printer.
        for (const DocumentoChiuso& d : chiusi()) {
            if (d.fattura || !d.annullato) continue;
            EXPECT_EQ(f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE "
                                              "stato_fiscale = 'STAMPATO' AND tipo = "
                                              "'COMMERCIALE' AND rt_numero_z = ? AND "
                                              "rt_numero_doc = ?"),
                               {d.numeroZ, d.numero}),
                      0)
                << "receipt " << d.numeroZ << "-" << d.numero << " voided on the printer";
        }
        // What the next start must show taken.
        _attesi = tavoliOccupati(f);
        _attesiPure.reset();
        // The one printed but not recorded is answered "Sì" and frees its table.
        if (sullaCarta > registrati) {
            const QString tavolo = f.uno(
                QStringLiteral("SELECT COALESCE(t.descrizione, '-') FROM documenti d JOIN "
                               "comande c ON c.id = d.comanda_id LEFT JOIN tavoli t ON t.id = "
                               "c.tavolo_id WHERE d.stato_fiscale = 'ERRORE' AND d.rt_errore = ?"),
                {kStampaInterrotta});
            // A share's receipt leaves the bill open: either room is right.
            _attesiPure = *_attesi;
            _attesi->removeOne(tavolo);
        }
    }

    // The start after a kill: no refusal, the question when due, the room as stored.
    void controllaAvvio(const Esecuzione& e) {
        SCOPED_TRACE(e.righe.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(e.righe.filter(QRegularExpression(QStringLiteral("^MESSAGGIO "))).isEmpty());
        EXPECT_TRUE(e.righe.filter(QRegularExpression(QStringLiteral("^BLOCCATO "))).isEmpty());
        const QStringList sala = e.righe.filter(QRegularExpression(QStringLiteral("^SALA ")));
        if (!sala.isEmpty() && _attesi) {
            const QString atteso = QStringLiteral("SALA occupati=") + _attesi->join(QLatin1Char(','));
            if (_attesiPure && sala.first() != atteso) {
                EXPECT_EQ(sala.first(),
                          QStringLiteral("SALA occupati=") + _attesiPure->join(QLatin1Char(',')));
            } else {
                EXPECT_EQ(sala.first(), atteso);
            }
        }
    }

    // One run killed at `momento`: "caso" after a random delay,
    // "stampa_chiusa" once the fiscal printer has closed a receipt, else just
    // after the named step; then the file and the next start are checked.
    void uccidiA(QString momento, int giro) {
        // The question is only asked when the last kill left a print in flight
        // that no counter proves: the Custom's counters settle it at the start.
        if (momento == QLatin1String("risposta") && !_epsonAttiva)
            momento = QStringLiteral("stampa_chiusa");
        if (momento == QLatin1String("risposta")) {
            File f(_casa.fileDb());
            if (f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE stato_fiscale = "
                                        "'ERRORE' AND rt_errore = ?"),
                         {kStampaInterrotta}) == 0)
                momento = QStringLiteral("stampa_chiusa");
        }
        SCOPED_TRACE(QStringLiteral("giro %1, momento %2").arg(giro).arg(momento).toStdString());
        const int ritardo = std::uniform_int_distribution<int>(0, 30)(_caso);
        const int casoMs = std::uniform_int_distribution<int>(300, 8000)(_caso);
        QElapsedTimer visto;
        QElapsedTimer dallAvvio;
        dallAvvio.start();
        const qint64 prima = ricevute();
        const Esecuzione e = esegui(1000, [&](const QStringList& righe) {
            if (momento == QLatin1String("caso")) return dallAvvio.elapsed() >= casoMs;
            if (momento == QLatin1String("stampa_chiusa")) return ricevute() > prima;
            if (!visto.isValid()) {
                const QString passo = QStringLiteral("PASSO ") + momento;
                for (const QString& r : righe)
                    if (r == passo || r.startsWith(passo + QLatin1Char(' '))) visto.start();
                // Past the start's checks: later kills of this moment need a table.
                if (!visto.isValid()) return false;
            }
            return visto.elapsed() >= ritardo;
        });
        EXPECT_TRUE(e.ucciso) << "never reached " << momento.toStdString() << "\n"
                              << e.righe.join('\n').toStdString() << e.errori.toStdString();
        ++_uccisioni[momento];
        controllaAvvio(e);
        controlla(QStringLiteral("dopo l'uccisione al giro %1 (%2)").arg(giro).arg(momento));
        controllaChiusure(_zIniziale);
    }

    // Once more to the end: the tables left taken are served, nothing stays
    // in doubt, and the printer's journal holds each receipt once.
    void finoAllaFine() {
        const qint64 occupati = _attesi ? _attesi->size() : 0;
        const Esecuzione e = esegui(int(occupati) + 1, {});
        controllaAvvio(e);
        ASSERT_EQ(e.codice, 0) << e.righe.join('\n').toStdString() << e.errori.toStdString();
        controlla(QStringLiteral("ultimo giro"));
        controllaChiusure(zStampante());
        EXPECT_TRUE(_attesi->isEmpty()) << _attesi->join(',').toStdString();
        File f(_casa.fileDb());
        EXPECT_EQ(ricevute(),
                  f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE stato_fiscale = "
                                          "'STAMPATO' AND tipo = 'COMMERCIALE'")));
        EXPECT_TRUE(_rt.violazioni().isEmpty()) << _rt.violazioni().join('\n').toStdString();
        EXPECT_TRUE(_epson.violazioni().isEmpty()) << _epson.violazioni().join('\n').toStdString();
    }

    // The documents the fiscal printer in use has closed since the test
    // began, oldest first, and of them the receipts: the printer's receipt
    // number starts again after each Z, so they are counted one by one.
    std::vector<DocumentoChiuso> chiusi() const {
        std::vector<DocumentoChiuso> tutti = _epsonAttiva ? _epson.chiusi() : _rt.chiusi();
        tutti.erase(tutti.begin(),
                    tutti.begin() + qsizetype(std::min(_chiusiIniziali, tutti.size())));
        return tutti;
    }
    qint64 ricevute() const {
        const std::vector<DocumentoChiuso> tutti = chiusi();
        return std::count_if(tutti.cbegin(), tutti.cend(),
                             [](const DocumentoChiuso& d) { return !d.fattura; });
    }

    // The closures the fiscal printer in use has made, and the commands it got.
    int zStampante() const { return _epsonAttiva ? int(_epson.z()) : _rt.z(); }
    qsizetype comandiRt() const {
        return _epsonAttiva ? _epson.comandi().size() : _rt.comandi().size();
    }

    // The fiscal printer carries out its command `n` (counted over its life)
    // and never answers it.
    void senzaRisposta(int n) {
        if (_epsonAttiva) {
            _epson.inietta(n, {EpsonDouble::Guasto::silenzio});
        } else {
            _rt.inietta(n, {CustomDouble::Guasto::silenzio});
        }
    }

    // Every Z the printer made has at most one record, every one up to
    // `registrate` exactly one: with its closure's number, the printer's
    // total of that closure (the Custom's, read before its Z) and that
    // closure's documents, all of them and no other (but for a print in
    // flight, not yet known); no record of a Z the printer never made, nor
    // of one made at its keys before the program first printed.
    void controllaChiusure(int registrate) {
        SCOPED_TRACE(QStringLiteral("closures up to %1 recorded, %2 made")
                         .arg(registrate)
                         .arg(zStampante())
                         .toStdString());
        File f(_casa.fileDb());
        ASSERT_TRUE(f.ok());
        // The printer's documents by closure, and their total.
        QMap<int, int> sullaCarta;
        QMap<int, qint64> totaleSullaCarta;
        std::optional<int> primaStampa;
        for (const DocumentoChiuso& d : chiusi()) {
            if (!primaStampa) primaStampa = d.numeroZ;
            if (d.annullato) continue;
            ++sullaCarta[d.numeroZ];
            totaleSullaCarta[d.numeroZ] += d.totaleCent;
        }
        // A Z the program has nothing to do with.
        const auto estranea = [&](int n) {
            return _zAMano.count(n) && (!primaStampa || n < *primaStampa);
        };
        const qint64 inVolo = f.numero(
            QStringLiteral("SELECT COUNT(*) FROM documenti WHERE stato_fiscale = 'ERRORE' AND "
                           "rt_errore = ?"),
            {kStampaInterrotta});
        QMap<int, int> perNumero;
        for (const QStringList& r :
             f.righe(QStringLiteral("SELECT id, rt_numero_z, COALESCE(totale_rt_cent, ''), "
                                    "num_documenti FROM chiusure ORDER BY id"))) {
            const QString id = r.at(0);
            ASSERT_FALSE(r.at(1).isEmpty())
                << "a record without its closure's number, id " << id.toStdString();
            const int n = r.at(1).toInt();
            EXPECT_TRUE(n > _zIniziale && n <= zStampante())
                << "a record of Z " << n << " the printer never made";
            EXPECT_FALSE(estranea(n))
                << "a record of Z " << n << " made at the keys before the program printed";
            EXPECT_EQ(++perNumero[n], 1) << "Z " << n << " recorded twice";
            if (!_epsonAttiva && _zAMano.count(n)) {
                // Made at the keys: no total read before it, or its closure's.
                EXPECT_TRUE(r.at(2).isEmpty() || r.at(2).toLongLong() == totaleSullaCarta.value(n))
                    << "Z " << n << " made at the keys: the total stored " << r.at(2).toStdString();
            } else if (!_epsonAttiva) {
                const std::optional<qint64> totale = _rt.totaleZ(n);
                EXPECT_EQ(r.at(2), totale ? QString::number(*totale) : QStringLiteral("?"))
                    << "Z " << n << ": the printer's total stored";
            }
            // Its documents: the closure's own, as many as the printer numbered in it.
            EXPECT_EQ(
                f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE chiusura_id = ? "
                                        "AND (rt_numero_z IS NULL OR rt_numero_z <> ?)"),
                         {id, n}),
                0)
                << "Z " << n << " holds documents of another closure";
            const qint64 suoi =
                f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE chiusura_id = ? "
                                        "AND tipo IN ('COMMERCIALE', 'FATTURA')"),
                         {id});
            EXPECT_TRUE(suoi <= sullaCarta.value(n) && suoi + inVolo >= sullaCarta.value(n))
                << "Z " << n << ": " << suoi << " documents recorded, " << sullaCarta.value(n)
                << " on the printer";
            EXPECT_EQ(
                r.at(3).toLongLong(),
                f.numero(QStringLiteral("SELECT COUNT(*) FROM documenti WHERE chiusura_id = ? "
                                        "AND tipo IN ('COMMERCIALE', 'FATTURA', 'RESO')"),
                         {id}))
                << "Z " << n << ": the count it stores";
        }
        for (int n = _zIniziale + 1; n <= registrate; ++n) {
            if (estranea(n)) continue;
            EXPECT_EQ(perNumero.value(n), 1) << "Z " << n << " the printer made has no record";
        }
    }

    // The cashier makes a daily closure at the printer's keys, as he always
    // did (the printer refuses it while a document is open).
    void zAiTasti() {
        const bool fatta = _epsonAttiva ? _epson.chiusuraAMano() : _rt.chiusuraAMano();
        if (!fatta) return;
        _zAMano.insert(zStampante());
        ++_zAiTasti;
    }

    // One run that sells at the counter and then runs the day close, killed
    // once the fiscal printer got the close's command `k` (carried out, its
    // reply never sent); then the file is checked. Its start settles what the
    // last kill left: a Z made and unanswered is recorded under its own
    // closure and told once, before this close. False when the close ended
    // before its command `k`: every Z then has its record.
    bool chiusuraUccisa(int k) {
        SCOPED_TRACE(
            QStringLiteral("the day close killed after its command %1").arg(k).toStdString());
        const QString via = QDir(_casa.dir.path()).filePath(QStringLiteral("via"));
        QFile::remove(via);
        _ambienteGemello = {
            {QStringLiteral("TAVOLEX_GEMELLO_CHIUSURA"), QStringLiteral("si")},
            {QStringLiteral("TAVOLEX_GEMELLO_VIA"), via},
            {QStringLiteral("TAVOLEX_GEMELLO_ZFATTE"), QString::number(zStampante())}};
        std::optional<qsizetype> da;
        int zAlVia = 0;
        const Esecuzione e = esegui(1, [&](const QStringList& righe) {
            if (!da) {
                // The close is confirmed once the printer will hold back the reply.
                if (!righe.contains(QStringLiteral("PASSO chiusura_z"))) return false;
                da = comandiRt();
                zAlVia = zStampante();
                senzaRisposta(int(*da) + k);
                QFile segnale(via);
                EXPECT_TRUE(segnale.open(QIODevice::WriteOnly));
                return false;
            }
            return comandiRt() >= *da + k;
        });
        _ambienteGemello.clear();
        if (_epsonAttiva) {
            _epson.togliGuasti();
        } else {
            _rt.togliGuasti();
        }
        const std::string righe = e.righe.join('\n').toStdString() + e.errori.toStdString();
        controllaAvvio(e);
        EXPECT_TRUE(da) << "never reached the day close\n" << righe;
        EXPECT_TRUE(e.righe.filter(QRegularExpression(QStringLiteral("^INATTESO "))).isEmpty())
            << righe;
        if (_zInVolo) {
            // Recorded at the start, before this close, and told once.
            const qsizetype z = e.righe.indexOf(QStringLiteral("PASSO chiusura_z"));
            const QStringList prima = e.righe.mid(0, z < 0 ? e.righe.size() : z);
            EXPECT_EQ(prima.count(QStringLiteral("SCRITTO chiusura_persa numero=") +
                                  QString::number(*_zInVolo)),
                      1)
                << righe;
        }
        _zInVolo.reset();
        if (e.ucciso) {
            ++_uccisioni[QStringLiteral("chiusura")];
            controlla(QStringLiteral("after the day close's command %1").arg(k));
            controllaChiusure(zAlVia);
            if (zStampante() > zAlVia) _zInVolo = zStampante();
            return true;
        }
        EXPECT_EQ(e.codice, 0) << righe;
        EXPECT_EQ(
            e.righe.filter(QRegularExpression(QStringLiteral("^SCRITTO chiusura numero=\\d+$")))
                .size(),
            1)
            << righe;
        controlla(QStringLiteral("after a whole day close"));
        controllaChiusure(zStampante());
        return false;
    }

    // After a kill fell on the Z of a day close (made, never answered): the
    // next start and close cannot read the printer's counters (refused)
    // until the close asks whether that Z was made, and the cashier answers
    // "No", wrongly; the close then goes on to its own Z and ends by itself.
    // Every Z keeps its own record with only its closure's documents.
    void chiusuraRispostaSbagliata() {
        SCOPED_TRACE("the day close's question answered wrongly");
        const QString domanda = QDir(_casa.dir.path()).filePath(QStringLiteral("domanda_z"));
        QFile::remove(domanda);
        _ambienteGemello = {
            {QStringLiteral("TAVOLEX_GEMELLO_CHIUSURA"), QStringLiteral("si")},
            {QStringLiteral("TAVOLEX_GEMELLO_ZFATTE"), QString::number(zStampante())},
            {QStringLiteral("TAVOLEX_GEMELLO_DOMANDA_Z"), domanda},
            {QStringLiteral("TAVOLEX_GEMELLO_Z_SBAGLIATA"), QStringLiteral("si")}};
        // Each fault is for the next such command: so many, so many refused.
        for (int volta = 1; volta <= 40; ++volta) {
            _rt.iniettaSu(QStringLiteral("1104"), {CustomDouble::Guasto::err, "err 05"});
            _rt.iniettaSu(QStringLiteral("1004"), {CustomDouble::Guasto::err, "err 05"});
        }
        const qsizetype primoComando = _rt.comandi().size();
        // No sale: its receipt would read the counter first.
        const Esecuzione e = esegui(0, [&](const QStringList& righe) {
            if (!QFile::exists(domanda) && righe.contains(QStringLiteral("PASSO domanda_z"))) {
                _rt.togliGuasti();
                QFile segnale(domanda);
                EXPECT_TRUE(segnale.open(QIODevice::WriteOnly));
            }
            return false;
        });
        _ambienteGemello.clear();
        _rt.togliGuasti();
        _zInVolo.reset();
        const std::string righe =
            e.righe.join('\n').toStdString() + e.errori.toStdString() +
            "\nto the printer: " + _rt.comandi().mid(primoComando).join(' ').toStdString();
        controllaAvvio(e);
        EXPECT_EQ(e.codice, 0) << righe;
        EXPECT_TRUE(e.righe.filter(QRegularExpression(QStringLiteral("^INATTESO "))).isEmpty())
            << righe;
        EXPECT_FALSE(
            e.righe.filter(QRegularExpression(QStringLiteral("^DOMANDA chiusura .* fatta=no$")))
                .isEmpty())
            << "never asked about the Z left unanswered\n"
            << righe;
        ++_uccisioni[QStringLiteral("risposta_sbagliata")];
        controlla(QStringLiteral("after a wrong answer about a Z"));
        controllaChiusure(zStampante());
    }

    // The day close killed after each of its commands in turn, each run
    // restarting on what the last one left, until one ends by itself.
    void chiusureUccise() {
        ASSERT_NO_FATAL_FAILURE(prepara());
        _zIniziale = zStampante();
        // A Z at the keys before the program ever printed is none of its own;
        // those after it (one at least before the first close record) are.
        zAiTasti();
        int k = 1;
        bool negata = false;
        while (k <= 12 && !HasFatalFailure() && chiusuraUccisa(k)) {
            // Once a kill fell on the Custom's Z itself: then only a counter,
            // or the cashier, can say it was made.
            if (!_epsonAttiva && !negata && _zInVolo &&
                _rt.comandi().constLast() == QLatin1String("2002")) {
                negata = true;
                chiusuraRispostaSbagliata();
            }
            if (File(_casa.fileDb()).numero(QStringLiteral("SELECT COUNT(*) FROM chiusure")) == 0 ||
                moneta(3))
                zAiTasti();
            ++k;
        }
        EXPECT_LE(k, 12) << "the day close never ended";
        EXPECT_TRUE(negata || _epsonAttiva) << "no kill fell on the Z";
        // Each run made its Z: the killed ones after it went out, and the last.
        EXPECT_GE(zStampante() - _zIniziale, 2);
        EXPECT_TRUE(_rt.violazioni().isEmpty()) << _rt.violazioni().join('\n').toStdString();
        EXPECT_TRUE(_epson.violazioni().isEmpty()) << _epson.violazioni().join('\n').toStdString();
    }

    // True once in `n` draws.
    bool moneta(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_caso) == 0; }

    void usaEpson() {
        _epsonAttiva = true;
        _chiusiIniziali = _epson.chiusi().size();
    }

    Casa _casa;
    EscposDouble _cucina;
    CustomDouble _rt;
    EpsonDouble _epson;
    bool _epsonAttiva = false;
    std::size_t _chiusiIniziali = 0;
    QString _pin;
    QStringList _scritti;
    std::optional<QStringList> _attesi;
    std::optional<QStringList> _attesiPure;
    std::mt19937 _caso;
    unsigned _seme = 0;
    int _giri = kGiriPredefiniti;
    QMap<QString, int> _uccisioni;
    qsizetype _domande = 0;
    // What the twin's next runs are given besides the usual.
    QMap<QString, QString> _ambienteGemello;
    // The closures the printer had made before the test's first close, and
    // the one a kill left made and unanswered, if any.
    int _zIniziale = 0;
    std::optional<int> _zInVolo;
    // The closures made at the printer's keys.
    std::set<int> _zAMano;
    int _zAiTasti = 0;
};

TEST_F(Prova, TheFileLivesThroughKillsAtAnyMoment) {
    QElapsedTimer tempo;
    tempo.start();

    // Killed while the very first start creates the file: the next opening
    // finds it whole or creates it anew.
    {
        const int dopoMs = std::uniform_int_distribution<int>(0, 600)(_caso);
        QElapsedTimer t;
        const Esecuzione e = esegui(1000, [&](const QStringList&) {
            if (!t.isValid()) t.start();
            return t.elapsed() >= dopoMs;
        });
        ++_uccisioni[QStringLiteral("creazione")];
        if (QFile::exists(_casa.fileDb())) {
            File f(_casa.fileDb());
            const qint64 versione = f.numero(QStringLiteral("PRAGMA user_version"));
            EXPECT_TRUE(versione == 0 || versione == 9) << versione;
            if (versione == 9) {
                EXPECT_EQ(f.uno(QStringLiteral("PRAGMA integrity_check")), "ok");
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(prepara());
    // A Z at the printer's keys before the program ever printed: not its own.
    zAiTasti();

    // One whole path without a kill: it ends with every table free again.
    {
        const Esecuzione e = esegui(1, {});
        controllaAvvio(e);
        ASSERT_EQ(e.codice, 0) << e.righe.join('\n').toStdString() << e.errori.toStdString();
        ASSERT_TRUE(e.righe.contains(QStringLiteral("FINE")))
            << e.righe.join('\n').toStdString() << e.errori.toStdString();
        controlla(QStringLiteral("primo giro"));
        EXPECT_TRUE(_attesi->isEmpty());
        // Every part of the path was played: a dish with options, a glass,
        // a free item with one more and one less, a note and a gift, a move, a
        // merge, a bill in two shares by card and in cash, a counter sale.
        for (const char* atteso :
             {"^SCRITTO sposta ", "^SCRITTO unione ", "^SCRITTO scontrino .* pagamento=Carta resta=",
              "^SCRITTO scontrino tavolo=\\d+ .* pagamento=Contanti$",
              "^SCRITTO scontrino tavolo=- ", "^SCRITTO riga tavolo=- ", "^SCRITTO opzioni ",
              "^SCRITTO riga .* · calice$", "^SCRITTO quantita .* quantita=1$", "^SCRITTO nota ",
              "^SCRITTO omaggio "}) {
            EXPECT_FALSE(
                e.righe.filter(QRegularExpression(QString::fromUtf8(atteso))).isEmpty())
                << atteso << "\n"
                << e.righe.join('\n').toStdString();
        }
    }

    // The moments that matter, in turn: the receipt closed on the printer
    // but not yet recorded is followed by a kill while its question is answered.
    const QStringList momenti = {
        QStringLiteral("caso"),          QStringLiteral("invio_cucina"),
        QStringLiteral("stampa_chiusa"), QStringLiteral("risposta"),
        QStringLiteral("opzioni"),       QStringLiteral("scontrino"),
        QStringLiteral("aggiungi"),      QStringLiteral("calice"),
        QStringLiteral("apri_tavolo"),   QStringLiteral("voce_libera"),
        QStringLiteral("stampa_chiusa"), QStringLiteral("aggiungi_uno"),
        QStringLiteral("conto"),         QStringLiteral("togli_uno"),
        QStringLiteral("coperti"),       QStringLiteral("nota"),
        QStringLiteral("preconto"),      QStringLiteral("omaggio"),
        QStringLiteral("banco"),         QStringLiteral("sposta_qui"),
        QStringLiteral("unisci"),        QStringLiteral("pagamento"),
    };
    // Between kills the cashier now and then makes a Z at the printer's keys,
    // the first before any close record, one over a receipt closed on the
    // printer but not yet recorded; each is recorded at a later start.
    zAiTasti();
    bool sullaStampaChiusa = false;
    for (int giro = 0; giro < _giri && !HasFatalFailure(); ++giro) {
        uccidiA(momenti.at(giro % momenti.size()), giro);
        const bool interrotta = momenti.at(giro % momenti.size()) == QLatin1String("stampa_chiusa");
        if ((interrotta && !sullaStampaChiusa) || moneta(4)) zAiTasti();
        sullaStampaChiusa = sullaStampaChiusa || interrotta;
    }

    finoAllaFine();
    std::printf("Tempo: %lld ms\n", static_cast<long long>(tempo.elapsed()));
}

// The same kill with the other make of fiscal printer: the receipt closed on
// the printer but not recorded is settled at the next start, by the printer's
// counters where they prove it, else by one question ("Sì" records it); the
// database then holds every receipt the printer closed, once.
TEST_F(Prova, AnEpsonReceiptClosedButNotRecordedIsSettledAtTheNextStart) {
    usaEpson();
    ASSERT_NO_FATAL_FAILURE(prepara());
    for (int giro = 0; giro < 2 && !HasFatalFailure(); ++giro)
        uccidiA(QStringLiteral("stampa_chiusa"), giro);
    // Once more, then a Z at the printer's keys that night: no counter
    // proves it any more, and the answer files it under its own closure.
    uccidiA(QStringLiteral("stampa_chiusa"), 2);
    zAiTasti();
    finoAllaFine();
    // At most one question per kill.
    EXPECT_LE(_domande, 3);
}

// The day close stopped after each command it sends, on either make: every Z
// the printer made has exactly one record, under its own number, with the
// documents of that closure and (the Custom) the printer's total read before
// it; no two days merged, no record of a Z never made. On the Custom a Z
// whose kill left it unanswered is once denied by the cashier at the next
// close, while the counters are unreadable: the counter read once it answers
// again beats that "No".
TEST_F(Prova, EveryZTheDayCloseMadeHasOneRecordThroughKillsAfterEachOfItsCommands) {
    chiusureUccise();
}

TEST_F(Prova, EveryZTheEpsonDayCloseMadeHasOneRecordThroughKillsAfterEachOfItsCommands) {
    usaEpson();
    chiusureUccise();
}

}  // namespace
}  // namespace tavolex::test
