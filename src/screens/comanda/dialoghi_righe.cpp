/*
 * Builds the small dialogs that ask for one value about an order, such as a price, a quantity or a
 * note. Each function lays out the card, opens it and returns at once with a future; a button
 * later closes the card with a value, which becomes the answer, or without one, which leaves the
 * optional empty. The type given to apriDialogo must match the type of the value passed to
 * chiudiDi. Most dialogs only report the answer and leave the writing to the caller; the free item
 * is written while its dialog is still open. Prices are handled in whole cents.
 */
#include "screens/comanda/dialoghi_righe.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/comanda/pezzi_comanda.h"
#include "ui/asincrono.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/moduli.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// Besides sizing the cards, this is the threshold in chiediPrezzoCoperto: content with a smaller
// minimum width counts as narrow and gets a second line of buttons.
constexpr int kLarghezzaDialogo = 420;
// The bottle and glass buttons.
constexpr int kAltezzaScelta = 56;
// A bottom sheet's widest card and its padding.
constexpr int kLarghezzaFoglio = 640;
// The number of pieces to gift, big between its two buttons.
constexpr Testo kCifraOmaggio{32};
// Subtracted twice when the wine choice works out its free width, which relies on the sheet's left
// and right margins being equal.
constexpr int kMargineFoglio = margini::foglio.left();

// An answer button that runs `azione`.
PulsanteAccento* pulsante(const QString& testo, PulsanteAccento::Tipo tipo, QWidget* contenuto,
                          std::function<void()> azione) {
    // Created without a parent: the layout it is added to gives it one. `contenuto` is the context
    // of the connection, so `azione` no longer runs once the card's content is destroyed, and it
    // can safely hold pointers to widgets inside it.
    auto* b = new PulsanteAccento(testo, tipo);
    QObject::connect(b, &QAbstractButton::clicked, contenuto, std::move(azione));
    return b;
}

// A chip that only fills a field: it is never selected.
Chip* chipCampo(const QString& testo, QLineEdit* campo, const QString& valore) {
    auto* chip = new Chip(testo, &Chip::scuro);
    // The value is fixed when the chip is made and replaces the whole text, so tapping chips one
    // after another never adds up discounts. Focus returns to the field so that the amount can be
    // corrected or confirmed from the keyboard.
    QObject::connect(chip, &QAbstractButton::clicked, campo, [campo, valore] {
        campo->setText(valore);
        campo->setFocus();
    });
    return chip;
}

}  // namespace

qint64 prezzoScontato(qint64 listinoCent, int percento) {
    // Multiplies before dividing, so no fraction of a cent is lost early, then rounds halves away
    // from zero. 1250 at 10% gives 112500, plus 50, divided by 100: 1125. 1005 at 50% gives 50250,
    // hence 503. Integer division truncates towards zero, so a negative product is rounded as a
    // positive one and its sign put back: -1005 at 50% gives -503.
    const qint64 prodotto = listinoCent * (100 - percento);
    return prodotto >= 0 ? (prodotto + 50) / 100 : -((-prodotto + 50) / 100);
}

// Answers false for the bottle, true for the glass, and nothing when the sheet is closed without a
// choice; callers must tell "false" from "no answer". A product without a glass price would show
// the glass at zero, so ask only for products that have one.
QFuture<std::optional<bool>> chiediBottigliaOCalice(Navigatore& navigatore,
                                                   const ProdottoListino& prodotto) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("scelta_vino"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::largo);
    auto* intestazione = etichettaTitolo(prodotto.prodotto.descrizione, Testo::titoloSezione);
    intestazione->setWordWrap(true);
    colonna->addWidget(intestazione);
    auto* bottiglia = new BottonePieno(
        QStringLiteral("Bottiglia · ") + euro(prodotto.prodotto.prezzoCent), std::nullopt,
        [contenuto] { Sovrapposizione::chiudiDi(contenuto, false); }, kAltezzaScelta);
    auto* calice = new BottoneBordo(
        QStringLiteral("Calice · ") + euro(prodotto.caliceCent.value_or(0)),
        [contenuto] { Sovrapposizione::chiudiDi(contenuto, true); }, kAltezzaScelta, C.petrolio,
        C.petrolio);
    // Side by side when both labels fit whole, else one above the other.
    const int posto = std::min(kLarghezzaFoglio, navigatore.width()) - 2 * kMargineFoglio;
    // Compares the widths the two buttons ask for, plus the gap between them, with the free width
    // of the sheet. It is worked out once, on opening: a sheet already open does not rearrange
    // itself if the window changes.
    const bool affiancati =
        bottiglia->sizeHint().width() + calice->sizeHint().width() + spazio::medio <= posto;
    // The casts are needed because the two layout classes are siblings, and the conditional
    // operator finds no common pointer type for them by itself.
    QBoxLayout* riga = affiancati ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                  : static_cast<QBoxLayout*>(new QVBoxLayout);
    riga->setSpacing(spazio::medio);
    riga->addWidget(bottiglia, 1);
    riga->addWidget(calice, 1);
    colonna->addLayout(riga);
    auto* foglio = new FoglioInferiore(contenuto);
    foglio->setSfondo([] { return colori::bianco(); });
    return apriDialogo<bool>(navigatore, foglio);
}

