#include "fiscale/stampa_fiscale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <map>

#include "data/codici.h"
#include "data/operatori_repo.h"
#include "db/select.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "util/euro.h"
#include "util/numero_cifre.h"
#include "util/sconto.h"

namespace tavolex {

using namespace testi_rt;

namespace {

const QString kEpson = QStringLiteral("EPSON");

// The session's hold on the inactivity lock, released on the session's own
// thread whatever way the operation ends.
class Presa {
public:
    explicit Presa(QPointer<Sessione> sessione) : _sessione(std::move(sessione)) {}
    Presa(const Presa&) = delete;
    Presa& operator=(const Presa&) = delete;
    ~Presa() {
        Sessione* s = _sessione.data();
        if (!s) return;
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
    _stampante.setExpiryTimeout(-1);
}

StampaFiscale::~StampaFiscale() {
    _stampante.waitForDone();
}

void StampaFiscale::setSessione(Sessione* sessione) {
    _sessione = sessione;
}

template <class T>
QFuture<T> StampaFiscale::_inCoda(std::function<T()> corpo) {
    QPointer<Sessione> sessione = _sessione;
    if (sessione) sessione->trattieni();
    return QtConcurrent::run(&_stampante, [corpo = std::move(corpo), sessione]() -> T {
        const Presa presa(sessione);
        return corpo();
    });
}

// ---- UI-facing half ----

QFuture<RisultatoRt> StampaFiscale::emetti(qint64 documentoId) {
    return _inCoda<RisultatoRt>([this, documentoId] { return emettiOra(documentoId); });
}

QFuture<RisultatoRt> StampaFiscale::annulla(qint64 documentoId, qint64 numeroZ,
                                            const QDateTime& data, qint64 numeroDoc, bool riapri) {
    // The operator is read here, on the caller's thread, never on the printer thread.
    const std::optional<QString> operatore = _conto.repo().operatore();
    return _inCoda<RisultatoRt>(
        [=, this] { return annullaOra(documentoId, numeroZ, data, numeroDoc, riapri, operatore); });
}

QFuture<RisultatoRt> StampaFiscale::chiusuraZ() {
    return _inCoda<RisultatoRt>([this] { return chiusuraZOra(); });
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
    if (!azienda || !azienda->rtIp) return std::nullopt;
    const QString ip = azienda->rtIp->trimmed();
    if (ip.isEmpty()) return std::nullopt;
    const qint64 porta = azienda->rtPorta ? ContoRepo::portaStampante(*azienda->rtPorta) : 9100;
    return IndirizzoRt{azienda->rtModello == kEpson, ip, quint16(porta)};
}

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
    return QString::number(bp / 100) + QChar('.') +
           QStringLiteral("%1").arg(bp % 100, 2, 10, QChar('0'));
}

}  // namespace

FiscaleDocumento StampaFiscale::_perRt(const DocumentoVista& vista) {
    const Documento& d = vista.documento;
    FiscaleDocumento f;
    if (!vista.aQuota()) {
        f.coperti = d.coperti;
        f.copertoCent = d.totaleCopertoCent;
        for (const RigaDocumento& r : vista.righe) {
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
    std::map<qint64, Reparto> reparti;
    for (const RigaDocumento& r : vista.righe) {
        if (r.importoCent <= 0) continue;
        auto [it, nuovo] = reparti.try_emplace(r.repartoRt, Reparto{0, r.aliquotaBp});
        it->second.totale += r.importoCent;
    }
    if (d.totaleCopertoCent > 0) {
        auto [it, nuovo] = reparti.try_emplace(d.copertoRepartoRt.value_or(1),
                                               Reparto{0, d.copertoAliquotaBp.value_or(0)});
        it->second.totale += d.totaleCopertoCent;
    }
    const QString nome = vista.nomeQuota().toUpper();
    for (const auto& [reparto, r] : reparti) {
        QString descrizione = nome;
        if (reparti.size() >= 2)
            descrizione += QStringLiteral(" IVA ") + aliquota(r.bp) + QChar('%');
        f.righe.push_back({descrizione, 1, r.totale, int(reparto)});
    }
    return f;
}

std::vector<FiscalPagamento> StampaFiscale::_pagamenti(const DocumentoVista& vista) {
    std::vector<FiscalPagamento> pagamenti;
    for (const auto& [pagamento, modalita] : vista.pagamenti) {
        const int tipo = modalita.tipoRt == QStringLiteral("CONTANTI")       ? 1
                         : modalita.tipoRt == QStringLiteral("NON_RISCOSSO") ? 51
                                                                             : 3;
        pagamenti.push_back({modalita.descrizione, pagamento.importoCent, tipo});
    }
    return pagamenti;
}

QStringList StampaFiscale::_omaggi(const DocumentoVista& vista) {
    if (vista.documento.quota) return {};
    QStringList righe;
    for (const RigaDocumento& r : vista.righe) {
        if (r.importoCent != 0 || !(r.quantita > 0)) continue;
        righe << QStringLiteral("OMAGGIO ") + qta(r.quantita) + QChar(' ') + r.descrizione;
    }
    if (righe.size() > 8) {
        const qsizetype altri = righe.size() - 7;
        righe = righe.mid(0, 7);
        righe << QStringLiteral("E ALTRI %1 OMAGGI").arg(altri);
    }
    return righe;
}

QStringList StampaFiscale::_piede(const DocumentoVista& vista) {
    QStringList piede = _omaggi(vista);
    if (vista.tavoloNome) piede << QStringLiteral("TAVOLO: ") + *vista.tavoloNome;
    piede << QStringLiteral("DOC. N. %1/%2").arg(vista.documento.numero).arg(vista.documento.anno);
    return piede;
}

bool StampaFiscale::_importiStampabili(const DocumentoVista& vista) {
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
    return entra(f.copertoCent) && entra(d.scontoCent) && entra(d.totaleCent) &&
           entra(totale + f.copertoCent - qMax<qint64>(d.scontoCent, 0));
}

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

QString StampaFiscale::esitoDocumento(const QString& risposta) {
    if (risposta.contains(QStringLiteral("TIMEOUT"))) return QStringLiteral("TIMEOUT");
    if (rispostaDiErrore(risposta)) return QStringLiteral("ERRORE");
    return QStringLiteral("OK");
}

// ---- Journal and outcome ----

void StampaFiscale::_log(const QString& comando, const QString& risposta, const QString& esito,
                         std::optional<qint64> documentoId) {
    _conto.logRt(comando, esito, risposta, documentoId).waitForFinished();
}

void StampaFiscale::_logTutti(const QStringList& comandi, const QStringList& risposte,
                              std::optional<qint64> documentoId) {
    if (comandi.isEmpty()) return;
    ContoRepo& conto = _conto;
    conto.db()
        .run([&conto, comandi, risposte, documentoId](Conn& c) {
            c.transaction([&] {
                for (qsizetype i = 0; i < comandi.size(); ++i) {
                    const QString r = i < risposte.size() ? risposte.at(i) : QString();
                    conto.logRt(c, comandi.at(i), esitoDocumento(r), r, documentoId);
                }
            });
        })
        .waitForFinished();
}

void StampaFiscale::_segnaErrore(qint64 documentoId, const QString& messaggio) {
    _conto.segnaErrore(documentoId, messaggio).waitForFinished();
}

void StampaFiscale::_segnaStampato(qint64 documentoId, std::optional<qint64> numeroDoc,
                                   std::optional<qint64> numeroZ) {
    _conto.segnaStampato(documentoId, numeroDoc, numeroZ).waitForFinished();
}

RisultatoRt StampaFiscale::_emesso(qint64 documentoId, bool fattura,
                                   std::optional<qint64> numeroDoc, std::optional<qint64> numeroZ) {
    _segnaStampato(documentoId, numeroDoc, numeroZ);
    return {EsitoRt::ok,
            fattura ? QStringLiteral("Fattura emessa.") : QStringLiteral("Scontrino emesso."),
            numeroDoc, numeroZ};
}

// ---- emetti ----

namespace {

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
                    if (!d.select().where(d.id.equals(documentoId)).getOptional(c))
                        return std::nullopt;
                    return conto.caricaDocumento(c, documentoId);
                })
                .result();
        if (!vista)
            return {
                EsitoRt::errore, QStringLiteral("Il documento da emettere non esiste."), {}, {}};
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
        if (d.tipo == kFattura) {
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
        if (!_raggiungibile(*indirizzo)) {
            _segnaErrore(d.id, QStringLiteral("RT non raggiungibile"));
            return {EsitoRt::nonRaggiungibile, nonRisponde(indirizzo->ip), {}, {}};
        }
        fattura = d.tipo == kFattura;
        RisultatoRt r = indirizzo->epson ? _emettiEpson(*indirizzo, *vista, primaDelPrimoByte)
                                         : _emettiCustom(*indirizzo, *vista, primaDelPrimoByte);
        if (r.esito == EsitoRt::incerto && r.dubbio == DubbioRt::scontrino && fattura)
            r.dubbio = DubbioRt::fattura;
        return r;
    } catch (...) {
        const QString errore = testoEccezione(std::current_exception());
        if (contatto)
            return {EsitoRt::incerto,
                    QStringLiteral("Il risultato della stampa non è stato registrato (") + errore +
                        QStringLiteral("). Guarda la stampante: se il documento è uscito "
                                       "segnalo come emesso, altrimenti riprova."),
                    {},
                    {},
                    fattura ? DubbioRt::fattura : DubbioRt::scontrino};
        return {EsitoRt::errore, QStringLiteral("Errore del database: ") + errore, {}, {}};
    }
}

namespace {

const QString kSet24 = QStringLiteral(
    "Sulla RT devono essere abilitati i documenti: SET 24 \"Abilita documenti = SI\" (da "
    "tastiera, dopo una chiusura fiscale). L'ultimo documento non deve essere un reso o un "
    "annullo.");

// The Epson closure check: its reply tells whether a document is open and
// carries the printer's document counter.
const QString kVerifica = QStringLiteral("107001");

// The counter of a closure check's reply (the number the next document
// takes, or the open one's); none when the reply is no readable check.
std::optional<qint64> contatore1070(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (!r.startsWith(QStringLiteral("1070")) || r.size() < 11) return std::nullopt;
    return numeroDaCifre(r.mid(6, 4));
}

// What the printer's own readings prove of a document after its run.
struct Prova {
    enum class Stato { chiuso, nonChiuso, ignoto };
    Stato stato = Stato::ignoto;
    std::optional<qint64> numeroDoc;  // when closed: the document's own number
    QString archiviato;               // when not proven closed: the text stored
    QString messaggio;                // when not closed: the answer
};

// A receipt, from the closure check read before its opening and the one read
// after its end (none when that never came). "No document open" proves the
// closure only when the counter moved past the one read before: the same
// counter means the receipt was never opened.
Prova provaScontrino(const QString& prima, const std::optional<QString>& dopo) {
    Prova p;
    const QString a = prima.trimmed();
    const QString b = dopo.value_or(QString()).trimmed();
    if (!dopo || !b.startsWith(QStringLiteral("1070")) || b.size() < 11) {
        p.archiviato = QStringLiteral("Documento non chiuso (1070 ") + b + QChar(')');
        return p;
    }
    if (b.at(10) != QChar('1')) {
        p.stato = Prova::Stato::nonChiuso;
        p.archiviato = QStringLiteral("Documento non chiuso (1070 ") + b + QChar(')');
        p.messaggio = QStringLiteral(
            "La RT non ha chiuso lo scontrino: il documento non è stato emesso e verrà annullato "
            "al prossimo tentativo.");
        return p;
    }
    // -1 when unreadable; a counter that went back proves nothing either.
    const qint64 nPrima = contatore1070(a).value_or(-1);
    const qint64 nDopo = contatore1070(b).value_or(-1);
    if (nPrima < 0 || nDopo < nPrima) {
        p.archiviato = QStringLiteral("Numero scontrino non verificabile (") + a +
                       QStringLiteral(" → ") + b + QChar(')');
        return p;
    }
    if (nDopo == nPrima) {
        p.stato = Prova::Stato::nonChiuso;
        p.archiviato = QStringLiteral("Numero scontrino non avanzato (") + a +
                       QStringLiteral(" → ") + b + QChar(')');
        p.messaggio = QStringLiteral(
                          "La RT non ha aperto lo scontrino (numero fermo a %1): il documento "
                          "non è stato emesso, riprova.")
                          .arg(qMax<qint64>(nDopo - 1, 0));
        return p;
    }
    // The last document closed, as parseDocNumber reads it: this receipt.
    p.stato = Prova::Stato::chiuso;
    p.numeroDoc = nDopo - 1;
    return p;
}

// An invoice, from the invoice counter read before it and after it: it closed
// only when the counter moved on by one.
Prova provaFattura(const QString& prima, const std::optional<QString>& dopo) {
    Prova p;
    const qint64 nPrima = FatturaEpson::numeroDaParametri(prima).value_or(-1);
    const qint64 nDopo = dopo ? FatturaEpson::numeroDaParametri(*dopo).value_or(-1) : qint64(-1);
    if (nPrima < 0 || nDopo < 0) {
        p.archiviato = QStringLiteral("Numero fattura non verificabile (") + prima.trimmed() +
                       QStringLiteral(" → ") + dopo.value_or(QString()).trimmed() + QChar(')');
        return p;
    }
    if (nDopo != nPrima + 1) {
        p.stato = Prova::Stato::nonChiuso;
        p.archiviato =
            QStringLiteral("Numero fattura non avanzato (%1 → %2)").arg(nPrima).arg(nDopo);
        p.messaggio = QStringLiteral(
                          "La RT non ha chiuso la fattura (numero fermo a %1): il documento non "
                          "è stato emesso, riprova.")
                          .arg(nPrima);
        return p;
    }
    p.stato = Prova::Stato::chiuso;
    p.numeroDoc = nPrima;
    return p;
}

}  // namespace

RisultatoRt StampaFiscale::_emettiEpson(const IndirizzoRt& ind, const DocumentoVista& vista,
                                        const PrimaDelPrimoByte& primaDelPrimoByte) {
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;

    QStringList scontrino;
    if (auto rifiuto = _scontrino(vista, &EpsonReceiptBuilder::buildScontrino, scontrino))
        return *rifiuto;

    // An earlier attempt whose document may have closed with its reply lost:
    // the retry takes that document rather than print the sale again.
    if (auto preso = _giaChiusoEpson(ind, vista, scontrino, primaDelPrimoByte)) return *preso;

    // The reading that the printer's state after the run is compared with:
    // the invoice counter, or for a receipt the closure check read right after
    // the receipt's first command.
    QStringList lista{QStringLiteral("20502700")};
    qsizetype lettura = 0;
    if (fattura) {
        lettura = lista.size();
        lista << QStringLiteral("4225") << QStringLiteral("108801")
              << FatturaEpson::righeCliente(_cliente(d.clienteJson))
              << QStringLiteral("10890100000") << scontrino.mid(2) << QStringLiteral("4225");
    } else {
        lista << scontrino.value(0);
        lettura = lista.size();
        lista << kVerifica << scontrino.mid(1) << kVerifica;
    }

    qsizetype ultimoPagamento = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista.at(i).startsWith(QStringLiteral("1084"))) ultimoPagamento = i;
    // An empty reply to a command of the body, or to the abort of what an
    // earlier attempt left open, may mean it was not carried out: the
    // document would close without it (or with the earlier lines), so nothing
    // more is sent before the last payment; the next attempt aborts the open
    // document. The readings decide by themselves.
    const auto vuotaFerma = [&](qsizetype i) {
        return i > 0 && i != lettura && i < ultimoPagamento;
    };

