#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/conto/calcoli_conto.h"
#include "ui/icone.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// Dividing the bill: the item list with its steppers, the division buttons
// and the dialogs of the shares and of the discount. The pieces show what
// the screen computed and report taps; the part itself is always
// ContoRepo::calcolaParte's.
namespace tavolex::ui {

class BottoneBordo;
class Navigatore;

namespace conto {

// A square 44 × 44 stepper: darker with a dark icon while it has an action,
// light when it has none. Announced with its label, as a button, enabled or not.
class Passo : public QAbstractButton {
    Q_OBJECT

public:
    Passo(Icona icona, const QString& etichetta, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icona _icona;
};

// One line of the item list, updated in place. The steppers are made the
// first time they are needed: a bill of many lines opens without them.
class RigaLista : public QWidget {
    Q_OBJECT

public:
    // Reports the chosen quantity (covers for the covers line).
    RigaLista(std::function<void(const VoceLista&, double)> scegli, QWidget* parent = nullptr);
    void imposta(const VoceLista& voce);
    const VoceLista& voce() const { return _voce; }
    Passo* meno();
    Passo* piu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // True when they were made now.
    bool _creaPassi();
    // The steppers' names, visibility and state from the line shown.
    void _impostaPassi(bool cambiaTipo);

    std::function<void(const VoceLista&, double)> _scegli;
    VoceLista _voce;
    bool _impostata = false;
    bool _premuta = false;
    QHBoxLayout* _riga;
    Passo* _meno = nullptr;
    QLabel* _quantita;
    Passo* _piu = nullptr;
    QLabel* _descrizione;
    QLabel* _figli;
    QLabel* _importo;
};

// The item list: a line per top row still to pay, then the covers, each with
// a thin divider; "Tutto pagato." when nothing is left. Lines are kept by
// row id and updated in place. A first list longer than a screenful makes
// the lines a screen can show at once, and the rest after the frame that
// painted them, keeping their room until then.
class ListaVoci : public QWidget {
    Q_OBJECT

public:
    ListaVoci(std::function<void(const RigaComanda&, double)> scegli,
              std::function<void(qint64)> scegliCoperti, QWidget* parent = nullptr);
    void imposta(const QList<VoceLista>& voci);
    // Every line, the ones still to make made first.
    QList<RigaLista*> righe();

protected:
    bool event(QEvent* event) override;

private:
    // `intera` false: a list longer than a screenful is made in two steps.
    void _imposta(const QList<VoceLista>& voci, bool intera);
    void _completa();

    // The whole first list while only its first lines are made.
    std::optional<QList<VoceLista>> _resto;
    bool _completamentoChiesto = false;
    std::function<void(const RigaComanda&, double)> _scegli;
    std::function<void(qint64)> _scegliCoperti;
    QVBoxLayout* _colonna;
    // By row id; the covers line under 0.
    QHash<qint64, RigaLista*> _righe;
    QList<qint64> _ordine;
    // The height kept for the lines still to make.
    int _riserva = 0;
    bool _disposta = false;
    QLabel* _vuota;
};

// The division buttons: "Split conto" and "Quota conto" side by side (accent
// border while their mode is on) and "Sconto" under them, all 52 high.
class PulsantiDivisione : public QWidget {
    Q_OBJECT

public:
    PulsantiDivisione(std::function<void()> split, std::function<void()> quota,
                      std::function<void()> sconto, QWidget* parent = nullptr);
    void imposta(bool split, bool quote, qint64 sconto);

private:
    BottoneBordo* _split;
    BottoneBordo* _quota;
    BottoneBordo* _sconto;
};

// What the share dialog answers: exactly one of a free amount and a number
// of equal shares.
struct RispostaQuota {
    std::optional<qint64> cent;
    std::optional<int> n;
    bool operator==(const RispostaQuota&) const = default;
};

// The dialog "Quota conto" for a remainder of that total.
QFuture<std::optional<RispostaQuota>> chiediQuota(Navigatore& navigatore, qint64 totaleResiduo);

// The dialog "Sconto" on a part of total `totale`: the discount in cents
// (0 removes it), none when dismissed.
QFuture<std::optional<qint64>> chiediSconto(Navigatore& navigatore, qint64 totale);

}  // namespace conto
}  // namespace tavolex::ui

Q_DECLARE_METATYPE(tavolex::ui::conto::RispostaQuota)
