#include "screens/listino/regole_listino.h"

#include <QStringList>

#include "util/euro.h"

namespace tavolex::ui::listino {

QString nomeTipo(const QString& tipo) {
    if (tipo == kFood) return QStringLiteral("Food");
    if (tipo == kBeverage) return QStringLiteral("Beverage");
    if (tipo == u"SERVIZI") return QStringLiteral("Servizi");
    return QStringLiteral("Store");
}

QString dettagliCategoria(const CategoriaListino& c) {
    QStringList parti{QString::number(c.numeroProdotti) + QStringLiteral(" prodotti")};
    if (c.categoria.stampaComanda == 1) {
        parti << (c.stampanteNome ? QStringLiteral("stampa su ") + *c.stampanteNome
                                  : QStringLiteral("nessuna stampante comande"));
    } else {
        parti << QStringLiteral("non stampa in comanda");
    }
    parti << QString::number(c.categoria.giroDefault) + QStringLiteral("ª uscita");
    if (c.categoria.attivo != 1) parti << QStringLiteral("non attiva");
    return parti.join(QStringLiteral(" · "));
}

QString rigaProdotto(const ProdottoScheda& scheda) {
    const auto scritto = [](const std::optional<QString>& testo) {
        return testo && !testo->isEmpty();
    };
    QStringList parti;
    if (scritto(scheda.prodotto.descrizioneBreve))
        parti << QStringLiteral("tasto: ") + *scheda.prodotto.descrizioneBreve;
    if (scheda.vino) {
        const Vino& v = *scheda.vino;
        if (scritto(v.produttore)) parti << *v.produttore;
        if (v.annata && *v.annata > 0) parti << QString::number(*v.annata);
        if (scritto(v.tipologia)) parti << *v.tipologia;
        if (v.prezzoCaliceCent) parti << QStringLiteral("calice ") + euro(*v.prezzoCaliceCent);
    }
    return parti.join(QStringLiteral(" · "));
}

}  // namespace tavolex::ui::listino
