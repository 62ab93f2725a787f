/*
 * Carries out the edits of rooms and tables: each act checks that it is allowed, opens a card or a
 * confirmation, and handles the reply later through dopo, with the screen as context. The current
 * room, the room list and the table count are read through the Vista callbacks when needed, not
 * kept here. The column made by pannello calls the same public methods that are open to the
 * screen. Cards also receive the check from _consentito, so permission can be asked again after
 * they open.
 */
#include "screens/sala/modifica_sala.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "screens/sala/schede.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/conteggio.h"

namespace tavolex::ui {

// The screen becomes the parent and so deletes this object. The repository and the navigator are
// held by reference and must outlive it.
ModificaSala::ModificaSala(SaleTavoliRepo& saleTavoli, Navigatore& navigatore, Vista vista,
                           std::function<void(qint64)> salaScelta, QWidget* schermata)
    : QObject(schermata),
      _saleTavoli(saleTavoli),
      _navigatore(navigatore),
      _vista(std::move(vista)),
      _salaScelta(std::move(salaScelta)),
      _schermata(schermata) {}

// Needs a chosen room, because its name is read while the column is built. That name is not
// updated afterwards; only the summary line changes, through riepilogo.
QWidget* ModificaSala::pannello(QWidget* parent) {
    auto* pannello = new Pannello(parent);
    pannello->setObjectName(QStringLiteral("pannello_modifica"));
    pannello->setFixedWidth(300);
    auto* colonna = new QVBoxLayout(pannello);
    // The panel draws its hairline on the left.
    colonna->setContentsMargins(spazio::largo + kLinea, spazio::largo, spazio::largo,
                                spazio::largo);
    colonna->setSpacing(spazio::medio);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Modifica sala"), Testo::titoloSezione));
    auto* spiega = etichetta(
        QStringLiteral(
            "Trascina un tavolo per spostarlo. Toccalo per cambiare nome, coperti, forma o sala."),
        Testo::secondario, coloreTestoSecondario);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    colonna->addWidget(new BottonePieno(
        QStringLiteral("Nuovo tavolo"), Icona::add, [this] { nuovoTavolo(); }, 56));
    auto* linea = new QFrame(pannello);
    linea->setFrameShape(QFrame::HLine);
    linea->setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgba(C.linea).name()));
    colonna->addWidget(linea);
    auto* nome = etichettaTitolo(_vista.sala()->descrizione, Testo::sottotitolo);
    nome->setObjectName(QStringLiteral("nome_sala"));
    colonna->addWidget(nome);
    // Starts empty until riepilogo is called. The QPointer member turns null when the column is
    // deleted, so the label is never reached after that.
    _riepilogo = etichetta({}, Testo::secondario, coloreTestoSecondario);
    _riepilogo->setObjectName(QStringLiteral("riepilogo_sala"));
    colonna->addWidget(_riepilogo);
    auto* coppia = new QHBoxLayout;
    coppia->setSpacing(spazio::normale);
    coppia->addWidget(new BottoneBordo(
        QStringLiteral("Rinomina"), [this] { rinominaSala(); }, 48, coloreTesto,
        BottoneBordo::kBordoNeutro));
    coppia->addWidget(new BottoneBordo(
        QStringLiteral("Elimina"), [this] { eliminaSala(); }, 48, colori::kErrore,
        colori::kBordoElimina));
    colonna->addLayout(coppia);
    colonna->addWidget(new BottoneBordo(
        QStringLiteral("Nuova sala"), [this] { nuovaSala(); }, 48, coloreTesto,
        BottoneBordo::kBordoNeutro));
    colonna->addStretch(1);
    auto* nota = etichetta(QStringLiteral("Le modifiche si salvano subito."), Testo::didascalia,
                           coloreTestoSecondario);
    nota->setAlignment(Qt::AlignCenter);
    colonna->addWidget(nota);
    return pannello;
}

void ModificaSala::riepilogo(qsizetype tavoli, qint64 coperti) {
    // Without a column there is no label, and the call does nothing.
    if (!_riepilogo) return;
    _riepilogo->setText(conteggio(tavoli, QStringLiteral("tavolo"), QStringLiteral("tavoli")) +
                        QStringLiteral(" · ") + testoCoperti(coperti));
}

// Does not ask for a current room, so it also works when there is none. An empty reply leaves the
// shown room as it is.
void ModificaSala::nuovaSala() {
    if (!_vista.puoAgire()) return;
    dopo(_schermata, apriSchedaSala(_navigatore, _saleTavoli, std::nullopt, _consentito()),
         [this](const std::optional<qint64>& id) {
             if (id) _salaScelta(*id);
         });
}

