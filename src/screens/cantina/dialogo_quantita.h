#pragma once

#include <QFuture>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;

namespace tavolex::ui {

class Navigatore;
class PulsanteAccento;

// The answer of the quantity dialog: the number read and the note as typed
// (none when the dialog has no note field).
struct RispostaQuantita {
    double numero = 0;
    std::optional<QString> nota;
};

// What the quantity dialog asks.
struct DomandaQuantita {
    QString titolo;
    QString etichetta;
    double iniziale = 1;
    bool conNota = true;
    // Whether 0 may be answered (an inventory count).
    bool zero = false;
};

// The number of bottles of a movement: "Uno in meno" and "Uno in più"
// around the number field, the optional note, "Annulla" and "Conferma",
// which is enabled only while the field reads an acceptable number.
class DialogoQuantita : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLarghezza = 380;

    DialogoQuantita(Navigatore& navigatore, const DomandaQuantita& domanda);

    // Opens it as a dialog; none on "Annulla" or dismissal.
    static QFuture<std::optional<RispostaQuantita>> apri(Navigatore& navigatore,
                                                         const DomandaQuantita& domanda);

    QLineEdit* numero() const { return _numero; }
    QLineEdit* nota() const { return _nota; }
    PulsanteAccento* conferma() const { return _conferma; }

private:
    void _passo(int quanto);
    void _aggiorna();
    void _confermato();

    bool _zero;
    QLineEdit* _numero = nullptr;
    QLineEdit* _nota = nullptr;
    PulsanteAccento* _conferma = nullptr;
};

}  // namespace tavolex::ui

Q_DECLARE_METATYPE(tavolex::ui::RispostaQuantita)
