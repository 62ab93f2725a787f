#pragma once

#include <QLineEdit>

namespace tavolex::ui {

// A search field: a text field with the search glyph drawn at its start
// (no button of its own, so nothing small to hit) and a grey hint.
class CampoRicerca : public QLineEdit {
    Q_OBJECT

public:
    explicit CampoRicerca(const QString& suggerimento, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavolex::ui
