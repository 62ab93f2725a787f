#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/listino_repo.h"
#include "ui/osservazione.h"
#include "ui/pagina_sezione.h"
#include "ui/rotte.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tavolex::ui {

class BottoneIcona;
class BottonePieno;
class ElencoListino;
class Navigatore;
class SegueTablet;
class Segmenti;

// What the price-list screen works with.
struct ServiziListino {
    ListinoRepo& listino;
    Navigatore& navigatore;
    // Runs the import from a sheet for the page given (none: the command
    // does nothing).
    std::function<void(QWidget* pagina)> importa = {};
};

// The section "Listino": the categories of one kind (Food or Beverage) and
// the products of the shown category, with the cards that edit them. All it
// shows follows the price list's watched queries; it never patches a list
// of its own.
class ListinoScreen : public PaginaDueForme {
    Q_OBJECT

public:
    ListinoScreen(ServiziListino servizi, Rotte& rotte, QWidget* parent = nullptr);
    ~ListinoScreen() override;

    QString tipo() const { return _tipo; }
    std::optional<qint64> categoriaScelta() const { return _scelta; }
    // The shown category: the chosen one when it is in the list, else the first.
    std::optional<qint64> categoriaMostrata() const;
    QString cerca() const { return _cerca; }

private:
    using Categorie = Osservazione<QList<CategoriaListino>>;
    using Prodotti = Osservazione<QList<ProdottoScheda>>;

    QList<CategoriaListino> _lista() const;
    const CategoriaListino* _mostrata() const;
    void _osservaCategorie();
    void _tipologia(int indice);
    void _seleziona(qint64 id);
    void _suRicerca(const QString& testo);
    Prodotti* _prodotti(qint64 categoriaId);
    void _categoria(const std::optional<Categoria>& riga);
    void _prodotto(std::optional<qint64> categoriaId, const std::optional<ProdottoScheda>& scheda);
    void _varianti();
    void _importa();
    void _avviso(const QString& testo);

    // The form for the window's size, built once per form; the state is
    // then shown by _aggiorna.
    QWidget* _tablet() override;
    QWidget* _telefono() override;
    QWidget* _ricerca();
    QWidget* _areaProdotti(const QMargins& margini);
    QWidget* _principaleCon(QWidget* contenuto);
    void _aggiorna() override;
    void _aggiornaCategorie();
    void _costruisciCategorie();
    void _listaProdotti();
    void _mostraProdotti();

    ServiziListino _servizi;
    ListinoRepo& _listino;
    Navigatore& _navigatore;
    Rotte& _rotte;

    QString _tipo;
    std::optional<qint64> _scelta;
    QString _cerca;
    Categorie* _categorie = nullptr;
    // The last (category id, search text) and its watched list, kept while
    // neither changes.
    std::optional<QPair<qint64, QString>> _prodottiDi;
    Prodotti* _cache = nullptr;

    QPointer<Segmenti> _tipi;
    QPointer<QLineEdit> _campoCerca;
    QPointer<QLabel> _titoloCategorie;
    QPointer<QWidget> _tiles;
    QPointer<QScrollArea> _chips;
    QPointer<BottoneIcona> _modificaTelefono;
    QPointer<QStackedLayout> _principale;
    QPointer<QLabel> _vuoto;
    QPointer<QLabel> _nomeCategoria;
    QPointer<QLabel> _dettagli;
    QPointer<ElencoListino> _elenco;
    // The categories the tiles or chips show now: a redraw with the same
    // list only moves the selection.
    QList<CategoriaListino> _tileDi;
    bool _tileFatte = false;
};

}  // namespace tavolex::ui
