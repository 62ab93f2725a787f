/*
 * Builds the action buttons of a document's detail and runs what they start: a non-fiscal copy, a
 * reissue and a voiding on the fiscal printer. Each action is a chain of asynchronous steps
 * (reads, permission, question, print) hung on the detail widget, and the print at its end runs
 * under one shared busy mark, so two prints cannot overlap. The fiscal actions also cover the page
 * with a veil while they hold that mark. Successful and uncertain fiscal outcomes reload the
 * detail at once, while a failure is shown first and reloads after its OK.
 */
#include "screens/documenti/azioni_documento.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include "data/codici.h"
#include "esiti/da_annullare.h"
#include "esiti/emissione.h"
#include "screens/documenti/calcoli_documenti.h"
#include "screens/documenti/modulo_annullo.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/domande_stampa.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/velo_occupato.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

using namespace documenti;

namespace {

constexpr int kAltezzaBottone = 52;

// The note under a kept document, after its mark: what settles it (a kept
// invoice any sale's attempt settles, as the day close does), and
// that the cashier is asked where the printer can no longer tell. A receipt
// out while its bill now sells otherwise is voided, never recorded.
const QString kNotaTenuta = QStringLiteral(
    " Non si riemette: il prossimo documento stampato, di questo o di un altro conto, o la "
    "chiusura giornaliera, la registra come stampata se è uscita o la scarta se non è uscita; se "
    "la stampante non lo può più dire, chiede a te.");
const QString kNotaTenuto = QStringLiteral(
    " Non si riemette: il prossimo documento del conto, o la chiusura giornaliera, lo registra "
    "come stampato se è uscito ed è ancora quello che il conto deve, lo annulla se è uscito e il "
    "conto ora è diverso, lo scarta se non è uscito; se la stampante non lo può più dire, "
    "chiede a te.");

QLabel* nota(const QString& testo, QWidget* parent) {
    auto* l = etichetta(testo, Testo::didascalia, colori::kTestoSecondario, QFont::Normal, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Being a child of the detail, this object dies with it, and the detail is also the context given
// to each continuation. Most of those capture this without a guard, so a new one must be tied to
// _dettaglio too. Two separate marks are kept: _occupato while a print runs, _esito while a
// failure message waits for its OK.
AzioniDocumento::AzioniDocumento(qint64 documentoId, const std::optional<DocumentoVista>& vista,
                                 ServiziDocumenti servizi, std::function<void()> ricarica,
                                 QWidget* pagina, QWidget* dettaglio)
    : QObject(dettaglio),
      _id(documentoId),
      _vista(vista),
      _servizi(std::move(servizi)),
      _ricarica(std::move(ricarica)),
      _dettaglio(dettaglio),
      _occupato(new Occupato(this)),
      _esito(new Occupato(this)),
      _velo(new VeloOccupato(pagina)) {
    // The one place where a finished action gives the buttons back and lifts the veil: actions
    // just let go of their mark. A button the current document doesn't offer is null here and is
    // skipped.
    connect(_occupato, &Occupato::cambiato, this, [this](bool attivo) {
        for (QAbstractButton* b : {_copiaB.data(), _riemettiB.data(), _annullaB.data()})
            if (b != nullptr) b->setEnabled(!attivo);
        if (!attivo && _velo) _velo->nascondi();
    });
}

// The veil belongs to the page, which may outlive the detail.
AzioniDocumento::~AzioniDocumento() {
    delete _velo.data();
}

// Tells of a running print alone: a failure message still being read is held by _esito and doesn't
// count here.
bool AzioniDocumento::occupato() const {
    return _occupato->attivo();
}

// Takes the busy mark and, if it was free, raises the veil with the given text. The caller must
// keep the returned pointer for as long as the printer works, since releasing it enables the
// buttons and hides the veil. An empty result means another action holds the mark, and the caller
// must stop.
std::shared_ptr<void> AzioniDocumento::_prendiFiscale(const QString& testo) {
    auto presa = _occupato->prendi();
    if (presa && _velo) _velo->mostra(testo);
    return presa;
}

void AzioniDocumento::_avviso(const QString& testo) {
    _servizi.navigatore.avvisi()->mostra(testo, BarraAvvisi::Tipo::normale, _dettaglio);
}

// Builds a fresh block for the current document and points the three button members at it, so
// those of an earlier block are no longer enabled or disabled from here. Needs _vista to be set,
// as it is read without a check.
QWidget* AzioniDocumento::bottoni(QWidget* parent) {
    auto* blocco = new QWidget(parent);
    auto* colonna = new QVBoxLayout(blocco);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    const Documento& d = _vista->documento;
    const bool occupato = _occupato->attivo();
    _copiaB = nullptr;
    _riemettiB = nullptr;
    _annullaB = nullptr;
    if (_incasso(d)) {
        auto* b = new BottoneBordo(
            QStringLiteral("Ristampa copia"), Icona::print, [this] { copia(); }, kAltezzaBottone);
        b->setParent(blocco);
        _copiaB = b;
        colonna->addWidget(b);
    }
    // A reissue found not to be due shows its reason in place of the button, so the two never
    // appear together.
    if (_daRiemettere(d) && !_nonDovuto.isEmpty()) {
        colonna->addWidget(nota(_nonDovuto, blocco));
    } else if (_daRiemettere(d)) {
        auto* b = new BottonePieno(
            QStringLiteral("Riemetti"), Icona::replay, [this] { riemetti(); }, kAltezzaBottone,
            blocco);
        _riemettiB = b;
        colonna->addWidget(b);
    }
    if (_incasso(d)) {
        colonna->addWidget(nota(
            QStringLiteral("La copia è non fiscale: esce sulla stampante del preconto."), blocco));
    }
    // The note opens with the document's own mark, so documentoTenuto must hold just for documents
    // whose rtErrore is set.
    if (documentoTenuto(d)) {
        // Its closing may have gone out: a second print could sell it twice.
        colonna->addWidget(
            nota(*d.rtErrore + (d.tipo == kFattura ? kNotaTenuta : kNotaTenuto), blocco));
    }
    if (_emesso(d) && d.tipo == kCommerciale) {
        colonna->addSpacing(spazio::ridotto);
        auto* b = new BottoneBordo(
            QStringLiteral("Annulla sulla stampante fiscale"), Icona::block, [this] { annulla(); },
            kAltezzaBottone, colori::kErrore, colori::kErrore);
        b->setParent(blocco);
        _annullaB = b;
        colonna->addWidget(b);
    }
    if (_emesso(d) && d.tipo == kFattura) {
        colonna->addWidget(
            nota(QStringLiteral("Una fattura non si annulla dalla stampante fiscale: "
                                "serve una nota di credito."),
                 blocco));
    }
    // A block built while an action is running gets no change signal for it, so the present state
    // is applied by hand.
    for (QAbstractButton* b : {_copiaB.data(), _riemettiB.data(), _annullaB.data()})
        if (b != nullptr) b->setEnabled(!occupato);
    return blocco;
}

// The mark is taken after the printer setting has been read, not before, so the state is tested
// again at that point: a second tap during the read finds the mark held and ends there. No veil is
// raised, as the copy doesn't go to the fiscal printer.
void AzioniDocumento::copia() {
    if (!_vista || _occupato->attivo()) return;
    dopo(_dettaglio, _servizi.conto.stampantePreconto(),
         [this](const std::optional<Stampante>& stampante) {
             if (!stampante) {
                 _avviso(QStringLiteral(
                     "Scegli nelle Impostazioni la stampante del preconto: la copia esce lì."));
                 return;
             }
             auto presa = _occupato->prendi();
             if (!presa || !_vista) return;
             const QString nome = stampante->descrizione;
             dopo(_dettaglio, _servizi.stampaCucina.copiaDocumento(*_vista, *stampante),
                  [this, presa, nome](bool presa_) {
                      // Here presa_ is the print's result, while the captured presa merely keeps
                      // the buttons disabled until this answer arrives.
                      _avviso(presa_
                                  ? QStringLiteral("Copia stampata su ") + nome + QLatin1Char('.')
                                  : QStringLiteral("Copia non stampata: ") + nome +
                                        QStringLiteral(" non risponde."));
                  });
         });
}

void AzioniDocumento::riemetti() {
    if (!_vista || _occupato->attivo()) return;
    // What an earlier attempt left on the printer goes first: named whenever
    // the printer's journal shows one, whichever document left it.
    QPointer<AzioniDocumento> io(this);
    // A journal that can't be read doesn't block the reissue: the question is then asked without
    // the part about receipts to void. Both paths check io, as the detail may have closed during
    // the read.
    dopoSempre(
        _dettaglio, esiti::scontriniDaAnnullare(_servizi.conto, _dettaglio),
        [io](const QList<registro::Voce>& voci) {
            if (io) io->_confermaRiemissione(esiti::testoDaAnnullare(voci));
        },
        [io](const Errore&) {
            if (io) io->_confermaRiemissione({});
        });
}

// Second half of riemetti, run once the journal has answered. The busy test is repeated because
// nothing was held during that read.
void AzioniDocumento::_confermaRiemissione(const QString& daAnnullare) {
    if (!_vista || _occupato->attivo()) return;
    Navigatore* n = &_servizi.navigatore;
    const Documento d = _vista->documento;
    QString testo = QStringLiteral("La stampante fiscale emette ") + nomeDocumento(d).toLower() +
                    QStringLiteral(" da ") + euro(d.totaleCent) + QStringLiteral(" €.");
    // A print a stopped program left unanswered may be on paper already.
    if (d.rtErrore == kStampaInterrotta)
        testo += QStringLiteral(
            "\nAttenzione: la sua stampa si era interrotta e il documento "
            "potrebbe essere già uscito. Controlla la stampante prima di "
            "riemetterlo.");
    if (!daAnnullare.isEmpty()) testo += QLatin1Char('\n') + daAnnullare;
    const TestiConferma testi{QStringLiteral("Riemettere il documento?"), testo,
                              QStringLiteral("Riemetti")};
    const QString inCorso = d.tipo == kFattura ? QStringLiteral("Emissione della fattura…")
                                               : QStringLiteral("Stampa dello scontrino…");
    dopo(_dettaglio, chiediConferma(*n, testi), [this, inCorso](bool si) {
        if (!si) return;
        // The question held no mark, so another action may have started while it was open; in that
        // case the reissue is dropped silently.
        auto presa = _prendiFiscale(inCorso);
        if (!presa) return;
        // Seen through by the application's Emissione, the question included,
        // even when the detail has gone; the busy mark lasts until its record.
        dopo(_dettaglio, _servizi.emissione.riemetti(_id),
             [this, presa](const RisultatoRt& r) mutable {
                 // A failure frees the mark before its message opens, so the veil isn't left over
                 // the page behind it. For a success or an uncertain outcome the mark stays held
                 // through the reload, which keeps the buttons disabled until this continuation is
                 // gone.
                 if (r.esito != EsitoRt::ok && r.esito != EsitoRt::incerto)
                 presa.reset();
                 if (r.esito != EsitoRt::ok && r.esito != EsitoRt::incerto)
                     return _nonRiuscito(esiti::titoloNonEmesso(r), r.messaggio);
                 // An uncertain outcome gives no notice of its own: the reloaded detail shows how
                 // the document now stands.
                 if (r.esito == EsitoRt::incerto) return _ricarica();
                 if (r.esito == EsitoRt::ok) {
                     QString avviso = QStringLiteral("Documento emesso");
                     // With number 12 the notice reads "Documento emesso (n. 12)."; without one,
                     // "Documento emesso."
                     if (r.numeroDoc)
                         avviso += QStringLiteral(" (n. ") + QString::number(*r.numeroDoc) +
                                   QLatin1Char(')');
                     _avviso(avviso + QLatin1Char('.'));
                     return _ricarica();
                 }
             });
    });
}

// Shows a failed print's message and reloads after the OK. The reload function is copied and the
// detail guarded, so the continuation doesn't touch this object.
void AzioniDocumento::_nonRiuscito(const QString& titolo, const QString& messaggio) {
    Navigatore* n = &_servizi.navigatore;
    QPointer<QWidget> guardia(_dettaglio);
    std::function<void()> ricarica = _ricarica;
    // Its outcome is read first: what changed meanwhile (the document itself
    // gone) shows once it is answered, never in its place.
    auto inLettura = _esito->prendi();
    dopo(_dettaglio, avvisoConOk(*n, titolo, messaggio), [guardia, ricarica, inLettura]() mutable {
        // Released before the reload, which would otherwise run with the message still marked as
        // being read.
        inLettura.reset();
        if (mostrata(guardia.data())) ricarica();
    });
}

// Asks in turn for the permission, whether the bill can be reopened, the closure known from the
// journal and the cashier's choice. Nothing is held meanwhile; the mark is taken in
// _annullaSullaStampante, once there is something to send.
void AzioniDocumento::annulla() {
    if (!_vista || _occupato->attivo()) return;
    dopo(_dettaglio, _servizi.permesso(Permesso::annulli), [this](bool concesso) {
        if (!concesso || !_vista) return;
        // A copy, so the later steps and the dialog all work on the same document even if _vista
        // changes during the waits.
        const DocumentoVista vista = *_vista;
        dopo(_dettaglio, _servizi.conto.contoRiapribile(vista.documento),
             [this, vista](bool riapribile) {
                 // What the printer's closure is known to be, from the journal:
                 // the dialog refuses a closure past it before anything is sent.
                 dopo(_dettaglio, esiti::chiusuraLetta(_servizi.conto, _dettaglio),
                      [this, vista, riapribile](const std::optional<qint64>& aperta) {
                          Navigatore* n = &_servizi.navigatore;
                          auto* modulo = new _ModuloAnnullo(*n, vista, riapribile,
                                                            _servizi.clock->now().date(), aperta);
                          dopo(_dettaglio, apriDialogo<SceltaAnnullo>(*n, new Dialogo(modulo)),
                               [this](const std::optional<SceltaAnnullo>& scelta) {
                                   if (scelta) _annullaSullaStampante(*scelta);
                               });
                      });
             });
    });
}

// Sends the voiding with the closure, date and number chosen in the dialog, not those of the
// document at hand.
void AzioniDocumento::_annullaSullaStampante(const SceltaAnnullo& scelta) {
    auto presa = _prendiFiscale(QStringLiteral("Annullo dello scontrino…"));
    if (!presa) return;
    const bool riapri = scelta.riapri;
    // The time of day is dropped: the printer looks the receipt up by its day.
    const QDateTime data(scelta.data, QTime(0, 0));
    dopo(_dettaglio,
         _servizi.emissione.annulla(_id, scelta.numeroZ, data, scelta.numeroDoc, riapri),
         [this, presa, riapri](const RisultatoRt& r) mutable {
             // Released before any outcome is handled, so the veil is down when a message or
             // notice appears.
             presa.reset();
             if (r.esito != EsitoRt::ok && r.esito != EsitoRt::incerto)
                 return _nonRiuscito(QStringLiteral("Scontrino non annullato"), r.messaggio);
             if (r.esito == EsitoRt::incerto) return _ricarica();
             if (r.esito == EsitoRt::ok) {
                 // With the bill reopened the notice reads "Scontrino annullato: il conto è di
                 // nuovo aperto."
                 _avviso(QStringLiteral("Scontrino annullato") +
                         (riapri ? QStringLiteral(": il conto è di nuovo aperto") : QString()) +
                         QLatin1Char('.'));
                 return _ricarica();
             }
         });
}

}  // namespace tavolex::ui
