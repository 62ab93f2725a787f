#pragma once

#include <QLayout>
#include <QList>

#include "ui/misure.h"

namespace tavolex::ui {

// Lays its items out left to right, each at its size hint, and starts a new
// line when the next one would pass the right edge: chips, pills and small
// buttons that wrap onto as many lines as they need. Its height follows the
// width (heightForWidth), so a dialog or a panel grows with the lines.
// Thread-safety: UI thread only.
class LayoutFlusso : public QLayout {
public:
    explicit LayoutFlusso(QWidget* parent = nullptr, int spazioOrizzontale = spazio::normale,
                          int spazioVerticale = spazio::normale);
    ~LayoutFlusso() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_voci.size()); }
    QLayoutItem* itemAt(int indice) const override { return _voci.value(indice); }
    QLayoutItem* takeAt(int indice) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rettangolo) override;

    int spazioOrizzontale() const { return _spazioX; }
    int spazioVerticale() const { return _spazioY; }

private:
    // Places the items in the rectangle (only measures when `prova`); answers
    // the height used.
    int disponi(const QRect& rettangolo, bool prova) const;

    QList<QLayoutItem*> _voci;
    int _spazioX;
    int _spazioY;
};

}  // namespace tavolex::ui
