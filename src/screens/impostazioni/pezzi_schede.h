#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tavolex::ui {

class AreaModulo;
class RigaInterruttore;

// The body of a settings dialog: its title, a form that scrolls when the
// window is too short for it, the red error line at the form's end, and the
// buttons' row, which stay outside the scrolling part.
// Thread-safety: UI thread only.
class _CorpoScheda : public QWidget {
    Q_OBJECT

public:
    // `larghezza` is the width the form asks for; `erroreInGrassetto` gives
    // the error line the bold weight.
    _CorpoScheda(const QString& titolo, int larghezza, bool erroreInGrassetto = false,
                 QWidget* parent = nullptr);

    QVBoxLayout* modulo() const { return _modulo; }
    QHBoxLayout* pulsanti() const { return _pulsanti; }
    QLabel* rigaErrore() const { return _errore; }
    // The message in red (empty hides the line), scrolled into sight.
    void mostraErrore(const QString& messaggio);
    QString errore() const;
    // Puts the error line at the form's end, after everything added so far.
    void chiudiModulo();
    // The usual buttons' row: the red "Elimina" when there is something to
    // delete, then "Annulla" closing the dialog and "Salva".
    void pulsantiSalva(std::function<void()> salva, std::function<void()> elimina = {});
    // The form's "Attivo" switch row with its grey line; `tocco` runs at each tap.
    RigaInterruttore* rigaAttivo(const QString& sottotitolo, std::function<void()> tocco);

private:
    QVBoxLayout* _modulo;
    QHBoxLayout* _pulsanti;
    QLabel* _errore;
    AreaModulo* _area;
};

// A row of a settings card's list: something at its start (an icon, a
// badge), a bold title with a grey line under it, and a chevron at its end
// when it can be tapped. A tap anywhere on it emits clicked().
class _RigaElenco : public QAbstractButton {
    Q_OBJECT

public:
    _RigaElenco(QWidget* inizio, const QString& titolo, QRgb coloreTitolo, const QString& riga,
                bool tocca, QWidget* parent = nullptr);

    QString riga() const;
    bool toccabile() const { return _tocca; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _riga;
    bool _tocca;
};

// A choice row of a form: a round mark (one of a group) or a square box (any
// of a set) at its start, the label in bold and a grey explanation under it.
// A tap anywhere on it emits clicked(); the caller sets what it shows.
class _RigaSpunta : public QAbstractButton {
    Q_OBJECT

public:
    enum class Forma { cerchio, quadrato };

    _RigaSpunta(Forma forma, const QString& titolo, const QString& spiegazione,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    Forma _forma;
};

// Wraps the label's text, letting the label be as narrow as its row makes it.
void _aCapo(QLabel* etichetta);

// A card's "Elimina": red text on a pale red border.
QAbstractButton* _bottoneElimina(std::function<void()> azione);

}  // namespace tavolex::ui