    EpsonRtClient::Esito esito;
    try {
        esito = _epson.run(ind.ip, ind.porta, lista, std::nullopt, primaDelPrimoByte, vuotaFerma);
    } catch (const ErroreRt& e) {
        _segnaErrore(id, QStringLiteral("RT non raggiungibile: ") + e.testo());
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale (") + ind.ip +
                    QStringLiteral(") non risponde. Riprova tra poco."),
                {},
                {}};
    }
    const QStringList& risposte = esito.risposte;
    const qsizetype k = risposte.size();
    _logTutti(lista.mid(0, k), risposte, id);

    if (k > 0 && k < lista.size() && risposte.last().isEmpty() && vuotaFerma(k - 1)) {
        const QString archiviato = lista.at(k - 1) + QStringLiteral(" → ");
        _segnaErrore(id, archiviato);
        const QString& comando = lista.at(k - 1);
        const bool set24 = comando.startsWith(QStringLiteral("1089")) ||
                           (fattura && comando.startsWith(QStringLiteral("1078")));
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha risposto al comando ") +
                    comando.left(4) +
                    QStringLiteral(" prima del pagamento: il documento non è stato emesso. ") +
                    (set24 ? kSet24 : QStringLiteral("Riprova.")),
                {},
                {}};
    }
    if (esito.errore) {
        _segnaErrore(id, QStringLiteral("Comunicazione interrotta: ") + esito.errore->testo());
        if (ultimoPagamento >= 0 && k < ultimoPagamento)
            return {EsitoRt::errore,
                    QStringLiteral("La comunicazione con la stampante fiscale si è interrotta "
                                   "prima del pagamento: il documento non è stato emesso. "
                                   "Riprova."),
                    {},
                    {}};
        return {EsitoRt::incerto, interrottaStampa(fattura), {}, {}};
    }

    // Everything after the end of the body only reads the printer's counters:
    // a failure there leaves the document's fate to the paper.
    const qsizetype fine = lista.indexOf(QStringLiteral("108701"));
    const std::optional<QString> dopo =
        k == lista.size() ? std::optional<QString>(risposte.last()) : std::nullopt;
    const Prova prova = fattura ? provaFattura(risposte.value(lettura), dopo)
                                : provaScontrino(risposte.value(lettura), dopo);

    for (qsizetype i = 0; i < k; ++i) {
        const QString& r = risposte.at(i);
        const bool vuota = r.isEmpty();
        if (!vuota &&
            !(EpsonReceiptBuilder::isError(r) && !lista.at(i).startsWith(QStringLiteral("1087"))))
            continue;
        // A lost reading before the run leaves the proof to the readings.
        if (vuota && i == lettura) continue;
        const QString& comando = lista.at(i);
        const QString archiviato = comando + QStringLiteral(" → ") + r;
        if (i > fine || (vuota && prova.stato == Prova::Stato::ignoto)) {
            // The check itself failed, or a command went unanswered and the
            // check cannot tell: the document may be on paper.
            _segnaErrore(id, archiviato);
            return {EsitoRt::incerto, interrottaStampa(fattura), {}, {}};
        }
        if (vuota && prova.stato == Prova::Stato::chiuso) break;  // unanswered, but it closed
        _segnaErrore(id, archiviato);
        const bool set24 = comando.startsWith(QStringLiteral("1089")) ||
                           (fattura && comando.startsWith(QStringLiteral("1078")));
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato il comando ") + comando.left(4) +
                    QStringLiteral(" (") + (vuota ? QStringLiteral("nessuna risposta") : r) +
                    QStringLiteral("): il documento non è stato emesso. ") +
                    (set24 ? kSet24 : kCartaCoperchio),
                {},
                {}};
    }

    switch (prova.stato) {
        case Prova::Stato::ignoto:
            // No reading proves either way: the document may be on paper. No
            // link broke: the count was not given.
            _segnaErrore(id, prova.archiviato);
            return {EsitoRt::incerto, conteggioIlleggibile(fattura), {}, {}};
        case Prova::Stato::nonChiuso:
            _segnaErrore(id, prova.archiviato);
            return {EsitoRt::errore, prova.messaggio, {}, {}};
        case Prova::Stato::chiuso:
            break;
    }
    std::optional<qint64> numeroZ;
    if (const auto z = EpsonReceiptBuilder::parseZCount(risposte.value(0))) numeroZ = *z + 1;
    return _emesso(id, fattura, prova.numeroDoc, numeroZ);
}

