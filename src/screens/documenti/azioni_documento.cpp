// The detail's three actions: a non-fiscal copy, a new attempt at a document
// that never reached the fiscal printer, and the void of a printed receipt.
#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include "data/codici.h"
#include "screens/documenti/calcoli_documenti.h"
#include "screens/documenti/dettaglio.h"
#include "screens/documenti/modulo_annullo.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/domande_stampa.h"
#include "ui/etichette.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

using namespace documenti;

namespace {

constexpr int kAltezzaBottone = 52;

QLabel* nota(const QString& testo, QWidget* parent) {
    auto* l = etichetta(testo, 13, colori::kTestoSecondario, QFont::Normal, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// The question after an uncertain outcome. It is asked even when the detail
// has gone meanwhile: otherwise a receipt that may be on paper would stay "not
// issued" (a later re-issue prints it twice), or a void that may have printed
// would never be recorded. Only a "yes" records; a close from outside (the
// lock layer) records nothing. The asking and the recording are held by the
// application's pending work, not by the detail; `poi` runs after either.
void chiediEsito(Pendenti* pendenti, Navigatore* navigatore, const QString& titolo,
                 const QString& messaggio, std::function<QFuture<void>()> registra,
                 std::function<void()> poi) {
    if (navigatore == nullptr) return;
    QPointer<Navigatore> dove(navigatore);
    dopoSempre(pendenti, chiediSeUscito(*navigatore, titolo, messaggio),
               [pendenti, dove, registra = std::move(registra),
                poi = std::move(poi)](const std::optional<bool>& si) {
                   if (!si || !*si) {
                       poi();
                       return;
                   }
                   dopoSempre(
                       pendenti, registra(), [poi] { poi(); },
                       [dove, poi](const Errore& e) {
                           // The paper is out but the record failed: say so.
                           const QString testo =
                               testoPerUtente(QStringLiteral("registrazione dell'esito"), e);
                           if (dove) dove->avvisi()->errore(testo);
                           poi();
                       });
               });
}

}  // namespace

QWidget* _Dettaglio::_bottoni(QWidget* parent) {
    auto* blocco = new QWidget(parent);
    auto* colonna = new QVBoxLayout(blocco);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(10);
    const Documento& d = _vista->documento;
    const bool occupato = _occupato->attivo();
    _copiaB = nullptr;
    _riemettiB = nullptr;
    _annullaB = nullptr;
    if (_incasso(d)) {
        auto* b = new BottoneBordo(QStringLiteral("Ristampa copia"), Icona::print, [this] { _copia(); },
                                   kAltezzaBottone);
        b->setParent(blocco);
        _copiaB = b;
        colonna->addWidget(b);
    }
    if (_daRiemettere(d)) {
        auto* b = new BottonePieno(QStringLiteral("Riemetti"), Icona::replay, [this] { _riemetti(); },
                                   kAltezzaBottone, blocco);
        _riemettiB = b;
        colonna->addWidget(b);
    }
    if (_incasso(d)) {
        colonna->addWidget(
            nota(QStringLiteral("La copia è non fiscale: esce sulla stampante del preconto."), blocco));
    }
    if (_emesso(d) && d.tipo == kCommerciale) {
        colonna->addSpacing(6);
        auto* b = new BottoneBordo(QStringLiteral("Annulla sulla stampante fiscale"), Icona::block,
                                   [this] { _annulla(); }, kAltezzaBottone, colori::kErrore,
                                   colori::kErrore);
        b->setParent(blocco);
        _annullaB = b;
        colonna->addWidget(b);
    }
    if (_emesso(d) && d.tipo == kFattura) {
        colonna->addWidget(nota(QStringLiteral("Una fattura non si annulla dalla stampante fiscale: "
                                               "serve una nota di credito."),
                                blocco));
    }
    for (QAbstractButton* b : {_copiaB.data(), _riemettiB.data(), _annullaB.data()})
        if (b != nullptr) b->setEnabled(!occupato);
    return blocco;
}

void _Dettaglio::_copia() {
    if (!_vista || _occupato->attivo()) return;
    dopo(this, _servizi.conto.stampantePreconto(), [this](const std::optional<Stampante>& stampante) {
        if (!stampante) {
            _avviso(QStringLiteral(
                "Scegli nelle Impostazioni la stampante del preconto: la copia esce lì."));
            return;
        }
        auto presa = _occupato->prendi();
        if (!presa || !_vista) return;
        const QString nome = stampante->descrizione;
        dopo(this, _servizi.stampaCucina.copiaDocumento(*_vista, *stampante),
             [this, presa, nome](bool presa_) {
                 _avviso(presa_ ? QStringLiteral("Copia stampata su ") + nome + QLatin1Char('.')
                                : QStringLiteral("Copia non stampata: ") + nome +
                                      QStringLiteral(" non risponde."));
             });
    });
}

void _Dettaglio::_riemetti() {
    if (!_vista || _occupato->attivo()) return;
    Navigatore* n = &_servizi.navigatore;
    const Documento d = _vista->documento;
    const TestiConferma testi{
        QStringLiteral("Riemettere il documento?"),
        QStringLiteral("La stampante fiscale emette ") + nomeDocumento(d).toLower() +
            QStringLiteral(" da ") + euro(d.totaleCent) + QStringLiteral(" €."),
        QStringLiteral("Riemetti")};
    dopo(this, chiediConferma(*n, testi), [this](bool si) {
        if (!si) return;
        auto presa = _occupato->prendi();
        if (!presa) return;
        const qint64 id = _id;
        QPointer<_Dettaglio> guardia(this);
        QPointer<Navigatore> app(&_servizi.navigatore);
        Pendenti* pendenti = &_servizi.pendenti;
        ContoRepo* conto = &_servizi.conto;
        // Held by the application: an uncertain outcome is asked about even
        // when the detail has gone.
        dopoSempre(pendenti, _servizi.stampaFiscale.emetti(id),
                   [guardia, app, pendenti, conto, id, presa](const RisultatoRt& r) mutable {
                       presa.reset();
                       const auto ricarica = [guardia] {
                           if (mostrata(guardia.data())) guardia->_ricarica();
                       };
                       if (r.esito == EsitoRt::incerto) {
                           chiediEsito(
                               pendenti, app.data(), QStringLiteral("Lo scontrino è uscito?"),
                               r.messaggio, [conto, id] { return conto->segnaStampato(id); },
                               ricarica);
                           return;
                       }
                       if (!mostrata(guardia.data())) return;
                       if (r.esito == EsitoRt::ok) {
                           QString testo = QStringLiteral("Documento emesso");
                           if (r.numeroDoc)
                               testo += QStringLiteral(" (n. ") + QString::number(*r.numeroDoc) +
                                        QLatin1Char(')');
                           guardia->_avviso(testo + QLatin1Char('.'));
                           guardia->_ricarica();
                           return;
                       }
                       Navigatore* n = app.data();
                       if (n == nullptr) return;
                       dopo(guardia.data(),
                            avvisoConOk(*n, QStringLiteral("Documento non emesso"), r.messaggio),
                            ricarica);
                   });
    });
}

void _Dettaglio::_annulla() {
    if (!_vista || _occupato->attivo()) return;
    dopo(this, _servizi.permesso(Permesso::annulli), [this](bool concesso) {
        if (!concesso || !_vista) return;
        const DocumentoVista vista = *_vista;
        dopo(this, _servizi.conto.contoRiapribile(vista.documento), [this, vista](bool riapribile) {
            Navigatore* n = &_servizi.navigatore;
            auto* modulo = new _ModuloAnnullo(*n, vista, riapribile, _servizi.clock->now().date());
            dopo(this, apriDialogo<SceltaAnnullo>(*n, new Dialogo(modulo)),
                 [this](const std::optional<SceltaAnnullo>& scelta) {
                     if (scelta) _annullaSullaStampante(*scelta);
                 });
        });
    });
}

void _Dettaglio::_annullaSullaStampante(const SceltaAnnullo& scelta) {
    auto presa = _occupato->prendi();
    if (!presa) return;
    const qint64 id = _id;
    const bool riapri = scelta.riapri;
    QPointer<_Dettaglio> guardia(this);
    QPointer<Navigatore> app(&_servizi.navigatore);
    Pendenti* pendenti = &_servizi.pendenti;
    ContoRepo* conto = &_servizi.conto;
    // The time of day is dropped: the printer looks the receipt up by its day.
    const QDateTime data(scelta.data, QTime(0, 0));
    dopoSempre(
        pendenti,
        _servizi.stampaFiscale.annulla(id, scelta.numeroZ, data, scelta.numeroDoc, riapri),
        [guardia, app, pendenti, conto, id, riapri, presa](const RisultatoRt& r) mutable {
            presa.reset();
            const auto ricarica = [guardia] {
                if (mostrata(guardia.data())) guardia->_ricarica();
            };
            if (r.esito == EsitoRt::incerto) {
                chiediEsito(
                    pendenti, app.data(), QStringLiteral("È uscito il documento di annullo?"),
                    r.messaggio,
                    [conto, id, riapri] {
                        return conto->registraAnnullo(id, riapri).then(
                            [](const std::pair<qint64, bool>&) {});
                    },
                    ricarica);
                return;
            }
            if (!mostrata(guardia.data())) return;
            if (r.esito == EsitoRt::ok) {
                guardia->_avviso(QStringLiteral("Scontrino annullato") +
                                 (riapri ? QStringLiteral(": il conto è di nuovo aperto")
                                         : QString()) +
                                 QLatin1Char('.'));
                guardia->_ricarica();
                return;
            }
            Navigatore* n = app.data();
            if (n == nullptr) return;
            dopo(guardia.data(), avvisoConOk(*n, QStringLiteral("Scontrino non annullato"), r.messaggio),
                 ricarica);
        });
}

}  // namespace tavolex::ui
