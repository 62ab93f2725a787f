#include <algorithm>
#include <functional>

#include "data/analisi_repo.h"
#include "data/luogo_giornale.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_epson.h"
#include "fiscale/registro_rt.h"
#include "fiscale/sostituite_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "giornale/comandi_custom.h"

namespace tavolex {

using namespace comandi_custom;
namespace ep = registro::epson;

namespace {

// The journal row that settles a Z sent that was not made (the counters
// said so, or the cashier): no printer command, named by the Z's row.
const QString kChiusuraNonFatta = QStringLiteral("CHIUSURA NON ESEGUITA R");

// The closures made, by a reading of either make; none when it reads none.
std::optional<qint64> fatte(const QString& risposta, bool epson) {
    if (epson) return EpsonReceiptBuilder::parseZCount(risposta);
    const std::optional<qint64> aperta = registro::zDa1104(risposta);
    if (!aperta) return std::nullopt;
    return *aperta - 1;
}

// The first journal row after closure `z` was made: the first reading that
// shows it made, after one that shows it not; past the last row when every
// reading shows it not made. None when no reading shows where it fell.
std::optional<qint64> rigaDopo(const QList<RtLog>& righe, const QString& lettura, qint64 z,
                               bool epson) {
    bool prima = false;
    for (const RtLog& r : righe) {
        if (r.comando != lettura) continue;
        const std::optional<qint64> f = fatte(r.risposta.value_or(QString()), epson);
        if (!f) continue;
        if (*f >= z) return prima ? std::optional<qint64>(r.id) : std::nullopt;
        prima = true;
    }
    if (!prima) return std::nullopt;
    return righe.last().id + 1;
}

// The closures made at the printer's keys: past the last record's closure
// `ultima`, up to the closure counter read now, each that no Z sent holds;
// the printer unread, up to the one before the highest Z sent (the reading
// before it showed those made).
// With no record yet, counted from the first closure a printed document
// stores (`primaDocumenti`, the one before it) or the first Z sent recorded
// now, whichever comes first; with a last record without number, only from
// that Z; else not at all. Not when a Z sent has no closure: which one it
// was is unknown.
QList<ChiusuraPersa> aiTasti(std::optional<qint64> ultima, std::optional<qint64> primaDocumenti,
                             const QList<ChiusuraPersa>& inviate, const QList<RtLog>& righe,
                             bool epson, const std::function<std::optional<qint64>()>& leggiOra) {
    QList<ChiusuraPersa> fatte;
    QSet<qint64> sue;
    for (const ChiusuraPersa& p : inviate) {
        if (!p.numeroZ) return fatte;
        sue.insert(*p.numeroZ);
    }
    if (!ultima && !sue.isEmpty()) ultima = *std::min_element(sue.cbegin(), sue.cend());
    if (primaDocumenti && (!ultima || *primaDocumenti < *ultima)) ultima = primaDocumenti;
    if (!ultima) return fatte;
    std::optional<qint64> adesso = leggiOra();
    for (const qint64 z : sue)
        if (!adesso || z - 1 > *adesso) adesso = z - 1;
    if (!adesso) return fatte;
    const QString& lettura = epson ? ep::kZ : kContatori;
    for (qint64 z = *ultima + 1; z <= *adesso; ++z)
        if (!sue.contains(z))
            fatte << ChiusuraPersa{0, z, std::nullopt, true, rigaDopo(righe, lettura, z, epson)};
    return fatte;
}

bool zInviata(const QString& comando) {
    return comando == kChiusuraGiornaliera || comando == ep::kChiusuraGiornaliera;
}

// The closure open at a reading of either make; none for any other row or
// a reading that gave nothing.
std::optional<qint64> aperta(const RtLog& r) {
    if (r.comando != kContatori && r.comando != ep::kZ) return std::nullopt;
    const std::optional<qint64> n = fatte(r.risposta.value_or(QString()), r.comando == ep::kZ);
    return n ? std::optional<qint64>(*n + 1) : std::nullopt;
}

}  // namespace

std::optional<RisultatoRt> StampaFiscale::_nonProvateAllaChiusura(const QList<registro::Voce>& voci,
                                                                  const QSet<qint64>& letti) {
    for (const registro::Voce& v : voci) {
        if (v.tipo != registro::Voce::Tipo::chiusura || !v.documentoId ||
            v.prova != recupero::Prova::ignoto || !v.leggibile || !letti.contains(v.riga))
            continue;
        return RisultatoRt{
            EsitoRt::errore,
            QStringLiteral("La stampante fiscale non ha dato il contatore che prova se ") +
                (v.fattura ? QStringLiteral("una fattura") : QStringLiteral("uno scontrino")) +
                QStringLiteral(
                    " di un tentativo interrotto è uscito, e dopo la chiusura non si potrebbe "
                    "più sapere: la chiusura non è stata eseguita. Riprova tra poco."),
            {},
            {}};
    }
    return std::nullopt;
}

QFuture<void> StampaFiscale::registraChiusuraNonFatta(ContoRepo& conto,
                                                      const ChiusuraPersa& persa) {
    return conto
        .logRt(kChiusuraNonFatta + QString::number(persa.riga), QStringLiteral("OK"),
               QStringLiteral("NO"), std::nullopt)
        .then([](qint64) {});
}

QFuture<void> StampaFiscale::segnaUscito(ContoRepo& conto, qint64 documentoId) {
    return conto.db().run([&conto, documentoId](Conn& c) {
        conto.segnaStampato(c, documentoId, std::nullopt,
                            luogo::diDocumento(c, conto.db(), documentoId).chiusura());
    });
}

std::optional<registro::Smentita> StampaFiscale::smentisciSeSmentito(ContoRepo& conto, Conn& c,
                                                                     qint64 documentoId) {
    const RtLogTable& l = conto.db().rtLog();
    const QList<RtLog> righe =
        l.select().where(l.documentoId.equals(documentoId)).orderBy({l.id.asc()}).get(c);
    const std::optional<registro::Smentita> smentita = registro::smentita(righe);
    if (!smentita) return std::nullopt;
    const QString riga = registro::kUscitoSmentito + QStringLiteral(" R%1").arg(smentita->riga);
    // Once only: put back to not printed, a later answer is a new one.
    for (const RtLog& r : righe)
        if (r.comando == riga) return std::nullopt;
    if (!conto.smentisciUscito(c, documentoId, riga, true)) return std::nullopt;
    return smentita;
}

void StampaFiscale::accertaChiusureOra() {
    try {
        ContoRepo& conto = _conto;
        conto.db()
            .run([&conto](Conn& c) {
                const RtLogTable& l = conto.db().rtLog();
                // Through the partial index of the printed documents no
                // close took, its condition repeated for it to serve: those
                // with no closure, and those voided since whose void is there.
                const QList<SqlRow> senza = c.select(QStringLiteral(
                    "SELECT d.id AS id FROM documenti AS d INDEXED BY ix_documenti_senza_chiusura "
                    "WHERE d.stato_fiscale = 'STAMPATO' AND d.chiusura_id IS NULL AND "
                    "d.rt_numero_z IS NULL AND d.tipo <> 'ANNULLO' UNION "
                    "SELECT o.id AS id FROM documenti AS a INDEXED BY ix_documenti_senza_chiusura "
                    "JOIN documenti AS o ON o.id = a.documento_rif_id "
                    "WHERE a.stato_fiscale = 'STAMPATO' AND a.chiusura_id IS NULL AND "
                    "a.tipo = 'ANNULLO' AND o.chiusura_id IS NULL AND o.rt_numero_z IS NULL"));
                for (const SqlRow& riga : senza) {
                    const qint64 id = riga.value(QStringLiteral("id")).toLongLong();
                    // Recorded printed on an answer its own readings since
                    // disprove: no record may take it.
                    if (smentisciSeSmentito(conto, c, id)) continue;
                    // Named as placed nowhere already: left so.
                    if (!l.select()
                             .where(l.documentoId.equals(id) &&
                                    l.comando.equals(kChiusuraNonAccertata))
                             .limit(1)
                             .get(c)
                             .isEmpty())
                        continue;
                    const luogo::Luogo dove = luogo::diDocumento(c, conto.db(), id);
                    const auto nonAccertata = [&](std::optional<qint64> da, qint64 a) {
                        conto.logRt(c, kChiusuraNonAccertata, QStringLiteral("OK"),
                                    QStringLiteral("%1 %2").arg(da.value_or(0)).arg(a), id);
                    };
                    if (const std::optional<qint64> z = dove.chiusura()) {
                        conto.chiusuraAccertata(c, id, *z);
                    } else if (dove.a) {
                        // Read past a close that may hold it: no record takes
                        // it, the next one names it (from the first closure
                        // when no reading came before it).
                        nonAccertata(dove.da, *dove.a);
                    } else if (!dove.da) {
                        // What the printer told contradicts itself: named
                        // between the closures its readings allow.
                        const QList<RtLog> righe = luogo::righeDi(c, conto.db(), id);
                        if (const auto tra = luogo::contraddetto(
                                luogo::fatti(righe, luogo::zFatte(c, conto.db(), righe))))
                            nonAccertata(tra->first, tra->second);
                    }
                }
            })
            .waitForFinished();
    } catch (...) {
        // The next close or start looks again.
    }
}

SospesiRt StampaFiscale::sospesiOra() {
    SospesiRt sospesi;
    try {
        // The look that places printed documents, as the close makes it:
        // the figures read after it are those the record takes.
        accertaChiusureOra();
        const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
        // The closure open now, when the last reading tells it and no Z
        // came after it.
        std::optional<qint64> ora;
        for (qsizetype i = righe.size() - 1; i >= 0 && !ora; --i) {
            if (zInviata(righe.at(i).comando)) break;
            ora = aperta(righe.at(i));
        }
        ContoRepo& conto = _conto;
        sospesi.stato = conto.db()
                            .run([&conto, ora](Conn& c) {
                                return AnalisiRepo(conto.db()).statoAllaChiusura(c, ora);
                            })
                            .result();
        const std::optional<IndirizzoRt> ind = _indirizzo();
        if (!ind) return sospesi;
        const QList<qint64> ids = registro::documenti(righe);
        const registro::Stampati stampati = _conto.stampati(ids).result();
        Sostituite tenute(_conto, std::nullopt);
        const QSet<qint64> sostituite = tenute.leggi(ids);
        const QList<registro::Voce> voci = ind->epson
                                               ? ep::aperte(righe, stampati, sostituite, {})
                                               : registro::aperte(righe, stampati, sostituite, {});
        using recupero::Passo;
        for (const registro::Voce& v : voci) {
            // The step the close's settling takes for it first, by the same
            // table and what the close knows of it.
            const Passo passo = recupero::decidi(
                v, _contestoDi(tenute, voci, v, {}, std::nullopt, false, {}, ind->epson));
            switch (passo) {
                case Passo::salta:
                case Passo::lasciaSostituita:
                    continue;
                case Passo::annullaVoce:
                case Passo::annullaAMano:
                case Passo::chiediPrecedente:
                    ++sospesi.daAnnullare;
                    continue;
                case Passo::diversa:
                    ++sospesi.fattureDiverse;
                    continue;
                default:
                    break;
            }
            // A body a recovery closed that is no whole document is voided
            // once a counter proves it numbered; nothing records it.
            if (v.tipo == registro::Voce::Tipo::parziale && !v.intero) {
                ++sospesi.daAnnullare;
                continue;
            }
            const bool registrato = passo == Passo::registraAltro ||
                                    passo == Passo::registraSostituita || passo == Passo::riprendi;
            if (registrato) {
                ++sospesi.registrati;
            } else {
                ++sospesi.documenti;
                if (v.fattura) ++sospesi.fatture;
            }
            if (v.documentoId) {
                // A proven receipt's number is known; an invoice's only by its reply.
                const QString nome = nomeTenuta(_conto.caricaDocumento(*v.documentoId).result(),
                                                v.fattura ? std::nullopt : v.numero);
                (registrato ? sospesi.nomiRegistrati : sospesi.nomiDocumenti) << nome;
            }
            if (v.z && ora && *v.z < *ora) {
                if (!sospesi.chiusurePrecedenti.contains(*v.z)) {
                    sospesi.chiusurePrecedenti << *v.z;
                    std::sort(sospesi.chiusurePrecedenti.begin(), sospesi.chiusurePrecedenti.end());
                }
            } else {
                ++sospesi.contati;
            }
        }
    } catch (...) {
        // Only the confirmation's words depend on it.
    }
    return sospesi;
}

// Every Z is in the journal before its first byte, the readings before it
// answered: one no record holds was sent and lost (a program stopped, its
// reply lost, its record failed). The readings around it tell whether it was
// made and its closure; where they do not, the closure counter read now. A Z
// made at the printer's keys has no row: the counter read now past the last
// record's closure tells it, or with no record yet past the first closure
// the program's documents store. A counter that shows a Z made beats the
// answer that said it was not.
std::optional<qint64> StampaFiscale::_chiusuraApertaOra(const IndirizzoRt& ind) {
    if (!_raggiungibile(ind)) return std::nullopt;
    const QString& lettura = ind.epson ? ep::kZ : kContatori;
    QString risposta;
    if (ind.epson) {
        GiornaleInCorso riga(_conto, {lettura}, std::nullopt);
        EpsonRtClient::Esito e;
        try {
            e = _epson.run(ind.ip, ind.porta, {lettura});
        } catch (const ErroreRt&) {
        }
        riga.concludi(e.risposte);
        risposta = e.risposte.value(0);
    } else {
        _custom.sessione(ind.ip, ind.porta, [&](CustomRtSessione& s) {
            risposta = inviaGiornalato(_conto, s, {lettura}, std::nullopt).value(0);
        });
    }
    return registro::chiusuraAperta(lettura, risposta);
}

QList<ChiusuraPersa> StampaFiscale::chiusurePerseOra() {
    QList<ChiusuraPersa> perse;
    try {
        const std::optional<IndirizzoRt> ind = _indirizzo();
        if (!ind) return perse;
        const bool epson = ind->epson;
        const QString& z = epson ? ep::kChiusuraGiornaliera : kChiusuraGiornaliera;
        const QString& lettura = epson ? ep::kZ : kContatori;
        ContoRepo& conto = _conto;
        // The highest closure the last records hold: a Z at or below it is
        // recorded (rows journalled before records named their Z).
        const auto [ultime, primaDocumenti] =
            conto.db()
                .run([&conto](Conn& c) {
                    const Chiusure& ch = conto.db().chiusure();
                    // A reopened record stands for no Z.
                    QList<Chiusura> lette = ch.select().orderBy({ch.id.desc()}).limit(8).get(c);
                    lette.removeIf([](const Chiusura& r) { return AnalisiRepo::riaperta(r); });
                    // With no record yet, the closures the program's documents
                    // store show those made at the keys since its first.
                    const std::optional<qint64> prima =
                        lette.isEmpty() ? AnalisiRepo(conto.db()).ultimaContata(c) : std::nullopt;
                    return std::pair(lette, prima);
                })
                .result();
        std::optional<qint64> registrata;
        for (const Chiusura& r : ultime)
            if (r.rtNumeroZ && (!registrata || *r.rtNumeroZ > *registrata))
                registrata = r.rtNumeroZ;
        const QList<RtLog> righe = conto.giornaleRecente(registro::kRigheLette).result();
        // A Z row before one a record names is older than that record. With
        // none named (rows journalled before records named their Z), one
        // sent before the last record was written is that record's.
        qint64 ultimaNominata = 0;
        for (const RtLog& r : righe)
            if (r.comando == z && r.chiusuraId) ultimaNominata = r.id;
        const auto registrataPrima = [&](const RtLog& riga) {
            if (ultimaNominata > 0) return riga.id < ultimaNominata;
            return !ultime.isEmpty() && riga.eseguitoIl.left(19) <= ultime.first().eseguitaIl;
        };
        QSet<QString> saldate;
        // The "No" about a close just made settles every Z sent before it.
        qint64 saldateFino = 0;
        for (const RtLog& r : righe) {
            if (!r.comando.startsWith(kChiusuraNonFatta)) continue;
            saldate.insert(r.comando);
            if (r.comando == kChiusuraNonFatta + QLatin1Char('0')) saldateFino = r.id;
        }
        // The closure counter read now, once, journalled.
        bool letto = false;
        std::optional<qint64> ora;
        const std::function<std::optional<qint64>()> leggiOra = [&] {
            if (letto) return ora;
            letto = true;
            if (const std::optional<qint64> aperta = _chiusuraApertaOra(*ind)) ora = *aperta - 1;
            return ora;
        };
        const auto nonFatta = [&](qint64 riga) {
            registraChiusuraNonFatta(_conto, ChiusuraPersa{riga, {}, {}, false, {}})
                .waitForFinished();
        };
        for (qsizetype i = 0; i < righe.size(); ++i) {
            const RtLog& riga = righe.at(i);
            if (riga.comando != z || riga.documentoId || riga.chiusuraId || registrataPrima(riga))
                continue;
            // Settled as not made, by the cashier or a reading: only a
            // counter read since that shows it made overrules that.
            const bool negata = saldate.contains(kChiusuraNonFatta + QString::number(riga.id)) ||
                                riga.id < saldateFino;
            // The Epson's close is one list journalled before its first byte,
            // the reading's reply written before its Z goes out: a reading of
            // that list still unanswered means its Z never went out.
            if (epson && i > 0 && righe.at(i - 1).id == riga.id - 1 &&
                righe.at(i - 1).comando == lettura && !righe.at(i - 1).risposta) {
                if (!negata) nonFatta(riga.id);
                continue;
            }
            // The readings of its own close: before it, and after it up to
            // the next Z.
            std::optional<qint64> prima;
            std::optional<qint64> totale;
            for (qsizetype j = i - 1; j >= 0 && righe.at(j).comando != z; --j) {
                const QString r = righe.at(j).risposta.value_or(QString());
                if (!epson && j == i - 1 && righe.at(j).comando == kTotali)
                    if (const auto t = totaliDa1004(r)) totale = t->totaleCent;
                if (righe.at(j).comando == lettura) {
                    prima = fatte(r, epson);
                    break;
                }
            }
            std::optional<qint64> dopo;
            bool zDopo = false;
            for (qsizetype k = i + 1; k < righe.size(); ++k) {
                if ((zDopo = righe.at(k).comando == z)) break;
                if (righe.at(k).comando == lettura) {
                    if ((dopo = fatte(righe.at(k).risposta.value_or(QString()), epson))) break;
                }
            }
            const QString risposta = riga.risposta.value_or(QString());
            const bool rifiutata = epson ? EpsonReceiptBuilder::isError(risposta)
                                         : rispostaDiErrore(risposta) &&
                                               CustomRtSessione::guasto(risposta) == std::nullopt;
            ChiusuraPersa persa{riga.id,
                                prima ? std::optional<qint64>(*prima + 1) : std::nullopt,
                                totale,
                                true,
                                {}};
            if (negata) {
                // Made, when the counter passed the closure read before it:
                // the first reading since, or the one read now when none
                // came before another Z was sent.
                if (rifiutata || !prima) continue;
                std::optional<qint64> letto = dopo;
                if (!letto && !zDopo) letto = leggiOra();
                if (!letto || *letto <= *prima || (registrata && *prima + 1 <= *registrata))
                    continue;
                perse << persa;
                continue;
            }
            if (rifiutata || (prima && dopo && *dopo == *prima)) {
                nonFatta(riga.id);
                continue;
            }
            if (!(prima && dopo && *dopo > *prima)) {
                const std::optional<qint64> adesso = leggiOra();
                if (adesso && prima && *adesso == *prima) {
                    nonFatta(riga.id);
                    continue;
                }
                if (adesso && !prima && registrata) {
                    // Its closure unread before it: the one after the last
                    // recorded, when the counter passed it.
                    if (*adesso <= *registrata) {
                        nonFatta(riga.id);
                        continue;
                    }
                    persa.numeroZ = *registrata + 1;
                }
                if (!adesso || (!prima && !registrata)) persa.provata = false;
            }
            if (persa.numeroZ && registrata && *persa.numeroZ <= *registrata) continue;
            perse << persa;
        }
        // Recorded oldest first: each record takes its closure's documents
        // and those before (every Z here has its closure once one is made
        // at the keys).
        const QList<ChiusuraPersa> tasti =
            aiTasti(ultime.isEmpty() ? std::nullopt : ultime.first().rtNumeroZ, primaDocumenti,
                    perse, righe, epson, leggiOra);
        if (!tasti.isEmpty()) {
            perse << tasti;
            std::stable_sort(perse.begin(), perse.end(),
                             [](const ChiusuraPersa& a, const ChiusuraPersa& b) {
                                 return *a.numeroZ < *b.numeroZ;
                             });
        }
    } catch (...) {
        // The database failed: the next start or close looks again.
    }
    return perse;
}

}  // namespace tavolex