std::optional<RisultatoRt> StampaFiscale::_giaChiusoEpson(
    const IndirizzoRt& ind, const DocumentoVista& vista, const QStringList& scontrino,
    const PrimaDelPrimoByte& primaDelPrimoByte) {
    const Documento& d = vista.documento;
    const bool fattura = d.tipo == kFattura;
    const ContoRepo::GiornaleDocumento giornale = _conto.giornaleDocumento(d.id).result();
    // The last attempt's rows: the counters, then for an invoice its counter
    // read before it, for a receipt the abort and the closure check.
    const QList<RtLog>& righe = giornale.righe;
    const QString lettura = fattura ? QStringLiteral("4225") : kVerifica;
    const qsizetype salto = fattura ? 1 : 2;
    qsizetype inizio = -1;
    for (qsizetype i = righe.size() - 1 - salto; i >= 0 && inizio < 0; --i)
        if (righe.at(i).comando == QStringLiteral("20502700") &&
            righe.at(i + salto).comando == lettura &&
            (fattura || righe.at(i + 1).comando == QStringLiteral("108801")))
            inizio = i;
    // Nobody else may have used the printer since the attempt began.
    if (inizio < 0 || giornale.altriDopoLaRiga(inizio)) return std::nullopt;
    // The attempt may be a replaced document's: its sale lines must be this
    // one's, or what it closed is not this bill.
    const auto righeVendita = [](const QStringList& comandi) {
        QStringList v;
        for (const QString& c : comandi)
            if (c.startsWith(QStringLiteral("1080")) || c.startsWith(QStringLiteral("1083")))
                v << c;
        return v;
    };
    QStringList inviati;
    for (qsizetype i = inizio; i < righe.size(); ++i) inviati << righe.at(i).comando;
    if (righeVendita(inviati) != righeVendita(scontrino)) return std::nullopt;
    // A refused command leaves a document that is not the bill: never taken.
    // Its closing acknowledged proves that it closed.
    bool chiusoRisposto = false;
    for (qsizetype i = inizio; i < righe.size() && !chiusoRisposto; ++i) {
        const QString r = righe.at(i).risposta.value_or(QString());
        if (righe.at(i).comando == QStringLiteral("108701"))
            chiusoRisposto = !r.trimmed().isEmpty() && !EpsonReceiptBuilder::isError(r);
        else if (EpsonReceiptBuilder::isError(r))
            return std::nullopt;
    }
    const QString prima = righe.at(inizio + salto).risposta.value_or(QString());
    const bool leggibile = fattura ? FatturaEpson::numeroDaParametri(prima).has_value()
                                   : contatore1070(prima).has_value();
    if (!leggibile && !chiusoRisposto) return std::nullopt;

    EpsonRtClient::Esito esito;
    try {
        esito = _epson.run(ind.ip, ind.porta, {lettura}, std::nullopt, primaDelPrimoByte);
    } catch (const ErroreRt&) {
        esito.errore = ErroreRt(ErroreRt::Tipo::connessione, QString());
    }
    _logTutti(QStringList{lettura}.mid(0, esito.risposte.size()), esito.risposte, d.id);
    const QString ora = esito.risposte.value(0);
    if (esito.errore || ora.isEmpty()) {
        _segnaErrore(d.id, kNonRispondeNienteEmesso);
        return RisultatoRt{EsitoRt::errore, kNonRispondeNienteEmesso, {}, {}};
    }
    // The number of the last document closed, by the reading now.
    std::optional<qint64> numeroDoc;
    if (leggibile) {
        const Prova prova = fattura ? provaFattura(prima, ora) : provaScontrino(prima, ora);
        if (prova.stato != Prova::Stato::chiuso) return std::nullopt;
        numeroDoc = prova.numeroDoc;
    } else {
        const std::optional<qint64> n =
            fattura ? std::optional<qint64>(FatturaEpson::numeroDaParametri(ora))
                    : contatore1070(ora);
        const bool chiuso = fattura || ora.trimmed().mid(10, 1) == QStringLiteral("1");
        if (!n || *n < 1 || !chiuso) return std::nullopt;
        numeroDoc = *n - 1;
    }
    std::optional<qint64> numeroZ;
    if (const auto z = EpsonReceiptBuilder::parseZCount(righe.at(inizio).risposta.value_or("")))
        numeroZ = *z + 1;
    return _emesso(d.id, fattura, numeroDoc, numeroZ);
}

