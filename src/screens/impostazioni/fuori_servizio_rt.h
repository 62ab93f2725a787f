#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;

namespace tavolex {
class StampaFiscale;
}

namespace tavolex::ui {

class BottonePieno;
class ChipScelta;
class Navigatore;
class _RigaStato;

// The fiscal printer's out-of-service, deactivation or decommissioning
// notice (Custom printers only): the event type, its code and an optional
// note, sent after a confirmation. A fiscal operation that cannot be undone.
// Thread-safety: UI thread only.
class _FuoriServizioRt : public QWidget {
    Q_OBJECT

public:
    _FuoriServizioRt(StampaFiscale& stampaFiscale, Navigatore& navigatore,
                     QWidget* parent = nullptr);

    int tipo() const { return _tipo; }
    QString codice() const { return _codice; }
    bool inviando() const { return _inviando; }

private:
    void _scegliTipo(int tipo);
    void _invia();
    void _aggiorna();

    StampaFiscale& _stampaFiscale;
    Navigatore& _navigatore;
    int _tipo = 1;
    QString _codice = QStringLiteral("00601");
    bool _inviando = false;
    std::optional<QString> _successo;
    std::optional<QString> _errore;

    QList<ChipScelta*> _chip;
    QComboBox* _codici;
    QLineEdit* _nota;
    _RigaStato* _stato;
    BottonePieno* _inviaBottone;
};

}  // namespace tavolex::ui
