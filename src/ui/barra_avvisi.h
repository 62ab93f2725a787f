#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace tavolex::ui {

// The snack bar of one navigator: one short message at a time at the bottom
// centre, above the action bands its pages declare (fasciaAzioni), and
// higher up where a control would lie under it: the nearest place, for the
// message's height as wrapped, clear of every control a tap reaches
// (buttons of any kind, selectors, switches, stars, rows and their actions,
// fields, drop-downs), else clear of all but a list's plain rows, else of
// all but what a list scrolls, else at the foot. A list it then lies over
// gains room at its end while it shows, so the list's last row can scroll
// clear of it; when the message goes, only the room out of the list's view
// goes with it, the rest as the view scrolls away from the end, so no row in
// sight moves under a finger about to tap it. It follows the page under it while it shows. A new
// one replaces the one shown; it goes by itself after `durata` ms (4,000 unless a test sets it), or
// after the message's own time. A tap on the bar never reaches what lies under it: it hides a plain
// message. A message may carry one action button, which runs it and hides the bar; a tap beside the
// button leaves such a message up. Object name "snackbar".
// Thread-safety: UI thread only.
class BarraAvvisi : public QWidget {
    Q_OBJECT

public:
    enum class Tipo { normale, errore };
    static constexpr int kDurata = 4000;

    // A message's button: its label and what it runs.
    struct Azione {
        QString testo;
        std::function<void()> esegui;
    };

    explicit BarraAvvisi(QWidget* parent);
    ~BarraAvvisi() override;

    // Hides the message shown, if any, and shows this one. `origine` is
    // what the message is about (the panel or the control it came from): of
    // the zones for messages shown (zonaAvvisi), it lies over the one that
    // holds it, else over the first.
    void mostra(const QString& testo, Tipo tipo = Tipo::normale, QWidget* origine = nullptr);
    void errore(const QString& testo, QWidget* origine = nullptr) {
        mostra(testo, Tipo::errore, origine);
    }
    // A message with a button, shown for `durataMs` (this message only).
    void mostra(const QString& testo, Azione azione, int durataMs, Tipo tipo = Tipo::normale);
    void nascondi();

    QString testo() const;
    // The shown message's button, or null.
    QAbstractButton* azione() const;
    Tipo tipo() const { return _tipo; }
    void setDurata(int ms) { _durata = ms; }
    int durata() const { return _durata; }
    // Milliseconds until the message goes; -1 when none is shown.
    int restante() const { return _timer.isActive() ? _timer.remainingTime() : -1; }

    // Places the bar inside its parent; the parent calls it on resize, and
    // the bar itself after any widget of the parent moves, changes size,
    // shows or hides while a message is up.
    void posiziona();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Spazio;

    void _mostra(const QString& testo, Tipo tipo, int durataMs, QWidget* origine = nullptr);
    // The zone for messages shown in `genitore` the bar lies over, if any.
    std::optional<QRect> _zona(const QWidget* genitore) const;
    void _posiziona(QWidget* genitore);
    // Drops the room of lists that have all of it back, or are gone.
    void _togliFiniti();

    QLabel* _testo;
    QAbstractButton* _azione;
    std::function<void()> _esegui;
    QPointer<QWidget> _origine;
    QTimer _timer;
    Tipo _tipo = Tipo::normale;
    int _durata = kDurata;
    // The room given to the lists the message lies over, and to those a
    // message before lay over until they have all of it back.
    std::vector<std::unique_ptr<Spazio>> _spazi;
};

// Whether a tap on the widget does something of its own, what a message
// keeps clear of: a button of any kind (a switch, a star, a chip, a segment
// of a selector, a row and its actions), a field, a drop-down, a spin box,
// a slider, a long-press target.
bool controlloToccabile(const QWidget* widget);

// Marks where a page's band of main actions starts: a bottom bar, a panel's
// footer, a floating button. While it is shown and not under a dialog's
// veil, the snack bar of its navigator keeps above its top edge wherever
// the two would overlap across, so a message never covers the tap that
// comes next. For the widget's life.
void fasciaAzioni(QWidget* fascia);

// Marks the side of a page over which its messages show, away from the
// buttons of its other side (the order panel beside the catalogue, the
// categories' column beside the products), or one of the panels of a page
// whose messages each lie over the panel they are about (a list, the detail
// beside it). While it is shown and not under a dialog's veil, the snack
// bar of its navigator is centred over it and no wider than it: over the
// one that holds the message's origin, else over the first marked. For the
// widget's life.
void zonaAvvisi(QWidget* zona);

}  // namespace tavolex::ui
