#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tavolex::ui {

class BottonePieno;
class Occupato;
class Segmenti;
class _RigaStato;

// What a printer test answered: its text, and whether the printer was
// reached. The colour follows the outcome, never the wording.
struct EsitoProva {
    QString testo;
    bool riuscita = false;
    bool operator==(const EsitoProva&) const = default;
};

// A typed port as the printers take it: the trimmed text as a decimal
// integer from 1 to 65535, anything else (blank, letters, 0, 70000) 9100.
qint64 portaDaTesto(const QString& testo);

// What a printer card shows and does; the section that places it decides.
struct DatiSchedaStampante {
    QString titolo;
    QString ip;
    qint64 porta = 9100;
    // Stores the address as typed, the port and the chosen make (none
    // without a make switch); completes when stored.
    std::function<QFuture<void>(const QString& ip, qint64 porta,
                                const std::optional<QString>& modello)>
        salva;
    // Tests the trimmed address and the port.
    std::function<QFuture<EsitoProva>(const QString& ip, qint64 porta)> prova;
    // The test's name in sentence case ("Prova collegamento").
    QString etichettaProva;
    std::optional<QStringList> modelli;
    std::optional<QString> modello;
};

// One printer's card: the address and port (and the make for the fiscal
// printer), and one button that stores them and then tests the printer at
// once, showing the answer in green or red. The fields are filled once;
// later data never replaces what the card shows.
// Thread-safety: UI thread only.
class _SchedaStampante : public QWidget {
    Q_OBJECT

public:
    explicit _SchedaStampante(DatiSchedaStampante dati, QWidget* parent = nullptr);

    const std::optional<QString>& modello() const { return _modello; }
    bool occupata() const;
    QLineEdit* campoIp() const { return _ip; }
    QLineEdit* campoPorta() const { return _porta; }
    BottonePieno* bottone() const { return _bottone; }
    _RigaStato* risultato() const { return _risultato; }
    void setTitolo(const QString& titolo);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _scegliModello(int indice);
    void _salvaEProva();
    void _aggiornaBottone();

    DatiSchedaStampante _dati;
    std::optional<QString> _modello;
    QLabel* _titolo;
    Segmenti* _segmenti = nullptr;
    QLabel* _spiegazione = nullptr;
    QLineEdit* _ip;
    QLineEdit* _porta;
    _RigaStato* _risultato;
    BottonePieno* _bottone;
    Occupato* _occupato;
};

}  // namespace tavolex::ui
