#pragma once

#include <QWidget>

namespace tavolex::ui {

// The order page of one order. For now a page that names the order and goes
// back; the order screen proper replaces it.
class ComandaScreen : public QWidget {
    Q_OBJECT

public:
    explicit ComandaScreen(qint64 comandaId, QWidget* parent = nullptr);
    qint64 comandaId() const { return _comandaId; }

private:
    qint64 _comandaId;
};

}  // namespace tavolex::ui
