#pragma once

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QString>
#include <optional>

#include "ui/icone.h"

namespace tavolex::ui {

// A chip: a rounded label a finger's target high that reports a tap. A
// choice or toggle chip shows its state as the caller sets it (setChecked;
// it never flips itself): dark (C.notte) with a white label when selected,
// white with a border and a dark label when not. An action chip is never
// selected and may carry an icon before its label.
class Chip : public QAbstractButton {
    Q_OBJECT

public:
    explicit Chip(const QString& testo, std::optional<Icona> icona = {}, bool grassetto = false,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    std::optional<Icona> _icona;
};

// Lays its items out in rows from left to right, starting a new row where
// the width runs out (chips that wrap).
class LayoutFlusso : public QLayout {
public:
    explicit LayoutFlusso(QWidget* parent = nullptr, int spazioX = 8, int spazioY = 8);
    ~LayoutFlusso() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rettangolo) override;

private:
    int disponi(const QRect& rettangolo, bool prova) const;

    QList<QLayoutItem*> _voci;
    int _spazioX;
    int _spazioY;
};

}  // namespace tavolex::ui
