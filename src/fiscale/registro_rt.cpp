#include "fiscale/registro_rt.h"

#include <QSet>
#include <algorithm>

#include "fiscale/custom_rt_client.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/registro_epson.h"
#include "fiscale/vendita_rt.h"
#include "giornale/comandi_custom.h"
#include "util/numero_cifre.h"

namespace tavolex::registro {

using namespace comandi_custom;
using recupero::Prova;

std::optional<qint64> chiusuraLetta(const QList<RtLog>& righe) {
    std::optional<qint64> aperta;
    for (const RtLog& r : righe) {
        if (const std::optional<qint64> letta =
                chiusuraAperta(r.comando, r.risposta.value_or(QString()))) {
            aperta = letta;
        } else if (aperta && (r.comando == kChiusuraGiornaliera ||
                              r.comando == epson::kChiusuraGiornaliera)) {
            ++*aperta;
        }
    }
    return aperta;
}

std::optional<qint64> fattureDa1004(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (r.size() < 26 || rispostaDiErrore(r)) return std::nullopt;
    return numeroDaCifre(r.mid(13, 4));
}

bool riuscito(const QString& r) {
    return !r.isEmpty() && !rispostaDiErrore(r);
}

bool fatturaChiusaInviata(const QList<RtLog>& righe) {
    for (qsizetype i = 1; i < righe.size(); ++i)
        if (righe.at(i).comando == kChiudiFattura &&
            riuscito(righe.at(i - 1).risposta.value_or(QString())))
            return true;
    return false;
}

bool inizioLista(const QList<RtLog>& righe, qsizetype i) {
    if (i < 0 || i + 1 >= righe.size() || righe.at(i).comando != kContatori) return false;
    const QString& dopo = righe.at(i + 1).comando;
    return dopo == kApriFattura || dopo.startsWith(kRiga);
}

namespace {

QString risposta(const RtLog& riga) {
    return riga.risposta.value_or(QString());
}

// The link failed or no reply came: the printer may or may not have carried
// the command out. A printer's own refusal carried out nothing.
bool forse(const QString& r) {
    if (r.trimmed().isEmpty()) return true;
    const std::optional<GuastoLink> g = CustomRtSessione::guasto(r);
    return g && *g != GuastoLink::frameRifiutato;
}

// The counter a document of the kind moves, as a reading tells it.
bool letturaDi(bool fattura, const QString& comando) {
    return comando == (fattura ? kTotali : kNumeroScontrino);
}
std::optional<qint64> leggi(bool fattura, const QString& r) {
    return fattura ? fattureDa1004(r) : numeroDa1003(r);
}

// A void step: the receipt's closure and number (8 digits) and its flag.
struct PassoAnnullo {
    QString chiave;
    QChar flag;
};
std::optional<PassoAnnullo> passoAnnullo(const QString& c) {
    if (!c.startsWith(kPassoAnnullo) || c.size() < 20) return std::nullopt;
    return PassoAnnullo{c.mid(5, 8), c.at(19)};
}
QString chiave(qint64 z, qint64 numero) {
    return QStringLiteral("%1%2").arg(z, 4, 10, QChar('0')).arg(numero, 4, 10, QChar('0'));
}

// What a row does to the counter of the kind: nothing, one more document,
// or it may have numbered one (or restarted the day's count).
Effetto effetto(const RtLog& riga, bool fattura, bool fatturaAperta) {
    const QString& c = riga.comando;
    const QString r = risposta(riga);
    if (c == kChiusuraGiornaliera) return Effetto::azzera;
    if (fattura) {
        // An abort ("71020") numbers nothing.
        if (c == kChiudiFattura) return riuscito(r) ? Effetto::numera : Effetto::forse;
        return Effetto::nulla;
    }
    // Inside an invoice "3013" only ends the body.
    if (c == kChiudi && !fatturaAperta) return riuscito(r) ? Effetto::numera : Effetto::forse;
    // A void is a numbered document of the day's sequence.
    if (const auto p = passoAnnullo(c); p && p->flag == QChar('1')) {
        if (r.trimmed() == QStringLiteral("1")) return Effetto::numera;
        return forse(r) ? Effetto::forse : Effetto::nulla;
    }
    return Effetto::nulla;
}

void seguiFattura(const RtLog& riga, bool& aperta) {
    const QString& comando = riga.comando;
    if (comando == kApriFattura) aperta = true;
    if (comando == kChiudiFattura || comando == kAbbandonaFattura) aperta = false;
    // A daily closure aborts a document left open; one the printer refused
    // made nothing. Taken as open, a body closed after it would never be
    // proven a receipt, and never voided.
    const QString r = risposta(riga);
    if (comando == kChiusuraGiornaliera && (riuscito(r) || forse(r))) aperta = false;
}

// The rows of a list after its first reply that failed: the run stops there,
// so they never went out, although journals written before kept them with an
// empty reply.
QSet<qsizetype> nonInviate(const QList<RtLog>& righe) {
    QSet<qsizetype> fuori;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (!inizioLista(righe, i)) continue;
        const QString& fine =
            righe.at(i + 1).comando == kApriFattura ? kChiudiFattura : kNumeroScontrino;
        bool fermo = false;
        for (qsizetype j = i; j < righe.size(); ++j) {
            const RtLog& r = righe.at(j);
            if (j > i && (r.comando == kStato || inizioLista(righe, j) ||
                          r.documentoId != righe.at(i).documentoId))
                break;
            if (fermo)
                fuori.insert(j);
            else if (!riuscito(risposta(r)))
                fermo = true;
            if (r.comando == fine) break;
        }
    }
    return fuori;
}

// What the rows after an item's closing prove of it; the answers it takes.
void prova(const QList<RtLog>& righe, qsizetype da, Voce& v, QSet<qsizetype>& risposteUsate,
           const QSet<qsizetype>& fuori) {
    Conteggio conteggio{0, v.prima.has_value()};
    bool aperta = false;
    bool chiusuraGiornaliera = false;
    for (qsizetype j = da + 1; j < righe.size(); ++j) {
        const RtLog& r = righe.at(j);
        const QString& c = r.comando;
        if (c == kChiusuraGiornaliera) chiusuraGiornaliera = true;
        // Right after it only while its attempt still ran: a closing left
        // with no reply written stopped the program, and what follows was
        // read at a later start, a close at the printer's keys maybe between.
        if (c == kContatori)
            leggiChiusura(v, conteggio, zDa1104(risposta(r)), chiusuraGiornaliera,
                          j == da + 1 && righe.at(da).risposta.has_value());
        // Rows written before answers named their receipt: by position.
        if (c == kRispostaIncompleto && v.tipo == Voce::Tipo::parziale &&
            v.prova == Prova::ignoto && !v.risposta && !risposteUsate.contains(j)) {
            risposteUsate.insert(j);
            v.risposta = risposta(r) == kSi;
        }
        // Read right after the item's own closure, in the same session.
        const bool accanto = j > da + 1 && righe.at(j - 1).comando == kContatori && v.z &&
                             zDa1104(risposta(righe.at(j - 1))) == v.z;
        conta(v, conteggio, letturaDi(v.fattura, c) ? leggi(v.fattura, risposta(r)) : std::nullopt,
              fuori.contains(j) ? Effetto::nulla : effetto(r, v.fattura, aperta), accanto);
        seguiFattura(r, aperta);
    }
    finisci(v, conteggio);
}

// Whether a void of the receipt was proven made, or the printer found none
// to void; `iniziato`: a void step went out with no such proof. A receipt a
// counter proved numbered exists: a check finding none means its closure is
// wrong, and `rifiutata` gives the check's row. A check refusing the void
// ("2": voided already, or a return on it) proves it voided only after a
// void of ours that may have printed, or one made at the printer's keys:
// otherwise the receipt still stands on paper.
bool annullato(const QList<RtLog>& righe, qsizetype da, const QString& k, const Voce& v,
               bool& iniziato, qsizetype& rifiutata) {
    const bool provato = !v.perRisposta && !v.annullatoAMano;
    for (qsizetype j = da + 1; j < righe.size(); ++j) {
        const auto p = passoAnnullo(righe.at(j).comando);
        if (!p || p->chiave != k) continue;
        const QString r = risposta(righe.at(j)).trimmed();
        if (p->flag == QChar('1') && r == QStringLiteral("1")) return true;
        if (p->flag == QChar('9') && r == QStringLiteral("2")) {
            if (iniziato || v.annullatoAMano) return true;
            continue;
        }
        if (p->flag == QChar('9') && r == QStringLiteral("0")) {
            if (!provato) return true;
            rifiutata = j;
            continue;
        }
        iniziato = true;
    }
    return false;
}

// An answer's or an act's key: (closure, number) or the closing's row.
struct Chiave {
    std::optional<qint64> z;
    std::optional<qint64> numero;
    std::optional<qint64> riga;
};
std::optional<Chiave> chiaveDi(const QString& comando, const QString& testo) {
    if (!comando.startsWith(testo + QLatin1Char(' '))) return std::nullopt;
    const QString k = comando.mid(testo.size() + 1);
    if (k.startsWith(QLatin1Char('R'))) {
        const std::optional<qint64> riga = numeroDaCifre(k.mid(1));
        if (!riga) return std::nullopt;
        return Chiave{{}, {}, riga};
    }
    const std::optional<qint64> z = numeroDaCifre(k.left(4));
    const std::optional<qint64> n = numeroDaCifre(k.mid(4));
    if (k.size() != 8 || !z || !n) return std::nullopt;
    return Chiave{*z > 0 ? z : std::nullopt, n, {}};
}

// The number an answer about the item names: the one it took, or for a
// receipt a recovery closed the one it took if it was numbered.
std::optional<qint64> numeroChiesto(const Voce& v) {
    if (v.numero) return v.numero;
    if (!v.fattura && v.prima) return *v.prima + 1;
    return std::nullopt;
}

bool nomina(const Chiave& k, const Voce& v) {
    if (k.riga) return *k.riga == v.riga;
    if (k.numero != numeroChiesto(v)) return false;
    // Rows written before a closure unknown was keyed by its row: they name
    // only a receipt whose closure is still unknown.
    if (!k.z) return !v.z;
    return k.z == v.z;
}

// The last row of `testo` after `da` that names the item.
std::optional<qsizetype> ultimaSu(const QList<RtLog>& righe, qsizetype da, const QString& testo,
                                  const Voce& v) {
    std::optional<qsizetype> trovata;
    for (qsizetype j = da + 1; j < righe.size(); ++j)
        if (const auto k = chiaveDi(righe.at(j).comando, testo); k && nomina(*k, v)) trovata = j;
    return trovata;
}

// The counter before a list starting at `inizio`: the last reading of it
// that succeeded, with nothing between that may have numbered; `riga`: where
// it was read.
std::optional<qint64> primaDi(const QList<RtLog>& righe, qsizetype inizio, bool fattura,
                              const QSet<qsizetype>& fuori, qsizetype* riga = nullptr) {
    for (qsizetype j = inizio - 1; j >= 0; --j) {
        const RtLog& r = righe.at(j);
        if (letturaDi(fattura, r.comando))
            if (const auto n = leggi(fattura, risposta(r))) {
                if (riga) *riga = j;
                return n;
            }
        if (!fuori.contains(j) && effetto(r, fattura, false) != Effetto::nulla) return std::nullopt;
    }
    return std::nullopt;
}

// The rows a recovery's session reads before it closes a body: none of
// them opens, closes or numbers anything.
bool letturaDelRecupero(const QString& comando) {
    return comando == kStato || comando == kStatoFattura || comando == kNumeroScontrino ||
           comando == kFinePagamenti;
}

// Whether the body a recovery closed at row `i` was its document's whole
// receipt: left open by the last list, every sale row of which was
// acknowledged, with nothing else on the printer since. The body is that
// list's document's, whichever attempt closed it: once numbered it is that
// document's print, as the recovery itself takes it.
void interoDi(const QList<RtLog>& righe, qsizetype i, Voce& v) {
    qsizetype k = i - 1;
    while (k >= 0 && letturaDelRecupero(righe.at(k).comando)) --k;
    if (k < 0 || !righe.at(k).documentoId) return;
    const std::optional<qint64> documento = righe.at(k).documentoId;
    qsizetype inizio = -1;
    for (; k >= 0 && inizio < 0; --k) {
        if (righe.at(k).documentoId != documento) return;
        if (inizioLista(righe, k)) inizio = k;
    }
    if (inizio < 0 || righe.at(inizio + 1).comando == kApriFattura) return;
    QStringList inviati;
    for (qsizetype k = inizio; k < i && (k == inizio || righe.at(k).comando != kStato); ++k) {
        const QString& c = righe.at(k).comando;
        if (!vendita::di({c}).isEmpty() && !riuscito(risposta(righe.at(k)))) return;
        // Closed by its own list: the body open was not that list's.
        if (c == kChiudi && riuscito(risposta(righe.at(k)))) return;
        inviati << c;
    }
    // A "Sì" about it that this closing proved wrong: its bill owes it again
    // and was told so, and the body is voided as no document's print.
    for (qsizetype j = i + 1; j < righe.size(); ++j)
        if (righe.at(j).documentoId == documento && righe.at(j).comando.startsWith(kUscitoSmentito))
            return;
    v.documentoId = documento;
    v.lista = inviati;
    v.intero = true;
}

// Whether the body the receipt closing at row `i` went to close was found
// still open by a later recovery, with nothing but readings between: a body
// past its payments and not closed is only ever left by a session, never at
// the printer's keys, so that closing made nothing and the later one is the
// body's only document.
bool ritrovatoAperto(const QList<RtLog>& righe, qsizetype i) {
    const std::optional<qint64> stato = statoDopo(righe, i);
    return stato == 5 || stato == 6;
}

// The document a whole body closed at row `i` was taken for, on the row that
// records it: its list's rows may be older than the rows read.
void presoDa(const QList<RtLog>& righe, qsizetype i, Voce& v) {
    const QString k = kCorpoPreso + QStringLiteral(" R%1").arg(righe.at(i).id);
    for (qsizetype j = i + 1; j < righe.size(); ++j)
        if (righe.at(j).comando == k && righe.at(j).documentoId) {
            v.documentoId = righe.at(j).documentoId;
            v.intero = true;
            return;
        }
}

QDateTime quando(const RtLog& riga) {
    return QDateTime::fromString(riga.eseguitoIl, Qt::ISODateWithMs);
}

}  // namespace