// Unlike the other dialogs, this one performs the write itself through `scrivi` and closes with
// the new id only when that succeeds. A failed write leaves the typed text in place for another
// attempt.
QFuture<std::optional<qint64>> chiediVoceLibera(Navigatore& navigatore, ScriviVoceLibera scrivi) {
    const Modulo m = modulo(navigatore, kLarghezzaDialogo, QStringLiteral("dialogo_voce_libera"),
                            QStringLiteral("Voce libera"));
    m.colonna->addWidget(nomeCampo(QStringLiteral("Descrizione")));
    auto* descrizione = campoModulo(QStringLiteral("descrizione_voce"));
    m.colonna->addWidget(descrizione);
    m.colonna->addSpacing(spazio::stretto);
    m.colonna->addWidget(nomeCampo(QStringLiteral("Prezzo €")));
    auto* prezzo = campoModulo(QStringLiteral("prezzo_voce"), {}, true);
    m.colonna->addWidget(prezzo);
    auto* errore = rigaErroreCampo(QStringLiteral("errore_voce"));
    m.colonna->addWidget(errore);

    QWidget* contenuto = m.contenuto;
    // One write at a time: a second tap while the first is on its way adds nothing.
    auto inCorso = std::make_shared<bool>(false);
    // The checks run in a fixed order: a write in progress, then the description, then the price.
    // An empty or blank description closes the dialog as a cancel, even if a price was typed. The
    // flag is shared through a pointer because the closure is copied into the button's connection
    // and the failure handler needs to reset the same flag.
    const auto aggiungi = [contenuto, descrizione, prezzo, errore, scrivi, inCorso] {
        if (*inCorso) return;
        const QString testo = descrizione->text().trimmed();
        if (testo.isEmpty()) {
            Sovrapposizione::chiudiDi(contenuto);
            return;
        }
        // A price that does not read keeps the dialog, and what was typed, open.
        const std::optional<qint64> cent = centDa(prezzo->text());
        // Only a text that yields no amount is refused; the sign is not tested here, while the two
        // price dialogs below turn down negative amounts.
        if (!cent) {
            mostraErroreCampo(errore,
                              rifiutoImporto(prezzo->text(), QStringLiteral("Importo non valido")));
            return;
        }
        *inCorso = true;
        // On success the flag stays set, since the dialog is closing and must not accept another
        // tap. Only a failure clears it, which makes the button work again.
        dopo(
            contenuto, scrivi(testo, *cent),
            [contenuto](qint64 id) { Sovrapposizione::chiudiDi(contenuto, id); },
            [errore, inCorso](const Errore& e) {
                *inCorso = false;
                mostraErroreIn(errore, e);
            });
    };
    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    pulsanti->addWidget(pulsanteAnnulla(contenuto));
    pulsanti->addWidget(
        pulsante(QStringLiteral("Aggiungi"), PulsanteAccento::Tipo::pieno, contenuto, aggiungi));
    return apriDialogo<qint64>(navigatore, new Dialogo(contenuto));
}

