#pragma once

#include <QFuture>
#include <QList>
#include <QSet>
#include <QWidget>
#include <optional>

#include "data/listino_repo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;

namespace tavolex::ui {

class AreaModulo;
class CampoModulo;
class Chip;
class Navigatore;
class Occupato;
class RigaInterruttore;

// The product card: names, category, price and VAT code, favourite and
// active flags, allergens, ingredients, mandatory choices and, for a product
// of a Beverage category, its wine card. Nothing is written before "Salva",
// "Elimina" or "Disattiva"; it answers nothing (the lists that opened it
// follow the database). Opened by the price list and by the cellar.
class SchedaProdotto : public QWidget {
    Q_OBJECT

public:
    // `scheda` none for a new product; `categoriaId` the category to start
    // from; `vino` whether a new product starts as a wine (unused for an
    // existing one).
    SchedaProdotto(Navigatore& navigatore, ListinoRepo& listino,
                   std::optional<ProdottoScheda> scheda, qint64 categoriaId, bool vino,
                   QWidget* parent = nullptr);

    // Opens the card as a dialog; completes when it has closed.
    static QFuture<void> apri(Navigatore& navigatore, ListinoRepo& listino,
                              const std::optional<ProdottoScheda>& scheda, qint64 categoriaId,
                              bool vino);

    // The card's data have been read and the form is shown.
    bool pronta() const { return _pronta; }
    bool beverage() const;
    const QSet<qint64>& allergeni() const { return _allergeni; }
    const QSet<qint64>& scelte() const { return _scelte; }

private:
    // The card's data, read once: VAT codes, categories, choices and, for an
    // existing product, its allergens and choice links.
    void _leggiDati();
    void _suScelte(const QList<SceltaCompleta>& scelte);
    void _suDati();
    void _costruisci();
    QWidget* _sezioneVino();
    // Shows every state at once (a switch, a chip, a drop-down changed).
    void _aggiorna();
    bool _controlla();
    void _salva();
    void _elimina();
    void _chiudi();

    Navigatore& _navigatore;
    ListinoRepo& _listino;
    std::optional<Prodotto> _p;
    std::optional<Vino> _v;
    qint64 _categoriaId;
    std::optional<qint64> _ivaId;
    bool _preferito;
    bool _attivo;
    bool _vino;
    QSet<qint64> _allergeni;
    QSet<qint64> _scelte;

    // _dati
    QList<CodiceIva> _codiciIva;
    QList<Categoria> _categorie;
    QList<SceltaCompleta> _tutteLeScelte;
    bool _pronta = false;
    // A save or a delete under way: the buttons wait for it.
    Occupato* _occupato = nullptr;

    QStackedLayout* _pagine = nullptr;
    AreaModulo* _area = nullptr;
    CampoModulo* _nome = nullptr;
    CampoModulo* _breve = nullptr;
    QComboBox* _categoria = nullptr;
    CampoModulo* _prezzo = nullptr;
    QComboBox* _iva = nullptr;
    RigaInterruttore* _rigaPreferito = nullptr;
    RigaInterruttore* _rigaAttivo = nullptr;
    QList<Chip*> _chipAllergeni;
    QList<Chip*> _chipScelte;
    QPlainTextEdit* _ingredienti = nullptr;
    QWidget* _vinoSezione = nullptr;
    RigaInterruttore* _rigaVino = nullptr;
    QWidget* _datiVino = nullptr;
    CampoModulo* _produttore = nullptr;
    CampoModulo* _annata = nullptr;
    CampoModulo* _tipologia = nullptr;
    CampoModulo* _calice = nullptr;
    CampoModulo* _costo = nullptr;
    CampoModulo* _scorta = nullptr;
};

}  // namespace tavolex::ui
