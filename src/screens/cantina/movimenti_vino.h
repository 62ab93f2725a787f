#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include "data/cantina_repo.h"

namespace tavolex::ui {

// A wine's movements for the list of the detail panel. A new list whose
// movements are those already shown changes nothing.
class ModelloMovimenti : public QAbstractListModel {
    Q_OBJECT

public:
    // The day (DD/MM) and the signed quantity; the description is the display text.
    enum Ruolo { giorno = Qt::UserRole + 1, quantita, positivo };

    using QAbstractListModel::QAbstractListModel;

    void imposta(const QList<MovimentoVista>& movimenti);
    const QList<MovimentoVista>& movimenti() const { return _movimenti; }

    int rowCount(const QModelIndex& genitore = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo = Qt::DisplayRole) const override;

private:
    QList<MovimentoVista> _movimenti;
};

// One movement: its day in grey in a 48 wide column, its description, its
// signed quantity (green for a load) in figures of equal width, a thin rule.
class DelegatoMovimento : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kAltezza = 44;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opzione,
               const QModelIndex& indice) const override;
    QSize sizeHint(const QStyleOptionViewItem& opzione, const QModelIndex& indice) const override;
};

}  // namespace tavolex::ui
