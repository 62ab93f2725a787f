#pragma once

#include <QAbstractButton>
#include <QString>
#include <optional>

#include "ui/icone.h"

class QLabel;

namespace tavolex::ui {

// An on/off switch that never flips itself: a tap only emits clicked(), and
// the caller sets the state it shows with setChecked (so a switch that shows
// a watched value is never written back by a refresh). Dark (C.notte) when
// on. A finger's target high.
class Interruttore : public QAbstractButton {
    Q_OBJECT

public:
    // Its width; its height is a finger's target.
    static constexpr int kLarghezza = 60;

    explicit Interruttore(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

// A row of a card: a bold title with a grey line under it, an optional icon
// before them and a switch at the end. A tap anywhere on it emits clicked();
// the caller sets what the switch shows (setAcceso).
class RigaInterruttore : public QAbstractButton {
    Q_OBJECT

public:
    RigaInterruttore(const QString& titolo, const QString& riga, std::optional<Icona> icona = {},
                     QWidget* parent = nullptr);

    void setAcceso(bool acceso);
    bool acceso() const;
    void setRiga(const QString& riga);
    QString riga() const;
    Interruttore* interruttore() const { return _interruttore; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Interruttore* _interruttore;
    QLabel* _riga;
};

}  // namespace tavolex::ui
