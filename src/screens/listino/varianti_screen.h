#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "data/listino_repo.h"

class QStackedLayout;
class QVBoxLayout;

namespace tavolex::ui {

class BottonePieno;
class Navigatore;

struct ServiziVarianti {
    ListinoRepo& listino;
    Navigatore& navigatore;
};

// The page "Varianti obbligatorie": one tile per mandatory choice, live from
// the price list's watched list (it keeps no data of its own), each opening
// the choice card; "Nuova variante" opens an empty one.
class VariantiScreen : public QWidget {
    Q_OBJECT

public:
    explicit VariantiScreen(ServiziVarianti servizi, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _suScelte(const QList<SceltaCompleta>& scelte);
    void _scheda(const std::optional<SceltaCompleta>& scelta);
    void _indietro();

    ServiziVarianti _servizi;
    QStackedLayout* _pagine = nullptr;
    QVBoxLayout* _tiles = nullptr;
    QWidget* _vuota = nullptr;
    BottonePieno* _nuova = nullptr;
};

namespace listino {

// The options of a tile: "name" or "name +1,00", joined by " · ".
QString testoOpzioni(const QList<OpzioneScelta>& opzioni);
// "nessun prodotto", "1 prodotto", "N prodotti".
QString testoProdotti(qsizetype quanti);
// The card's summary of the linked products among the listed ones, in list
// order: none, up to four named, or three and " e altri N". Linked keys not
// in the list are not named.
QString riassuntoProdotti(const QList<std::pair<Prodotto, Categoria>>& elenco,
                          const QSet<qint64>& scelti);
// The message of the first option whose supplement does not read as an
// amount of at least 0 (empty reads as 0); empty when all read.
QString controllaSupplementi(const QList<std::pair<QString, QString>>& nomiESupplementi);

}  // namespace listino

}  // namespace tavolex::ui