// Asks for the price of a single piece, starting from the row's current one. Zero is accepted; a
// negative or unreadable amount shows an error and keeps the dialog open.
QFuture<std::optional<qint64>> chiediPrezzoRiga(Navigatore& navigatore, const RigaComanda& riga) {
    const Modulo m =
        modulo(navigatore, kLarghezzaDialogo, QStringLiteral("dialogo_prezzo_riga"),
               QStringLiteral("Prezzo · ") + riga.descrizione);
    m.colonna->addWidget(nomeCampo(QStringLiteral("Prezzo per pezzo €")));
    auto* campo = campoModulo(QStringLiteral("prezzo_riga"), euro(riga.prezzoCent), true);
    m.colonna->addWidget(campo);
    // The quantity is a floating-point number, so the tolerance keeps a value a hair above 1 from
    // counting as several pieces.
    if (riga.quantita > 1 + kTolleranza) {
        m.colonna->addWidget(etichetta(QStringLiteral("Vale per tutti i ") + qta(riga.quantita) +
                                           QStringLiteral(" pezzi della riga"),
                                       Testo::didascalia, colori::kTestoSecondario));
    }
    auto* errore = rigaErroreCampo(QStringLiteral("errore_prezzo_riga"));
    m.colonna->addWidget(errore);

    // Discounts always from the list price, never from a price already changed.
    const qint64 listino = riga.prezzoOriginaleCent.value_or(riga.prezzoCent);
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("chips_prezzo"));
    auto* flusso = new LayoutFlusso(chips);
    // For a row listed at 1000 cents and already lowered to 900, the chips offer 900, 800 and 500:
    // the second is 20% off 1000, not off 900.
    for (const int p : {10, 20, 50}) {
        flusso->addWidget(chipCampo(QStringLiteral("\u2212%1%").arg(p), campo,
                                    euro(prezzoScontato(listino, p))));
    }
    // Offered only when the row carries an original price, that is, when there is something to go
    // back to. Otherwise the list price is the one the field already started with.
    if (riga.prezzoOriginaleCent) {
        flusso->addWidget(chipCampo(QStringLiteral("Listino ") + euro(listino), campo,
                                    euro(listino)));
    }
    m.colonna->addSpacing(spazio::stretto);
    m.colonna->addWidget(chips);

    QWidget* contenuto = m.contenuto;
    const auto salva = [contenuto, campo, errore] {
        const std::optional<qint64> cent = centDa(campo->text());
        if (!cent || *cent < 0) {
            mostraErroreCampo(errore,
                              rifiutoImporto(campo->text(), QStringLiteral("Importo non valido")));
            return;
        }
        Sovrapposizione::chiudiDi(contenuto, *cent);
    };
    // Enter and the button share one closure, so both apply the same checks.
    QObject::connect(campo, &QLineEdit::returnPressed, contenuto, salva);
    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    pulsanti->addWidget(pulsanteAnnulla(contenuto));
    pulsanti->addWidget(
        pulsante(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno, contenuto, salva));
    return apriDialogo<qint64>(navigatore, new Dialogo(contenuto));
}

QFuture<std::optional<double>> chiediQuantiOmaggio(Navigatore& navigatore,
                                                   const RigaComanda& riga) {
    const Modulo m = modulo(navigatore, 380, QStringLiteral("dialogo_omaggio"),
                            QStringLiteral("Omaggio · ") + riga.descrizione);
    // Copied because the buttons run after this function has returned, when the row passed by
    // reference may no longer exist.
    const double quantita = riga.quantita;
    auto* domanda =
        etichetta(QStringLiteral("Quanti ne offri su ") + qta(quantita) + QStringLiteral("?"),
                  Testo::corpo, colori::kTestoSecondario);
    domanda->setWordWrap(true);
    m.colonna->addWidget(domanda);

    // One number shared by the two step buttons and "Offri". Captured by value, each closure would
    // have its own copy, and the answer would stay at 1 whatever the card showed.
    auto valore = std::make_shared<double>(1.0);
    auto* cifra = etichetta(qta(*valore), kCifraOmaggio, QFont::Bold);
    cifra->setObjectName(QStringLiteral("quanti_omaggio"));
    cifra->setAlignment(Qt::AlignCenter);
    cifra->setMinimumWidth(96);
    // Stops at 1: giving away nothing is done by cancelling, not by counting down to zero.
    auto* meno = new IconaQuadra(Icona::remove, QStringLiteral("Uno in meno"), [valore, cifra] {
        *valore = std::max(1.0, *valore - 1);
        cifra->setText(qta(*valore));
    });
    // Steps by one but never beyond the row's quantity, which need not be whole. With 2.5 pieces
    // the count goes 1, 2, 2.5; going back from there it reads 1.5, then 1.
    auto* piu =
        new IconaQuadra(Icona::add, QStringLiteral("Uno in più"), [valore, cifra, quantita] {
            *valore = std::min(*valore + 1, quantita);
            cifra->setText(qta(*valore));
        });
    auto* passo = new QHBoxLayout;
    passo->setSpacing(spazio::medio);
    passo->addStretch(1);
    passo->addWidget(meno);
    passo->addWidget(cifra);
    passo->addWidget(piu);
    passo->addStretch(1);
    m.colonna->addSpacing(spazio::normale);
    m.colonna->addLayout(passo);

    QWidget* contenuto = m.contenuto;
    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    pulsanti->addWidget(pulsanteAnnulla(contenuto));
    // Answers the row's exact quantity, whatever number is on the card at that moment.
    pulsanti->addWidget(pulsante(QStringLiteral("Tutti"), PulsanteAccento::Tipo::testo, contenuto,
                                 [contenuto, quantita] {
                                     Sovrapposizione::chiudiDi(contenuto, quantita);
                                 }));
    pulsanti->addWidget(pulsante(QStringLiteral("Offri"), PulsanteAccento::Tipo::pieno, contenuto,
                                 [contenuto, valore] {
                                     Sovrapposizione::chiudiDi(contenuto, *valore);
                                 }));
    auto* dialogo = new Dialogo(contenuto);
    // No field: the keys go to the card.
    dialogo->setFuocoAlCampo(false);
    return apriDialogo<double>(navigatore, dialogo);
}