QString chiaveVoce(const Voce& v) {
    if (const auto n = numeroChiesto(v); n && v.z) return chiave(*v.z, *n);
    return QStringLiteral("R%1").arg(v.riga);
}

QString rigaChiave(const QString& testo, const Voce& v) {
    return testo + QLatin1Char(' ') + chiaveVoce(v);
}

std::optional<qsizetype> ultimaRiga(const QList<RtLog>& righe, qsizetype da, const QString& testo,
                                    const Voce& v) {
    return ultimaSu(righe, da, testo, v);
}

void conta(Voce& v, Conteggio& k, std::optional<qint64> letto, Effetto e, bool accanto) {
    // A close at the printer's keys restarts the count: read on its own,
    // with the item's closure known, a count proves only once a closure
    // reading tells none came between.
    const auto prova = [&](Prova p) {
        if (v.z && !accanto)
            k.inAttesa = p;
        else
            v.prova = p;
    };
    if (k.certo && v.prova == Prova::ignoto && !v.incoerente && letto) {
        if (*letto == *v.prima + k.numerati + 1)
            prova(Prova::mosso);
        else if (*letto == *v.prima + k.numerati)
            prova(Prova::fermo);
        else
            v.incoerente = true;
    } else if (!k.certo && !k.azzerato && v.prima && v.prova == Prova::ignoto && !v.incoerente &&
               letto && *letto == *v.prima + k.numerati + k.forse + 1) {
        // Moved by every closing since that may have numbered, each by one
        // at most, and by this one: all of them numbered.
        prova(Prova::mosso);
    }
    switch (e) {
        case Effetto::nulla:
            break;
        case Effetto::numera:
            ++k.numerati;
            break;
        case Effetto::forse:
            k.certo = false;
            ++k.forse;
            break;
        case Effetto::azzera:
            k.certo = false;
            k.azzerato = true;
            break;
    }
}

