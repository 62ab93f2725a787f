/*
 * Places the printer cards of the settings page and connects them to storage and printing. The
 * fiscal part reads the company row once and then builds a single card. The ticket part watches
 * the live list of printers and, at each emission, drops, adds, renames and reorders cards by
 * printer id, leaving the fields of surviving cards alone. In both, the card's save and test
 * callbacks hold plain pointers to the repository and the printing service, which must therefore
 * outlive the cards.
 */
#include "screens/impostazioni/stampanti.h"

#include <QVBoxLayout>

#include "fiscale/stampa_fiscale.h"
#include "screens/impostazioni/riquadro.h"
#include "screens/impostazioni/scheda_stampante.h"
#include "stampa/stampa_cucina.h"
#include "ui/asincrono.h"
#include "ui/misure.h"

namespace tavolex::ui {

namespace {

// Serves as both an entry of the make switch and the default make, so the default is sure to be
// found among the segments.
const QString kCustom = QStringLiteral("CUSTOM");

}  // namespace

// ---- _StampanteFiscale

_StampanteFiscale::_StampanteFiscale(ContoRepo& conto, StampaFiscale& stampaFiscale,
                                     QWidget* parent)
    : QWidget(parent), _conto(conto), _stampaFiscale(stampaFiscale), _attesa(new _Attesa) {
    setObjectName(QStringLiteral("stampante_fiscale"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(_attesa);
    // The waiting widget stays until the row arrives. On failure it shows the error and no card is
    // created, so scheda() remains null.
    dopo(
        this, _conto.azienda(), [this](const std::optional<Azienda>& a) { _crea(a); },
        [this](const Errore& e) { _attesa->fallita(e); });
}

// Replaces the waiting widget with the card. With no company row the card starts with a blank
// address, port 9100 and CUSTOM; a row with gaps gets the same defaults field by field.
void _StampanteFiscale::_crea(const std::optional<Azienda>& azienda) {
    DatiSchedaStampante dati;
    dati.titolo = QStringLiteral("Stampante fiscale (RT)");
    dati.ip = azienda ? azienda->rtIp.value_or(QString()) : QString();
    dati.porta = azienda ? azienda->rtPorta.value_or(9100) : 9100;
    dati.modelli = QStringList{kCustom, QStringLiteral("EPSON")};
    dati.modello = azienda && !azienda->rtModello.isEmpty() ? azienda->rtModello : kCustom;
    dati.etichettaProva = QStringLiteral("Prova collegamento");
    // The callbacks capture these pointers instead of this, so they do not depend on the page
    // still existing.
    ContoRepo* conto = &_conto;
    StampaFiscale* stampa = &_stampaFiscale;
    dati.salva = [conto](const QString& ip, qint64 porta, const std::optional<QString>& modello) {
        // The repository takes the make before the port, the reverse of the card's own order.
        return conto->salvaRt(ip, modello, porta);
    };
    // The service reads the address just stored; only a printer that answered
    // its status command counts as reached.
    dati.prova = [stampa](const QString&, qint64) {
        // The outcome is read from the start of the service's text, so this prefix must match the
        // wording used there; if it changed, a printer that answered would show as failed.
        return stampa->provaCollegamento().then([](const QString& testo) {
            return EsitoProva{testo, testo.startsWith(QStringLiteral("Collegata ("))};
        });
    };
    _attesa->hide();
    _scheda = new _SchedaStampante(std::move(dati));
    layout()->addWidget(_scheda);
}

// ---- _StampantiComande

_StampantiComande::_StampantiComande(ContoRepo& conto, StampaCucina& stampaCucina, QWidget* parent)
    : QWidget(parent),
      _conto(conto),
      _stampaCucina(stampaCucina),
      _stampanti(new Osservazione<QList<Stampante>>(this)),
      _colonna(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("stampanti_comande"));
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(spazio::medio);
    // Connected before the query starts, so that a first list delivered at once would still reach
    // _aggiorna.
    connect(_stampanti, &OsservazioneBase::arrivata, this, &_StampantiComande::_aggiorna);
    _conto.stampanti(_stampanti, _stampanti->suValore(), _stampanti->suErrore());
}

// Gives an empty text when no list has arrived or the id is no longer in it; the callers then use
// the name captured with the card.
QString _StampantiComande::_descrizione(qint64 id) const {
    for (const Stampante& s : _stampanti->valore().value_or(QList<Stampante>())) {
        if (s.id == id) return s.descrizione;
    }
    return {};
}

// Brings the cards in line with the latest list in three passes: remove, then rename or create,
// then order. Removal comes first so that the positions compared in the last pass count listed
// printers alone.
void _StampantiComande::_aggiorna() {
    const QList<Stampante> elenco = _stampanti->valore().value_or(QList<Stampante>());
    QList<qint64> ordine;
    for (const Stampante& s : elenco) ordine << s.id;
    // Cards of printers no longer listed go; the others stay as they are.
    for (auto it = _schede.begin(); it != _schede.end();) {
        if (ordine.contains(it.key())) {
            ++it;
            continue;
        }
        _colonna->removeWidget(it.value());
        // Deletion waits for the event loop, so the card is hidden now to disappear at once.
        it.value()->hide();
        it.value()->deleteLater();
        it = _schede.erase(it);
    }
    for (const Stampante& s : elenco) {
        if (_SchedaStampante* esistente = _schede.value(s.id)) {
            // Just the title is refreshed. A new address or port in the list is not copied into
            // the fields, which may hold unsaved typing.
            esistente->setTitolo(s.descrizione);
            continue;
        }
        DatiSchedaStampante dati;
        dati.titolo = s.descrizione;
        dati.ip = s.ip;
        dati.porta = s.porta;
        dati.etichettaProva = QStringLiteral("Stampa di prova");
        const qint64 id = s.id;
        // Becomes null when the page is destroyed, while a callback may still be alive; the
        // captured description then stands in.
        QPointer<_StampantiComande> guardia(this);
        ContoRepo* conto = &_conto;
        StampaCucina* cucina = &_stampaCucina;
        // The description as listed now, read when the button is pressed.
        dati.salva = [guardia, conto, id, descrizione = s.descrizione](
                         const QString& ip, qint64 porta, const std::optional<QString>&) {
            const QString d = guardia ? guardia->_descrizione(id) : descrizione;
            // The save takes the name along with the address. A printer listed as Bar when its
            // card was made and since renamed Sala is passed on as Sala, so saving an address does
            // not bring back the old name.
            return conto->salvaStampante(id, d.isEmpty() ? descrizione : d, ip, porta);
        };
        dati.prova = [guardia, cucina, id, descrizione = s.descrizione](const QString& ip,
                                                                        qint64 porta) {
            // Looked up again, since the test runs after the save and the list may have changed in
            // between.
            const QString d = guardia ? guardia->_descrizione(id) : descrizione;
            // The reply names the address and port that were tested, captured here, even if the
            // fields have been edited since.
            return cucina->prova(ip, porta, d.isEmpty() ? descrizione : d)
                .then([ip, porta](bool inviata) {
                    if (inviata)
                        return EsitoProva{QStringLiteral("Stampa di prova inviata."), true};
                    return EsitoProva{QStringLiteral("Nessuna risposta da ") + ip +
                                          QStringLiteral(":") + QString::number(porta) +
                                          QStringLiteral("."),
                                      false};
                });
        };
        auto* scheda = new _SchedaStampante(std::move(dati));
        scheda->setProperty("stampanteId", id);
        // The new card is not in the layout yet. Its id makes ordine differ from _ordine, so the
        // pass below is sure to insert it.
        _schede.insert(id, scheda);
    }
    // The list's order, without taking a card out of the layout when it is
    // already where it belongs (its focus and typing stay).
    if (ordine != _ordine) {
        // Going from 1, 2, 3 to 3, 1, 2 moves one card: 3 is found at position 2 and inserted at
        // 0, after which 1 and 2 are already in place.
        for (int i = 0; i < ordine.size(); ++i) {
            _SchedaStampante* scheda = _schede.value(ordine[i]);
            if (_colonna->indexOf(scheda) == i) continue;
            _colonna->removeWidget(scheda);
            _colonna->insertWidget(i, scheda);
        }
        _ordine = ordine;
    }
}

}  // namespace tavolex::ui
