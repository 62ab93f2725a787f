#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "ui/osservazione.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace tavolex::ui {

class Interruttore;
class Navigatore;
class RigaInterruttore;
class _Attesa;
class _Cella;
class _CorpoScheda;

// 1 "Lunedì" … 7 "Domenica".
QString _nomeGiornoCoperto(qint64 giorno);

// What the price dialog answers: the cents (none: the service is closed) and
// whether they go to every weekday.
struct RispostaPrezzo {
    std::optional<qint64> cent;
    bool tutti = false;
};

// The cover charge: the lunch and dinner windows, the live weekly table of
// prices with a closing switch per day, and the price outside the windows.
// Every value opens its picker or the price dialog.
// Thread-safety: UI thread only.
class _Coperto : public QWidget {
    Q_OBJECT

public:
    _Coperto(ZeltoRepo& zelto, ContoRepo& conto, Navigatore& navigatore, QWidget* parent = nullptr);

    bool caricato() const { return _orari.has_value() && _settimana->pronta(); }
    // The cell of a window's start or end, of a day's service, of the price
    // outside the windows; the switch of a day.
    _Cella* cellaOrario(bool pranzo, bool inizio) const;
    _Cella* cellaPrezzo(qint64 giorno, bool pranzo) const;
    _Cella* cellaFuoriOrario() const { return _fuoriOrario; }
    Interruttore* chiuso(qint64 giorno) const;

private:
    struct RigaGiorno {
        QLabel* nome;
        _Cella* pranzo;
        _Cella* cena;
        Interruttore* chiuso;
    };

    void _costruisci();
    void _carica();
    void _ridisegna();
    void _aggiornaSettimana();
    void _orario(bool pranzo, bool inizio);
    void _prezzo(qint64 giorno, bool pranzo);
    void _prezzoFuoriOrario();
    RigaGiorno& _riga(qint64 giorno);

    ZeltoRepo& _zelto;
    ContoRepo& _conto;
    Navigatore& _navigatore;
    std::optional<OrariCoperto> _orari;
    qint64 _fuoriOrarioCent = 0;
    Osservazione<QList<CopertoGiorno>>* _settimana;

    _Attesa* _attesa;
    QWidget* _corpo = nullptr;
    _Cella* _orariCelle[2][2] = {};
    QGridLayout* _tabella = nullptr;
    QMap<qint64, RigaGiorno> _giorni;
    _Cella* _fuoriOrario = nullptr;
};

// The price dialog's content: the price field (disabled while "Chiuso" is
// on) and, when closing is offered, the "Chiuso" switch and "Tutti i giorni".
// Closes with a RispostaPrezzo.
// Thread-safety: UI thread only.
class _PrezzoCoperto : public QWidget {
    Q_OBJECT

public:
    _PrezzoCoperto(const QString& titolo, std::optional<qint64> cent, bool chiusuraOfferta,
                   QWidget* parent = nullptr);

    QLineEdit* campo() const { return _campoPrezzo; }
    QString errore() const;

private:
    void _aggiorna();
    void _fine(bool tutti);

    bool _chiusuraOfferta;
    bool _chiuso;
    _CorpoScheda* _corpo;
    QLineEdit* _campoPrezzo;
    RigaInterruttore* _rigaChiuso = nullptr;
};

}  // namespace tavolex::ui

Q_DECLARE_METATYPE(tavolex::ui::RispostaPrezzo)
