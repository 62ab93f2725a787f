#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "ui/osservazione.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

// The dialog that chooses where a table's order goes: a free table (move) or
// an occupied one (merge). It reads the rooms and their tables live and
// changes nothing itself.
namespace tavolex::ui {

class Navigatore;
class Segmenti;
class SegueTablet;

// One table of the picker, in one of three looks.
class SceltaTile : public QAbstractButton {
    Q_OBJECT

public:
    enum class Caso { corrente, libero, occupato };

    SceltaTile(std::function<void(qint64 tavoloId)> tocca, QWidget* parent = nullptr);

    // A new emission: the same tile shows the table's new state.
    void imposta(const TavoloStato& stato, bool corrente);

    qint64 tavoloId() const { return _tavoloId; }
    Caso caso() const { return _caso; }
    QString nome() const { return text(); }
    QString secondaRiga() const { return _seconda; }

    static Caso casoDi(const TavoloStato& stato, bool corrente);
    // "questo tavolo", "n coperti" ("- coperti" without a default), or
    // "unisci · " and the amount still due.
    static QString secondaRigaDi(const TavoloStato& stato, bool corrente);
    // "Tavolo X, " and the state in words.
    static QString voceDi(const TavoloStato& stato, bool corrente);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void adattaTesti();

    qint64 _tavoloId = 0;
    Caso _caso = Caso::libero;
    QString _seconda;
    // The name's font, shrunk to the tile's width once per text and size.
    QFont _fontNome;
    QFont _fontSeconda;
};

// The grid of one room's tables: 5 columns on a tablet, 3 on a phone, each
// tile 1.1 times as wide as high, 10 apart, scrolling down. Tiles are kept
// by table id across emissions, so a finger's press survives one.
class GrigliaScelta : public QScrollArea {
    Q_OBJECT

public:
    GrigliaScelta(std::function<void(qint64 tavoloId)> tocca, QWidget* parent = nullptr);

    void imposta(const QList<TavoloStato>& stati, qint64 correnteId);
    void setColonne(int colonne);
    int colonne() const { return _colonne; }
    QList<SceltaTile*> tessere() const;
    SceltaTile* tessera(qint64 tavoloId) const { return _tessere.value(tavoloId); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi();

    std::function<void(qint64)> _tocca;
    QWidget* _tela;
    QList<qint64> _ordine;
    QHash<qint64, SceltaTile*> _tessere;
    int _colonne = 5;
};

// What the dialog shows under its title: the line, the rooms (with two or
// more), the grid of the room shown; a progress indicator until the rooms
// arrive. A tap answers `scelto` with the table's state as last received.
class SceltaTavolo : public QWidget {
    Q_OBJECT

public:
    // `tablet`: the window's layout when it opens; it follows the window after.
    SceltaTavolo(ZeltoRepo& repo, const Tavolo& corrente, bool tablet,
                 std::function<void(const TavoloStato&)> scelto, QWidget* parent = nullptr);

    // The room whose tables are shown; none while no active room is known.
    std::optional<qint64> salaMostrata() const;
    // The room selector; null with a single room.
    Segmenti* segmenti() const;
    GrigliaScelta* griglia() const { return _griglia; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void suSale();
    void suTavoli();
    void osservaTavoli(qint64 salaId);
    void aggiornaSegmenti();
    void aggiornaTablet(bool tablet);
    void scegliSala(int indice);
    void tocca(qint64 tavoloId);

    ZeltoRepo& _repo;
    Tavolo _corrente;
    std::function<void(const TavoloStato&)> _scelto;
    qint64 _salaId;

    Osservazione<QList<Sala>>* _sale;
    Osservazione<QList<TavoloStato>>* _tavoli = nullptr;
    qint64 _tavoliDi = 0;

    SegueTablet* _segue;
    bool _tablet = true;
    QStackedLayout* _pila;
    QWidget* _attesa;
    QWidget* _corpo;
    QScrollArea* _areaSegmenti;
    QPointer<Segmenti> _segmenti;
    QStackedLayout* _pilaTavoli;
    QWidget* _attesaTavoli;
    QLabel* _vuota;
    GrigliaScelta* _griglia;
};

// Opens the picker for an order on `tavolo`; answers the chosen table's
// state, or none when cancelled or dismissed.
QFuture<std::optional<TavoloStato>> scegliTavolo(Navigatore& navigatore, ZeltoRepo& repo,
                                                 const Tavolo& tavolo);

}  // namespace tavolex::ui
