#include "esiti/chiusura_giornaliera.h"

#include <QPointer>
#include <exception>
#include <memory>
#include <utility>

#include "data/backup_cloud.h"
#include "esiti/dialoghi_chiusura.h"
#include "esiti/emissione.h"
#include "esiti/esito_incerto.h"
#include "esiti/testi_chiusura.h"
#include "ui/asincrono.h"
#include "ui/domanda.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

namespace tavolex::esiti {

using namespace ui;

namespace {

// After the cashier voided a receipt at the printer's keys, with the
// printer being read meanwhile: the next close checks it on the printer
// before its own commands.
const QString kRiprovaChiusura = QStringLiteral(
    "Annullo segnato: riprova la chiusura, prima controllo lo scontrino sulla stampante.");
// A "Sì" about a Z the closure counter then shows not made: the counter wins.
QString testoZNonFatta(qint64 numeroZ) {
    return QStringLiteral("Il contatore della stampante fiscale mostra la chiusura n. %1 ancora "
                          "aperta: non è stata fatta e non la registro. Riprova la chiusura.")
        .arg(numeroZ);
}
// The same after the answer about a kept document: the next close settles it.
const QString kRiprovaDopoRisposta = QStringLiteral("Risposta registrata: riprova la chiusura.");

// What a copy's failure says: its own message, or the generic one.
QString descrizione(const Errore& errore) {
    return testoPerUtente(QStringLiteral("copia dopo la chiusura"), errore);
}

bool daBackupCloud(const Errore& errore) {
    try {
        errore.rilancia();
    } catch (const BackupCloudException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// One close from the Z report on. Every step is held by the application's
// Pendenti and touches no widget but the navigators, through guards: the
// record and the copies finish even when the boxes, and the object that
// started them, have gone.
struct Flusso : std::enable_shared_from_this<Flusso> {
    Flusso(const ServiziChiusuraGiornaliera& s, ChiusuraGiornaliera* p, Navigatore* d,
           std::shared_ptr<void> hold, std::optional<qint64> rt)
        : servizi(s),
          proprietario(p),
          dove(d),
          app(&s.navigatore),
          presa(std::move(hold)),
          blocco(s.sessione != nullptr ? trattieniBlocco(*s.sessione) : PresaBlocco{}),
          totaleRt(rt) {}

    ServiziChiusuraGiornaliera servizi;
    QPointer<ChiusuraGiornaliera> proprietario;
    QPointer<Navigatore> dove;
    QPointer<Navigatore> app;
    // The busy flag's hold, dropped once the record is written (or nothing
    // will be).
    std::shared_ptr<void> presa;
    // The session's inactivity lock, held until the close's last question is
    // answered and its final message shown: nobody unlocking after it meets
    // them. A failure that printed nothing lets it go before it is told.
    PresaBlocco blocco;
    // A close asked for is in progress for as long as this flow lives.
    std::shared_ptr<void> corsa;
    Promessa<void> registrazione = nuovaPromessa<void>();
    std::optional<qint64> totaleRt;
    std::optional<qint64> numeroZ;
    // Recorded on the cashier's word, no counter read since the Z.
    bool suRisposta = false;
    // The state taken just before the record: the final dialog's figures.
    StatoChiusura stato;
    // The last records as they stood when the close began: the final dialog
    // names those it changed.
    QList<Chiusura> recordPrima;
    // A dialog of the close still open: the next one waits for it.
    std::optional<QFuture<void>> aperto;

    Pendenti* pendenti() const { return &servizi.pendenti; }
    Navigatore* navigatore() const { return dove ? dove.data() : app.data(); }
    void libera() {
        presa.reset();
        if (!registrazione->future().isFinished()) finisci(registrazione);
    }
    // Nothing more to ask or show but a failure.
    void termina() {
        libera();
        blocco.reset();
    }

    void esito(const RisultatoRt& r) {
        // A document of an earlier attempt the close recorded: told once.
        if (!r.registrate.isEmpty())
            if (Navigatore* n = navigatore()) aperto = avvisa(*n, kRegistrataAltrove, r.registrate);
        // The close stopped on what the printer owes: a receipt to ask
        // about, a document kept that no counter proves, or a receipt to
        // void at the printer's keys.
        if (r.esito == EsitoRt::incerto &&
            (r.dubbio == DubbioRt::scontrinoIncompleto || r.dubbio == DubbioRt::fatturaSostituita))
            return chiediIncompleto(r);
        if (r.esito == EsitoRt::errore && r.dubbio == DubbioRt::annulloAMano)
            return chiediAnnullo(r);
        // A document nobody answered about, which no counter proves.
        if (r.esito == EsitoRt::incerto && r.documentoIncerto) return chiediDocumento(r);
        // A void the settling made, uncertain: the next close checks it on
        // the printer first, so nothing is recorded.
        if (r.esito == EsitoRt::incerto && r.dubbio == DubbioRt::annulloDelRecupero) {
            termina();
            if (Navigatore* n = navigatore())
                avvisa(*n, QStringLiteral("Chiusura non eseguita"), r.messaggio);
            return;
        }
        switch (r.esito) {
            case EsitoRt::ok:
                numeroZ = r.numeroZ;
                // The total the printer's Z holds, read just before it once
                // what it owed was settled (the Custom).
                if (r.totaleRtCent) totaleRt = r.totaleRtCent;
                (void)registra();
                return;
            case EsitoRt::incerto:
                // Its closure, when the reading just before it gave one: a
                // "Sì" records it there, after those made at the keys.
                numeroZ = r.numeroZ;
                return chiedi(r.messaggio);
            case EsitoRt::errore:
            case EsitoRt::nonRaggiungibile:
                break;
        }
        termina();
        if (Navigatore* n = navigatore())
            avvisa(*n, QStringLiteral("Chiusura non eseguita"), r.messaggio);
    }

    void chiediIncompleto(const RisultatoRt& r) {
        auto self = shared_from_this();
        const auto fine = [self, r](bool si) {
            // A kept document: the answer settles it, and the close asked
            // for goes on, recording it in this closure or letting it go.
            if (r.dubbio == DubbioRt::fatturaSostituita) return self->ancora(kRiprovaDopoRisposta);
            if (si)
                if (auto aMano = daAnnullareAMano(r, false)) return self->chiediAnnullo(*aMano);
            self->termina();
            if (Navigatore* n = self->navigatore())
                avvisa(*n, QStringLiteral("Chiusura non eseguita"),
                       testoDopoIncompleto(r, si, false));
        };
        dopoSempre(pendenti(),
                   chiediEsito(servizi.pendenti,
                               domandaIncompleto(servizi.stampaFiscale.conto(), std::nullopt, r,
                                                 [self] { return self->navigatore(); })),
                   fine, [self](const Errore&) { self->termina(); });
    }

    // Asked as its own attempt asks; either answer settles it, and the close
    // asked for goes on.
    void chiediDocumento(const RisultatoRt& r) {
        auto self = shared_from_this();
        StampaFiscale* stampa = &servizi.stampaFiscale;
        dopoSempre(
            pendenti(),
            chiediEsito(
                servizi.pendenti,
                domandaDocumento(
                    stampa->conto(), *r.documentoIncerto, testiDocumento(r, r.messaggio, false), r,
                    [self] { return self->navigatore(); }, uscitoSu(*stampa))),
            [self](bool) { self->ancora(kRiprovaDopoRisposta); },
            [self](const Errore& e) {
                // Settled by the counters, said where it was asked: the
                // close goes on without it.
                if (smentito(e)) return self->ancora(kRiprovaDopoRisposta);
                self->termina();
            });
    }

    // The printer may be read while this asks; the close stays in progress,
    // and the lock held, until the answer, and with "L'ho annullato" until
    // the close goes on.
    void chiediAnnullo(const RisultatoRt& r) {
        libera();
        Navigatore* n = navigatore();
        if (n == nullptr) return termina();
        auto self = shared_from_this();
        ContoRepo* conto = &servizi.stampaFiscale.conto();
        dopoSempre(
            pendenti(),
            chiediDomanda(*n, {QStringLiteral("Chiusura non eseguita"), r.messaggio, kLhoAnnullato,
                               QStringLiteral("Chiudi"), true}),
            [self, conto, r](const std::optional<bool>& fatto) {
                if (!fatto.value_or(false)) return self->termina();
                dopoSempre(
                    self->pendenti(), StampaFiscale::registraAnnulloAMano(*conto, std::nullopt, r),
                    // Checking the receipt first, as the bill's issue does.
                    [self] { self->ancora(kRiprovaChiusura); },
                    [self](const Errore& e) {
                        registraErrore(QStringLiteral("chiusura giornaliera"), e);
                        self->termina();
                    });
            },
            [self](const Errore&) { self->termina(); });
    }

    // The close asked for goes on once an answer or an act is journalled;
    // with the printer being read, the cashier starts it again.
    void ancora(const QString& seOccupata) {
        libera();
        // The close that goes on is this one: it takes over being in progress.
        corsa.reset();
        // The close that goes on holds the lock before this one lets it go.
        const bool avanti = proprietario && proprietario->esegui(dove.data(), totaleRt);
        blocco.reset();
        if (avanti) return;
        if (Navigatore* n = navigatore())
            avvisa(*n, QStringLiteral("Chiusura non eseguita"), seOccupata);
    }

    void chiedi(const QString& messaggio) {
        auto self = shared_from_this();
        // The busy flag goes with the question, which drops it once its answer
        // is recorded: at once for "No" (no close to record), after the record
        // for "Sì". The lock stays with the close, for its copies and final
        // message.
        PresaBlocco tenuta = std::exchange(presa, {});
        dopoSempre(
            pendenti(),
            chiediEsito(servizi.pendenti,
                        {{QStringLiteral("La chiusura è uscita?"), messaggio,
                          QStringLiteral("Sì, è uscita"), QStringLiteral("Non è uscita")},
                         [self] { return self->navigatore(); },
                         [self] { return self->registraSeFatta(); },
                         {}},
                        std::move(tenuta)),
            [self](bool uscita) {
                if (uscita) return;
                // The cashier's word settles the Z it sent: never recorded
                // later as one lost.
                dopoSempre(
                    self->pendenti(),
                    StampaFiscale::registraChiusuraNonFatta(self->servizi.stampaFiscale.conto(),
                                                            ChiusuraPersa{}),
                    [self] { self->termina(); }, [self](const Errore&) { self->termina(); });
            },
            [self](const Errore&) { self->termina(); });
    }

    // "Sì, è uscita": the closure counter is read first where it can. Made:
    // recorded; not made: settled as not made, and said; unread: recorded
    // on the word, until a later reading speaks.
    QFuture<void> registraSeFatta() {
        if (!numeroZ) {
            suRisposta = true;
            return registra();
        }
        auto self = shared_from_this();
        const auto sullaParola = [self] {
            self->suRisposta = true;
            (void)self->registra();
        };
        dopoSempre(
            pendenti(), servizi.stampaFiscale.chiusuraAperta(),
            [self, sullaParola](const std::optional<qint64>& aperta) {
                if (!aperta) return sullaParola();
                if (*aperta > *self->numeroZ) return (void)self->registra();
                const auto detto = [self] {
                    self->libera();
                    if (Navigatore* n = self->navigatore())
                        avvisa(*n, QStringLiteral("Chiusura non eseguita"),
                               testoZNonFatta(*self->numeroZ));
                };
                dopoSempre(self->pendenti(),
                           StampaFiscale::registraChiusuraNonFatta(
                               self->servizi.stampaFiscale.conto(), ChiusuraPersa{}),
                           detto, [detto](const Errore&) { detto(); });
            },
            [sullaParola](const Errore&) { sullaParola(); });
        return registrazione->future();
    }

    // The Zs the printer made that no record holds, each recorded under its
    // own closure and told once, before anything else; one nothing could
    // prove is asked about (`chiedere`, the close box), else left for the
    // next close. `poi` runs once they are settled, false when one was left
    // unanswered (the close then does not go on: its own would take them).
    void perse(bool chiedere, std::function<void(bool)> poi) {
        auto self = shared_from_this();
        dopoSempre(
            pendenti(), servizi.stampaFiscale.chiusurePerse(),
            [self, chiedere, poi](const QList<ChiusuraPersa>& perse) {
                self->prossimaPersa(perse, chiedere, poi);
            },
            [poi](const Errore& e) {
                registraErrore(QStringLiteral("chiusura non registrata"), e);
                poi(false);
            });
    }

    void prossimaPersa(QList<ChiusuraPersa> perse, bool chiedere, std::function<void(bool)> poi) {
        if (perse.isEmpty()) return poi(true);
        const ChiusuraPersa persa = perse.takeFirst();
        auto self = shared_from_this();
        const auto avanti = [self, perse, chiedere, poi] {
            self->prossimaPersa(perse, chiedere, poi);
        };
        if (persa.provata) return registraPersa(persa, avanti, poi);
        Navigatore* n = navigatore();
        if (!chiedere || n == nullptr) return poi(false);
        ContoRepo* conto = &servizi.stampaFiscale.conto();
        dopoSempre(
            pendenti(), chiediDomanda(*n, domandaChiusuraPersa(persa.numeroZ)),
            [self, persa, avanti, chiedere, poi, conto](const std::optional<bool>& fatta) {
                if (!fatta) return poi(false);
                if (*fatta) return self->persaSeFatta(persa, avanti, chiedere, poi);
                // Looked for anew after a "No": a Z the counter now shows
                // made is recorded as its own, never taken by this close.
                dopoSempre(
                    self->pendenti(), StampaFiscale::registraChiusuraNonFatta(*conto, persa),
                    [self, chiedere, poi] { self->perse(chiedere, poi); },
                    [poi](const Errore&) { poi(false); });
            },
            [poi](const Errore&) { poi(false); });
    }

    // "Sì, è stata fatta": the closure counter is read first, as for the
    // close's own Z; one that shows it not made settles it as a "No" would.
    void persaSeFatta(const ChiusuraPersa& persa, const std::function<void()>& avanti,
                      bool chiedere, const std::function<void(bool)>& poi) {
        if (!persa.numeroZ) return registraPersa(persa, avanti, poi, true);
        auto self = shared_from_this();
        ContoRepo* conto = &servizi.stampaFiscale.conto();
        dopoSempre(
            pendenti(), servizi.stampaFiscale.chiusuraAperta(),
            [self, persa, avanti, chiedere, poi, conto](const std::optional<qint64>& aperta) {
                if (!aperta || *aperta > *persa.numeroZ)
                    return self->registraPersa(persa, avanti, poi, !aperta);
                dopoSempre(
                    self->pendenti(), StampaFiscale::registraChiusuraNonFatta(*conto, persa),
                    [self, persa, chiedere, poi] {
                        Navigatore* n = self->navigatore();
                        if (n == nullptr) return self->perse(chiedere, poi);
                        dopoSempre(
                            self->pendenti(),
                            avvisa(*n, QStringLiteral("Chiusura non registrata"),
                                   testoZNonFatta(*persa.numeroZ)),
                            [self, chiedere, poi] { self->perse(chiedere, poi); },
                            [poi](const Errore&) { poi(false); });
                    },
                    [poi](const Errore&) { poi(false); });
            },
            [self, persa, avanti, poi](const Errore&) {
                self->registraPersa(persa, avanti, poi, true);
            });
    }

    void registraPersa(const ChiusuraPersa& persa, const std::function<void()>& avanti,
                       const std::function<void(bool)>& poi, bool suRisposta = false) {
        auto self = shared_from_this();
        AnalisiRepo* analisi = &servizi.analisi;
        dopoSempre(
            pendenti(),
            analisi->registraChiusuraPersa(persa.numeroZ, persa.totaleRtCent, persa.riga,
                                           persa.seguente, suRisposta),
            [self, analisi, avanti, poi, aiTasti = persa.aiTasti(),
             suRisposta](const std::optional<qint64>& id) {
                if (!id) return avanti();
                if (self->proprietario) Q_EMIT self->proprietario->registrata(*id);
                // Told once: recorded, it is no longer lost.
                using Letto = std::pair<std::optional<Chiusura>, QList<SenzaChiusura>>;
                dopoSempre(
                    self->pendenti(), analisi->db().run([analisi, id = *id](Conn& c) {
                        const Chiusure& ch = analisi->db().chiusure();
                        return Letto{ch.select().where(ch.id.equals(id)).getOptional(c),
                                     analisi->senzaDelRecord(c, id)};
                    }),
                    [self, avanti, aiTasti, suRisposta](const Letto& letto) {
                        const auto& [r, senza] = letto;
                        Navigatore* n = self->navigatore();
                        if (!r || n == nullptr) return avanti();
                        // The close goes on once the cashier has read it.
                        dopoSempre(self->pendenti(),
                                   avvisa(*n, titoloChiusuraPersa(r->rtNumeroZ, suRisposta),
                                          testoChiusuraPersa(*r, senza, aiTasti, suRisposta)),
                                   avanti, [avanti](const Errore&) { avanti(); });
                    },
                    [avanti](const Errore&) { avanti(); });
            },
            [self, poi](const Errore& e) {
                registraErrore(QStringLiteral("chiusura non registrata"), e);
                poi(false);
            });
    }

    // Answers once the record is written, or given up.
    QFuture<void> registra() {
        auto self = shared_from_this();
        AnalisiRepo* analisi = &servizi.analisi;
        const auto fallita = [self](const Errore& e) { self->nonRegistrata(e); };
        dopoSempre(
            pendenti(), analisi->statoChiusura(),
            [self, analisi, fallita](const StatoChiusura& stato) {
                self->stato = stato;
                dopoSempre(
                    self->pendenti(),
                    analisi->registraChiusura(self->numeroZ, self->totaleRt, self->suRisposta),
                    [self](qint64 id) {
                        self->libera();
                        if (self->proprietario) Q_EMIT self->proprietario->registrata(id);
                        self->copie(id);
                    },
                    fallita);
            },
            fallita);
        return registrazione->future();
    }

    // The Z report printed but its record failed: said, with its number,
    // and tried again on request (the record takes whatever printed
    // documents are still without a close).
    void nonRegistrata(const Errore& e) {
        const QString causa = testoPerUtente(QStringLiteral("registrazione della chiusura"), e);
        Navigatore* n = navigatore();
        if (n == nullptr) return termina();
        auto self = shared_from_this();
        dopoSempre(
            pendenti(), chiediRiprova(*n, testoNonRegistrata(numeroZ, causa)),
            [self](bool riprova) {
                if (riprova) {
                    (void)self->registra();
                    return;
                }
                self->termina();
            },
            [self](const Errore& errore) {
                registraErrore(QStringLiteral("chiusura giornaliera"), errore);
                self->termina();
            });
    }

    void copie(qint64 chiusuraId) {
        QString cartella;
        try {
            cartella = AnalisiRepo::cartellaBackup(servizi.posizione);
        } catch (...) {
            return fine(testoCopiaFallita(descrizione(Errore(std::current_exception()))));
        }
        auto self = shared_from_this();
        const auto fallita = [self](const Errore& e) {
            self->fine(testoCopiaFallita(descrizione(e)));
        };
        AnalisiRepo* analisi = &servizi.analisi;
        dopoSempre(
            pendenti(), analisi->backup(cartella),
            [self, analisi, chiusuraId, fallita](const QString& file) {
                dopoSempre(
                    self->pendenti(), analisi->segnaBackup(chiusuraId),
                    [self, file, fallita] { self->cloud(file, fallita); }, fallita);
            },
            fallita);
    }

    void cloud(const QString& file, const SuErrore& fallita) {
        BackupCloud* backup = servizi.backupCloud;
        if (backup == nullptr) return fine(kCopiaLocale);
        auto self = shared_from_this();
        dopoSempre(
            pendenti(), backup->configurazione(),
            [self, backup, file, fallita](const std::optional<ConfigurazioneBackup>& c) {
                if (!c) return self->fine(kCopiaLocale);
                dopoSempre(
                    self->pendenti(), backup->invia(QStringLiteral("chiusura"), file),
                    [self](const BackupRemoto&) {
                        self->fine(kCopiaLocale + QLatin1Char('\n') + kCopiaCloud);
                    },
                    [self, fallita](const Errore& e) {
                        if (!daBackupCloud(e)) return fallita(e);
                        self->fine(kCopiaLocale + QLatin1Char('\n') + testoCloudFallito(e.testo()));
                    });
            },
            fallita);
    }

    // The last records, by id.
    QFuture<QList<Chiusura>> ultimiRecord() {
        AnalisiRepo* analisi = &servizi.analisi;
        return analisi->db().run([analisi](Conn& c) {
            const Chiusure& ch = analisi->db().chiusure();
            return ch.select().orderBy({ch.id.desc()}).limit(32).get(c);
        });
    }

    // Read as the close begins, before it settles anything.
    void fotografa(std::function<void()> poi) {
        auto self = shared_from_this();
        dopoSempre(
            pendenti(), ultimiRecord(),
            [self, poi](const QList<Chiusura>& record) {
                self->recordPrima = record;
                poi();
            },
            [poi](const Errore&) { poi(); });
    }

    // The records written on the cashier's word that a reading read since
    // shows not made are reopened now, and each one reopened since the
    // snapshot is named once, as the close names it.
    void riaperte(std::function<void()> poi) {
        auto self = shared_from_this();
        AnalisiRepo* analisi = &servizi.analisi;
        dopoSempre(
            pendenti(),
            analisi->db().run([analisi](Conn& c) {
                c.transaction([&] { analisi->riapriSmentite(c); });
                const Chiusure& ch = analisi->db().chiusure();
                return ch.select().orderBy({ch.id.desc()}).limit(32).get(c);
            }),
            [self, poi](const QList<Chiusura>& ora) {
                QStringList testi;
                for (const Chiusura& prima : self->recordPrima)
                    for (const Chiusura& dopo : ora)
                        if (dopo.id == prima.id && !AnalisiRepo::riaperta(prima) &&
                            AnalisiRepo::riaperta(dopo))
                            testi.prepend(testoChiusuraCambiata(prima, dopo));
                Navigatore* n = self->navigatore();
                if (testi.isEmpty() || n == nullptr) return poi();
                dopoSempre(self->pendenti(),
                           avvisa(*n, titoloRiaperte(testi.size()), testi.join(QLatin1Char('\n'))),
                           poi, [poi](const Errore&) { poi(); });
            },
            [poi](const Errore& e) {
                registraErrore(QStringLiteral("chiusure riaperte"), e);
                poi();
            });
    }

    void fine(const QString& messaggio) {
        auto self = shared_from_this();
        const auto mostra = [self, messaggio](const QStringList& cambiate) {
            // Shown once the cashier has read any dialog of the close before it.
            const auto apri = [self, messaggio, cambiate] {
                if (Navigatore* n = self->navigatore())
                    avvisa(
                        *n, titoloFinale(self->numeroZ, self->suRisposta),
                        testoFinale(self->stato, messaggio, cambiate,
                                    self->suRisposta ? testoSuRisposta(self->numeroZ) : QString()));
                // Shown: whoever unlocks from now on meets nothing of the close.
                self->blocco.reset();
            };
            if (!self->aperto) return apri();
            dopoSempre(
                self->pendenti(), *std::exchange(self->aperto, std::nullopt), [apri] { apri(); },
                [apri](const Errore&) { apri(); });
        };
        dopoSempre(
            pendenti(), ultimiRecord(),
            [self, mostra](const QList<Chiusura>& ora) {
                // The earlier records whose documents this close changed.
                QStringList cambiate;
                for (const Chiusura& prima : self->recordPrima)
                    for (const Chiusura& dopo : ora)
                        if (dopo.id == prima.id && (dopo.numDocumenti != prima.numDocumenti ||
                                                    dopo.totaleAppCent != prima.totaleAppCent ||
                                                    dopo.rtRisposta != prima.rtRisposta))
                            cambiate.prepend(testoChiusuraCambiata(prima, dopo));
                mostra(cambiate);
            },
            [mostra](const Errore&) { mostra({}); });
    }
};

}  // namespace

ChiusuraGiornaliera::ChiusuraGiornaliera(ServiziChiusuraGiornaliera servizi, QObject* parent)
    : QObject(parent), _servizi(std::move(servizi)), _occupato(new Occupato(this)) {
    setObjectName(QStringLiteral("chiusura_giornaliera"));
    connect(_occupato, &Occupato::cambiato, this, &ChiusuraGiornaliera::occupataCambiata);
}

ChiusuraGiornaliera::~ChiusuraGiornaliera() = default;

bool ChiusuraGiornaliera::occupata() const {
    return _occupato->attivo();
}

std::optional<QFuture<std::optional<TotaliRt>>> ChiusuraGiornaliera::verifica() {
    auto presa = _occupato->prendi();
    if (!presa) return std::nullopt;
    // The flag falls when the printer has answered, before the caller hears
    // the answer (so it may start the close at once).
    auto tenuta = std::make_shared<std::shared_ptr<void>>(std::move(presa));
    auto p = nuovaPromessa<std::optional<TotaliRt>>();
    dopoSempre(
        this, _servizi.stampaFiscale.totaliGiornalieri(),
        [tenuta, p](const std::optional<TotaliRt>& totali) {
            tenuta->reset();
            rispondi(p, totali);
        },
        [tenuta, p](const Errore& e) {
            tenuta->reset();
            fallisce(p)(e);
        });
    return p->future();
}

bool ChiusuraGiornaliera::esegui(Navigatore* dove, std::optional<qint64> totaleRtCent) {
    // One close from its first command to its final message: the copies of
    // one already recorded run without the busy flag.
    if (inCorso()) return false;
    auto presa = _occupato->prendi();
    if (!presa) return false;
    auto flusso = std::make_shared<Flusso>(_servizi, this, dove, std::move(presa), totaleRtCent);
    flusso->corsa = _corsa();
    // A Z made and never recorded is recorded under its own closure first:
    // this close never takes its documents.
    flusso->fotografa([flusso, stampa = &_servizi.stampaFiscale, pendenti = &_servizi.pendenti] {
        flusso->perse(true, [flusso, stampa, pendenti](bool saldate) {
            if (!saldate) {
                flusso->termina();
                if (Navigatore* n = flusso->navigatore())
                    avvisa(*n, QStringLiteral("Chiusura non eseguita"), kPersaSenzaRisposta);
                return;
            }
            dopoSempre(
                pendenti, stampa->chiusuraZ(), [flusso](const RisultatoRt& r) { flusso->esito(r); },
                [flusso](const Errore& e) {
                    // The printer layer answers outcomes; anything else is logged.
                    registraErrore(QStringLiteral("chiusura giornaliera"), e);
                    flusso->termina();
                });
        });
    });
    return true;
}

std::shared_ptr<void> ChiusuraGiornaliera::_corsa() {
    if (_corse++ == 0) Q_EMIT inCorsoCambiato(true);
    QPointer<ChiusuraGiornaliera> guardia(this);
    return std::shared_ptr<void>(nullptr, [guardia](void*) {
        if (guardia && --guardia->_corse == 0) Q_EMIT guardia->inCorsoCambiato(false);
    });
}

QFuture<SospesiRt> ChiusuraGiornaliera::sospesi() {
    return _servizi.stampaFiscale.sospesi();
}

QFuture<QList<ChiusuraPersa>> ChiusuraGiornaliera::chiusurePerse() {
    return _servizi.stampaFiscale.chiusurePerse();
}

void ChiusuraGiornaliera::registraPerse() {
    auto presa = _occupato->prendi();
    if (!presa) return;
    // Nothing is asked at the start: a Z nothing proves waits for the close box.
    auto flusso = std::make_shared<Flusso>(_servizi, this, nullptr, std::move(presa), std::nullopt);
    // The start's look begins at once, as it always did; the records it is
    // told against are read beside it, queued on the database before
    // anything the look writes.
    auto fatti = std::make_shared<int>(0);
    const auto poi = [flusso, fatti] {
        if (++*fatti == 2) flusso->riaperte([flusso] { flusso->termina(); });
    };
    flusso->fotografa(poi);
    flusso->perse(false, [poi](bool) { poi(); });
}

}  // namespace tavolex::esiti
