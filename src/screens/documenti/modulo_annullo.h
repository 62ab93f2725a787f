#pragma once

#include <QDate>
#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include "data/conto_repo.h"
#include "ui/widgets.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace tavolex::ui {

class CampoModulo;
class Navigatore;

// What the void dialog answers with "Annulla scontrino".
struct SceltaAnnullo {
    qint64 numeroZ = 0;
    qint64 numeroDoc = 0;
    QDate data;
    bool riapri = false;
    bool operator==(const SceltaAnnullo&) const = default;
};

// The content of the void dialog: the printer's two numbers, the receipt's
// date, the reopen box for a table's receipt and the two answers. It closes
// its dialog with a SceltaAnnullo, or false for "Lascia com'è". A number the
// void command cannot carry, or a closure the printer has not reached, is
// refused under its field; a closure other than the receipt's own is asked
// about first.
class _ModuloAnnullo : public QWidget {
    Q_OBJECT

public:
    // `oggi` is the last day the date picker offers; the picker opens in
    // `navigatore`, the one the form is shown in. `chiusuraAperta`: the
    // closure the printer is known to have open, none when unknown.
    _ModuloAnnullo(Navigatore& navigatore, const DocumentoVista& vista, bool riapribile,
                   const QDate& oggi, std::optional<qint64> chiusuraAperta = std::nullopt,
                   QWidget* parent = nullptr);

    QLineEdit* campoZ() const { return _z; }
    QLineEdit* campoNumero() const { return _numero; }
    QCheckBox* riapri() const { return _riapri; }
    QAbstractButton* bottoneData() const { return _bottoneData; }
    QAbstractButton* conferma() const { return _conferma; }
    QDate data() const { return _data; }
    SceltaAnnullo scelta() const;

    static QString titoloDi(const Documento& documento);
    static QString testoDi(const Documento& documento);

    // What shows under a field the void cannot take.
    static QString troppoLungo();
    static QString chiusuraNonFatta(qint64 numeroZ, qint64 aperta);

private:
    void _scegliData();
    void _mostraData();
    // "Annulla scontrino": the numbers checked, the closure asked about when
    // it is not the receipt's own, then the answer.
    void _confermaNumeri();

    Navigatore& _navigatore;
    QDate _data;
    QDate _oggi;
    std::optional<qint64> _aperta;
    // The closure and number the receipt was recorded with.
    std::optional<qint64> _propriaZ;
    std::optional<qint64> _proprioNumero;
    CampoModulo* _campoZ;
    CampoModulo* _campoNumero;
    QLineEdit* _z;
    QLineEdit* _numero;
    QCheckBox* _riapri = nullptr;
    BottoneBordo* _bottoneData;
    QAbstractButton* _conferma;
};

}  // namespace tavolex::ui

Q_DECLARE_METATYPE(tavolex::ui::SceltaAnnullo)
