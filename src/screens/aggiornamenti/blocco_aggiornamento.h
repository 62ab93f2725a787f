#pragma once

#include <QWidget>

namespace tavolex::ui {

// The update gate over the lock layer: shows its child; the page of a
// mandatory update will be laid over it. For now it only passes through.
class BloccoAggiornamento : public QWidget {
    Q_OBJECT

public:
    explicit BloccoAggiornamento(QWidget* figlio, QWidget* parent = nullptr);

    QWidget* figlio() const { return _figlio; }

private:
    QWidget* _figlio;
};

}  // namespace tavolex::ui
