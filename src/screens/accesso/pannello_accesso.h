#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "ui/osservazione.h"

class QLabel;
class QWidget;

namespace tavolex::ui {

// What the access screen tells of the business: on a wide window the dark
// side panel (name, clock, date, open bills, last close), on a narrow one the
// header above the card (name and open bills). It reads and watches what it
// shows for the life of the screen.
class PannelloAccesso : public QObject {
public:
    // `schermata` is the access screen: the parent of both widgets and of
    // this object, and the context of every reply.
    PannelloAccesso(ZeltoRepo& repo, ContoRepo& conto, QWidget* schermata);

    QWidget* pannello() const { return _pannello; }
    QWidget* intestazione() const { return _intestazione; }

    // Open tables plus open counter bills, each 0 until delivered.
    int contiAperti() const;
    // The clock's tick: the time, the date and the last close.
    void tic(const QDateTime& adesso);
    // Fits the product's name to the side panel's width.
    void adattaMarchio(int larghezzaPannello);

    // The last day close as the side panel says it: "-" without one (or with
    // a text that is no date and time), "oggi HH:mm", "ieri HH:mm", else the
    // date; days counted on the calendar, so daylight-saving nights do not
    // shift them.
    static QString quandoChiusura(const std::optional<QString>& chiusura, const QDateTime& adesso);

private:
    QWidget* _creaPannello(QWidget* schermata);
    QWidget* _creaIntestazione(QWidget* schermata);
    void _aggiornaConti();
    void _aggiornaAzienda();

    QDateTime _adesso;
    Osservazione<QList<TavoloStato>>* _tavoli;
    Osservazione<QList<ContoBanco>>* _banco;
    std::optional<std::optional<QString>> _chiusura;
    std::optional<Azienda> _azienda;

    QWidget* _pannello;
    QLabel* _tavolex;
    QLabel* _zelto;
    QLabel* _nomeAzienda;
    QLabel* _ora;
    QLabel* _data;
    QLabel* _contiPannello;
    QLabel* _chiusuraPannello;
    QWidget* _intestazione;
    QLabel* _nomeIntestazione;
    QLabel* _contiIntestazione;
};

}  // namespace tavolex::ui
