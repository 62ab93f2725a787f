#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <utility>

#include "data/conto_repo.h"

// The bill screen's arithmetic and texts, without widgets: the keypad, the
// current payment, the quick amounts, the shares, the discount, the mode
// texts and the main button's state. Every amount is in integer cents.
// The part itself is never computed here: that is ContoRepo::calcolaParte's.
namespace tavolex::ui::conto {

// The backspace key as the keypad hands it over (U+232B).
inline const QString kCancella = QStringLiteral("\u232B");

// The typed amount after one key: digits, at most one comma, at most 8
// characters (the comma excepted) and 2 decimals, never above
// kImportoMassimoCent; "0" gives way to a digit; "," on nothing gives "0,".
// A key that would break a limit changes nothing.
QString _tasto(const QString& digitato, const QString& tasto);

// The typed amount in cents, read by `centDa`; none when nothing is typed or
// the text does not read ("5," reads as 5,00).
std::optional<qint64> _inputCent(const QString& digitato);

// What is still to collect: the amount to pay minus the payments added.
qint64 _rimanente(qint64 daPagare, const QList<PagamentoConto>& pagamenti);

// The payment being entered.
struct Corrente {
    qint64 applicato = 0;
    qint64 resto = 0;
    qint64 ricevuto = 0;
    bool operator==(const Corrente&) const = default;
};

// The current payment against `rimanente`, with the typed cents (none: the
// exact amount). Below it a partial payment; at or above it, change and the
// amount received only for cash.
Corrente _corrente(qint64 rimanente, std::optional<qint64> digitato, bool contanti);

// The quick amounts after "Esatto": the first two whole-note steps above
// what is still to collect; none when nothing is.
QList<qint64> _rapidi(qint64 rimanente);
// A quick amount's label: whole euros, without ",00".
QString etichettaRapido(qint64 cent);
// The typed text a quick amount sets: two decimals after a comma ("50,00").
QString testoImporto(qint64 cent);

// The equal share being paid: share i of n.
using PosizioneQuota = std::pair<int, int>;

// "i/n" while an equal share is set.
std::optional<QString> _etichettaQuota(const std::optional<PosizioneQuota>& posizione);
// The share amount: the remainder's total over the shares left, rounded half
// away from zero (so the last share takes what is left); else the free amount.
std::optional<qint64> _quotaCent(qint64 totaleResiduo, const std::optional<PosizioneQuota>& posizione,
                                 std::optional<qint64> importoLibero);

// A discount typed in the dialog: percent of `totale` (half away from zero)
// or euro, read by `centDa`. None when unreadable, negative or above the
// printers' limit. A percentage too large to
// compute answers the largest amount (it is above the total all the same).
std::optional<qint64> _scontoCent(const QString& testo, bool percento, qint64 totale);

// The banner (none without) and the label of the current way of paying.
struct Modo {
    std::optional<QString> banner;
    QString etichetta;
    bool operator==(const Modo&) const = default;
};
Modo _modo(bool split, const std::optional<PosizioneQuota>& posizione,
           std::optional<qint64> importoLibero, qint64 pagatoCent);

// Top rows with a quantity or an amount still to pay.
int vociDaPagare(const Residuo& residuo);
// The header line: covers, rows still to pay and, from 1 cent, what was paid.
QString rigaTestata(const Residuo& residuo);

// What the part holds of an order row: the row and its children's amounts.
qint64 _inParte(const Parte& parte, qint64 rigaId);

// One line of the item list, as the list shows it.
struct VoceLista {
    // The order row, none for the covers line.
    std::optional<RigaComanda> riga{};
    // Read-only "2×"; with steppers "1/2,5" (the covers "k/c").
    QString quantita;
    QString descrizione;
    // The priced children still to pay: description and unit price.
    QStringList figli;
    // At the right: "omaggio" (in grey on a gift not chosen), an amount, or
    // nothing.
    QString importo;
    bool omaggio = false;
    // The covers line without steppers, in grey.
    bool grigio = false;
    bool passi = false;
    // The quantity (covers) each stepper chooses; none = disabled.
    std::optional<double> meno{};
    std::optional<double> piu{};
    // What a tap on the line chooses: all of it, or nothing when all is chosen.
    double tocco = 0.0;
    // Something of it is chosen: the line is tinted.
    bool scelta = false;
    bool operator==(const VoceLista&) const = default;
};

// The lines of the item list: the top rows still to pay (or with cents
// left), then the covers. Empty means "Tutto pagato.".
QList<VoceLista> _vociLista(const Residuo& residuo, const Parte& parte, bool split,
                            const Selezione& selezione, qint64 coperti);

// The main button's four states, top to bottom.
enum class TipoAzione { scegli, aggiungi, emetti, chiudi };

struct DatiAzione {
    bool split = false;
    // The amount to pay (part minus discount), the remainder's total, what is
    // still to collect and the current payment.
    qint64 daPagare = 0;
    qint64 totaleResiduo = 0;
    qint64 rimanente = 0;
    Corrente corrente{};
    bool fattura = false;
    bool cliente = false;
    bool occupato = false;
    std::optional<PosizioneQuota> posizione{};
};

struct StatoAzione {
    TipoAzione tipo = TipoAzione::scegli;
    QString testo;
    bool abilitato = false;
    bool operator==(const StatoAzione&) const = default;
};

StatoAzione _statoAzione(const DatiAzione& dati);

}  // namespace tavolex::ui::conto
