/*
 * Runs the fiscal printer's operations one at a time on a single worker thread and hands their
 * outcomes back as futures. _inCoda holds the session against inactivity and queues a body, which
 * reads the company's address and talks through the Epson or the Custom client according to the
 * configured model. Issuing loads the document, refuses what must not be printed, builds lines,
 * payments and footer, sends them and records the outcome. Issue, void and closure each raise a
 * flag at the first byte sent: an exception before it is a plain error, one after it an uncertain
 * outcome that the user settles by looking at the printer.
 */
#include "fiscale/stampa_fiscale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <map>

#include "data/codici.h"
#include "data/luogo_giornale.h"
#include "data/operatori_repo.h"
#include "db/select.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/registro_epson.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "giornale/comandi_custom.h"
#include "util/euro.h"
#include "util/sconto.h"

namespace tavolex {

using namespace testi_rt;

namespace {

// Compared exactly with the company's rtModello: any other value, or none, selects the Custom
// client.
const QString kEpson = QStringLiteral("EPSON");

// The session's hold on the inactivity lock, released on the session's own
// thread whatever way the operation ends.
class Presa {
public:
    // Built inside the queued body, after _inCoda has already called trattieni: it takes over that
    // hold and does not take one itself.
    explicit Presa(QPointer<Sessione> sessione) : _sessione(std::move(sessione)) {}
    // Not copyable, since a second copy would call rilascia twice for one trattieni.
    Presa(const Presa&) = delete;
    Presa& operator=(const Presa&) = delete;
    ~Presa() {
        Sessione* s = _sessione.data();
        if (!s) return;
        // With the session as context the call waits in the event loop of the session's thread,
        // and Qt drops it if the session dies first. The destructor does not wait for it, so the
        // operation's future may finish before the hold is released.
        QMetaObject::invokeMethod(
            s,
            [p = _sessione] {
                if (p) p->rilascia();
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<Sessione> _sessione;
};

}  // namespace

// Fixed names, one per enumerator. With no default case the compiler can warn when an enumerator
// is added without its name; a value outside the enumeration gives an empty string.
QString testo(EsitoRt esito) {
    switch (esito) {
        case EsitoRt::ok:
            return QStringLiteral("EsitoRt.ok");
        case EsitoRt::errore:
            return QStringLiteral("EsitoRt.errore");
        case EsitoRt::nonRaggiungibile:
            return QStringLiteral("EsitoRt.nonRaggiungibile");
        case EsitoRt::incerto:
            return QStringLiteral("EsitoRt.incerto");
    }
    return {};
}

StampaFiscale::StampaFiscale(ContoRepo& conto, TempiStampaFiscale tempi)
    : _conto(conto), _tempi(tempi), _epson(tempi.epson), _custom(tempi.custom) {
    // One printer, one session at a time: operations queue on this thread.
    _stampante.setMaxThreadCount(1);
    // A negative timeout keeps the idle worker alive, so the operations stay on one thread instead
    // of getting a new one after each pause.
    _stampante.setExpiryTimeout(-1);
}

// Queued bodies capture `this`, so the destructor must wait for them, those not yet started
// included, before the members they use are destroyed.
StampaFiscale::~StampaFiscale() {
    _stampante.waitForDone();
}

// Read by _inCoda when an operation is queued: a change touches only later operations, while those
// already queued keep and release the session they started with.
void StampaFiscale::setSessione(Sessione* sessione) {
    _sessione = sessione;
}

// Queues `corpo` on the printer thread and returns its future. The body runs later and on another
// thread, so whatever it needs from the caller must be captured by value.
template <class T>
QFuture<T> StampaFiscale::_inCoda(std::function<T()> corpo) {
    QPointer<Sessione> sessione = _sessione;
    // Taken on the caller's thread before queueing, so the hold also covers the time spent waiting
    // behind other operations.
    if (sessione) sessione->trattieni();
    return QtConcurrent::run(&_stampante, [corpo = std::move(corpo), sessione]() -> T {
        // A local of the worker's body: its destructor releases the hold on a normal return and
        // while an exception unwinds alike.
        const Presa presa(sessione);
        return corpo();
    });
}

// ---- UI-facing half ----

QFuture<RisultatoRt> StampaFiscale::emetti(qint64 documentoId) {
    return _inCoda<RisultatoRt>([this, documentoId] {
        // Starts empty, so that the result carries only what this operation adds.
        _registrate.clear();
        return _conRegistrate(emettiOra(documentoId));
    });
}

QFuture<RisultatoRt> StampaFiscale::annulla(qint64 documentoId, qint64 numeroZ,
                                            const QDateTime& data, qint64 numeroDoc, bool riapri) {
    // The operator is read here, on the caller's thread, never on the printer thread.
    const std::optional<QString> operatore = _conto.repo().operatore();
    // Copies the arguments, because the caller's references may be gone by the time the body runs.
    return _inCoda<RisultatoRt>(
        [=, this] { return annullaOra(documentoId, numeroZ, data, numeroDoc, riapri, operatore); });
}

QFuture<RisultatoRt> StampaFiscale::chiusuraZ() {
    return _inCoda<RisultatoRt>([this] {
        _registrate.clear();
        // An answer its own readings disprove is settled before the Z.
        accertaChiusureOra();
        // The outcome is fixed before the second settling pass, which therefore cannot change it;
        // that pass runs even when the closure failed, and what it adds to _registrate still
        // reaches the result.
        const RisultatoRt esito = chiusuraZOra();
        accertaChiusureOra();
        return _conRegistrate(esito);
    });
}

QFuture<QList<ChiusuraPersa>> StampaFiscale::chiusurePerse() {
    return _inCoda<QList<ChiusuraPersa>>([this] {
        // Taken before the settling pass: the caller receives the list as it stood before
        // accertaChiusureOra ran.
        QList<ChiusuraPersa> perse = chiusurePerseOra();
        accertaChiusureOra();
        return perse;
    });
}

// An empty result does not prove that no closure is open: it also stands for a missing address and
// for a reading that failed.
QFuture<std::optional<qint64>> StampaFiscale::chiusuraAperta() {
    return _inCoda<std::optional<qint64>>([this]() -> std::optional<qint64> {
        try {
            const std::optional<IndirizzoRt> ind = _indirizzo();
            if (!ind) return std::nullopt;
            return _chiusuraApertaOra(*ind);
        } catch (...) {
            // Unread: the answer stands until a reading speaks.
            return std::nullopt;
        }
    });
}

QFuture<SospesiRt> StampaFiscale::sospesi() {
    return _inCoda<SospesiRt>([this] { return sospesiOra(); });
}

QFuture<bool> StampaFiscale::saldaInterrotto(qint64 documentoId) {
    return _inCoda<bool>([this, documentoId] { return saldaInterrottoOra(documentoId); });
}

// Handles the user's answer that the document came out. A text comes back when the journal
// disproves the answer; otherwise the document is marked as out and the result is empty.
QFuture<std::optional<QString>> StampaFiscale::uscito(qint64 documentoId) {
    return _inCoda<std::optional<QString>>([this, documentoId]() -> std::optional<QString> {
        // The closure now and the documents of it, journalled under the
        // document: the proof of the closure its closing fell in when an
        // earlier reading is the same, or when the closure open now is still
        // empty; and the proof it never printed when nothing was numbered in
        // that closure since its list began. A printer that does not answer
        // proves nothing.
        try {
            if (const std::optional<IndirizzoRt> ind = _indirizzo()) {
                if (ind->epson) {
                    const QStringList lettura{registro::epson::kZ, registro::epson::kVerifica};
                    const EpsonRtClient::Esito e = _epson.run(ind->ip, ind->porta, lettura);
                    // Journals only the commands that were answered: with one answer out of two,
                    // the second command is left out, and with none _logTutti writes nothing. A
                    // row with an empty answer would otherwise stand among the readings used as
                    // proof.
                    _logTutti(lettura.mid(0, e.risposte.size()), e.risposte, documentoId);
                } else {
                    _custom.sessione(ind->ip, ind->porta, [&](CustomRtSessione& s) {
                        inviaGiornalato(
                            _conto, s,
                            {comandi_custom::kContatori, comandi_custom::kNumeroScontrino},
                            documentoId);
                    });
                }
            }
        } catch (...) {
        }
        ContoRepo& conto = _conto;
        // Runs after the readings are journalled, so that the check can weigh them too. Check and
        // settlement share one database job.
        const std::optional<registro::Smentita> smentita =
            conto.db()
                .run([&conto, documentoId](Conn& c) {
                    return smentisciSeSmentito(conto, c, documentoId);
                })
                .result();
        if (smentita) return uscitoSmentito(*smentita);
        // Waits, so that the mark is written by the time the caller's future finishes.
        segnaUscito(_conto, documentoId).waitForFinished();
        return std::nullopt;
    });
}

QFuture<std::optional<TotaliRt>> StampaFiscale::totaliGiornalieri() {
    return _inCoda<std::optional<TotaliRt>>([this] { return totaliGiornalieriOra(); });
}

QFuture<DataOraRt> StampaFiscale::leggiDataOra() {
    return _inCoda<DataOraRt>([this] { return leggiDataOraOra(); });
}

QFuture<std::optional<QString>> StampaFiscale::impostaDataOra(const QDateTime& ora) {
    return _inCoda<std::optional<QString>>([this, ora] { return impostaDataOraOra(ora); });
}

QFuture<std::optional<QString>> StampaFiscale::fuoriServizio(const QString& codice,
                                                             const QString& descrizione, int tipo) {
    return _inCoda<std::optional<QString>>(
        [=, this] { return fuoriServizioOra(codice, descrizione, tipo); });
}

QFuture<QString> StampaFiscale::provaCollegamento() {
    return _inCoda<QString>([this] { return provaCollegamentoOra(); });
}

// ---- Address, lines, payments, footer, customer ----

std::optional<IndirizzoRt> StampaFiscale::indirizzoDa(const std::optional<Azienda>& azienda) {
    // Empty when there is no company, no address or a blank one; callers take that as a printer
    // not set up and send nothing.
    if (!azienda || !azienda->rtIp) return std::nullopt;
    const QString ip = azienda->rtIp->trimmed();
    if (ip.isEmpty()) return std::nullopt;
    // Without a configured port 9100 is used; a configured one goes through portaStampante before
    // it is narrowed to 16 bits.
    const qint64 porta = azienda->rtPorta ? ContoRepo::portaStampante(*azienda->rtPorta) : 9100;
    return IndirizzoRt{azienda->rtModello == kEpson, ip, quint16(porta)};
}

// Read from the database on each call, so a changed address or model holds from the next operation
// on without a restart. Blocks until the read is done.
std::optional<IndirizzoRt> StampaFiscale::_indirizzo() {
    return indirizzoDa(_conto.azienda().result());
}

bool StampaFiscale::_raggiungibile(const IndirizzoRt& ind) {
    return ind.epson ? _epson.ping(ind.ip, ind.porta) : _custom.ping(ind.ip, ind.porta);
}

namespace {

// Basis points as a rate: 1000 -> "10", 550 -> "5.50".
QString aliquota(qint64 bp) {
    if (bp % 100 == 0) return QString::number(bp / 100);
    // The remainder is padded to two digits: 405 gives "4.05", where without the padding it would
    // read "4.5".
    return QString::number(bp / 100) + QChar('.') +
           QStringLiteral("%1").arg(bp % 100, 2, 10, QChar('0'));
}

}  // namespace

// Gives the document in the form the printer sells it. A whole bill keeps its single lines and has
// the cover charge apart; a share is reduced to one line per department, with the cover charge
// already summed in.
FiscaleDocumento StampaFiscale::_perRt(const DocumentoVista& vista) {
    const Documento& d = vista.documento;
    FiscaleDocumento f;
    if (!vista.aQuota()) {
        f.coperti = d.coperti;
        f.copertoCent = d.totaleCopertoCent;
        for (const RigaDocumento& r : vista.righe) {
            // Lines at zero or below are not sold to the printer. Those at zero with a positive
            // quantity are told in the footer by _omaggi instead.
            if (r.importoCent <= 0) continue;
            f.righe.push_back({r.descrizione, r.quantita, r.importoCent, int(r.repartoRt)});
        }
        return f;
    }
    // One line per department, the cover charge inside its department.
    struct Reparto {
        qint64 totale = 0;
        qint64 bp = 0;
    };
    // An ordered map, so the lines come out by ascending department whatever the order of the
    // bill's lines.
    std::map<qint64, Reparto> reparti;
    for (const RigaDocumento& r : vista.righe) {
        if (r.importoCent <= 0) continue;
        // The rate is taken from the first line met of a department; later lines only add their
        // amount.
        auto [it, nuovo] = reparti.try_emplace(r.repartoRt, Reparto{0, r.aliquotaBp});
        it->second.totale += r.importoCent;
    }
    // Without a department of its own the cover charge goes to department 1, and its rate counts
    // only if no line opened that department. Example: lines of 1000 and 500 cents in departments
    // 1 and 2 and a cover of 200 in department 1 give 1200 and 500. The separate cover fields are
    // not filled for a share, or the charge would be sold twice.
    if (d.totaleCopertoCent > 0) {
        auto [it, nuovo] = reparti.try_emplace(d.copertoRepartoRt.value_or(1),
                                               Reparto{0, d.copertoAliquotaBp.value_or(0)});
        it->second.totale += d.totaleCopertoCent;
    }
    const QString nome = vista.nomeQuota().toUpper();
    for (const auto& [reparto, r] : reparti) {
        QString descrizione = nome;
        // The rate is there to tell the lines of one share apart, so a single department prints
        // the bare name.
        if (reparti.size() >= 2)
            descrizione += QStringLiteral(" IVA ") + aliquota(r.bp) + QChar('%');
        f.righe.push_back({descrizione, 1, r.totale, int(reparto)});
    }
    return f;
}

std::vector<FiscalPagamento> StampaFiscale::_pagamenti(const DocumentoVista& vista) {
    std::vector<FiscalPagamento> pagamenti;
    for (const auto& [pagamento, modalita] : vista.pagamenti) {
        // Payment type as the printer commands take it: 1 for CONTANTI, 51 for NON_RISCOSSO, 3 for
        // whatever else, an unknown tipoRt included.
        const int tipo = modalita.tipoRt == QStringLiteral("CONTANTI")       ? 1
                         : modalita.tipoRt == QStringLiteral("NON_RISCOSSO") ? 51
                                                                             : 3;
        pagamenti.push_back({modalita.descrizione, pagamento.importoCent, tipo});
    }
    return pagamenti;
}

// Footer lines for the items given free, which _perRt leaves out. A share has none, since its
// single items are not printed.
QStringList StampaFiscale::_omaggi(const DocumentoVista& vista) {
    if (vista.documento.quota) return {};
    QStringList righe;
    for (const RigaDocumento& r : vista.righe) {
        if (r.importoCent != 0 || !(r.quantita > 0)) continue;
        righe << QStringLiteral("OMAGGIO ") + qta(r.quantita) + QChar(' ') + r.descrizione;
    }
    // At most eight lines result. Eight gifts are all listed; nine become seven lines and "E ALTRI
    // 2 OMAGGI", because the eighth line is used for the count.
    if (righe.size() > 8) {
        const qsizetype altri = righe.size() - 7;
        righe = righe.mid(0, 7);
        righe << QStringLiteral("E ALTRI %1 OMAGGI").arg(altri);
    }
    return righe;
}

// Order on paper: gifts, then the table if there is one, then the document's own number and year,
// which are not the printer's number.
QStringList StampaFiscale::_piede(const DocumentoVista& vista) {
    QStringList piede = _omaggi(vista);
    if (vista.tavoloNome) piede << QStringLiteral("TAVOLO: ") + *vista.tavoloNome;
    piede << QStringLiteral("DOC. N. %1/%2").arg(vista.documento.numero).arg(vista.documento.anno);
    return piede;
}

// Checks the amounts as they will be sent, after _perRt has summed them: on a share, lines that
// fit one by one may exceed the limit once added up in a department.
bool StampaFiscale::_importiStampabili(const DocumentoVista& vista) {
    // Only an upper limit; a negative amount passes here.
    const auto entra = [](qint64 cent) { return cent <= kImportoMassimoCent; };
    const Documento& d = vista.documento;
    const FiscaleDocumento f = _perRt(vista);
    qint64 totale = 0;
    for (const FiscalRiga& r : f.righe) {
        if (!entra(r.importo)) return false;
        // Capped: a sum of fitting lines must not overflow on its way.
        totale = qMin(totale + r.importo, kImportoMassimoCent + 1);
    }
    for (const FiscalPagamento& p : _pagamenti(vista))
        if (!entra(p.importo)) return false;
    // The cover charge is checked before it enters the last sum, and a negative discount counts as
    // zero there, so it cannot raise the total.
    return entra(f.copertoCent) && entra(d.scontoCent) && entra(d.totaleCent) &&
           entra(totale + f.copertoCent - qMax<qint64>(d.scontoCent, 0));
}

// Reads the invoice's customer from the stored JSON and throws when it cannot be read. emettiOra
// calls it once just for that, to refuse the invoice before the printer is contacted. With no
// stored text the fields take their defaults.
ClienteFattura StampaFiscale::_cliente(const std::optional<QString>& clienteJson) {
    QJsonObject o;
    if (clienteJson) {
        QJsonParseError errore{};
        const QJsonDocument doc = QJsonDocument::fromJson(clienteJson->toUtf8(), &errore);
        if (errore.error != QJsonParseError::NoError)
            throw std::runtime_error(errore.errorString().toStdString());
        if (!doc.isNull()) {
            if (!doc.isObject()) throw std::runtime_error("non è un oggetto JSON");
            o = doc.object();
        }
    }
    // A missing key and a JSON null both mean not given. A value of another type throws instead of
    // being dropped: a "cap" stored as the number 20100 makes the customer unreadable, where
    // silence would print an invoice lacking a field.
    const auto campo = [&o](const char* chiave) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(chiave));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        if (!v.isString()) throw std::runtime_error(std::string("valore non testo: ") + chiave);
        return v.toString();
    };
    ClienteFattura c;
    c.ragioneSociale = campo("ragione_sociale").value_or(QString());
    c.indirizzo = campo("indirizzo");
    c.citta = campo("citta");
    c.nazione = campo("nazione").value_or(QStringLiteral("IT"));
    c.provincia = campo("provincia");
    c.cap = campo("cap");
    c.codiceFiscale = campo("codice_fiscale");
    c.partitaIva = campo("partita_iva");
    c.codiceSdi = campo("codice_sdi");
    c.pec = campo("pec");
    return c;
}

// The outcome written beside each journalled answer. TIMEOUT is looked for first, so an answer
// that also counts as an error is still filed as a timeout.
QString StampaFiscale::esitoDocumento(const QString& risposta) {
    if (risposta.contains(QStringLiteral("TIMEOUT"))) return QStringLiteral("TIMEOUT");
    if (rispostaDiErrore(risposta)) return QStringLiteral("ERRORE");
    return QStringLiteral("OK");
}

// ---- Journal and outcome ----

RisultatoRt StampaFiscale::_conRegistrate(RisultatoRt risultato) {
    // Moves the gathered lines into the result and empties the list, so that they are told once
    // and do not turn up in a later operation.
    risultato.registrate = _registrate.join(QLatin1Char('\n'));
    _registrate.clear();
    return risultato;
}

void StampaFiscale::_log(const QString& comando, const QString& risposta, const QString& esito,
                         std::optional<qint64> documentoId) {
    ContoRepo& conto = _conto;
    conto.db()
        .run([&conto, comando, risposta, esito, documentoId](Conn& c) {
            // The journal row and what segnaChiusura derives from it are committed together: a
            // stop between the two cannot leave a row whose closure was not marked.
            c.transaction([&] {
                conto.logRt(c, comando, esito, risposta, documentoId);
                segnaChiusura(conto, c, documentoId);
            });
        })
        .waitForFinished();
}

void StampaFiscale::_logTutti(const QStringList& comandi, const QStringList& risposte,
                              std::optional<qint64> documentoId) {
    // Nothing sent, nothing to journal: segnaChiusura is not run either.
    if (comandi.isEmpty()) return;
    ContoRepo& conto = _conto;
    conto.db()
        .run([&conto, comandi, risposte, documentoId](Conn& c) {
            c.transaction([&] {
                for (qsizetype i = 0; i < comandi.size(); ++i) {
                    // A command without an answer is still journalled, with an empty one: three
                    // commands and two answers give three rows. A caller that wants only the
                    // answered ones must cut the list first.
                    const QString r = i < risposte.size() ? risposte.at(i) : QString();
                    conto.logRt(c, comandi.at(i), esitoDocumento(r), r, documentoId);
                }
                // Once, after the last row, so that it sees the whole exchange.
                segnaChiusura(conto, c, documentoId);
            });
        })
        .waitForFinished();
}

// Waits for the write to end. emettiOra relies on this: the error must be stored before the first
// byte goes out.
void StampaFiscale::_segnaErrore(qint64 documentoId, const QString& messaggio) {
    _conto.segnaErrore(documentoId, messaggio).waitForFinished();
}

std::optional<qint64> StampaFiscale::_segnaStampato(qint64 documentoId,
                                                    std::optional<qint64> numeroDoc,
                                                    std::optional<qint64> lettaSubito) {
    ContoRepo& conto = _conto;
    return conto.db()
        .run([&conto, documentoId, numeroDoc, lettaSubito](Conn& c) {
            // The closure is worked out before the document is marked as printed, in the same
            // database job, and the value stored is the one returned, so the result shown agrees
            // with the database.
            const std::optional<qint64> z =
                luogo::diDocumento(c, conto.db(), documentoId, lettaSubito).chiusura();
            conto.segnaStampato(c, documentoId, numeroDoc, z);
            return z;
        })
        .result();
}

RisultatoRt StampaFiscale::_emesso(qint64 documentoId, bool fattura,
                                   std::optional<qint64> numeroDoc,
                                   std::optional<qint64> lettaSubito) {
    // Recorded first, told after: if the write throws, no success is returned, and emettiOra
    // reports an uncertain outcome because the printer was already contacted.
    const std::optional<qint64> numeroZ = _segnaStampato(documentoId, numeroDoc, lettaSubito);
    return {EsitoRt::ok,
            fattura ? QStringLiteral("Fattura emessa.") : QStringLiteral("Scontrino emesso."),
            numeroDoc, numeroZ};
}

// ---- emetti ----

namespace {

// Rethrows the exception to pick the text by its type. The application's own types are caught
// before std::exception, so that their message wins over the generic what().
QString testoEccezione(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const MessaggioUtente& m) {
        return m.messaggio();
    } catch (const DbError& d) {
        return d.message();
    } catch (const std::exception& x) {
        return QString::fromStdString(x.what());
    } catch (...) {
        return QStringLiteral("errore sconosciuto");
    }
}

}  // namespace

// Issues one document on the printer thread. The checks go from the cheapest refusal to the ping,
// and the printer session opens only when all have passed. Exceptions do not leave the method:
// they become an error or an uncertain outcome, depending on `contatto`.
RisultatoRt StampaFiscale::emettiOra(qint64 documentoId) {
    // Whether the printer may have started printing: a failure after it must
    // not read as "nothing emitted", or the user would issue the document twice;
    // a failure before it must not ask about a document that cannot exist.
    bool contatto = false;
    // The uncertain outcome names the document's kind.
    bool fattura = false;
    // The moment just before the first byte of the document's session reaches
    // the printer; both makes' clients call it there, and only there. The
    // document is in error until the session's outcome replaces it, committed
    // before anything can print: a program stopped mid-print leaves it to be
    // asked about. When that write fails nothing is sent.
    const PrimaDelPrimoByte primaDelPrimoByte = [this, documentoId, &contatto] {
        // Before the flag on purpose: if this write throws, `contatto` is still false and the
        // failure is reported as an error, with nothing sent.
        _segnaErrore(documentoId, kStampaInterrotta);
        contatto = true;
    };
    try {
        const std::optional<IndirizzoRt> indirizzo = _indirizzo();
        if (!indirizzo) return {EsitoRt::nonRaggiungibile, kImpostaIndirizzo, {}, {}};

        ContoRepo& conto = _conto;
        const std::optional<DocumentoVista> vista =
            conto.db()
                .run([&conto, documentoId](Conn& c) -> std::optional<DocumentoVista> {
                    const Documenti& d = conto.db().documenti();
                    // An unknown id is caught here and gets its own message, without calling
                    // caricaDocumento.
                    if (!d.select().where(d.id.equals(documentoId)).getOptional(c))
                        return std::nullopt;
                    return conto.caricaDocumento(c, documentoId);
                })
                .result();
        if (!vista)
            return {
                EsitoRt::errore, QStringLiteral("Il documento da emettere non esiste."), {}, {}};
        // A document in error may be tried again, one to be printed may go ahead. The two refusals
        // by state below write nothing: marking an error here would replace the state of a
        // document already printed or voided.
        const Documento& d = vista->documento;
        // A printed, voided or annul document is never sent again: a double
        // tap or a stale screen must not make a second fiscal receipt.
        if ((d.statoFiscale != kDaStampare && d.statoFiscale != kErrore) ||
            (d.tipo != kCommerciale && d.tipo != kFattura))
            return {EsitoRt::errore,
                    QStringLiteral("Questo documento è già stato emesso o annullato: non viene "
                                   "stampato di nuovo."),
                    {},
                    {}};
        // Kept because its closing may have gone out: a second print of it
        // could sell the order twice. The next document of its order, or the
        // day close, settles it by the printer's counters.
        if (documentoTenuto(d))
            return {EsitoRt::errore,
                    QStringLiteral("Questo documento è in verifica sulla stampante fiscale: "
                                   "potrebbe essere già uscito, quindi non viene stampato di "
                                   "nuovo. Lo registro o lo scarto al prossimo documento del "
                                   "conto o alla chiusura giornaliera."),
                    {},
                    {}};
        if (d.tipo == kFattura) {
            // The parsed customer is thrown away; only whether it can be read matters here.
            try {
                (void)_cliente(d.clienteJson);
            } catch (const std::exception& e) {
                const QString messaggio =
                    QStringLiteral("I dati del cliente della fattura non sono leggibili (") +
                    QString::fromStdString(e.what()) +
                    QStringLiteral("): il documento non è stato emesso.");
                _segnaErrore(documentoId, messaggio);
                return {EsitoRt::errore, messaggio, {}, {}};
            }
        }
        // Every amount field of both makes holds 9 digits of cents: a larger
        // amount would make a command the printer may read as another one.
        if (!_importiStampabili(*vista)) {
            // The one text the outcome flow tells this refusal by.
            _segnaErrore(d.id, importoTroppoAlto());
            return {EsitoRt::errore, importoTroppoAlto(), {}, {}};
        }
        // A failed ping leaves the document in error, which the check on its state lets through at
        // the next attempt.
        if (!_raggiungibile(*indirizzo)) {
            _segnaErrore(d.id, QStringLiteral("RT non raggiungibile"));
            return {EsitoRt::nonRaggiungibile, nonRisponde(indirizzo->ip), {}, {}};
        }
        // Set only now, as nothing earlier can end in an uncertain outcome, the one case that
        // names the kind.
        fattura = d.tipo == kFattura;
        RisultatoRt r = indirizzo->epson ? _emettiEpson(*indirizzo, *vista, primaDelPrimoByte)
                                         : _emettiCustom(*indirizzo, *vista, primaDelPrimoByte);
        // The doubt about a receipt becomes one about an invoice here, for both makes; a doubt of
        // another sort is left as it is.
        if (r.esito == EsitoRt::incerto && r.dubbio == DubbioRt::scontrino && fattura)
            r.dubbio = DubbioRt::fattura;
        return r;
    } catch (...) {
        const QString errore = testoEccezione(std::current_exception());
        // After the first byte the paper may exist although the database does not know it, so the
        // user is told to look at the printer.
        if (contatto)
            return {EsitoRt::incerto,
                    QStringLiteral("Il risultato della stampa non è stato registrato (") + errore +
                        QStringLiteral("). ") + guardaLaStampante(fattura),
                    {},
                    {},
                    fattura ? DubbioRt::fattura : DubbioRt::scontrino};
        return {EsitoRt::errore, QStringLiteral("Errore del database: ") + errore, {}, {}};
    }
}

// Builds the receipt's commands without sending them. Both makes share the data prepared here and
// differ only in `costruttore`, which turns it into their own commands.
QStringList StampaFiscale::_comandiScontrino(const DocumentoVista& vista,
                                             QStringList (*costruttore)(const ScontrinoFiscale&)) {
    const Documento& d = vista.documento;
    const FiscaleDocumento f = _perRt(vista);
    const int reparto = int(d.copertoRepartoRt.value_or(1));
    // The discount goes where the printer sold enough, by the rule the
    // close's VAT summary follows too.
    QList<ImportoReparto> lordi;
    // Gross amounts per department, the cover charge first. On a share it is already inside the
    // lines and copertoCent is not filled by _perRt, so it must not be added again.
    if (f.coperti >= 1 && f.copertoCent >= 1) lordi.append({reparto, f.copertoCent});
    for (const FiscalRiga& r : f.righe) lordi.append({r.reparto, r.importo});
    return costruttore({int(f.coperti), f.copertoCent, reparto, _piede(vista), _pagamenti(vista),
                        f.righe, scontoPerReparto(lordi, d.scontoCent, reparto)});
}

// An empty result means `comandi` is ready to be sent. A value is the final refusal, already
// written on the document, and the caller must return it without contacting the printer. Only a
// Rifiuto is handled; other exceptions go on to emettiOra.
std::optional<RisultatoRt> StampaFiscale::_scontrino(
    const DocumentoVista& vista, QStringList (*costruttore)(const ScontrinoFiscale&),
    QStringList& comandi) {
    const Documento& d = vista.documento;
    try {
        comandi = _comandiScontrino(vista, costruttore);
    } catch (const Rifiuto& r) {
        const QString testo = QStringLiteral("Exception: ") + r.messaggio();
        _segnaErrore(d.id, testo);
        return RisultatoRt{EsitoRt::errore, testo, {}, {}};
    }
    return std::nullopt;
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::chiusuraZOra() {
    // Whether the closure may have reached the printer: only then may the
    // user be asked whether its report came out.
    bool contatto = false;
    // Unlike the one for a document this writes nothing: it only records that the closure may have
    // started.
    const PrimaDelPrimoByte primaDelPrimoByte = [&contatto] { contatto = true; };
    try {
        const std::optional<IndirizzoRt> indirizzo = _indirizzo();
        if (!indirizzo) return {EsitoRt::nonRaggiungibile, kImpostaIndirizzo, {}, {}};
        if (!_raggiungibile(*indirizzo))
            return {EsitoRt::nonRaggiungibile, chiusuraSenzaRisposta(indirizzo->ip), {}, {}};
        return indirizzo->epson ? _chiusuraEpson(*indirizzo, primaDelPrimoByte)
                                : _chiusuraCustom(*indirizzo, primaDelPrimoByte);
    } catch (...) {
        const QString errore = testoEccezione(std::current_exception());
        // With no byte sent no report can have come out, so the user is not asked about one.
        if (!contatto)
            return {EsitoRt::errore, QStringLiteral("Errore del database: ") + errore, {}, {}};
        return {EsitoRt::incerto,
                QStringLiteral("Il risultato della chiusura non è stato registrato (") + errore +
                    QStringLiteral("). Guarda la stampante: se il rapporto di chiusura è uscito "
                                   "registralo come eseguito."),
                {},
                {}};
    }
}

// ---- annulla ----

RisultatoRt StampaFiscale::annullaOra(qint64 documentoId, qint64 numeroZ, const QDateTime& data,
                                      qint64 numeroDoc, bool riapri,
                                      const std::optional<QString>& operatore) {
    // Whether the void may have reached the printer.
    bool contatto = false;
    const PrimaDelPrimoByte primaDelPrimoByte = [&contatto] { contatto = true; };
    try {
        const std::optional<IndirizzoRt> indirizzo = _indirizzo();
        if (!indirizzo) return {EsitoRt::nonRaggiungibile, kImpostaIndirizzo, {}, {}};
        // The printer finds the receipt by these two numbers, so a missing or zero one is refused
        // before any contact.
        if (numeroZ < 1 || numeroDoc < 1)
            return {EsitoRt::errore,
                    QStringLiteral("Servono il numero della chiusura e quello dello scontrino (li "
                                   "trovi sullo scontrino)."),
                    {},
                    {}};
        // A void the database could not record must not be made on the printer.
        ContoRepo& conto = _conto;
        const bool annullabile =
            conto.db()
                .run([&conto, documentoId](Conn& c) {
                    const Documenti& d = conto.db().documenti();
                    const std::optional<Documento> doc =
                        d.select().where(d.id.equals(documentoId)).getOptional(c);
                    // Only a printed receipt qualifies: invoices, annul documents and receipts
                    // already voided are turned away before the printer could act on them.
                    return doc && doc->statoFiscale == kStampato && doc->tipo == kCommerciale;
                })
                .result();
        if (!annullabile)
            return {
                EsitoRt::errore, QStringLiteral("Si annullano solo gli scontrini emessi."), {}, {}};
        // Both printers take four digits: clamped here, before any narrowing to int.
        const int z = int(qMin(numeroZ, AnnulloRt::kNumeroMassimo));
        const int doc = int(qMin(numeroDoc, AnnulloRt::kNumeroMassimo));
        if (!_raggiungibile(*indirizzo))
            return {EsitoRt::nonRaggiungibile, nessunAnnullo(indirizzo->ip), {}, {}};
        RisultatoRt r =
            indirizzo->epson
                ? _annullaEpson(documentoId, *indirizzo, z, doc, data, primaDelPrimoByte)
                : _annullaCustom(documentoId, *indirizzo, z, doc, data, primaDelPrimoByte);
        // The database follows the printer: the void is recorded only once the printer has
        // confirmed it, and another outcome leaves the document as it was.
        if (r.esito == EsitoRt::ok) {
            // The closure the void itself fell in, which may differ from `z`, that of the receipt
            // being voided.
            const std::optional<qint64> nuovoZ = r.numeroZ;
            conto.db()
                .run([&conto, documentoId, riapri, nuovoZ, operatore, z, doc](Conn& c) {
                    // One transaction for both steps: if recording the void fails, the filing of
                    // the receipt is undone with it.
                    return c.transaction([&] {
                        // The printer found the receipt under the key typed:
                        // where the rule then places it, it is filed (by that
                        // number) before its void goes to the next record.
                        if (luogo::diDocumento(c, conto.db(), documentoId).chiusura() == z)
                            conto.trovatoDalControllo(c, documentoId, z, doc);
                        return conto.registraAnnullo(c, documentoId, riapri, nuovoZ, operatore);
                    });
                })
                .waitForFinished();
        }
        return r;
    } catch (...) {
        const QString errore = testoEccezione(std::current_exception());
        // The void may be on paper without being in the database, so the answer sends the user to
        // look for it; before contact the same failure is a plain error.
        if (contatto)
            return {EsitoRt::incerto,
                    QStringLiteral("L'annullo non è stato registrato (") + errore +
                        QStringLiteral("). Guarda se è uscito il documento di annullo."),
                    {},
                    {}};
        return {EsitoRt::errore, QStringLiteral("Errore del database: ") + errore, {}, {}};
    }
}

}  // namespace tavolex
