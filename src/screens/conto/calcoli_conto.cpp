/*
 * Turns keypad text, what is left of the bill and the chosen way of paying into the amounts,
 * labels and button state of the bill screen. The functions share no state: each works from its
 * arguments alone, and the results are chained by the caller. Typed text goes through _tasto and
 * _inputCent to _corrente, which splits it against the result of _rimanente, and _statoAzione
 * turns those figures into the main button. _vociLista builds the item lines separately, from the
 * remainder and the current part.
 */
#include "screens/conto/calcoli_conto.h"

#include <limits>
#include <set>

#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

namespace {

constexpr qsizetype kCaratteriMassimi = 8;
constexpr qsizetype kDecimaliMassimi = 2;

bool cifra(const QString& tasto) {
    return tasto.size() == 1 && tasto[0] >= u'0' && tasto[0] <= u'9';
}

// n / d rounded half away from zero, for d > 0.
qint64 divisioneArrotondata(qint64 n, qint64 d) {
    // Adding d before dividing by 2d rounds in integers: 5 / 2 gives (10 + 2) / 4 = 3, and -5 / 2
    // gives -3. The numerator is doubled, so callers must leave room for that.
    return n >= 0 ? (2 * n + d) / (2 * d) : -((2 * -n + d) / (2 * d));
}

}  // namespace

QString _tasto(const QString& digitato, const QString& tasto) {
    if (tasto == kCancella) return digitato.left(std::max<qsizetype>(0, digitato.size() - 1));
    // Handled before the length check, so a comma can still follow the eighth character.
    if (tasto == QStringLiteral(",")) {
        if (digitato.contains(u',')) return digitato;
        return digitato.isEmpty() ? QStringLiteral("0,") : digitato + u',';
    }
    if (!cifra(tasto)) return digitato;
    const qsizetype virgola = digitato.indexOf(u',');
    // With "12,34" this is 5 - 2 - 1 = 2 decimals, so a further digit is ignored.
    if (virgola >= 0 && digitato.size() - virgola - 1 >= kDecimaliMassimi) return digitato;
    if (digitato.size() >= kCaratteriMassimi) return digitato;
    // Replacing the lone zero keeps leading zeros out: "0" then "5" gives "5", while "0," is kept
    // and goes on to decimals.
    if (digitato == QStringLiteral("0")) return tasto;
    // Nothing above what the printer can carry.
    if (oltreIlMassimo(digitato + tasto)) return digitato;
    return digitato + tasto;
}

std::optional<qint64> _inputCent(const QString& digitato) {
    // Nothing typed differs from a typed zero: _corrente reads none as the exact amount, but "0"
    // as a payment of 0.
    if (digitato.isEmpty()) return std::nullopt;
    return centDa(digitato);
}

// May go below zero when the amount to pay shrank after payments were added; _statoAzione then
// disables issuing.
qint64 _rimanente(qint64 daPagare, const QList<PagamentoConto>& pagamenti) {
    qint64 rimanente = daPagare;
    for (const PagamentoConto& p : pagamenti) rimanente -= p.importoCent;
    return rimanente;
}

// With 3750 to collect, 2000 typed gives {2000, 0, 2000}. 5000 typed gives {3750, 1250, 5000} in
// cash and {3750, 0, 3750} otherwise. The applied amount never exceeds the remainder.
Corrente _corrente(qint64 rimanente, std::optional<qint64> digitato, bool contanti) {
    const qint64 t = digitato.value_or(rimanente);
    if (t < rimanente) return {t, 0, t};
    if (contanti) return {rimanente, t - rimanente, t};
    return {rimanente, 0, rimanente};
}

QList<qint64> _rapidi(qint64 rimanente) {
    if (rimanente <= 0) return {};
    std::set<qint64> importi;
    for (const qint64 passo : {500, 1000, 5000, 10000}) {
        // Rounds up to the next multiple of the step. For 3750 the steps give 4000, 4000, 5000 and
        // 10000; the set drops the duplicate and sorts them, so 4000 and 5000 are offered. A
        // remainder that is itself a multiple is left out by the strict comparison below.
        const qint64 m = passo * ((rimanente + passo - 1) / passo);
        // No entry takes an amount above the printers' limit: its button
        // would offer what the keypad refuses, and its label is cut.
        if (m > rimanente && m <= kImportoMassimoCent) importi.insert(m);
    }
    QList<qint64> primi;
    for (const qint64 m : importi) {
        if (primi.size() == 2) break;
        primi << m;
    }
    return primi;
}

QString etichettaRapido(qint64 cent) {
    QString testo = euro(cent);
    if (testo.endsWith(QStringLiteral(",00"))) testo.chop(3);
    return testo;
}

