#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>
#include <memory>
#include <optional>

#include "util/clock.h"

class QLabel;

namespace tavolex {
class StampaFiscale;
}

namespace tavolex::ui {

class BottoneBordo;
class BottonePieno;
class Navigatore;
class PulsanteAccento;
class _RigaStato;

// The fiscal printer's clock (Custom printers only): reads it on request,
// shows how far it is from this device's clock, and sets a new date and time
// after a confirmation. Nothing is read until "Leggi" is pressed. Reading
// and setting exclude each other through the buttons' enabled states.
// Thread-safety: UI thread only.
class _DataOraRt : public QWidget {
    Q_OBJECT

public:
    _DataOraRt(StampaFiscale& stampaFiscale, std::shared_ptr<Clock> clock, Navigatore& navigatore,
               QWidget* parent = nullptr);

    bool leggendo() const { return _leggendo; }
    bool impostando() const { return _impostando; }
    // The date and time to set (seconds 0), by their wall-clock fields.
    QDate nuovaData() const { return _nuovaData; }
    QTime nuovaOra() const { return _nuovaOra; }
    void setNuova(const QDate& data, const QTime& ora);

private:
    void _leggi();
    void _imposta();
    void _scegliData();
    void _scegliOra();
    void _adesso();
    void _aggiorna();
    QDateTime _ora() const;

    StampaFiscale& _stampaFiscale;
    std::shared_ptr<Clock> _clock;
    Navigatore& _navigatore;
    // The last successful read and the device's time then, cut to the minute.
    std::optional<QDateTime> _rt;
    QDateTime _dispositivo;
    QDate _nuovaData;
    QTime _nuovaOra;
    bool _leggendo = false;
    bool _impostando = false;
    std::optional<QString> _successo;
    std::optional<QString> _errore;

    QLabel* _lettura;
    BottoneBordo* _leggiBottone;
    QLabel* _scarto;
    BottoneBordo* _data;
    BottoneBordo* _orario;
    PulsanteAccento* _adessoBottone;
    _RigaStato* _stato;
    BottonePieno* _impostaBottone;
};

}  // namespace tavolex::ui
