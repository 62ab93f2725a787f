#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

#include "data/cantina_repo.h"
#include "screens/cantina/regole_cantina.h"

class QLabel;
class QLineEdit;

namespace tavolex::ui {

class BottoneIcona;
class Navigatore;
class PulsanteAccento;

// A supplier's delivery: bottles of several wines at once. It works on the
// wines as they were when it opened; quantities given stay while the search
// hides their wines. Answers the quantities above 0 in the order they were
// first given, none on "Annulla" or dismissal.
class CaricoMultiplo : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLarghezza = 560;
    static constexpr int kAltezza = 520;
    // Lines narrower than this put a wine's controls under its name.
    static constexpr int kStretta = 440;

    CaricoMultiplo(Navigatore& navigatore, const QList<VinoCantina>& vini);

    static QFuture<std::optional<cantina::Quantita>> apri(Navigatore& navigatore,
                                                         const QList<VinoCantina>& vini);

    const cantina::Quantita& quantita() const { return _quantita; }
    double di(qint64 prodottoId) const;
    // Changes a wine's quantity by `passo`; at 0 or less the wine leaves the list.
    void cambia(qint64 prodottoId, double passo);
    // The wines the search shows now.
    QList<qint64> mostrati() const;
    QLineEdit* cerca() const { return _cerca; }
    PulsanteAccento* carica() const { return _carica; }
    QWidget* riga(qint64 prodottoId) const { return _righe.value(prodottoId); }

private:
    struct Riga {
        QWidget* widget;
        QLabel* quantita;
        BottoneIcona* meno;
    };

    QWidget* _riga(const VinoCantina& vino);
    void _cercato();
    void _aggiornaRiga(qint64 prodottoId);
    void _aggiornaCarica();

    QList<VinoCantina> _vini;
    cantina::Quantita _quantita;
    QLineEdit* _cerca = nullptr;
    PulsanteAccento* _carica = nullptr;
    QHash<qint64, QWidget*> _righe;
    QHash<qint64, Riga> _parti;
};

}  // namespace tavolex::ui
