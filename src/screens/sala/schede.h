#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/sale_tavoli_repo.h"

class QLabel;

// The table and room cards of the room screen's edit mode. Both save through
// the rooms-and-tables repository and show its refusals inside the card,
// which then stays open.
namespace tavolex::ui {

class Navigatore;

// What the room screen gives the table card.
struct DatiSchedaTavolo {
    // None for a new table.
    std::optional<Tavolo> tavolo;
    // The room the screen is showing.
    qint64 salaId = 0;
    // The active rooms, in display order.
    QList<Sala> sale;
    // The table has an open order.
    bool aperto = false;
    // For a new table.
    std::optional<QString> nomeProposto;
    // Whoever is logged in may still write (empty: always); asked at the
    // moment of the write, which otherwise closes the card unsaved.
    std::function<bool()> consentito;
};

// Answers the message to show after the card closed, or none.
QFuture<std::optional<QString>> apriSchedaTavolo(Navigatore& navigatore, SaleTavoliRepo& saleTavoli,
                                                 const DatiSchedaTavolo& dati);

// Answers the id of the room created or renamed, or none. `consentito` as
// the table card's.
QFuture<std::optional<qint64>> apriSchedaSala(Navigatore& navigatore, SaleTavoliRepo& saleTavoli,
                                              const std::optional<Sala>& sala,
                                              std::function<bool()> consentito = {});

// A minus button, the value and a plus button, within a minimum and a maximum.
class Contatore : public QWidget {
    Q_OBJECT

public:
    Contatore(int valore, int minimo, int massimo, std::function<void(int)> cambia,
              QWidget* parent = nullptr);
    void setValore(int valore);
    int valore() const { return _valore; }

private:
    int _valore;
    int _minimo;
    int _massimo;
    std::function<void(int)> _cambia;
    QAbstractButton* _meno;
    QAbstractButton* _piu;
    QLabel* _etichetta;
};

// One selectable shape tile with a preview at the plan size for the covers.
class SceltaForma : public QAbstractButton {
    Q_OBJECT

public:
    SceltaForma(qint64 forma, qint64 coperti, bool scelta, std::function<void()> tocca,
                QWidget* parent = nullptr);
    void imposta(qint64 coperti, bool scelta);
    // The preview's size in the tile.
    QSizeF anteprima() const;
    static QString nome(qint64 forma);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    qint64 _forma;
    qint64 _coperti;
};

}  // namespace tavolex::ui