QString testoImporto(qint64 cent) {
    // The sign is written apart because integer division would lose it: -5 / 100 is 0, yet the
    // text must be "-0,05". The cents are padded to two digits, so 5005 gives "50,05".
    const qint64 assoluto = cent < 0 ? -cent : cent;
    return QStringLiteral("%1%2,%3")
        .arg(cent < 0 ? QStringLiteral("-") : QString())
        .arg(assoluto / 100)
        .arg(assoluto % 100, 2, 10, QLatin1Char('0'));
}

std::optional<QString> _etichettaQuota(const std::optional<PosizioneQuota>& posizione) {
    if (!posizione) return std::nullopt;
    return QStringLiteral("%1/%2").arg(posizione->first).arg(posizione->second);
}

std::optional<qint64> _quotaCent(qint64 totaleResiduo,
                                 const std::optional<PosizioneQuota>& posizione,
                                 std::optional<qint64> importoLibero) {
    if (!posizione) return importoLibero;
    // Counts the share being paid among those left. Of 10000 in three shares the first is 3333,
    // the second 6667 / 2 = 3334 and the last the remaining 3333. The lower bound of 1 keeps the
    // divisor positive.
    const qint64 restanti = std::max(1, posizione->second - posizione->first + 1);
    return divisioneArrotondata(totaleResiduo, restanti);
}

// In euro mode the typed amount is returned as read. In percent mode "12,5" reads as 1250, and on
// a total of 4000 gives 4000 × 1250 / 10000 = 500 cents. A total of zero or less gives a discount
// of 0, and the zero check also protects the division by *letto in the range test.
std::optional<qint64> _scontoCent(const QString& testo, bool percento, qint64 totale) {
    const std::optional<qint64> letto = centDa(testo);
    if (!letto || *letto < 0) return std::nullopt;
    if (!percento) return letto;
    // The percentage in hundredths: t × p / 100 = t × letto / 10000.
    if (totale <= 0 || *letto == 0) return 0;
    // Rounding doubles the product: keep twice of it within range.
    if (totale > (std::numeric_limits<qint64>::max() / 2 - 10000) / *letto) {
        return std::numeric_limits<qint64>::max();
    }
    return divisioneArrotondata(totale * *letto, 10000);
}

Modo _modo(bool split, const std::optional<PosizioneQuota>& posizione,
           std::optional<qint64> importoLibero, qint64 pagatoCent) {
    // The order sets the precedence: split wins over an equal share, and that over a free amount.
    // What was already paid matters only when none of them is set.
    if (split) {
        return {QStringLiteral("Split conto: scegli cosa paga questa persona"),
                QStringLiteral("Selezione")};
    }
    if (posizione) {
        return {QStringLiteral("Quota conto: uno scontrino per ogni quota"),
                QStringLiteral("Quota %1 di %2").arg(posizione->first).arg(posizione->second)};
    }
    if (!importoLibero) {
        return {std::nullopt,
                pagatoCent < 1 ? QStringLiteral("Totale") : QStringLiteral("Da pagare")};
    }
    return {QStringLiteral("Quota conto: importo libero"), QStringLiteral("Quota")};
}

int vociDaPagare(const Residuo& residuo) {
    int n = 0;
    for (const RigaVista& r : residuo.vista.righe) {
        // Quantities are doubles, so what counts as used up is judged by kTolleranza and not by
        // zero. A row with no quantity but some cents left still counts.
        if (residuo.qtaDi(r.riga.id) > kTolleranza || residuo.importoDi(r.riga.id) > 0) ++n;
    }
    return n;
}

QString rigaTestata(const Residuo& residuo) {
    // A counter sale has no covers to name.
    QString riga = residuo.vista.comanda.tavoloId
                       ? testoCoperti(residuo.vista.comanda.coperti) + QStringLiteral(" · ")
                       : QString();
    riga += conteggio(vociDaPagare(residuo), QStringLiteral("voce da pagare"),
                      QStringLiteral("voci da pagare"));
    if (residuo.pagatoCent >= 1)
        riga += QStringLiteral(" · già pagato ") + euro(residuo.pagatoCent);
    return riga;
}

qint64 _inParte(const Parte& parte, qint64 rigaId) {
    qint64 somma = 0;
    for (const RigaParte& r : parte.righe) {
        // Children are found through their parent, so passing a top row's id gives the row
        // together with its variations.
        if (r.riga.id == rigaId || (r.padre && r.padre->id == rigaId)) somma += r.importoCent;
    }
    return somma;
}