void leggiChiusura(Voce& v, Conteggio& k, std::optional<qint64> letta, bool chiusa, bool subito) {
    if (!letta || chiusa) return;
    if (!v.z && !subito && (!v.zPrima || *letta > *v.zPrima)) {
        // Past the closure read before it, such a close did happen, on one
        // side or the other, and only the paper tells whether it was
        // numbered; with none read before it, a count read "unchanged" may be
        // one that close restarted.
        if (v.prova == Prova::ignoto) {
            if (v.zPrima)
                v.incoerente = v.chiusaAiTasti = true;
            else
                k.forseRiavviato = true;
        }
        return;
    }
    if (!v.z) {
        v.z = letta;
    } else if (*letta == *v.z) {
        // No close since: the count read on its own before this proves.
        if (k.inAttesa && v.prova == Prova::ignoto && !v.incoerente) v.prova = *k.inAttesa;
        k.inAttesa.reset();
    } else if (*letta > *v.z && v.prova == Prova::ignoto) {
        // The count read on its own before this may be one the close restarted.
        k.inAttesa.reset();
        v.incoerente = v.chiusaAiTasti = true;
    }
}

void finisci(Voce& v, const Conteggio& k) {
    if (k.forseRiavviato && v.prova == Prova::fermo) {
        v.prova = Prova::ignoto;
        v.incoerente = true;
    }
    v.leggibile = k.certo && v.prova == Prova::ignoto && !v.incoerente;
}

