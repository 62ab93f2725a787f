#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/cantina_repo.h"

class QListView;
class QPainter;

namespace tavolex::ui {
class VistaElenco;
}

namespace tavolex::ui {

// The cellar's wines as the table and the phone list show them, with the
// selected product. A new list with the same wines in the same order only
// repaints the rows that changed, so a movement written or a search that
// keeps the list costs a row, not a rebuild.
class ModelloVini : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void imposta(const QList<VinoCantina>& vini, std::optional<qint64> selezionato = std::nullopt);
    const QList<VinoCantina>& vini() const { return _vini; }
    const VinoCantina* vino(int riga) const;
    std::optional<qint64> selezionato() const { return _selezionato; }
    // The row of a product, -1 when it is not listed.
    int riga(qint64 prodottoId) const;

    int rowCount(const QModelIndex& genitore = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo = Qt::DisplayRole) const override;

private:
    QList<VinoCantina> _vini;
    std::optional<qint64> _selezionato;
};

// The stock cell: the stock with `qta`, bold in figures of equal width,
// right-aligned; red with a red warning icon before it when the wine is
// below stock, else dark.
void disegnaGiacenza(QPainter& p, const QRect& area, const QFont& base, const VinoCantina& vino);

// One row of the tablet's table: the wine (name, then producer and type),
// the vintage, the bottle and glass prices and the stock cell, on the light
// accent for the selected product.
class DelegatoTabella : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kAltezza = 60;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opzione,
               const QModelIndex& indice) const override;
    QSize sizeHint(const QStyleOptionViewItem& opzione, const QModelIndex& indice) const override;
};

// One card of the phone's list: the name in bold, the subtitle in grey and
// the stock cell on the right.
class DelegatoScheda : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kAltezza = 78;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opzione,
               const QModelIndex& indice) const override;
    QSize sizeHint(const QStyleOptionViewItem& opzione, const QModelIndex& indice) const override;

    // Where the card in the row `riga` puts the wine's name and subtitle.
    static QRect areaNome(const QRect& riga, const QFont& base, const VinoCantina& vino);
};

// The tablet's table: a header row over the wines, which scroll under it.
// Stateless: it shows the model it is given and reports taps.
class TabellaVini : public QWidget {
    Q_OBJECT

public:
    TabellaVini(ModelloVini* modello, std::function<void(qint64)> tocca,
                QWidget* parent = nullptr);
    QListView* vista() const { return _vista; }

private:
    QListView* _vista;
};

// The phone's list of wine cards, reporting taps.
VistaElenco* elencoVini(ModelloVini* modello, std::function<void(const VinoCantina&)> tocca,
                        QWidget* parent = nullptr);

}  // namespace tavolex::ui
