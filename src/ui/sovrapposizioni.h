#pragma once

#include <QColor>
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>

class QVBoxLayout;

namespace tavolex::ui {

class Navigatore;
class Sovrapposizione;

// Navigatore::apri, for apriDialogo without the navigator's header.
QFuture<QVariant> apriVoce(Navigatore& navigatore, Sovrapposizione* sovrapposizione);
// Whether the value holds a number (an integer of any width, a double, a bool).
bool numerico(const QVariant& valore);

// A dialog or a bottom sheet inside the window: a veil over the whole
// navigator and a card holding the caller's content. Opened with
// `Navigatore::apri`, which answers its future when it closes. A tap on the
// veil, Escape, the Back key or the mouse's back button (wherever it is
// pressed) dismisses it with no result, unless it is not dismissible; the
// keys and the button never reach the page below either way. A tap that
// closes it ends there: the second tap of a double tap reaches nothing under it.
// Never a separate window and never a nested event loop, so the lock layer
// covers it like any page.
// Thread-safety: UI thread only.
class Sovrapposizione : public QWidget {
    Q_OBJECT

public:
    // Whether a tap on the veil or a back key closes it with no result (default yes).
    void setChiudibile(bool chiudibile) { _chiudibile = chiudibile; }
    bool chiudibile() const { return _chiudibile; }
    // Space between the card's edge and the content.
    void setImbottitura(int px);
    // The card's colour, read at every paint (default the kit's card colour).
    void setSfondo(std::function<QColor()> sfondo);
    // Whether it opens with the keyboard in its first text field (default
    // yes); otherwise the card itself takes the keys, so a tablet raises no
    // on-screen keyboard until a field is tapped.
    void setFuocoAlCampo(bool campo) { _fuocoAlCampo = campo; }

    QWidget* contenuto() const { return _contenuto; }
    QWidget* carta() const { return _carta; }

    // Closes it, answering `risultato`; the entries opened above it close too.
    void chiudi(QVariant risultato = {});

    // The dialog or sheet that holds the widget, or null.
    static Sovrapposizione* di(const QWidget* dentro);
    // Closes the dialog or sheet that holds the widget, if any.
    static void chiudiDi(const QWidget* dentro, QVariant risultato = {});

    // Takes the keyboard: the first text field of the content (unless told
    // otherwise), else itself.
    void prendiFuoco();

protected:
    // Takes the content; `raggio` rounds the card's top corners, and its
    // bottom ones too when `tuttiGliAngoli`.
    Sovrapposizione(QWidget* contenuto, int raggio, bool tuttiGliAngoli);
    // Where the card lies in an area of that size.
    virtual QRect geometriaCarta(QSize area) const = 0;
    // The card's size for a width, as its content asks. Every subclass
    // measures through it, which tells the card the room it has.
    QSize misuraCarta(int larghezzaMassima, int altezzaMassima) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool avanti) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void posiziona();

    QWidget* _carta;
    QVBoxLayout* _layoutCarta;
    QWidget* _contenuto;
    bool _chiudibile = true;
    bool _premutoFuori = false;
    bool _fuocoAlCampo = true;
    // The content's own minimum width, and the one the card gave it to fit
    // the window (-1 before the first fitting).
    int _minimoChiesto = 0;
    int _minimoDato = -1;
    mutable int _larghezzaMassima = 0;
};

// A card in the middle of the navigator, its four corners rounded (20 by default).
class Dialogo : public Sovrapposizione {
    Q_OBJECT

public:
    explicit Dialogo(QWidget* contenuto, int raggio = 20);

protected:
    QRect geometriaCarta(QSize area) const override;
};

// A card anchored at the bottom, its top corners rounded, at most 640 wide.
class FoglioInferiore : public Sovrapposizione {
    Q_OBJECT

public:
    explicit FoglioInferiore(QWidget* contenuto, int raggio = 20);

protected:
    QRect geometriaCarta(QSize area) const override;
};

// Opens the dialog or sheet in the navigator and answers what it closes with
// as a T: none when it was dismissed, closed from outside, or closed with a
// value of another type. So no caller converts QVariants or invents 0 or -1
// for "nothing chosen".
template <class T>
QFuture<std::optional<T>> apriDialogo(Navigatore& navigatore, Sovrapposizione* sovrapposizione) {
    return apriVoce(navigatore, sovrapposizione).then([](const QVariant& v) -> std::optional<T> {
        if (!v.isValid()) return std::nullopt;
        if (v.metaType() == QMetaType::fromType<T>()) return v.value<T>();
        // A number closes a dialog of numbers whatever its width (0, -1, an id).
        if constexpr (std::is_arithmetic_v<T>) {
            if (numerico(v)) return v.value<T>();
        }
        return std::nullopt;
    });
}

// The texts of a confirmation: a title, a line of text, a text button that
// answers false and a filled button that answers true (red when destructive).
struct TestiConferma {
    QString titolo;
    QString testo;
    QString conferma;
    bool distruttiva = false;
    QString annulla = QStringLiteral("Annulla");
};

// Opens the confirmation in the navigator; dismissing it answers false.
QFuture<bool> chiediConferma(Navigatore& navigatore, const TestiConferma& testi);

}  // namespace tavolex::ui