bool altraChiusuraAperta(const QList<Voce>& voci, const Voce& voce) {
    if (!voce.documentoId) return false;
    return std::any_of(voci.begin(), voci.end(), [&](const Voce& w) {
        return w.riga != voce.riga && w.documentoId == voce.documentoId &&
               w.tipo == Voce::Tipo::chiusura && w.prova != recupero::Prova::fermo;
    });
}

std::optional<std::pair<Voce, recupero::Passo>> prossima(
    const QList<Voce>& voci, const std::function<recupero::Contesto(const Voce&)>& contesto) {
    for (const Voce& v : voci) {
        const recupero::Passo passo = recupero::decidi(v, contesto(v));
        if (passo != recupero::Passo::salta) return std::pair{v, passo};
    }
    return std::nullopt;
}

QList<qint64> documenti(const QList<RtLog>& righe) {
    QList<qint64> ids;
    for (const RtLog& r : righe)
        if (r.documentoId && !ids.contains(*r.documentoId)) ids << *r.documentoId;
    return ids;
}

std::optional<qint64> contatoreNoto(const QList<RtLog>& righe, bool fattura,
                                    std::optional<qint64> zOra) {
    qsizetype riga = -1;
    const std::optional<qint64> n = primaDi(righe, righe.size(), fattura, nonInviate(righe), &riga);
    if (!n || !zOra) return std::nullopt;
    // The closure last read at or before it, with no day close since.
    for (qsizetype k = riga; k >= 0; --k) {
        if (righe.at(k).comando == kChiusuraGiornaliera) return std::nullopt;
        if (righe.at(k).comando == kContatori)
            return zDa1104(risposta(righe.at(k))) == zOra ? n : std::nullopt;
    }
    return std::nullopt;
}

