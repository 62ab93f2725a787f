/*
 * Holds the decisions and wordings of the cellar as plain functions: which wines are low, which
 * pass a filter or a search, how a typed number is read, stepped and accepted, and how quantities
 * and dates are written. They keep no state and work only on their arguments, returning new lists
 * or values. Some build on others: the filter and the count share the low-stock test, and stepping
 * reads the field with the same parser as confirming.
 */
#include "screens/cantina/regole_cantina.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "util/conteggio.h"
#include "util/decimale.h"
#include "util/euro.h"

namespace tavolex::ui::cantina {

bool sottoScorta(const VinoCantina& vino) {
    const double minimo = vino.vino.scortaMinima;
    // A minimum of 0 switches the check off, so a wine with no minimum is not flagged even at a
    // stock of -2.
    return minimo > 0 && vino.giacenza < minimo - kTolleranza;
}

QString sotto(const VinoCantina& vino) {
    QStringList parti;
    if (vino.vino.produttore) parti << *vino.vino.produttore;
    if (vino.vino.annata && *vino.vino.annata > 0) parti << QString::number(*vino.vino.annata);
    if (vino.vino.tipologia) parti << *vino.vino.tipologia;
    return parti.join(QStringLiteral(" · "));
}

QString produttoreETipo(const VinoCantina& vino) {
    QStringList parti;
    if (vino.vino.produttore) parti << *vino.vino.produttore;
    if (vino.vino.tipologia) parti << *vino.vino.tipologia;
    return parti.join(QStringLiteral(" · "));
}

QString giacenza(double bottiglie) {
    return qta(bottiglie);
}

std::optional<double> valore(const QString& testo) {
    return decimaleDa(testo);
}

QString passo(const QString& testo, int quanto) {
    // The clamp comes after the step: an empty field and +1 give 1, 0.5 and -1 give 0, and a typed
    // 120000 and -1 give 99999.
    const double numero = valore(testo).value_or(0) + quanto;
    return qta(std::clamp(numero, 0.0, 99999.0));
}

double inizialeInventario(double giacenza) {
    // A negative start would be refused by accettabile and open the inventory with "Conferma"
    // disabled.
    return giacenza < 0 ? 0 : std::round(giacenza);
}

bool accettabile(std::optional<double> numero, bool zero) {
    if (!numero) return false;
    return zero ? *numero >= 0 : *numero > 0;
}

QStringList tipologie(const QList<VinoCantina>& vini) {
    QSet<QString> visti;
    QStringList tipi;
    for (const VinoCantina& v : vini) {
        const std::optional<QString>& t = v.vino.tipologia;
        if (!t || t->isEmpty() || visti.contains(*t)) continue;
        visti.insert(*t);
        tipi << *t;
    }
    // Code-unit order: a locale's collation would mix "Rosso" and "rosso".
    std::sort(tipi.begin(), tipi.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    return tipi;
}

int quantiSottoScorta(const QList<VinoCantina>& vini) {
    return static_cast<int>(std::count_if(vini.begin(), vini.end(), sottoScorta));
}

QList<VinoCantina> filtrati(const QList<VinoCantina>& vini, const std::optional<QString>& filtro) {
    if (!filtro) return vini;
    QList<VinoCantina> out;
    // The special key is compared as it is, before any lower-casing, so it wins over a type stored
    // with the same text.
    if (*filtro == kSottoScorta) {
        for (const VinoCantina& v : vini) {
            if (sottoScorta(v)) out << v;
        }
        return out;
    }
    // tipologie lists "Rosso" and "rosso" as two entries, but either key selects the wines of
    // both.
    const QString chiave = filtro->toLower();
    for (const VinoCantina& v : vini) {
        // A wine with no type compares as an empty string, so a type key with text in it leaves it
        // out.
        if (v.vino.tipologia.value_or(QString()).toLower() == chiave) out << v;
    }
    return out;
}

std::optional<VinoCantina> mostrato(const QList<VinoCantina>& filtrati,
                                    std::optional<qint64> selezionato) {
    if (filtrati.isEmpty()) return std::nullopt;
    if (selezionato) {
        for (const VinoCantina& v : filtrati) {
            if (v.prodotto.id == *selezionato) return v;
        }
    }
    // Also reached when the filter has hidden the selected wine, so a non-empty list shows
    // something.
    return filtrati.first();
}

QList<VinoCantina> cercati(const QList<VinoCantina>& vini, const QString& testo) {
    const QString cerca = testo.trimmed().toLower();
    if (cerca.isEmpty()) return vini;
    QList<VinoCantina> out;
    for (const VinoCantina& v : vini) {
        if (v.prodotto.descrizione.toLower().contains(cerca) ||
            v.vino.produttore.value_or(QString()).toLower().contains(cerca)) {
            out << v;
        }
    }
    return out;
}

QString giornoMese(const QString& data) {
    if (data.size() < 10) return data;
    // Characters 8-9 are the day and 5-6 the month, as in YYYY-MM-DD; whatever follows the tenth
    // character is ignored.
    return data.mid(8, 2) + u'/' + data.mid(5, 2);
}

QString conSegno(double quantita) {
    // 0 takes the minus sign. fabs keeps qta from writing a second sign after the one chosen here.
    return (quantita > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
           qta(std::fabs(quantita));
}

QString testoCaricate(const Quantita& quantita, int vini) {
    // The bottles are added up here, while the number of wines comes from the caller: 6 and 12
    // with vini = 2 speak of 18 bottles on 2 wines.
    double somma = 0;
    for (const auto& [id, bottiglie] : quantita) somma += bottiglie;
    // The participle agrees with the bottles.
    return perQuantita(somma, QStringLiteral("Caricata "), QStringLiteral("Caricate ")) +
           conteggioQta(somma, QStringLiteral("bottiglia"), QStringLiteral("bottiglie")) +
           QStringLiteral(" su ") +
           conteggio(vini, QStringLiteral("vino"), QStringLiteral("vini")) + QLatin1Char('.');
}

std::optional<Categoria> categoriaNuovoVino(QList<Categoria> categorie) {
    QList<Categoria> beverage;
    for (const Categoria& c : categorie) {
        if (c.tipo == QLatin1String("BEVERAGE")) beverage << c;
    }
    // Sorting by id makes "first" mean the lowest id in both returns below, whatever order the
    // categories came in.
    std::sort(beverage.begin(), beverage.end(),
              [](const Categoria& a, const Categoria& b) { return a.id < b.id; });
    if (beverage.isEmpty()) return std::nullopt;
    for (const Categoria& c : beverage) {
        if (c.descrizione.toLower().contains(QStringLiteral("vin"))) return c;
    }
    return beverage.first();
}

}  // namespace tavolex::ui::cantina