std::optional<RisultatoRt> StampaFiscale::_scontrino(
    const DocumentoVista& vista, QStringList (*costruttore)(const ScontrinoFiscale&),
    QStringList& comandi) {
    const Documento& d = vista.documento;
    const FiscaleDocumento f = _perRt(vista);
    const int reparto = int(d.copertoRepartoRt.value_or(1));
    // The discount goes where the printer sold enough, by the rule the
    // close's VAT summary follows too.
    QList<ImportoReparto> lordi;
    if (f.coperti >= 1 && f.copertoCent >= 1) lordi.append({reparto, f.copertoCent});
    for (const FiscalRiga& r : f.righe) lordi.append({r.reparto, r.importo});
    try {
        comandi =
            costruttore({int(f.coperti), f.copertoCent, reparto, _piede(vista), _pagamenti(vista),
                         f.righe, scontoPerReparto(lordi, d.scontoCent, reparto)});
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

RisultatoRt StampaFiscale::_chiusuraEpson(const IndirizzoRt& ind,
                                          const PrimaDelPrimoByte& primaDelPrimoByte) {
    const QStringList lista = EpsonReceiptBuilder::buildChiusura();
    EpsonRtClient::Esito esito;
    try {
        esito = _epson.run(ind.ip, ind.porta, lista, std::nullopt, primaDelPrimoByte);
    } catch (const ErroreRt&) {
        return {EsitoRt::nonRaggiungibile, chiusuraSenzaRisposta(ind.ip), {}, {}};
    }
    const QStringList& risposte = esito.risposte;
    for (qsizetype i = 0; i < risposte.size(); ++i)
        _log(lista.at(i), risposte.at(i), esitoChiusura(risposte.at(i)), std::nullopt);
    if (esito.errore && risposte.isEmpty())
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
    // A refusal is the printer's word: nothing closed.
    for (const QString& r : risposte)
        if (EpsonReceiptBuilder::isError(r))
            return {EsitoRt::errore,
                    QStringLiteral("La stampante fiscale ha rifiutato la chiusura (") + r +
                        QStringLiteral(")."),
                    {},
                    {}};
    const std::optional<qint64> prima = EpsonReceiptBuilder::parseZCount(risposte.value(0));
    const QString chiusura = risposte.value(1);
    const bool eseguita = !esito.errore && risposte.size() == lista.size() && !chiusura.isEmpty();
    if (eseguita && prima)
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, *prima + 1};

    // Carried out with no readable number, or its reply empty or lost: the
    // closure counter, read again, tells.
    EpsonRtClient::Esito lettura;
    try {
        lettura = _epson.run(ind.ip, ind.porta, {lista.first()});
    } catch (const ErroreRt&) {
    }
    for (const QString& r : lettura.risposte)
        _log(lista.first(), r, esitoChiusura(r), std::nullopt);
    const std::optional<qint64> dopo = EpsonReceiptBuilder::parseZCount(lettura.risposte.value(0));
    if (dopo && (eseguita || (prima && *dopo == *prima + 1)))
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, *dopo};
    if (eseguita) return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, {}};
    if (prima && dopo && *dopo == *prima)
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha eseguito la chiusura (") +
                    (esito.errore ? QStringLiteral("comunicazione interrotta")
                                  : QStringLiteral("nessuna risposta")) +
                    QStringLiteral("): nessuna chiusura registrata. Riprova."),
                {},
                {}};
    const bool linkCaduto = esito.errore || lettura.errore;
    return {EsitoRt::incerto, linkCaduto ? kChiusuraInterrotta : kChiusuraNonLetta, {}, {}};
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
                    return doc && doc->statoFiscale == kStampato && doc->tipo == kCommerciale;
                })
                .result();
        if (!annullabile)
            return {
                EsitoRt::errore, QStringLiteral("Si annullano solo gli scontrini emessi."), {}, {}};
        // Both printers take four digits: clamped here, before any narrowing to int.
        const int z = int(qMin<qint64>(numeroZ, 9999));
        const int doc = int(qMin<qint64>(numeroDoc, 9999));
        if (!_raggiungibile(*indirizzo))
            return {EsitoRt::nonRaggiungibile, nessunAnnullo(indirizzo->ip), {}, {}};
        RisultatoRt r =
            indirizzo->epson
                ? _annullaEpson(documentoId, *indirizzo, z, doc, data, primaDelPrimoByte)
                : _annullaCustom(documentoId, *indirizzo, z, doc, data, primaDelPrimoByte);
        if (r.esito == EsitoRt::ok) {
            const std::optional<qint64> nuovoZ = r.numeroZ;
            conto.db()
                .run([&conto, documentoId, riapri, nuovoZ, operatore](Conn& c) {
                    return conto.registraAnnullo(c, documentoId, riapri, nuovoZ, operatore);
                })
                .waitForFinished();
        }
        return r;
    } catch (...) {
        const QString errore = testoEccezione(std::current_exception());
        if (contatto)
            return {EsitoRt::incerto,
                    QStringLiteral("L'annullo non è stato registrato (") + errore +
                        QStringLiteral("). Guarda se è uscito il documento di annullo."),
                    {},
                    {}};
        return {EsitoRt::errore, QStringLiteral("Errore del database: ") + errore, {}, {}};
    }
}

