/*
 * Turns price-list records into the short Italian texts shown on screen, and typed texts into
 * values or complaints. The checks return an empty string for a text they accept, and separate
 * readers give the value, so a caller checks first and reads afterwards. An optional text that is
 * present but empty counts as missing.
 */
#include "screens/listino/regole_listino.h"

#include <QRegularExpression>
#include <QStringList>

#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui::listino {

QString nomeTipo(const QString& tipo) {
    if (tipo == kFood) return QStringLiteral("Food");
    if (tipo == kBeverage) return QStringLiteral("Beverage");
    if (tipo == u"SERVIZI") return QStringLiteral("Servizi");
    return QStringLiteral("Store");
}

QString dettagliCategoria(const CategoriaListino& c) {
    QStringList parti{
        conteggio(c.numeroProdotti, QStringLiteral("prodotto"), QStringLiteral("prodotti"))};
    if (c.categoria.stampaComanda == 1) {
        parti << (c.stampanteNome ? QStringLiteral("stampa su ") + *c.stampanteNome
                                  : QStringLiteral("nessuna stampante comande"));
    } else {
        parti << QStringLiteral("non stampa in comanda");
    }
    // One word for the line to break around, never inside.
    parti << QString::number(c.categoria.giroDefault) + QStringLiteral("ª\u00A0uscita");
    if (c.categoria.attivo != 1) parti << QStringLiteral("non attiva");
    return parti.join(QStringLiteral(" · "));
}

QStringList partiProdotto(const ProdottoScheda& scheda) {
    const auto scritto = [](const std::optional<QString>& testo) {
        return testo && !testo->isEmpty();
    };
    QStringList parti;
    if (scritto(scheda.prodotto.descrizioneBreve))
        parti << QStringLiteral("tasto: ") + *scheda.prodotto.descrizioneBreve;
    if (scheda.vino) {
        const Vino& v = *scheda.vino;
        if (scritto(v.produttore)) parti << *v.produttore;
        // A stored vintage of 0 or below counts as not given and leaves no part.
        if (v.annata && *v.annata > 0) parti << QString::number(*v.annata);
        if (scritto(v.tipologia)) parti << *v.tipologia;
        if (v.prezzoCaliceCent) parti << QStringLiteral("calice ") + euro(*v.prezzoCaliceCent);
    }
    return parti;
}

QString rigaProdotto(const ProdottoScheda& scheda) {
    return partiProdotto(scheda).join(kTraParti);
}

QString controllaImporto(const QString& testo, bool obbligatorio) {
    // Emptiness is settled before centDa is asked, so an optional field holding only spaces is
    // accepted.
    if (testo.trimmed().isEmpty()) return obbligatorio ? QStringLiteral("Obbligatorio") : QString();
    const std::optional<qint64> c = centDa(testo);
    return !c || *c < 0 ? rifiutoImporto(testo, QStringLiteral("Importo non valido")) : QString();
}

QString controllaAnnata(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty()) return {};
    // An unreadable text and a year out of range give the same complaint: "19x9" and 1899 both
    // fail, 1900 passes.
    const std::optional<qint64> anno = annata(t);
    return anno && *anno >= 1900 && *anno <= 2100 ? QString() : QStringLiteral("Anno non valido");
}

std::optional<qint64> annata(const QString& testo) {
    const QString t = testo.trimmed();
    // Nine digits at most keep the number well inside qint64, so toLongLong cannot overflow.
    static const QRegularExpression intero(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!intero.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

double scortaMinima(const QString& testo) {
    QString t = testo.trimmed();
    // "1,5" becomes "1.5" and reads as 1.5, while "1.000,5" becomes "1.000.5", fails the pattern
    // below and gives 0.
    t.replace(u',', u'.');
    // Digits with at most one decimal mark: never "inf", "nan" or an exponent.
    static const QRegularExpression decimale(
        QStringLiteral("^[+-]?([0-9]{1,12}(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimale.match(t).hasMatch()) return 0.0;
    bool ok = false;
    const double valore = t.toDouble(&ok);
    return ok ? valore : 0.0;
}

}  // namespace tavolex::ui::listino
