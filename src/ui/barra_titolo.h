#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace tavolex::ui {

// A page's title bar: a back button ("Indietro") and the title in the heading
// style at `dimensione`, on a white bar with a line under it.
class BarraTitolo : public QWidget {
    Q_OBJECT

public:
    BarraTitolo(const QString& titolo, int dimensione, std::function<void()> indietro,
                QWidget* parent = nullptr);

    QLabel* titolo() const { return _titolo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _titolo;
};

}  // namespace tavolex::ui
