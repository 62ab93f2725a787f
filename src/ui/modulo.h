#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QString>

// Pieces of the cards' forms: the scrolling area of the fields and the red
// line under a field.
namespace tavolex::ui {

// A card's form in a finger-scrolled area that asks for the form's whole
// height, so the card grows to fit it where there is room and scrolls only
// where the window is too short.
class AreaModulo : public QScrollArea {
public:
    AreaModulo(QWidget* modulo, int larghezza, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    int _larghezza;
    // Compared by address only: the filter can hear it while this area is
    // being destroyed.
    const QObject* _modulo;
};

// A red line under a field or a form, with that object name; hidden while empty.
QLabel* rigaErrore(const QString& nome, QWidget* parent = nullptr);
// Shows the message on the line, or hides the line for an empty one.
void mostraRiga(QLabel* riga, const QString& messaggio);

}  // namespace tavolex::ui