QList<Voce> aperte(const QList<RtLog>& righe, const Stampati& stampati,
                   const QSet<qint64>& sostituite, const QSet<qint64>& letti) {
    QList<Voce> voci;
    QSet<qsizetype> risposteUsate;
    const QSet<qsizetype> fuori = nonInviate(righe);
    bool aperta = false;
    // The start of the last invoice's list: a recovery closes that invoice.
    qsizetype ultimaFattura = -1;
    // The start of each document's last list.
    QHash<qint64, qsizetype> ultimaLista;
    // The invoices: a receipt a recovery closed is never one's print.
    QSet<qint64> fatture;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (!righe.at(i).documentoId) continue;
        if (inizioLista(righe, i)) ultimaLista.insert(*righe.at(i).documentoId, i);
        if (righe.at(i).comando == kApriFattura) fatture.insert(*righe.at(i).documentoId);
    }
    // A closing of the list starting at `inizio`, at row `j`, not proven.
    const auto chiusuraDi = [&](qsizetype inizio, qsizetype j, bool fattura) {
        Voce chiusa;
        chiusa.tipo = Voce::Tipo::chiusura;
        chiusa.riga = righe.at(j).id;
        chiusa.documentoId = righe.at(j).documentoId;
        chiusa.fattura = fattura;
        chiusa.prima = primaDi(righe, inizio, fattura, fuori);
        chiusa.z = zDa1104(risposta(righe.at(inizio)));
        chiusa.quando = quando(righe.at(j));
        const QString& fine = fattura ? kChiudiFattura : kChiudi;
        for (qsizetype k = inizio + 1; k < j && righe.at(k).comando != fine; ++k) {
            if (k > inizio + 1 && (righe.at(k).comando == kStato || inizioLista(righe, k))) break;
            chiusa.lista << righe.at(k).comando;
        }
        chiusa.lista << fine;
        prova(righe, j, chiusa, risposteUsate, fuori);
        if (!fattura && chiusa.prova == Prova::ignoto && ritrovatoAperto(righe, j))
            chiusa.prova = Prova::fermo;
        return chiusa;
    };
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const RtLog& riga = righe.at(i);
        const QString& c = riga.comando;
        std::optional<Voce> v;
        if (inizioLista(righe, i) && righe.at(i + 1).comando == kApriFattura) ultimaFattura = i;
        if (c == kChiudiFattura && i >= 1 && righe.at(i - 1).comando == kStatoFattura &&
            ultimaFattura >= 0) {
            // A recovery's closing of the invoice left open.
            v = chiusuraDi(ultimaFattura, i, true);
            if (riuscito(risposta(riga))) v->prova = Prova::mosso;
        } else if (inizioLista(righe, i)) {
            // A list: its closing counts as sent when every row before it
            // was acknowledged.
            const bool fattura = righe.at(i + 1).comando == kApriFattura;
            const QString& chiusura = fattura ? kChiudiFattura : kChiudi;
            bool tuttiPrima = true;
            for (qsizetype j = i; j < righe.size() && tuttiPrima; ++j) {
                const QString& cj = righe.at(j).comando;
                if (j > i && (cj == kStato || inizioLista(righe, j))) break;
                if (cj == chiusura) {
                    v = chiusuraDi(i, j, fattura);
                    // Acknowledged: closed, whether or not its document was
                    // recorded printed.
                    if (riuscito(risposta(righe.at(j)))) v->prova = Prova::mosso;
                    break;
                }
                tuttiPrima = riuscito(risposta(righe.at(j)));
            }
        } else if (c == kChiudi && !aperta && i >= 1) {
            // A recovery's closing of a body left open: the receipt counter
            // read just before it.
            qsizetype j = i - 1;
            if (righe.at(j).comando == kFinePagamenti && j >= 1) --j;
            if (righe.at(j).comando == kNumeroScontrino) {
                if (const auto prima = numeroDa1003(risposta(righe.at(j)))) {
                    Voce p;
                    p.riga = riga.id;
                    p.documentoId = riga.documentoId;
                    p.prima = prima;
                    p.quando = quando(riga);
                    // The closure last read before it: a close at the
                    // printer's keys before the next reading shows.
                    for (qsizetype k = j - 1; k >= 0 && !p.zPrima; --k) {
                        if (righe.at(k).comando == kChiusuraGiornaliera) break;
                        if (righe.at(k).comando == kContatori)
                            p.zPrima = zDa1104(risposta(righe.at(k)));
                    }
                    interoDi(righe, i, p);
                    presoDa(righe, i, p);
                    prova(righe, i, p, risposteUsate, fuori);
                    if (p.prova == Prova::ignoto && ritrovatoAperto(righe, i))
                        p.prova = Prova::fermo;
                    v = p;
                }
            }
        }
        seguiFattura(riga, aperta);
        if (!v) continue;
        // The closing of a replaced document kept, or the body a recovery
        // closed that was its whole receipt (any other partial of it is an
        // item of its own).
        const bool sostituita = (v->tipo == Voce::Tipo::chiusura || v->intero) && v->documentoId &&
                                sostituite.contains(*v->documentoId);
        if (v->prova == Prova::fermo && !sostituita) continue;
        // An answer naming the receipt it is about, the last one given.
        if (const auto j = ultimaSu(righe, i, kRispostaIncompleto, *v))
            v->risposta = risposta(righe.at(*j)) == kSi;
        // The user's answer stands in for a proof no counter can give (a
        // reading that still can is made first; a "Sì" stands once that
        // reading proved nothing, so its void is made, never asked again); a
        // kept invoice denied stays an item, to be let go.
        if (v->prova == Prova::ignoto && v->risposta &&
            (!v->leggibile || (*v->risposta && letti.contains(v->riga)))) {
            if (!*v->risposta && !sostituita) continue;
            v->prova = *v->risposta ? Prova::mosso : Prova::fermo;
            v->perRisposta = *v->risposta;
            v->leggibile = false;
        }
        const bool tenuto = v->documentoId && stampati.contains(*v->documentoId);
        // The number it took, when the counter before it was read.
        if (v->prova == Prova::mosso && !v->fattura && v->prima) v->numero = *v->prima + 1;
        if (v->tipo == Voce::Tipo::chiusura) {
            // The database holds the document printed.
            if (tenuto) continue;
        } else if (tenuto && !fatture.contains(*v->documentoId)) {
            // Taken as its document's print (or confirmed by the user). A
            // list of the document sent after it printed the document: an
            // answer about that list, or its print without a number, leaves
            // this receipt standing to void.
            const std::optional<qint64> n = stampati.value(*v->documentoId);
            const bool listaDopo = ultimaLista.value(*v->documentoId, -1) > i;
            if ((!n && !listaDopo) || (n && n == v->numero)) continue;
            // Its document printed otherwise: this one is no print of it.
            v->intero = false;
        }
        const std::optional<qsizetype> atto = ultimaSu(righe, i, kAnnullatoAMano, *v);
        v->annullatoAMano = atto.has_value();
        if (v->numero && v->z) {
            // The closures a check found no such receipt in: the closure is
            // taken again from a reading after that check, another one.
            QSet<qint64> rifiutate;
            bool chiuso = false;
            while (v->z && !chiuso) {
                qsizetype rifiutata = -1;
                chiuso = annullato(righe, i, chiave(*v->z, *v->numero), *v, v->annulloIniziato,
                                   rifiutata);
                if (chiuso || rifiutata < 0) break;
                rifiutate.insert(*v->z);
                v->z.reset();
                // Never from a reading after a day close journalled since it.
                const bool chiusaPrima =
                    std::any_of(righe.begin() + i + 1, righe.begin() + rifiutata,
                                [](const RtLog& r) { return r.comando == kChiusuraGiornaliera; });
                for (qsizetype j = rifiutata + 1; j < righe.size() && !v->z && !chiusaPrima; ++j) {
                    if (righe.at(j).comando == kChiusuraGiornaliera) break;
                    if (righe.at(j).comando != kContatori) continue;
                    const auto letta = zDa1104(risposta(righe.at(j)));
                    if (letta && !rifiutate.contains(*letta)) v->z = letta;
                }
            }
            if (chiuso) continue;
        }
        // Voided at the keys, and the closure read again after it cannot
        // give one to check it by: the cashier's act settles it.
        if (atto && !v->z)
            if (std::any_of(righe.begin() + *atto + 1, righe.end(),
                            [](const RtLog& r) { return r.comando == kContatori; }))
                continue;
        voci << *v;
    }
    return voci;
}

}  // namespace tavolex::registro
