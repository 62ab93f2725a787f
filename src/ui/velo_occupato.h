#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tavolex::ui {

// The busy layer of a page: a translucent dark veil over the whole page that
// takes every tap, key and wheel turn while a job runs, with a card in its
// centre holding a progress indicator and a text. A child of the page that
// follows its size. Dialogs open in the navigator, above the page, so they
// stay usable over it. Object name "velo_occupato".
// Thread-safety: UI thread only.
class VeloOccupato : public QWidget {
    Q_OBJECT

public:
    explicit VeloOccupato(QWidget* pagina);

    // Covers the page with the text, raised above everything in it, and takes
    // the keyboard; a second call only changes the text.
    void mostra(const QString& testo);
    void nascondi();
    QString testo() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* _carta;
    QLabel* _testo;
};

}  // namespace tavolex::ui
