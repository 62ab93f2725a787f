#include "fiscale/registro_epson.h"

#include <algorithm>

#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"
#include "util/numero_cifre.h"

namespace tavolex::registro::epson {

using recupero::Prova;

bool inizioLista(const QList<RtLog>& righe, qsizetype i) {
    if (i < 0 || i + 2 >= righe.size() || righe.at(i).comando != kZ) return false;
    const QString& a = righe.at(i + 1).comando;
    const QString& b = righe.at(i + 2).comando;
    return (a == kAbbandona && b == kVerifica) || (a == kFatture && b == kAbbandona);
}

namespace {

QString risposta(const RtLog& riga) {
    return riga.risposta.value_or(QString());
}

bool riuscito(const QString& r) {
    return !r.trimmed().isEmpty() && !EpsonReceiptBuilder::isError(r);
}

// A command of a document's body: the opening, lines, discounts, texts,
// payments, the invoice's opening.
bool delCorpo(const QString& c) {
    static const QStringList prefissi{QStringLiteral("1085"), QStringLiteral("1080"),
                                      QStringLiteral("1083"), QStringLiteral("1078"),
                                      QStringLiteral("1084"), QStringLiteral("1089")};
    if (c.startsWith(kAnnullo)) return false;
    for (const QString& p : prefissi)
        if (c.startsWith(p)) return true;
    return false;
}

// What a row does to the counter of the kind: nothing, one more document,
// or it may have numbered one (or restarted the count).
Effetto effetto(const RtLog& riga, bool fattura, bool fatturaAperta) {
    const QString& c = riga.comando;
    const QString r = risposta(riga);
    if (c == kChiusuraGiornaliera) return Effetto::azzera;
    if (c == kFine) {
        // Each kind is numbered apart, as on the Custom: a receipt's closing
        // leaves the invoice counter where it was, an invoice's the receipts'.
        if (fattura != fatturaAperta) return Effetto::nulla;
        return riuscito(r) ? Effetto::numera : Effetto::forse;
    }
    // A void is a numbered document of the day's sequence.
    if (!fattura && c.startsWith(kAnnullo)) {
        if (AnnulloRt::eseguitoEpson(r)) return Effetto::numera;
        return r.trimmed().isEmpty() ? Effetto::forse : Effetto::nulla;
    }
    return Effetto::nulla;
}

void seguiFattura(const QString& comando, bool& aperta) {
    if (comando.startsWith(QStringLiteral("1089"))) aperta = true;
    if (comando == kFine || comando == kAbbandona) aperta = false;
}

// The closings that never went out: the replies so far are journalled
// before a closing is sent, so one after a body row still unanswered (a
// program stopped on the way) was not.
QSet<qsizetype> nonInviate(const QList<RtLog>& righe) {
    QSet<qsizetype> fuori;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (!inizioLista(righe, i)) continue;
        bool senzaRisposta = false;
        for (qsizetype j = i + 3; j < righe.size(); ++j) {
            const QString& c = righe.at(j).comando;
            if (c == kFine && senzaRisposta) fuori.insert(j);
            if (c == kFine || !delCorpo(c)) break;
            if (!righe.at(j).risposta) senzaRisposta = true;
        }
    }
    return fuori;
}

// What the rows after an item's closing (row `da`) prove of it.
void prova(const QList<RtLog>& righe, qsizetype da, Voce& v, const QSet<qsizetype>& fuori) {
    Conteggio conteggio{0, v.prima.has_value()};
    bool aperta = false;
    bool chiusuraGiornaliera = false;
    for (qsizetype j = da + 1; j < righe.size(); ++j) {
        const RtLog& r = righe.at(j);
        const QString& c = r.comando;
        if (c == kChiusuraGiornaliera) chiusuraGiornaliera = true;
        // Right after its closing, in its own attempt: nothing between but its
        // list's reading, answered.
        const bool subito = j == da + 2 && righe.at(da + 1).comando == letturaDi(v.fattura) &&
                            riuscito(risposta(righe.at(da + 1))) &&
                            righe.at(da + 1).documentoId == righe.at(da).documentoId &&
                            r.documentoId == righe.at(da).documentoId;
        if (c == kZ) leggiChiusura(v, conteggio, z(risposta(r)), chiusuraGiornaliera, subito);
        // Read right after the item's own closure, in the same attempt (a
        // list's abort of a body left open between).
        qsizetype p = j - 1;
        while (p > da && righe.at(p).comando == kAbbandona) --p;
        const bool accanto =
            p > da && righe.at(p).comando == kZ && v.z && z(risposta(righe.at(p))) == v.z;
        conta(v, conteggio,
              c == letturaDi(v.fattura) ? contatore(v.fattura, risposta(r)) : std::nullopt,
              fuori.contains(j) ? Effetto::nulla : effetto(r, v.fattura, aperta), accanto);
        seguiFattura(c, aperta);
    }
    finisci(v, conteggio);
}

// Whether a void of the receipt was proven made, or its check found it
// voided already; `iniziato`: a void went out with no such proof.
bool annullato(const QList<RtLog>& righe, qsizetype da, qint64 zv, qint64 numero, bool& iniziato) {
    for (qsizetype j = da + 1; j < righe.size(); ++j) {
        const QString& c = righe.at(j).comando;
        const QString r = risposta(righe.at(j)).trimmed();
        if (c.startsWith(kAnnullo) && c.size() >= 25 && c.mid(16, 4).toLongLong() == zv &&
            c.mid(21, 4).toLongLong() == numero) {
            if (AnnulloRt::eseguitoEpson(r)) return true;
            iniziato = true;
        }
        if (c.startsWith(kVerificaAnnullo) && c.size() >= 32 && c.mid(28, 4).toLongLong() == zv &&
            c.mid(24, 4).toLongLong() == numero && r.size() >= 5 &&
            r.startsWith(QStringLiteral("9205")) && r.at(4) == QChar('4'))
            return true;
    }
    return false;
}

// The closure last read at or before row `da`, with no day close since.
std::optional<qint64> chiusuraLettaA(const QList<RtLog>& righe, qsizetype da) {
    for (qsizetype k = da; k >= 0; --k) {
        if (righe.at(k).comando == kChiusuraGiornaliera) return std::nullopt;
        if (righe.at(k).comando == kZ) return z(risposta(righe.at(k)));
    }
    return std::nullopt;
}

// The counter before a list starting at `inizio` whose own reading was
// lost: the last reading of it that succeeded, with nothing between that may
// have numbered, and the closure read with it the one the list read
// (`zOra`): a close at the printer's keys since restarted that count.
std::optional<qint64> primaDi(const QList<RtLog>& righe, qsizetype inizio, bool fattura,
                              const QSet<qsizetype>& fuori, std::optional<qint64> zOra) {
    if (!zOra) return std::nullopt;
    // Read backwards, whether an invoice was open is not known: any closing
    // may have numbered one.
    const bool aperta = fattura;
    for (qsizetype j = inizio - 1; j >= 0; --j) {
        const RtLog& r = righe.at(j);
        if (r.comando == letturaDi(fattura))
            if (const auto n = contatore(fattura, risposta(r)))
                return chiusuraLettaA(righe, j) == zOra ? n : std::nullopt;
        if (!fuori.contains(j) && effetto(r, fattura, aperta) != Effetto::nulla)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

QList<Voce> aperte(const QList<RtLog>& righe, const Stampati& stampati,
                   const QSet<qint64>& sostituite, const QSet<qint64>& letti) {
    QList<Voce> voci;
    const QSet<qsizetype> fuori = nonInviate(righe);
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (!inizioLista(righe, i)) continue;
        const bool fattura = righe.at(i + 1).comando == kFatture;
        Voce v;
        v.tipo = Voce::Tipo::chiusura;
        v.fattura = fattura;
        v.prima = contatore(fattura, risposta(righe.at(fattura ? i + 1 : i + 2)));
        v.z = z(risposta(righe.at(i)));
        // The closure last read before it with no day close since: never its
        // key, only a later reading equal to it proves no close between.
        for (qsizetype k = i - 1; k >= 0 && !v.z && !v.zPrima; --k) {
            if (righe.at(k).comando == kChiusuraGiornaliera) break;
            if (righe.at(k).comando == kZ) v.zPrima = z(risposta(righe.at(k)));
        }
        // The body, every row acknowledged up to its closing. Its closing
        // missing after the last payment: the link may have failed on it.
        // Rows with no reply at all were written as the list went out by a
        // program stopped before its replies came: how far the printer got
        // only its counters tell; its closing did not go out.
        qsizetype j = i + 3;
        bool tutti = true;
        for (; j < righe.size(); ++j) {
            const QString& c = righe.at(j).comando;
            if (c == kFine || !delCorpo(c)) break;
            v.lista << c;
            if (!righe.at(j).risposta) continue;
            if (!riuscito(risposta(righe.at(j)))) {
                tutti = false;
                break;
            }
        }
        if (!tutti || v.lista.isEmpty() || fuori.contains(j)) continue;
        if (!v.prima) v.prima = primaDi(righe, i, fattura, fuori, v.z);
        const bool chiusa = j < righe.size() && righe.at(j).comando == kFine;
        if (!chiusa) {
            if (!v.lista.last().startsWith(QStringLiteral("1084"))) continue;
            --j;
        } else {
            v.lista << kFine;
            if (riuscito(risposta(righe.at(j)))) {
                v.prova = Prova::mosso;
                // Its counter lost before it, but read right after it in the
                // same list: the number it took.
                if (!v.prima && j + 1 < righe.size() &&
                    righe.at(j + 1).comando == letturaDi(fattura) &&
                    righe.at(j + 1).documentoId == righe.at(j).documentoId)
                    if (const auto dopo = contatore(fattura, risposta(righe.at(j + 1))))
                        v.prima = *dopo - 1;
            }
        }
        const RtLog& riga = righe.at(j);
        v.riga = riga.id;
        v.documentoId = riga.documentoId;
        v.quando = QDateTime::fromString(riga.eseguitoIl, Qt::ISODateWithMs);
        prova(righe, j, v, fuori);
        const bool sostituita = v.documentoId && sostituite.contains(*v.documentoId);
        // The user's answer stands in for a proof no counter gives (a reading
        // that still can is made first; a "Sì" stands once that reading
        // proved nothing, so its void is made, never asked again); a kept
        // invoice denied stays an item, to be let go.
        const std::optional<qsizetype> a =
            v.prova == Prova::ignoto ? ultimaRiga(righe, j, kRispostaIncompleto, v) : std::nullopt;
        const bool si = a && risposta(righe.at(*a)) == kSi;
        if (a && (!v.leggibile || (si && letti.contains(v.riga)))) {
            if (!si && !sostituita) continue;
            v.prova = si ? Prova::mosso : Prova::fermo;
            v.perRisposta = si;
            v.leggibile = false;
        }
        if (v.prova == Prova::fermo && !sostituita) continue;
        // The database holds the document printed.
        if (v.documentoId && stampati.contains(*v.documentoId)) continue;
        if (v.prova == Prova::mosso && !fattura && v.prima) v.numero = *v.prima + 1;
        if (v.numero && v.z && annullato(righe, j, *v.z, *v.numero, v.annulloIniziato)) continue;
        // Voided at the keys, and the closure read again after it cannot give
        // one to check it by: the cashier's act settles it.
        const std::optional<qsizetype> atto = ultimaRiga(righe, j, kAnnullatoAMano, v);
        v.annullatoAMano = atto.has_value();
        if (atto && !v.z && std::any_of(righe.begin() + *atto + 1, righe.end(), [](const RtLog& r) {
                return r.comando == kZ;
            }))
            continue;
        voci << v;
    }
    return voci;
}

std::optional<qint64> contatoreNoto(const QList<RtLog>& righe, bool fattura,
                                    std::optional<qint64> zOra) {
    return primaDi(righe, righe.size(), fattura, nonInviate(righe), zOra);
}

bool fatturaChiusaInviata(const QList<RtLog>& righe) {
    // An invoice's closing that may have gone out and no reading proved not
    // carried out is an item of the ledger.
    const QList<Voce> voci = aperte(righe, {});
    return std::any_of(voci.begin(), voci.end(), [](const Voce& v) { return v.fattura; });
}

}  // namespace tavolex::registro::epson
