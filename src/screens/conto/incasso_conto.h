#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/conto/calcoli_conto.h"

class QWidget;

namespace tavolex::ui {

class BottoneBordo;
class Navigatore;
class Sovrapposizione;

namespace conto {

class CasellaRicevuto;
class GrigliaPagamenti;
class PannelloTastierino;
class Rapidi;
class Riassunto;
class Tastierino;

// The bill page's payment entry: the chosen method, the amount typed and the
// partial payments added, with the pieces that show them (the tiles, the
// summary, the quick amounts, the received box and the keypad, or the
// phone's keypad sheet). Every change is reported, on which the page redraws.
class IncassoConto : public QObject {
public:
    // `schermata` is the bill page: the context of every reply, and the
    // parent of this object.
    IncassoConto(Navigatore& navigatore, std::function<void()> cambiato, QWidget* schermata);

    // The pieces every layout has, its tiles that high; the received box,
    // the keypad and the "Altro importo" button of the previous layout are
    // forgotten until asked for again.
    void crea(int altezzaTile);
    GrigliaPagamenti* griglia() const;
    Riassunto* riassunto() const;
    Rapidi* rapidi() const;
    // The tablet's received box and keypad.
    CasellaRicevuto* ricevuto(QWidget* parent);
    Tastierino* tastierino(QWidget* parent);
    // The phone's button that opens the keypad sheet.
    BottoneBordo* altroImporto();
    // Closes the phone's keypad sheet, if open.
    void chiudiFoglio();

    // Once, from the first list of methods: the default one, else the first.
    void scegliIniziale(const QList<ModalitaPagamento>& modalita);
    // What is still to collect of that amount after the payments added.
    qint64 rimanente(qint64 daPagare) const;
    // The current payment on what is still to collect.
    Corrente corrente(qint64 rimanente) const;
    void imposta(const QList<ModalitaPagamento>& modalita, const Corrente& corrente,
                 qint64 rimanente);

    // Adds the current payment as a partial one.
    void aggiungiParziale(qint64 daPagare);
    // The payments of a document, the current one last; answers its change.
    qint64 completa(NuovoDocumento& nuovo, qint64 daPagare) const;
    // Empties the payments and the typed amount.
    void azzera();

    const std::optional<ModalitaPagamento>& modalitaScelta() const { return _modalitaScelta; }
    const QString& digitato() const { return _digitato; }
    const QList<PagamentoConto>& pagamenti() const { return _pagamenti; }
    bool contanti() const;

private:
    void _scegliModalita(const ModalitaPagamento& modalita);
    void _tasto(const QString& tasto);
    void _importo(qint64 cent);
    void _esatto();
    void _togli(int indice);
    void _apriTastierino();

    Navigatore& _navigatore;
    std::function<void()> _cambiato;
    QWidget* _schermata;

    std::optional<ModalitaPagamento> _modalitaScelta;
    QString _digitato;
    QList<PagamentoConto> _pagamenti;

    QPointer<GrigliaPagamenti> _griglia;
    QPointer<Riassunto> _riassunto;
    QPointer<Rapidi> _pulsantiRapidi;
    QPointer<CasellaRicevuto> _ricevuto;
    QPointer<Tastierino> _tastierino;
    QPointer<BottoneBordo> _bottoneTastierino;
    QPointer<Sovrapposizione> _foglioTastierino;
    QPointer<PannelloTastierino> _pannelloTastierino;
};

}  // namespace conto
}  // namespace tavolex::ui