// Without split each line is read-only and shows all that is left. With split it carries the
// quantities its steppers and a tap would choose, and the amount comes from the part already
// calculated, not from the remainder.
QList<VoceLista> _vociLista(const Residuo& residuo, const Parte& parte, bool split,
                            const Selezione& selezione, qint64 coperti) {
    QList<VoceLista> voci;
    for (const RigaVista& vista : residuo.vista.righe) {
        const RigaComanda& riga = vista.riga;
        const double q = residuo.qtaDi(riga.id);
        if (q <= kTolleranza && residuo.importoDi(riga.id) == 0) continue;
        VoceLista v;
        v.riga = riga;
        v.descrizione = riga.descrizione;
        v.omaggio = riga.omaggio == 1;
        qint64 importo = residuo.importoDi(riga.id);
        for (const RigaComanda& figlio : vista.figli) {
            // Children without a price or with nothing left add neither a text nor an amount to
            // the line.
            if (figlio.prezzoCent == 0 || residuo.qtaDi(figlio.id) <= kTolleranza) continue;
            v.figli << figlio.descrizione + u' ' + euro(figlio.prezzoCent);
            importo += residuo.importoDi(figlio.id);
        }
        if (!split) {
            v.quantita = qta(q) + QStringLiteral("×");
            v.importo = v.omaggio ? QStringLiteral("omaggio") : euro(importo);
            voci << v;
            continue;
        }
        const double s = selezione.value(riga.id, 0.0);
        // Steps go by whole units, or by the entire remainder when it is below one. With 2.5 left
        // and 2 chosen, minus offers 1 and plus offers 2.5, not 3, because of the cap at q.
        const double passo = q >= 1.0 ? 1.0 : q;
        v.passi = true;
        v.quantita = qta(s) + u'/' + qta(q);
        if (s > kTolleranza) v.meno = s - passo;
        if (s < q - kTolleranza) v.piu = std::min(s + passo, q);
        v.tocco = s >= q - kTolleranza ? 0.0 : q;
        v.scelta = s > kTolleranza;
        // A gift is marked whether chosen or not: unmarked, it would read as
        // one more thing to pay.
        if (v.omaggio) {
            v.importo = QStringLiteral("omaggio");
        } else if (v.scelta) {
            v.importo = euro(_inParte(parte, riga.id));
        }
        voci << v;
    }

    const qint64 c = residuo.coperti;
    const qint64 prezzo = residuo.vista.comanda.costoCopertoCent;
    // Cents can remain when no cover does. Without split they get a line of their own; with split
    // there is no cover to step through, so no line is added.
    if (c > 0 || residuo.copertoCent > 0) {
        VoceLista v;
        if (!split) {
            v.grigio = true;
            v.descrizione = c < 1 ? QStringLiteral("Coperto (resto)")
                                  : QStringLiteral("Coperto %1 × ").arg(c) + euro(prezzo);
            v.importo = euro(residuo.copertoCent);
            voci << v;
        } else if (c > 0) {
            v.passi = true;
            v.quantita = QStringLiteral("%1/%2").arg(coperti).arg(c);
            v.descrizione = QStringLiteral("Coperti a ") + euro(prezzo);
            if (coperti >= 1) v.meno = static_cast<double>(coperti - 1);
            if (coperti < c) v.piu = static_cast<double>(coperti + 1);
            v.scelta = coperti >= 1;
            if (coperti >= 1) v.importo = euro(parte.copertoCent);
            voci << v;
        }
    }
    return voci;
}

// The order of the tests matters: a split with nothing chosen comes first, then collecting or
// issuing, and closing is reached only without split and with nothing left.
StatoAzione _statoAzione(const DatiAzione& d) {
    if (d.split && d.daPagare < 1) {
        return {TipoAzione::scegli, QStringLiteral("Scegli le voci da pagare"), false};
    }
    if (d.split || d.totaleResiduo > 0) {
        const qint64 applicato = d.corrente.applicato;
        // An amount below the remainder is added as a partial payment, and a typed 0 leaves the
        // button disabled. With 3000 to collect, 2000 offers to add and 3000 offers to issue.
        if (applicato < d.rimanente) {
            return {
                TipoAzione::aggiungi,
                QStringLiteral("Aggiungi pagamento · ") + euro(applicato) + QStringLiteral(" €"),
                applicato >= 1};
        }
        // Only the wording depends on this choice, and an invoice takes precedence over a share
        // label. An invoice also needs a customer before the button is enabled.
        QString tipo = QStringLiteral("scontrino");
        if (d.fattura) {
            tipo = QStringLiteral("fattura");
        } else if (const auto etichetta = _etichettaQuota(d.posizione)) {
            tipo = QStringLiteral("quota ") + *etichetta;
        }
        // Payments above a part that shrank meanwhile are never stored: the
        // remainder went below what was added, so nothing is issued.
        const bool abilitato =
            !d.occupato && d.daPagare >= 1 && d.rimanente >= 0 && (!d.fattura || d.cliente);
        return {TipoAzione::emetti,
                QStringLiteral("Emetti ") + tipo + QStringLiteral(" · ") + euro(d.daPagare) +
                    QStringLiteral(" €"),
                abilitato};
    }
    return {TipoAzione::chiudi, QStringLiteral("Chiudi il conto · niente da pagare"), !d.occupato};
}

}  // namespace tavolex::ui::conto
