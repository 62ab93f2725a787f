#pragma once

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "data/listino_repo.h"
#include "data/operatori_repo.h"
#include "data/zelto_repo.h"
#include "stampa/stampa_cucina.h"
#include "ui/asincrono.h"
#include "ui/chiedi_permesso.h"
#include "ui/osservazione.h"
#include "ui/pendenti.h"
#include "ui/rotte.h"

class QStackedLayout;

namespace tavolex::ui {

class AzioniCucina;
class AzioniRighe;
class AzioniTavolo;
class BarraTelefono;
class FoglioConto;
class Listino;
class Navigatore;
class PannelloConto;
class SegueTablet;
struct AzioniPannello;

// What the order page works with.
struct ServiziComanda {
    ZeltoRepo& repo;
    ListinoRepo& listino;
    ContoRepo& conto;
    StampaCucina& stampaCucina;
    Sessione& sessione;
    Navigatore& navigatore;
    ChiediPermesso permesso;
    // Holds the steps that must finish once the user has answered.
    Pendenti& pendenti;
};

// The page on which a waiter takes and follows one order: the order panel
// and the catalogue side by side on a tablet; on a phone the catalogue with a
// bar at its foot, the panel in a sheet. It shows the live order and keeps
// only what is on screen (the selected row, the chosen course, category and
// search); what the buttons do lives in its row, kitchen and table actions.
// The order itself is never patched here: after each write the page waits
// for the live order to emit again. The page returns no result and never
// cancels its order: its openers do that once it has closed.
class ComandaScreen : public QWidget {
    Q_OBJECT

public:
    ComandaScreen(ServiziComanda servizi, Rotte& rotte, qint64 comandaId,
                  QWidget* parent = nullptr);
    ~ComandaScreen() override;

    qint64 comandaId() const { return _comandaId; }

    // What the page holds now.
    std::optional<qint64> rigaScelta() const { return _rigaScelta; }
    std::optional<qint64> uscitaScelta() const { return _uscitaScelta; }
    std::optional<qint64> categoriaScelta() const { return _categoriaScelta; }
    QString cerca() const { return _cerca; }
    bool occupato() const;
    bool tablet() const;
    // The tablet's panel, the phone's bar and open sheet; null when not shown.
    PannelloConto* pannello() const;
    BarraTelefono* barra() const;
    FoglioConto* foglio() const;
    Listino* listino() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _ricostruisci();
    void _ridisegna();
    void _serviScorrimento();
    AzioniPannello _azioniPannello();
    void _apriFoglio();
    void _chiudi();
    // The latest order, none while it is not available.
    const ComandaVista* _comanda() const;
    // The selected row, when it is a top-level row of the order.
    std::optional<RigaVista> _rigaVista() const;
    // Whether the latest order still holds the top-level row.
    bool _inOrdine(qint64 rigaId) const;

    // ---- Toggles of the page's state
    void _scegliRiga(qint64 rigaId);
    void _toccaUscita(qint64 giro);
    void _scegliCategoria(std::optional<qint64> categoriaId);
    void _cercaCambiata(const QString& testo);
    // Selects a row just written (after an add, also scrolls).
    void _mostraScritta(qint64 rigaId, bool scorri);

    // ---- Other pages and cards
    void _conto();
    // After a merge: this page gives way to the target order's, then the message.
    void _sostituisciCon(qint64 comandaId, const QString& messaggio);
    // Keeps showing the order as it is now, or follows the live order again.
    void _tieni(bool tieni);
    void _infoPiatto(qint64 prodottoId);

    ServiziComanda _servizi;
    Rotte& _rotte;
    const qint64 _comandaId;

    // Made once, kept for the life of the page.
    Osservazione<ComandaVista>* _vista;
    Osservazione<QList<Categoria>>* _categorie;
    AzioniRighe* _righe = nullptr;
    AzioniCucina* _cucina = nullptr;
    AzioniTavolo* _tavolo = nullptr;

    std::optional<qint64> _categoriaScelta;
    QString _cerca;
    std::optional<qint64> _uscitaScelta;
    std::optional<qint64> _rigaScelta;
    // The order shown instead of the live one while a merge hands over: the
    // live order is already emptied behind the kitchen's question.
    std::optional<ComandaVista> _tenuta;
    // Set after a row was added: the list scrolls to it once the order
    // holding it is shown (on a phone, once the sheet opens on it).
    bool _richiestaScorrimento = false;

    SegueTablet* _tablet;
    QStackedLayout* _pila;
    QWidget* _attesa;
    QPointer<QWidget> _corpo;
    QPointer<PannelloConto> _pannello;
    QPointer<Listino> _listino;
    QPointer<BarraTelefono> _barra;
    QPointer<FoglioConto> _foglio;
};

}  // namespace tavolex::ui
