#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "data/sblocco.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tavolex {
class OperatoriRepo;
class RandomSource;
}  // namespace tavolex

namespace tavolex::ui {

class Navigatore;
class PulsanteAccento;

// The forgotten-PIN dialog: a request code to read to the support, the reply
// it gives, then a new PIN for an active manager, shown once. It logs nobody
// in. Once the right reply is in, neither a tap outside nor Escape closes it
// until the new PIN has been shown, so no PIN is stored and never seen. The
// new PIN shows in `navigatore`, the one the dialog opens in.
// Thread-safety: UI thread only.
class _PinDimenticato : public QWidget {
    Q_OBJECT

public:
    _PinDimenticato(Navigatore& navigatore, OperatoriRepo& operatori, ChiaveSblocco chiave,
                    std::shared_ptr<RandomSource> casuale, QWidget* parent = nullptr);

    // Opens it as a dialog of the navigator; answered when it has gone.
    static QFuture<void> apri(Navigatore& navigatore, OperatoriRepo& operatori,
                              ChiaveSblocco chiave, std::shared_ptr<RandomSource> casuale);

    const QString& richiesta() const { return _richiesta; }
    int errori() const { return _errori; }
    // The right reply was accepted.
    bool sbloccato() const { return _accettata; }

    QSize sizeHint() const override;

private:
    // An active manager who may be given a new PIN.
    struct Responsabile {
        qint64 id = 0;
        QString nome;
    };

    void _sblocca();
    void _nuovoPin(const Responsabile& responsabile, bool proprio);
    void _secondaFase();
    void _mostraMessaggio(const std::optional<QString>& messaggio);
    // Disables the actions while a step runs, and keeps the dialog from being
    // dismissed from the moment the reply was right.
    void _occupato(bool occupato);
    void _chiudibile(bool chiudibile);

    Navigatore& _navigatore;
    OperatoriRepo& _operatori;
    ChiaveSblocco _chiave;
    std::shared_ptr<RandomSource> _casuale;

    QString _richiesta;
    int _errori = 0;
    std::optional<QList<Responsabile>> _sbloccati;
    bool _accettata = false;
    // A step is running (the managers' read, a new PIN).
    bool _inCorso = false;

    QVBoxLayout* _colonna;
    QWidget* _prima;
    QLabel* _codice;
    QLineEdit* _risposta;
    QLabel* _messaggio;
    QWidget* _seconda = nullptr;
    PulsanteAccento* _sbloccaPulsante;
    QList<QAbstractButton*> _azioni;
};

}  // namespace tavolex::ui
