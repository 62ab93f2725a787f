#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace tavolex::ui {

class Navigatore;

// What one pad is built with; fixed for its life (rebuild the pad to change
// them).
struct ParametriTastierino {
    // Heading above the dots, when given.
    std::optional<QString> titolo{};
    // Line under the heading, when given.
    std::optional<QString> sottotitolo{};
    // The lock-out text: while it gives one, every key is refused and the
    // text is shown. Read on every key and every refresh.
    std::function<std::optional<QString>()> fermo{};
    // The message after a failed check; "PIN non valido, riprova" when absent
    // or when it gives none.
    std::function<std::optional<QString>()> errore{};
    // Required: checks the 4 digits, true when accepted. Called once per
    // completed PIN, never while a check runs nor while `fermo` gives a text.
    std::function<QFuture<bool>(const QString&)> verifica{};
    // The navigator the pad is shown in (on a page or in a dialog of it);
    // none for a pad outside any navigator.
    Navigatore* navigatore = nullptr;
};

// The lock-out text of a countdown with `secondi` left, none once it is
// over: every pad that counts wrong PINs shows the same one.
std::optional<QString> testoFermo(int secondi);

// The 4-digit PIN pad: four dots, a message line and a 3 × 4 keypad ("⌫" is
// named "Cancella"). Takes the keyboard focus when shown, and again when a
// dialog above it in its navigator closes: digits (the numeric keypad's too)
// and Backspace act as keys; key repeats are ignored; every other key
// (Escape, Enter, letters) goes on to the parent. While it is the top layer
// of its window it takes digits and Backspace wherever the focus went (a
// label tapped, the tile that opened it), except from a text field of that
// layer.
//
// A failed check (or a check that fails with an error) empties the dots and
// turns them red with the error message until the next digit; the pad stays
// usable. After a success the four dots stay filled and further digits are
// ignored: the owner closes or replaces the pad. When a lock-out ends the pad
// drops its failed state.
//
// The owner keys a pad by whose PIN it asks (a new operator, a new pad). It
// refreshes itself once a second while `fermo` is given, so a countdown in
// that text moves; `aggiorna` refreshes at once.
// Thread-safety: UI thread only.
class TastierinoPin : public QWidget {
    Q_OBJECT

public:
    static constexpr int cifre = 4;

    explicit TastierinoPin(ParametriTastierino parametri, QWidget* parent = nullptr);

    const QString& pin() const { return _pin; }
    bool errato() const { return _errato; }
    bool inVerifica() const { return _inVerifica; }
    // The message line as shown now.
    QString messaggio() const;
    // Where dot `i` (from 0) is drawn, in the pad's coordinates.
    QRect punto(int i) const;

    // Re-reads `fermo` (and `errore`) and redraws.
    void aggiorna();
    // A key of the pad: a digit "0"…"9" or "⌫".
    void premi(const QString& tasto);

Q_SIGNALS:
    // A check answered true (the dots stay filled).
    void accettato();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    // Acts on a digit or Backspace (a repeat does nothing); false for any other key.
    bool _prendi(const QKeyEvent* event);
    // Shown and enabled (no layer covers it) with nothing above it in its navigator.
    bool _inCima() const;
    // Takes the keys when nothing lies above it in its navigator.
    void _suNavigatore();
    std::optional<QString> _testoFermo() const;
    void _verifica();
    void _esito(bool accettato);

    ParametriTastierino _parametri;
    QString _pin;
    bool _errato = false;
    bool _inVerifica = false;
    // Whether `fermo` gave a text at the last look, to notice its end.
    bool _eraFermo = false;
    QWidget* _punti;
    QLabel* _messaggio;
    QTimer _rinfresco;
    QPointer<Navigatore> _navigatore;
};

}  // namespace tavolex::ui