// Returns the text as typed, without trimming. An empty text is still an answer, the way to blank
// the note, and differs from the empty optional of a cancelled dialog.
QFuture<std::optional<QString>> chiediNota(Navigatore& navigatore, const RigaComanda& riga) {
    const Modulo m = modulo(navigatore, kLarghezzaDialogo, QStringLiteral("dialogo_nota"),
                            QStringLiteral("Nota per ") + riga.descrizione);
    auto* campo = campoModulo(QStringLiteral("nota_riga"), riga.nota.value_or(QString()));
    campo->setPlaceholderText(QStringLiteral("es. allergia noci"));
    m.colonna->addWidget(campo);
    QWidget* contenuto = m.contenuto;
    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    pulsanti->addWidget(pulsanteAnnulla(contenuto));
    pulsanti->addWidget(pulsante(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno, contenuto,
                                 [contenuto, campo] {
                                     Sovrapposizione::chiudiDi(contenuto, campo->text());
                                 }));
    return apriDialogo<QString>(navigatore, new Dialogo(contenuto));
}

// Three outcomes: an amount in cents to apply to each cover, zero for no cover charge, or nothing,
// which leaves the present price alone.
QFuture<std::optional<qint64>> chiediPrezzoCoperto(Navigatore& navigatore,
                                                   const ComandaVista& comanda) {
    const Modulo m = modulo(navigatore, kLarghezzaDialogo, QStringLiteral("dialogo_coperto"),
                            QStringLiteral("Coperto · ") + comanda.titolo());
    m.colonna->addWidget(nomeCampo(QStringLiteral("Prezzo per coperto €")));
    auto* campo =
        campoModulo(QStringLiteral("prezzo_coperto"), euro(comanda.comanda.costoCopertoCent), true);
    m.colonna->addWidget(campo);
    m.colonna->addWidget(etichetta(testoCoperti(comanda.comanda.coperti), Testo::didascalia,
                                   colori::kTestoSecondario));
    auto* errore = rigaErroreCampo(QStringLiteral("errore_coperto"));
    m.colonna->addWidget(errore);

    QWidget* contenuto = m.contenuto;
    // A text that does not read, or a negative amount, changes nothing; one
    // the printer could not carry stays to be corrected.
    const auto salva = [contenuto, campo, errore] {
        // Tested before the text is read: an amount over the limit must get its message and not
        // fall into the branch below, which closes without a word.
        if (oltreIlMassimo(campo->text())) {
            mostraErroreCampo(errore, importoTroppoAlto());
            return;
        }
        const std::optional<qint64> cent = centDa(campo->text());
        if (!cent || *cent < 0) {
            Sovrapposizione::chiudiDi(contenuto);
            return;
        }
        Sovrapposizione::chiudiDi(contenuto, *cent);
    };
    QObject::connect(campo, &QLineEdit::returnPressed, contenuto, salva);
    // Zero is a real answer here, distinct from no answer. It is written as a qint64 because a
    // bare 0 would be an int and not the type this dialog is opened with.
    auto* senza = pulsante(QStringLiteral("Senza coperto"), PulsanteAccento::Tipo::testo,
                           contenuto, [contenuto] {
                               Sovrapposizione::chiudiDi(contenuto, qint64{0});
                           });
    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    // On a narrow card "Senza coperto" takes a line of its own.
    if (contenuto->minimumWidth() < kLarghezzaDialogo) {
        // The first line of buttons keeps only this one. `pulsanti` then points to a second line,
        // so the cancel and save buttons added afterwards land there; in the wide case all three
        // share the first line, with this one leftmost.
        pulsanti->insertWidget(0, senza);
        pulsanti = rigaPulsanti(m.colonna);
    } else {
        pulsanti->insertWidget(0, senza);
    }
    pulsanti->addWidget(pulsanteAnnulla(contenuto));
    pulsanti->addWidget(
        pulsante(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno, contenuto, salva));
    return apriDialogo<qint64>(navigatore, new Dialogo(contenuto));
}

}  // namespace tavolex::ui
