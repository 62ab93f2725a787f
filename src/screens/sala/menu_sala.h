#pragma once

#include <QAbstractButton>
#include <QList>
#include <QRgb>
#include <QString>
#include <functional>

class QMenu;

namespace tavolex::ui {

// What the room menu and the edit panel can do with the chosen room.
struct AzioniSala {
    std::function<void()> nuova;
    std::function<void()> rinomina;
    std::function<void()> elimina;
};

// The phone header's room menu: a "Sala" button with a drop-down arrow whose
// menu holds "Nuova sala", "Rinomina" and, in red, "Elimina" the chosen room.
// The menu opens with popup(), never a nested event loop.
class MenuSala : public QAbstractButton {
    Q_OBJECT

public:
    MenuSala(const QString& nomeSala, AzioniSala azioni, QWidget* parent = nullptr);

    QMenu* menu() const { return _menu; }
    // The entries' rows, in the menu's order.
    QList<QAbstractButton*> voci() const;
    void apri();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void aggiungi(const QString& testo, std::optional<QRgb> colore, std::function<void()> azione);

    QMenu* _menu;
};

}  // namespace tavolex::ui
