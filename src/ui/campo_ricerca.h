#pragma once

#include <QLineEdit>
#include <QString>

namespace tavolex::ui {

// A search field: a magnifier drawn at its start, the hint in the field, a
// finger's height. The icon is painted, not a button, so it takes no tap.
class CampoRicerca : public QLineEdit {
    Q_OBJECT

public:
    explicit CampoRicerca(const QString& suggerimento, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The width a one-line field leaves its text: inside its border, padding and
// text margins.
int larghezzaTesto(const QLineEdit& campo);

}  // namespace tavolex::ui
