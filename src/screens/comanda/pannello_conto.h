#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "screens/comanda/riga_tile.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace tavolex::ui {

class BottoneContorno;
class BottonePieno;
class BottoneBordo;
class ColonnaRighe;
class EtichettaAdattata;
class IconaQuadra;
class RigaCoperto;

// The text of a course's state and its colour, in this order: a row called
// ("In marcia " + the latest call, green), every row sent ("Inviata " + the
// latest sending, the accent), else "Da inviare" (brown).
struct StatoUscita {
    QString testo;
    enum class Tono { marcia, inviata, daInviare } tono;
    bool operator==(const StatoUscita&) const = default;
};
StatoUscita statoUscita(const QList<RigaVista>& righe);

// The send control's text: "Invio in corso…" while busy, else "Invia in
// cucina · k nuovo/nuovi" with k unsent rows, else "Invia in cucina".
QString testoInvio(bool occupato, int daInviare);

// One course's title line: "nª USCITA", its state and "Marcia".
class TitoloUscita : public QWidget {
    Q_OBJECT

public:
    explicit TitoloUscita(std::function<void(qint64)> marcia, QWidget* parent = nullptr);

    // No course call while `marciaAttiva` is false (busy).
    void imposta(qint64 giro, const QList<RigaVista>& righe, bool marciaAttiva);

    // The greatest of the stamps compared as text, those missing skipped.
    static std::optional<QString> _ultima(const QList<std::optional<QString>>& stamps);

    qint64 giro() const { return _giro; }
    QString testoStato() const;
    QAbstractButton* pulsanteMarcia() const;

private:
    std::function<void(qint64)> _marcia;
    qint64 _giro = -1;
    StatoUscita _stato{{}, StatoUscita::Tono::daInviare};
    QLabel* _numero;
    QLabel* _testoStato;
    BottoneContorno* _pulsante;
};

// What the panel's controls run (the order screen's actions).
// Those that work on the order get the order the panel shows.
struct AzioniPannello {
    std::function<void()> indietro;
    std::function<void(const ComandaVista&)> coperti;
    std::function<void(const ComandaVista&)> prezzoCoperto;
    std::function<void(const ComandaVista&)> sposta;
    std::function<void(const ComandaVista&, qint64 giro)> marcia;
    std::function<void(const ComandaVista&)> invia;
    std::function<void(const ComandaVista&)> preconto;
    std::function<void()> conto;
    AzioniRiga righe;
};

// The column that shows one order: its heading, its top-level rows by course,
// the cover charge, what was paid, the amount due and the main buttons. It
// keeps nothing but what it shows: each `imposta` brings it up to the order
// given, reusing the tiles of rows still there (so the list keeps its place
// and a tap on a tile costs only that tile).
class PannelloConto : public QWidget {
    Q_OBJECT

public:
    // `foglio`: inside the phone sheet (the move control is then a square icon).
    PannelloConto(AzioniPannello azioni, bool foglio, QWidget* parent = nullptr);
    ~PannelloConto() override;

    void imposta(const ComandaVista& comanda, std::optional<qint64> scelta, bool occupato);

    // Brings the row's tile into view in 250 ms (ease-out): the list's end
    // for a row of the last course (or one not shown), else just as far as
    // the whole tile shows. A row chosen on the list shown comes into view
    // as far as its tools show.
    void scorriA(std::optional<qint64> rigaId);

    bool foglio() const { return _foglio; }
    const ComandaVista& comanda() const { return _comanda; }
    QScrollArea* elenco() const { return _area; }
    RigaTile* tile(qint64 rigaId) const { return _tile.value(rigaId); }
    QList<RigaTile*> tiles() const;
    QList<TitoloUscita*> titoli() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* creaTestata();
    QWidget* creaPiede();
    void aggiornaTestata(const ComandaVista& comanda);
    void aggiornaElenco(const ComandaVista& comanda, std::optional<qint64> scelta, bool occupato);
    void aggiornaPiede(const ComandaVista& comanda, bool occupato);
    // Brings the chosen row's whole tile into view once it is laid out.
    void mostraScelta(qint64 rigaId);
    // The scroll that shows the whole tile, moving the list as little as it can.
    int finoA(RigaTile* rt) const;
    // Scrolls the list there in 250 ms (ease-out).
    void scorri(int meta);

    AzioniPannello _azioni;
    bool _foglio;
    // The order shown, handed to the actions, and its chosen row.
    ComandaVista _comanda;
    std::optional<qint64> _scelta;
    bool _impostato = false;

    EtichettaAdattata* _titolo = nullptr;
    QLabel* _sottotitolo = nullptr;
    QWidget* _sposta = nullptr;
    BottoneContorno* _coperti = nullptr;

    QScrollArea* _area = nullptr;
    ColonnaRighe* _colonna = nullptr;
    QLabel* _vuoto = nullptr;
    QHash<qint64, RigaTile*> _tile;
    QHash<qint64, TitoloUscita*> _titoli;
    QVariantAnimation* _scorrimento = nullptr;

    RigaCoperto* _rigaCoperto = nullptr;
    QWidget* _rigaPagato = nullptr;
    QLabel* _pagato = nullptr;
    QLabel* _etichettaTotale = nullptr;
    QLabel* _totale = nullptr;
    BottoneBordo* _preconto = nullptr;
    BottoneContorno* _conto = nullptr;
    BottonePieno* _invia = nullptr;
    BottoneContorno* _reinvia = nullptr;
};

}  // namespace tavolex::ui
