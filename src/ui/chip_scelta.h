#pragma once

#include <QAbstractButton>
#include <QString>

namespace tavolex::ui {

// A choice chip: an outlined pill with a label; selected, it is tinted with
// the accent's veil and shows a check. It never selects itself: a tap only
// emits clicked() and the caller sets the checked state. At least a
// finger's target high.
class ChipScelta : public QAbstractButton {
    Q_OBJECT

public:
    explicit ChipScelta(const QString& testo, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavolex::ui