RisultatoRt StampaFiscale::_annullaEpson(qint64 documentoId, const IndirizzoRt& ind, int z, int doc,
                                         const QDateTime& data,
                                         const PrimaDelPrimoByte& primaDelPrimoByte) {
    bool aperta = false;
    bool rigaInviata = false;
    RisultatoRt esito;
    try {
        const auto corpo = [&](const EpsonRtClient::Invia& invia) {
            aperta = true;
            const auto uno = [&](const QString& comando) {
                const QString r = invia(comando);
                _log(comando, r, esitoDocumento(r), documentoId);
                return r;
            };
            uno(QStringLiteral("108801"));
            const QString sonda = uno(QStringLiteral("4014680"));
            const bool sondaValida =
                !EpsonReceiptBuilder::isError(sonda) && sonda.startsWith(QStringLiteral("4014"));
            const QString a = uno(QStringLiteral("113801"));
            const QString b = uno(QStringLiteral("321701"));
            const std::optional<QString> seriale = AnnulloRt::serialeEpson(a, b);
            if (!seriale) {
                esito = {EsitoRt::errore,
                         QStringLiteral("Non riesco a leggere la matricola della stampante "
                                        "fiscale: nessun annullo fatto."),
                         {},
                         {}};
                return;
            }
            const std::optional<QString> motivo =
                AnnulloRt::motivoEpson(uno(AnnulloRt::verificaEpson(z, data, doc, *seriale)));
            if (motivo) {
                esito = {EsitoRt::errore,
                         motivo->startsWith(QStringLiteral("la stampante fiscale non trova"))
                             ? kNonTrova
                             : QStringLiteral("Non si può annullare: ") + *motivo + QChar('.'),
                         {},
                         {}};
                return;
            }
            rigaInviata = true;
            const QString annullo =
                uno(EpsonReceiptBuilder::cmdApriAnnullo(z, data, doc, *seriale));
            if (annullo.isEmpty()) {
                // No word from the printer on the void line: it may have been done.
                esito = {EsitoRt::incerto,
                         QStringLiteral("La stampante fiscale non ha risposto all'annullo. Guarda "
                                        "se è uscito il documento di annullo."),
                         {},
                         {}};
                return;
            }
            if (AnnulloRt::eseguitoEpson(annullo)) {
                std::optional<qint64> nuovoZ;
                if (const auto letto =
                        EpsonReceiptBuilder::parseZCount(uno(QStringLiteral("20502700"))))
                    nuovoZ = *letto + 1;
                esito = {EsitoRt::ok, QStringLiteral("Scontrino annullato."), {}, nuovoZ};
                return;
            }
            uno(QStringLiteral("108801"));
            esito = {EsitoRt::errore,
                     sondaValida ? kNonTrova
                                 : QStringLiteral("La stampante fiscale non ha fatto l'annullo "
                                                  "(numeri o data sbagliati, oppure non accetta "
                                                  "l'annullo automatico)."),
                     {},
                     {}};
        };
        _epson.sessione(ind.ip, ind.porta, corpo, primaDelPrimoByte);
    } catch (const ErroreRt& e) {
        if (!aperta) return {EsitoRt::nonRaggiungibile, nessunAnnullo(ind.ip), {}, {}};
        if (!rigaInviata)
            return {EsitoRt::errore,
                    QStringLiteral("La comunicazione con la stampante fiscale si è interrotta "
                                   "prima dell'annullo (") +
                        e.testo() + QStringLiteral("): nessun annullo fatto. Riprova."),
                    {},
                    {}};
        return {EsitoRt::incerto,
                QStringLiteral("La comunicazione con la stampante fiscale si è interrotta durante "
                               "l'annullo (") +
                    e.testo() + QStringLiteral("). Guarda se è uscito il documento di annullo."),
                {},
                {}};
    }
    return esito;
}

}  // namespace tavolex
