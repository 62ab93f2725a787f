#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace tavolex::ui {

// A window whose shortest side is at least 600 logical pixels gets the
// tablet layouts; anything smaller the phone ones.
bool isTablet(QSize finestra);
bool isTablet(const QWidget* widget);

// Follows whether the widget's window is a tablet (`isTablet`) and says when
// that flips, so a screen switches its layout on resize. A child of the widget.
class SegueTablet : public QObject {
    Q_OBJECT

public:
    explicit SegueTablet(QWidget* widget);
    bool tablet() const { return _tablet; }

Q_SIGNALS:
    void cambiato(bool tablet);

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void segui();
    void verifica();

    QWidget* _widget;
    QPointer<QWidget> _finestra;
    bool _tablet;
};

}  // namespace tavolex::ui
