#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tavolex::ui {

// One field of a card: its label above, the editor, and under it a grey
// caption that a check's message replaces in red. The editor is announced
// with the label, so it can be found by it.
class CampoModulo : public QWidget {
    Q_OBJECT

public:
    // A one-line text field holding `testo`.
    CampoModulo(const QString& etichetta, const QString& testo, const QString& aiuto = {},
                QWidget* parent = nullptr);
    // Around another editor (a text of several lines, a drop-down).
    CampoModulo(const QString& etichetta, QWidget* editor, const QString& aiuto = {},
                QWidget* parent = nullptr);

    // The one-line field; null around another editor.
    QLineEdit* riga() const { return _riga; }
    QWidget* editor() const { return _editor; }
    QString etichetta() const;
    void setEtichetta(const QString& etichetta);

    // A check's message in red in place of the caption; empty clears it.
    void setErrore(const QString& messaggio);
    QString errore() const { return _errore; }

private:
    void mostraSotto();
    QColor coloreSotto() const;

    QLabel* _etichetta;
    QWidget* _editor;
    QLineEdit* _riga = nullptr;
    QLabel* _sotto;
    QString _aiuto;
    QString _errore;
};

// A field holding a value the program put there, for the user to keep or
// type over: while it keeps the focus it took, its first tap selects the
// whole text (and so does a focus given without a tap), so what is typed
// replaces the value instead of running on after it. Once typed in, or on a
// second tap, it edits as any field. For as long as the field lives.
void scriviSopra(QLineEdit* campo);

}  // namespace tavolex::ui
