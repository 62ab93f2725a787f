#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/analisi_repo.h"
#include "fiscale/stampa_fiscale.h"
#include "ui/icone.h"

class QLabel;
class QAbstractButton;

namespace tavolex::esiti {
class ChiusuraGiornaliera;
}  // namespace tavolex::esiti

namespace tavolex::ui {

class Navigatore;
class Progresso;
template <class T>
class Osservazione;

// What the day-close box works with.
struct ServiziChiusura {
    AnalisiRepo& analisi;
    // The application's close: the Z report, its record and copies.
    esiti::ChiusuraGiornaliera& chiusura;
};

namespace analisi_screen {

// One status line of the box: an icon and a text in one colour.
class Stato : public QWidget {
    Q_OBJECT

public:
    explicit Stato(QWidget* parent = nullptr);
    void imposta(Icona icona, const QString& testo, std::function<QColor()> colore);
    QString testo() const;

private:
    QLabel* _icona;
    QLabel* _testo;
};

// The day-close box on the dark surface: the last close, what the close would
// take, the printer's total ("Verifica"), one status line, the open bills and
// "Esegui chiusura". It keeps the printer's totals and whether a reading was
// tried across new states, until a close is recorded; the close itself is the
// application's (ChiusuraGiornaliera), so it goes on when the box is gone.
// While a close is in progress, until its final message, the box says so in
// place of "Esegui chiusura".
class Chiusura : public QWidget {
    Q_OBJECT

public:
    Chiusura(esiti::ChiusuraGiornaliera& chiusura, Navigatore& navigatore,
             QWidget* parent = nullptr);

    // The current state before the close; redraws.
    void imposta(const StatoChiusura& stato);

    const std::optional<TotaliRt>& totali() const { return _totali; }
    bool tentato() const { return _tentato; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads the printer's totals, then runs `poi` while the box is shown.
    void _verifica(std::function<void()> poi = {});
    void _esegui();
    void _ridisegna();
    // Asks the close's promise for the current state; one at a time, the
    // last state asked again once it answers.
    void _chiediPromessa();
    // The state with the figures the close's record takes, once promised.
    StatoChiusura _figure() const;

    esiti::ChiusuraGiornaliera& _chiusura;
    Navigatore& _navigatore;
    StatoChiusura _stato;
    std::optional<TotaliRt> _totali;
    bool _tentato = false;
    // Read when the totals differ: the Zs no record holds yet, the reason.
    QList<ChiusuraPersa> _perse;
    // What the close would settle and take, for the last state it answered.
    std::optional<SospesiRt> _promessa;
    bool _inAttesa = false;
    bool _ancora = false;

    QLabel* _ultima;
    QLabel* _documenti;
    QLabel* _totale;
    QLabel* _totaleRt;
    QAbstractButton* _verificaBottone;
    Stato* _riga;
    Stato* _conti;
    QAbstractButton* _eseguiBottone;
    Progresso* _anello;
    QLabel* _inCorso;
    QWidget* _attesa = nullptr;
};

}  // namespace analisi_screen

// The day-close box that follows the close state by itself: a progress
// indicator until the first state, then the box.
class RiquadroChiusura : public QWidget {
    Q_OBJECT

public:
    RiquadroChiusura(ServiziChiusura servizi, Navigatore& navigatore, QWidget* parent = nullptr);

    analisi_screen::Chiusura* box() const { return _box; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _suStato();

    Osservazione<StatoChiusura>* _stato;
    Progresso* _progresso;
    analisi_screen::Chiusura* _box;
};

// The page with the box alone: the title bar "Chiusura giornaliera" and the
// box, 340 high and 420 wide or as wide as a narrower window allows, centred,
// scrolling when the window is lower. Its back button closes it. Pushed on
// `navigatore` (the update page's).
class SoloChiusura : public QWidget {
    Q_OBJECT

public:
    SoloChiusura(ServiziChiusura servizi, Navigatore& navigatore, QWidget* parent = nullptr);

    RiquadroChiusura* riquadro() const { return _riquadro; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RiquadroChiusura* _riquadro;
};

}  // namespace tavolex::ui
