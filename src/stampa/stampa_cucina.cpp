/*
 * Prints kitchen tickets, pre-bills, table-change notices and document copies on network printers.
 * Each public call copies its arguments into a job and returns a future; the jobs run one at a
 * time on a private single-thread pool, where they may block on the repository and on the socket
 * without holding up the caller. A job reads what it needs, has a sheet builder produce the bytes,
 * and sends them with _manda, which reports failure as false. Rows are marked as sent only after
 * their sheet went out, or when they have no active printer to go to.
 */
#include "stampa/stampa_cucina.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringBuilder>
#include <QTcpSocket>
#include <QThreadPool>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include "stampa/foglio.h"
#include "util/conteggio.h"
#include "util/euro.h"
#include "util/sul_pool.h"

namespace tavolex {

namespace {

#ifdef Q_OS_WIN
// The two platforms name the same request differently: stop sending, keep receiving.
constexpr int kFineScrittura = SD_SEND;
#else
constexpr int kFineScrittura = SHUT_WR;
#endif

// How long a printer may take to close its side after the sheet.
constexpr int kAttesaChiusura = 300;

QString ora(const QDateTime& quando) {
    return quando.toString(QStringLiteral("HH:mm"));
}

// Lines up quantities in a three-column field: "2" becomes two spaces and "2". Longer text is kept
// whole and pushes the description to the right.
QString aTre(const QString& testo) {
    return testo.rightJustified(3, u' ');
}

// A row counts as sent once it has a print time, whatever that time is.
bool inviata(const RigaVista& r) {
    return r.riga.stampataIl.has_value();
}

// False both for a missing printer and for one switched off, so callers can dereference the
// printer once this is true.
bool attiva(const std::optional<Stampante>& s) {
    return s && s->attivo == 1;
}

int larghezzaDi(const Stampante& s) {
    return static_cast<int>(s.caratteri);
}

}  // namespace

// The repository is held by reference and used from the pool's thread, so it must outlive this
// object.
StampaCucina::StampaCucina(ZeltoRepo& repo, std::shared_ptr<Clock> clock,
                           std::chrono::milliseconds attesa)
    : _repo(repo),
      _clock(std::move(clock)),
      _attesa(attesa),
      _pool(std::make_unique<QThreadPool>()) {
    // One operation at a time reaches the printers, in the order asked.
    _pool->setMaxThreadCount(1);
    _pool->setObjectName(QStringLiteral("stampaCucina"));
}

// Queued jobs hold this object's address, so all of them must finish before the members go. They
// may still query the database, which therefore has to be open at this point.
StampaCucina::~StampaCucina() {
    _pool->waitForDone();
}

// Common entry to the single-thread queue. A job must not wait for another job of this same queue,
// since the only thread would be waiting for itself.
template <class R, class F>
QFuture<R> StampaCucina::_lavoro(F corpo) {
    return sulPool<R>(*_pool, std::move(corpo));
}

bool StampaCucina::_mandaA(const Stampante& stampante, const QByteArray& byte) const {
    return _manda(stampante.ip, stampante.porta, byte, _attesa);
}

// Blocks until the database has answered, so it belongs inside a job and not on the UI thread.
// With no company row, the sheet goes out without a heading.
std::optional<Azienda> StampaCucina::_azienda() {
    TavolexDb& db = _repo.db();
    return db.run([&db](Conn& c) { return db.azienda().select().getOptional(c); }).result();
}

// Sends the tickets still due and returns the descriptions of the printers that failed. With three
// tickets, one printed, one refused and one without an active printer, the first and third are
// marked as sent, and the list holds only the second's printer.
QFuture<QStringList> StampaCucina::invia(const ComandaVista& vista,
                                         const std::optional<QString>& operatore) {
    // Taken before queuing, so the sheet shows when the operator asked, not when a busy queue got
    // to it.
    const QDateTime adesso = _clock->now();
    return _lavoro<QStringList>([this, vista, operatore, adesso] {
        QStringList falliti;
        for (const TicketCucina& t : _repo.ticketDaInviare(vista.comanda.id).result()) {
            if (attiva(t.stampante)) {
                const QByteArray byte =
                    _ticket(vista, t, larghezzaDi(*t.stampante), operatore, adesso);
                if (!_mandaA(*t.stampante, byte)) {
                    falliti << t.stampante->descrizione;
                    // Skips the marking below, so the rows of a failed sheet remain unsent.
                    continue;
                }
            }
            // Waiting here means that a second request queued behind this one reads its tickets
            // after these marks are stored.
            _repo.segnaInviate(t.righe).waitForFinished();
        }
        return falliti;
    });
}

// Prints already sent tickets again with the RISTAMPA heading and writes nothing to the database.
// Tickets without an active printer count neither as printed nor as failed.
QFuture<EsitoStampa> StampaCucina::ristampa(const ComandaVista& vista,
                                            const std::optional<QString>& operatore) {
    const QDateTime adesso = _clock->now();
    return _lavoro<EsitoStampa>([this, vista, operatore, adesso] {
        EsitoStampa esito;
        for (const TicketCucina& t : _repo.ticketGiaInviati(vista.comanda.id).result()) {
            if (!attiva(t.stampante)) continue;
            const QByteArray byte =
                _ticket(vista, t, larghezzaDi(*t.stampante), operatore, adesso, std::nullopt, true);
            if (_mandaA(*t.stampante, byte)) {
                ++esito.stampati;
            } else {
                esito.falliti << t.stampante->descrizione;
            }
        }
        return esito;
    });
}

// Calls a course to the kitchen. Rows of that course not sent before count as sent by this sheet,
// because it lists them too.
QFuture<EsitoStampa> StampaCucina::marcia(const ComandaVista& vista, qint64 giro,
                                          const std::optional<QString>& operatore) {
    const QDateTime adesso = _clock->now();
    return _lavoro<EsitoStampa>([this, vista, giro, operatore, adesso] {
        EsitoStampa esito;
        const qint64 id = vista.comanda.id;
        for (const TicketCucina& t : _repo.ticketUscita(id, giro).result()) {
            // Only these rows are marked later, so those sent earlier are not marked a second
            // time.
            QList<RigaVista> nonInviate;
            for (const RigaVista& r : t.righe)
                if (!inviata(r)) nonInviate << r;
            if (attiva(t.stampante)) {
                // The call prints the whole course, sent or not.
                const QByteArray byte =
                    _ticket(vista, t, larghezzaDi(*t.stampante), operatore, adesso, giro);
                if (!_mandaA(*t.stampante, byte)) {
                    esito.falliti << t.stampante->descrizione;
                    continue;
                }
                ++esito.stampati;
            }
            // Also reached without an active printer, as in invia: the rows are marked although
            // nothing was printed.
            if (!nonInviate.isEmpty()) _repo.segnaInviate(nonInviate).waitForFinished();
        }
        // One printed sheet is enough: with one success and one failure the course is recorded as
        // called and the failed printer is still reported. With no sheet printed, it is not
        // recorded.
        if (esito.stampati > 0) _repo.segnaMarcia(id, giro).waitForFinished();
        return esito;
    });
}

// The amounts come from the view as it was at the call; only the company data is read when the job
// runs. The printer is the caller's choice and its active flag is not looked at here.
QFuture<bool> StampaCucina::preconto(const ComandaVista& vista, const Stampante& stampante) {
    const QDateTime adesso = _clock->now();
    return _lavoro<bool>([this, vista, stampante, adesso] {
        const QByteArray byte = _preconto(vista, _azienda(), larghezzaDi(stampante), adesso);
        return _mandaA(stampante, byte);
    });
}

QFuture<QStringList> StampaCucina::avvisoCambioTavolo(qint64 comandaId, const CambioTavolo& cambio,
                                                      const QList<Stampante>& stampanti,
                                                      bool unione) {
    const QDateTime adesso = _clock->now();
    return _lavoro<QStringList>([this, comandaId, cambio, stampanti, unione, adesso] {
        // Loaded inside the job, so the notice shows the order as stored when its turn comes.
        const ComandaVista vista = _repo.caricaComanda(comandaId).result();
        // This sheet has no width-dependent line, so the same bytes serve every printer. One
        // failure does not stop the others from being tried.
        const QByteArray byte = _avvisoCambio(vista, cambio, unione, adesso);
        QStringList falliti;
        for (const Stampante& s : stampanti)
            if (!_mandaA(s, byte)) falliti << s.descrizione;
        return falliti;
    });
}

// Takes no time from the clock, because the copy bears the document's own issue date.
QFuture<bool> StampaCucina::copiaDocumento(const DocumentoVista& documento,
                                           const Stampante& stampante) {
    return _lavoro<bool>([this, documento, stampante] {
        return _mandaA(stampante, _copia(documento, _azienda(), larghezzaDi(stampante)));
    });
}

// Takes a bare address and port, so a printer can be tried without a Stampante record.
QFuture<bool> StampaCucina::prova(const QString& ip, qint64 porta, const QString& descrizione) {
    const QDateTime adesso = _clock->now();
    return _lavoro<bool>([this, ip, porta, descrizione, adesso] {
        return _manda(ip, porta, _prova(descrizione, adesso), _attesa);
    });
}

// ---- Sheets ----

QByteArray StampaCucina::_ticket(const ComandaVista& vista, const TicketCucina& ticket,
                                 int larghezza, const std::optional<QString>& operatore,
                                 const QDateTime& adesso, std::optional<qint64> marcia,
                                 bool ristampa) {
    // Switches the character set and the size together. Every switch on needs its switch off, or
    // the lines after it would print large too.
    const auto grande = [](QByteArray& b, bool on) {
        if (on) {
            b += escpos::carattereB(true) + escpos::misura(17);
        } else {
            b += escpos::misura(0) + escpos::carattereB(false);
        }
    };
    QByteArray b = escpos::inizializza() + escpos::allinea(true);
    grande(b, true);
    b += codifica(vista.titolo() % u'\n');
    // For course 2 this prints "MARCIA 2a USCITA".
    if (marcia) b += codifica(u"MARCIA " % QString::number(*marcia) % u"a USCITA\n");
    if (ristampa) b += codifica(QStringLiteral("RISTAMPA\n"));
    grande(b, false);
    const QString descrizione = ticket.stampante ? ticket.stampante->descrizione : QString();
    b += codifica(descrizione % u" · " % testoCoperti(vista.comanda.coperti) % u'\n');
    b += codifica(ora(adesso) % (operatore ? u" · " % *operatore : QString()) % u'\n');
    b += escpos::allinea(false);
    b += codifica(QString(std::max(larghezza, 0), u'-') % u'\n');

    // The map sorts by course number while each list keeps the ticket's order: rows of courses 2,
    // 1, 2 print as course 1, then both rows of course 2.
    QMap<qint64, QList<RigaVista>> perGiro;
    for (const RigaVista& r : ticket.righe) perGiro[r.riga.giro] << r;
    for (auto it = perGiro.cbegin(); it != perGiro.cend(); ++it) {
        b += codifica(QString::number(it.key()) % u"a USCITA\n");
        for (const RigaVista& r : it.value()) {
            grande(b, true);
            b += codifica(qta(r.riga.quantita) % u' ' % r.riga.descrizione % u'\n');
            grande(b, false);
            // Child rows and the note print small under their dish, marked ">" and "!" to tell
            // them apart. The feed after them separates one dish from the next.
            for (const RigaComanda& f : r.figli) b += codifica(u"   > " % f.descrizione % u'\n');
            if (r.riga.nota) b += codifica(u"   ! " % *r.riga.nota % u'\n');
            b += escpos::avanza();
        }
        b += '\n';
    }
    return b + escpos::fine();
}

// Builds the non-fiscal pre-bill: heading, rows, cover charge and the amount still due. It works
// only on its arguments and sends nothing.
QByteArray StampaCucina::_preconto(const ComandaVista& vista, const std::optional<Azienda>& azienda,
                                   int larghezza, const QDateTime& adesso) {
    Foglio f(larghezza);
    f.centro(true);
    f.intestazione(azienda);
    f.testo(QStringLiteral("\n"));
    f.titolo(QStringLiteral("PRECONTO"));
    const qint64 coperti = vista.comanda.coperti;
    f.testo(vista.titolo() % (coperti >= 1 ? u" · " % testoCoperti(coperti) : QString()) % u'\n');
    f.testo(Foglio::data(adesso) % u'\n');
    f.centro(false);
    f.linea();
    for (const RigaVista& r : vista.righe) {
        f.riga(aTre(qta(r.riga.quantita)) % u' ' % r.riga.descrizione,
               r.riga.omaggio == 1 ? QStringLiteral("omaggio") : euro(r.importoPienoCent()));
        // Child rows with no price of their own are left out; the others show only their name,
        // without an amount.
        for (const RigaComanda& figlio : r.figli)
            if (figlio.prezzoCent != 0) f.testo(u"      " % figlio.descrizione % u'\n');
    }
    if (vista.copertoCent() > 0)
        f.riga(aTre(QString::number(coperti)) % u" Coperto", euro(vista.copertoCent()));
    f.linea();
    // The plain total and the paid amount appear only after a part payment, and the large line
    // then reads DA PAGARE. With pagatoCent at 0 there is just the one TOTALE line.
    const bool pagato = vista.pagatoCent > 0;
    if (pagato) {
        f.riga(QStringLiteral("Totale"), euro(vista.totaleCent()));
        f.riga(QStringLiteral("Già pagato"), u'-' % euro(vista.pagatoCent));
    }
    f.totale(pagato ? QStringLiteral("DA PAGARE") : QStringLiteral("TOTALE"),
             euro(vista.daPagareCent()) % u" EUR");
    f.linea();
    f.centro(true);
    f.testo(QStringLiteral("Documento non fiscale\n"));
    f.centro(false);
    return f.fine();
}

QByteArray StampaCucina::_avvisoCambio(const ComandaVista& vista, const CambioTavolo& cambio,
                                       bool unione, const QDateTime& adesso) {
    QByteArray b = escpos::inizializza() + escpos::allinea(true) + escpos::carattereB(true) +
                   escpos::misura(17);
    b += codifica(unione ? QStringLiteral("UNIONE TAVOLI\n") : QStringLiteral("CAMBIO TAVOLO\n"));
    b += escpos::avanza() + escpos::allinea(false);
    b += codifica(u"DA: " % cambio.da.descrizione % u'\n') + escpos::avanza();
    b += codifica(u"A:  " % cambio.a.descrizione % u'\n') + escpos::avanza();
    b += escpos::misura(0) + escpos::carattereB(false);
    // The room names are printed only when the move crosses rooms.
    if (cambio.salaDa != cambio.salaA)
        b += codifica(u"da " % cambio.salaDa % u" a " % cambio.salaA % u'\n');
    b += codifica(u"Aperto alle " % oraDa(vista.comanda.apertaIl) % u" · " %
                  testoCoperti(vista.comanda.coperti) % u'\n');
    b += codifica(u"Stampato alle " % ora(adesso) % u'\n');
    return b + escpos::fine();
}

// Builds the copy from the stored document rather than from the open order, so it repeats the
// amounts recorded there.
QByteArray StampaCucina::_copia(const DocumentoVista& vista, const std::optional<Azienda>& azienda,
                                int larghezza) {
    const Documento& d = vista.documento;
    Foglio f(larghezza);
    f.centro(true);
    f.intestazione(azienda);
    f.testo(QStringLiteral("\n"));
    f.titolo(QStringLiteral("COPIA NON FISCALE"));
    f.testo(nomeDocumento(d) %
            (d.rtNumeroDoc ? u" n. " % QString::number(*d.rtNumeroDoc) : QString()) % u'\n');
    f.testo(Foglio::data(QDateTime::fromString(d.emessoIl, Qt::ISODate)) % u'\n');
    QStringList dove;
    if (vista.tavoloNome) dove << u"Tavolo " % *vista.tavoloNome;
    if (d.coperti > 0) dove << testoCoperti(d.coperti);
    if (!dove.isEmpty()) f.testo(dove.join(u" · ") % u'\n');
    if (d.clienteJson) {
        // A snapshot that does not parse prints no customer rather than no copy.
        const QJsonObject cliente = QJsonDocument::fromJson(d.clienteJson->toUtf8()).object();
        const QJsonValue nome = cliente.value(QStringLiteral("ragione_sociale"));
        if (nome.isString()) f.testo(nome.toString() % u'\n');
        // Going through a variant accepts the number stored as JSON text or as a JSON number; a
        // missing key gives an empty string and no line.
        const QString piva = cliente.value(QStringLiteral("partita_iva")).toVariant().toString();
        if (!piva.isEmpty()) f.testo(u"P.IVA " % piva % u'\n');
    }
    f.centro(false);
    f.linea();
    if (vista.aQuota()) {
        // A share has a single line in place of the dishes, shown before the discount: with
        // totaleCent 1800 and scontoCent 200 it prints 2000 cents, then the discount of 200 and
        // the total of 1800 below.
        f.riga(vista.nomeQuota(), euro(d.totaleCent + d.scontoCent));
    } else {
        for (const RigaDocumento& r : vista.righe) {
            // A zero amount on a priced row marks a gift. A row whose price is itself zero prints
            // its zero amount instead.
            const bool omaggio = r.importoCent == 0 && r.prezzoCent != 0;
            f.riga(aTre(qta(r.quantita)) % u' ' % r.descrizione,
                   omaggio ? QStringLiteral("omaggio") : euro(r.importoCent));
        }
        if (d.totaleCopertoCent > 0)
            f.riga(aTre(QString::number(d.coperti)) % u" Coperto", euro(d.totaleCopertoCent));
    }
    if (d.scontoCent > 0) f.riga(QStringLiteral("Sconto"), u'-' % euro(d.scontoCent));
    f.linea();
    f.totale(QStringLiteral("TOTALE"), euro(d.totaleCent) % u" EUR");
    // Change is printed directly under the payment it belongs to, so several payments stay
    // readable.
    for (const auto& [pagamento, modalita] : vista.pagamenti) {
        f.riga(modalita.descrizione, euro(pagamento.importoCent));
        if (pagamento.restoCent > 0) f.riga(QStringLiteral("Resto"), euro(pagamento.restoCent));
    }
    f.linea();
    f.centro(true);
    f.testo(QStringLiteral("Copia non fiscale\n"));
    f.centro(false);
    return f.fine();
}

QByteArray StampaCucina::_prova(const QString& descrizione, const QDateTime& adesso) {
    // The accented letters all have a code page 437 byte, so a wrong character on paper points to
    // the printer's code page setting.
    return escpos::inizializza() + escpos::allinea(true) +
           codifica(u"TAVOLEX Zelto\nProva stampante " % descrizione % u'\n' %
                    oraDa(adessoIso(adesso)) % u"\nAccenti: à è é ì ò ù\n") +
           escpos::fine();
}

// ---- Delivery ----

bool StampaCucina::_manda(const QString& ip, qint64 porta, const QByteArray& byte,
                          std::chrono::milliseconds attesa) {
    // Opens one connection per sheet and blocks the calling thread until the outcome is known.
    // Exceptions become false too, so callers have a single failure path.
    try {
        QTcpSocket s;
        const int limite = static_cast<int>(attesa.count());
        s.connectToHost(ip, static_cast<quint16>(ContoRepo::portaStampante(porta)));
        if (!s.waitForConnected(limite)) {
            s.abort();
            return false;
        }
        // The socket only buffers here; the bytes leave during the waits below.
        if (s.write(byte) != byte.size()) {
            s.abort();
            return false;
        }
        // One deadline covers the whole sheet, not each chunk, and is never under a second: a
        // limit of 300 ms becomes 1000, one of 5000 stays.
        QDeadlineTimer scadenza(std::max(limite, 1000));
        while (s.bytesToWrite() > 0) {
            if (!s.waitForBytesWritten(static_cast<int>(scadenza.remainingTime())) ||
                scadenza.hasExpired()) {
                // The wait can fail or run out just as the last bytes leave; an empty buffer still
                // counts as delivered.
                if (s.bytesToWrite() == 0) break;
                s.abort();
                return false;
            }
        }
        // Closing with unread status bytes would send a reset, which can make
        // the printer drop the end of the sheet: end our side first, then drop
        // what it sends until it closes too, for a short while at most.
        ::shutdown(s.socketDescriptor(), kFineScrittura);
        QDeadlineTimer chiusura(kAttesaChiusura);
        while (s.state() == QAbstractSocket::ConnectedState && !chiusura.hasExpired()) {
            // Returns early when data arrives or the printer closes; the state check then ends the
            // loop in the second case.
            s.waitForReadyRead(static_cast<int>(chiusura.remainingTime()));
            s.readAll();
        }
        s.readAll();
        s.disconnectFromHost();
        // Means that the bytes were handed over, not that the paper came out. A printer that keeps
        // its side open past the short wait still counts as a success.
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tavolex