// Opens the same card as nuovaSala, but hands it the current room; the id that comes back selects
// that room again.
void ModificaSala::rinominaSala() {
    const Sala* sala = _vista.sala();
    if (sala == nullptr || !_vista.puoAgire()) return;
    dopo(_schermata, apriSchedaSala(_navigatore, _saleTavoli, *sala, _consentito()),
         [this](const std::optional<qint64>& id) {
             if (id) _salaScelta(*id);
         });
}

void ModificaSala::eliminaSala() {
    const Sala* sala = _vista.sala();
    if (sala == nullptr || !_vista.puoAgire()) return;
    // Id and name are copied because the handlers run later, when the pointer from _vista.sala()
    // may no longer hold.
    const qint64 id = sala->id;
    const QString nome = sala->descrizione;
    const qsizetype n = _vista.tavoli();
    // With 3 tables the text says that the room's 3 tables go too and that bills already made
    // stay; with 0 it only says the room has no tables.
    const QString testo =
        n > 0 ? perQuanti(n, QStringLiteral("Con la sala si toglie anche il suo tavolo."),
                          QStringLiteral("Con la sala si tolgono anche i suoi %1 tavoli.").arg(n)) +
                    QStringLiteral(" I conti già fatti restano.")
              : QStringLiteral("La sala non ha tavoli.");
    // A destructive confirmation: "Annulla" answers false, the red "Elimina"
    // true, and closing it any other way false.
    dopo(_schermata,
         chiediConferma(_navigatore, {QStringLiteral("Eliminare \"%1\"?").arg(nome), testo,
                                      QStringLiteral("Elimina"), true}),
         [this, id, nome](bool si) {
             // Permission may have ended while the question was open, so it is asked again right
             // before the deletion.
             if (!si || !_vista.puoAgire()) return;
             // A refusal shows as the kit's rule says (the snack bar, error colour).
             dopo(_schermata, _saleTavoli.eliminaSala(id),
                  [this, nome] { _messaggio(QStringLiteral("Sala \"%1\" eliminata.").arg(nome)); });
         });
}

// Runs in two steps: the proposed name is fetched first, and the card opens only when it arrives.
void ModificaSala::nuovoTavolo() {
    const Sala* sala = _vista.sala();
    if (sala == nullptr || !_vista.puoAgire()) return;
    // Fixed before the wait, so the table goes to the room that was current when the act began,
    // even if another is shown by the time the name comes.
    const qint64 salaId = sala->id;
    dopo(_schermata, _saleTavoli.prossimoNome(), [this, salaId](const QString& nome) {
        // Checked again since time has passed; the room list below is likewise read only now, so
        // it is current when the card opens.
        if (!_vista.puoAgire()) return;
        DatiSchedaTavolo dati;
        dati.salaId = salaId;
        dati.sale = _vista.sale();
        dati.nomeProposto = nome;
        dati.consentito = _consentito();
        dopo(_schermata, apriSchedaTavolo(_navigatore, _saleTavoli, dati),
             [this](const std::optional<QString>& messaggio) {
                 if (messaggio) _messaggio(*messaggio);
             });
    });
}

// Uses the same card as nuovoTavolo, with the existing table in place of a proposed name. `aperto`
// is true when the table has a comanda.
void ModificaSala::schedaTavolo(const TavoloStato& stato) {
    const Sala* sala = _vista.sala();
    if (sala == nullptr || !_vista.puoAgire()) return;
    DatiSchedaTavolo dati;
    dati.tavolo = stato.tavolo;
    dati.salaId = sala->id;
    dati.sale = _vista.sale();
    dati.aperto = stato.comandaId.has_value();
    dati.consentito = _consentito();
    dopo(_schermata, apriSchedaTavolo(_navigatore, _saleTavoli, dati),
         [this](const std::optional<QString>& messaggio) {
             if (messaggio) _messaggio(*messaggio);
         });
}

// The returned check gives false once this object is gone; the guard must be tested first, before
// _vista is touched.
std::function<bool()> ModificaSala::_consentito() {
    // A card asks when it writes, and may outlive the screen.
    return
        [guardia = QPointer<ModificaSala>(this)] { return guardia && guardia->_vista.puoAgire(); };
}

void ModificaSala::_messaggio(const QString& testo) {
    // Hiding comes first; in the reverse order it would act on the new text.
    _navigatore.avvisi()->nascondi();
    _navigatore.avvisi()->mostra(testo);
}

}  // namespace tavolex::ui
