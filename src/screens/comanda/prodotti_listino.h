#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"

class QLabel;

// The catalogue's products: tiles in a grid (tablet) or rows in a list
// (phone), reused by position from one list to the next, so a new list or
// an order's new quantities cost no new widgets.
namespace tavolex::ui {

// The name shown: the short description when there is one, else the description.
QString nomeProdotto(const Prodotto& prodotto);
// "24,00 €" without a glass price; "24,00 · calice 5,00" with one.
QString testoPrezzo(const ProdottoListino& prodotto);
// The quantity of each product in the order: its top-level rows of any state,
// bottles and glasses alike; children and free items do not count.
QHash<qint64, double> quantitaPerProdotto(const ComandaVista& comanda);

// What a product's tile or row runs.
struct AzioniProdotto {
    std::function<void(const ProdottoListino&)> aggiungi;
    std::function<void(const ProdottoListino&)> info;
};

// One product as a grid tile: the name (up to 3 lines) at the top, the price
// at the bottom, the quantity badge at the top right. A tap adds it; a long
// press opens its dish card (and the release adds nothing).
class ProdottoTile : public QAbstractButton {
    Q_OBJECT

public:
    ProdottoTile(const AzioniProdotto* azioni, QWidget* parent = nullptr);

    void imposta(const ProdottoListino& prodotto, double quantita);
    const ProdottoListino& prodotto() const { return _prodotto; }
    double quantita() const { return _quantita; }
    // The badge's text, empty without one.
    QString badge() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const AzioniProdotto* _azioni;
    ProdottoListino _prodotto;
    double _quantita = 0;
};

// One product as a phone row: the name and the price, the badge and a "+"
// that adds it. A long press on the row opens its dish card; a tap elsewhere
// than "+" does nothing.
class ProdottoRiga : public QWidget {
    Q_OBJECT

public:
    ProdottoRiga(const AzioniProdotto* azioni, QWidget* parent = nullptr);

    void imposta(const ProdottoListino& prodotto, double quantita);
    const ProdottoListino& prodotto() const { return _prodotto; }
    QString badge() const;
    QAbstractButton* piu() const { return _piu; }

    QSize sizeHint() const override { return {360, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const AzioniProdotto* _azioni;
    ProdottoListino _prodotto;
    double _quantita = 0;
    QAbstractButton* _piu;
};

// The tablet's grid: 4 columns, 12 apart, tiles 112 high, "Voce libera" last
// (not when the list is empty: then "Nessun prodotto.").
class GrigliaProdotti : public QScrollArea {
    Q_OBJECT

public:
    GrigliaProdotti(AzioniProdotto azioni, std::function<void()> voceLibera,
                    QWidget* parent = nullptr);

    // None: the list has not arrived yet (only "Voce libera").
    void imposta(const std::optional<QList<ProdottoListino>>& prodotti,
                 const QHash<qint64, double>& quantita);
    QList<ProdottoTile*> tiles() const;
    QAbstractButton* voceLibera() const { return _voceLibera; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi();

    AzioniProdotto _azioni;
    QWidget* _tela;
    QList<ProdottoTile*> _tessere;
    int _mostrate = 0;
    QAbstractButton* _voceLibera;
    QLabel* _vuoto;
};

// The phone's list of rows, 8 apart ("Nessun prodotto." when empty).
class ElencoProdotti : public QScrollArea {
    Q_OBJECT

public:
    explicit ElencoProdotti(AzioniProdotto azioni, QWidget* parent = nullptr);

    void imposta(const std::optional<QList<ProdottoListino>>& prodotti,
                 const QHash<qint64, double>& quantita);
    QList<ProdottoRiga*> righe() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi();

    AzioniProdotto _azioni;
    QWidget* _tela;
    QList<ProdottoRiga*> _righe;
    int _mostrate = 0;
    QLabel* _vuoto;
};

}  // namespace tavolex::ui
