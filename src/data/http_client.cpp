#include "data/http_client.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace tavolex {

namespace {

// An error reply handed no sink is kept in memory up to this much.
constexpr qint64 corpoErroreMassimo = 1024 * 1024;

bool loopback(const QString& host) {
    const QHostAddress indirizzo(host);
    return !indirizzo.isNull() && indirizzo.isLoopback();
}

bool successo(const std::optional<int>& stato) {
    return stato && *stato >= 200 && *stato <= 299;
}

}  // namespace

bool indirizzoHttpAmmesso(const QUrl& url) {
    const QString schema = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (schema == u"https" || (schema == u"http" && loopback(url.host())));
}

HttpRisposta eseguiHttp(const HttpRichiesta& richiesta) {
    if (!indirizzoHttpAmmesso(richiesta.url)) {
        throw std::invalid_argument("HTTP address must be https (or http on a loopback host)");
    }
    const bool sicuro = richiesta.url.scheme().toLower() == u"https";
    const HttpTempi& tempi = richiesta.tempi;

    QNetworkRequest req(richiesta.url);
    for (const auto& [nome, valore] : richiesta.intestazioni) req.setRawHeader(nome, valore);
    // Same origin only: a header never reaches another host, https never falls to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    // One HTTP/1.1 exchange: the path the time limits below are built on.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (sicuro) {
        QSslConfiguration tls = richiesta.tls.value_or(QSslConfiguration::defaultConfiguration());
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(tls);
    }
    if (richiesta.sorgente) {
        req.setHeader(QNetworkRequest::ContentLengthHeader, richiesta.sorgente->size());
    }

    using Interruzione = HttpRisposta::Interruzione;
    HttpRisposta esito;

    // A client per exchange; declared first so it is destroyed last, dropping its connections.
    QNetworkAccessManager rete;
    rete.setProxy(QNetworkProxy::NoProxy);
    QEventLoop ciclo;
    QTimer limiteConnessione, limiteApertura, limiteRisposta, limiteCorpo, limitePausa;
    for (QTimer* t :
         {&limiteConnessione, &limiteApertura, &limiteRisposta, &limiteCorpo, &limitePausa}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    bool intestazioni = false;
    qint64 ricevuti = 0;

    std::unique_ptr<QNetworkReply> risposta;
    if (richiesta.metodo == "GET" && !richiesta.sorgente && richiesta.corpo.isEmpty()) {
        risposta.reset(rete.get(req));
    } else if (richiesta.sorgente) {
        risposta.reset(rete.sendCustomRequest(req, richiesta.metodo, richiesta.sorgente));
    } else {
        risposta.reset(rete.sendCustomRequest(req, richiesta.metodo, richiesta.corpo));
    }
    QNetworkReply* r = risposta.get();
    // A streamed body is held only this far ahead of its sink: without a bound the
    // network thread queues all it reads when the sink is slower than the line.
    if (richiesta.ricevi) r->setReadBufferSize(corpoErroreMassimo);

    auto interrompi = [&](Interruzione motivo) {
        if (esito.interruzione == Interruzione::Nessuna) esito.interruzione = motivo;
        r->abort();
    };
    auto statoOra = [&]() -> std::optional<int> {
        const QVariant v = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!v.isValid()) return std::nullopt;
        return v.toInt();
    };
    auto suConnesso = [&] {
        if (esito.connesso) return;
        esito.connesso = true;
        limiteConnessione.stop();
        limiteApertura.stop();
        if (!intestazioni) limiteRisposta.start(tempi.risposta);
    };
    auto suIntestazioni = [&] {
        if (intestazioni) return;
        suConnesso();
        intestazioni = true;
        limiteRisposta.stop();
        if (tempi.corpo) limiteCorpo.start(*tempi.corpo);
        if (tempi.pausa) limitePausa.start(*tempi.pausa);
    };
    auto leggi = [&] {
        const QByteArray pezzo = r->readAll();
        if (pezzo.isEmpty()) return;
        if (tempi.pausa) limitePausa.start(*tempi.pausa);
        ricevuti += pezzo.size();
        if (richiesta.corpoMassimo && ricevuti > *richiesta.corpoMassimo) {
            interrompi(Interruzione::TroppoGrande);
            return;
        }
        if (richiesta.ricevi && successo(statoOra())) {
            const QVariant lunghezza = r->header(QNetworkRequest::ContentLengthHeader);
            const qint64 attesi = lunghezza.isValid() ? lunghezza.toLongLong() : -1;
            if (!richiesta.ricevi(pezzo, attesi)) interrompi(Interruzione::Annullata);
            return;
        }
        esito.corpo += pezzo;
        if (richiesta.ricevi && esito.corpo.size() > corpoErroreMassimo) {
            interrompi(Interruzione::TroppoGrande);
        }
    };

    QObject::connect(&limiteConnessione, &QTimer::timeout,
                     [&] { interrompi(Interruzione::Connessione); });
    for (QTimer* t : {&limiteApertura, &limiteRisposta, &limiteCorpo, &limitePausa}) {
        QObject::connect(t, &QTimer::timeout, [&] { interrompi(Interruzione::Tempo); });
    }
    // The connection is up once the TLS handshake passed, or (plain http) once the
    // request or its first bytes went out.
    if (sicuro) QObject::connect(r, &QNetworkReply::encrypted, suConnesso);
    QObject::connect(r, &QNetworkReply::uploadProgress, [&](qint64 inviati, qint64) {
        if (inviati <= 0) return;
        suConnesso();
        // A body still going out keeps the reply limit from running out under it.
        if (!intestazioni) limiteRisposta.start(tempi.risposta);
    });
    QObject::connect(r, &QNetworkReply::requestSent, [&] {
        suConnesso();
        if (!intestazioni) limiteRisposta.start(tempi.risposta);
    });
    QObject::connect(r, &QNetworkReply::metaDataChanged, suIntestazioni);
    QObject::connect(r, &QNetworkReply::readyRead, [&] {
        suIntestazioni();
        leggi();
    });
    QObject::connect(r, &QNetworkReply::finished, &ciclo, &QEventLoop::quit);

    limiteConnessione.start(tempi.connessione);
    limiteApertura.start(tempi.apertura);
    if (!r->isFinished()) ciclo.exec();
    if (esito.interruzione == Interruzione::Nessuna) leggi();

    esito.errore = r->error();
    if (esito.errore != QNetworkReply::NoError) esito.testoErrore = r->errorString();
    esito.stato = statoOra();
    risposta.reset();
    return esito;
}

}  // namespace tavolex
