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
// search); the order itself is never patched here: after each write the page
// waits for the live order to emit again. The page returns no result and
// never cancels its order: its openers do that once it has closed.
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
    // ---- The page
    void _ricostruisci();
    void _ridisegna();
    void _serviScorrimento();
    AzioniPannello _azioniPannello();
    void _apriFoglio();
    void _chiudi();
    // A short message in the snack bar, replacing the one shown.
    void _avviso(const QString& testo);
    // The latest order, none while it is not available.
    const ComandaVista* _comanda() const;
    // The selected row, when it is a top-level row of the order.
    std::optional<RigaVista> _rigaVista() const;

    // ---- Toggles of the screen's state
    void _scegliRiga(qint64 rigaId);
    void _toccaUscita(qint64 giro);
    void _scegliCategoria(std::optional<qint64> categoriaId);
    void _cercaCambiata(const QString& testo);

    // ---- Adding products and editing rows
    void _aggiungi(const ProdottoListino& prodotto);
    void _voceLibera();
    void _nota(const RigaComanda& riga);
    void _omaggio(const RigaVista& riga);
    void _prezzo(const RigaVista& riga);
    void _varianti(const RigaVista& riga);
    void _togliUno(const RigaVista& riga);
    void _aggiungiUno(const RigaVista& riga);
    void _uscita(const RigaVista& riga, qint64 giro);
    void _coperti(const ComandaVista& comanda);
    void _prezzoCoperto(const ComandaVista& comanda);
    // Their steps and dialogs.
    QFuture<std::optional<bool>> _sceltaVino(const ProdottoListino& prodotto);
    QFuture<std::optional<double>> _quantiOmaggio(const RigaComanda& riga);
    void _aggiungiCome(const ProdottoListino& prodotto, bool calice);
    void _scriviProdotto(const ProdottoListino& prodotto, bool calice,
                         const QList<OpzioneScelta>& opzioni);
    void _regala(const RigaComanda& riga);
    // Selects a row the page has just written (after an add, also scrolls).
    void _mostraScritta(qint64 rigaId, bool scorri);
    // Whether the latest order still holds the top-level row.
    bool _inOrdine(qint64 rigaId) const;
    Navigatore& _navigatore() const;

    // ---- Kitchen tickets, pre-bill, moving and merging, the bill
    void _inviaCucina(const ComandaVista& comanda);
    void _ristampa(const ComandaVista& comanda);
    void _marcia(const ComandaVista& comanda, qint64 giro);
    void _preconto(const ComandaVista& comanda);
    void _sposta(const ComandaVista& comanda);
    void _unisci(const ComandaVista& comanda, const TavoloStato& scelto);
    // Offers the kitchen a notice of the change when some rows already went
    // to `stampanti`; answers the message to show, with the notice's outcome.
    QFuture<QString> _avvisoCucina(const QString& messaggio, const QList<Stampante>& stampanti,
                                   const QString& tipo,
                                   std::function<QFuture<QStringList>()> stampa);
    // After a merge: this page gives way to the target order's, then the message.
    void _sostituisciCon(qint64 comandaId, const QString& messaggio);
    void _conto();
    // The name on kitchen tickets: the logged-in operator's, else the order's.
    std::optional<QString> _operatoreTicket(const ComandaVista& comanda) const;
    Navigatore& _nav() const;

    // ---- The dish card
    void _infoPiatto(qint64 prodottoId);

    ServiziComanda _servizi;
    Rotte& _rotte;
    const qint64 _comandaId;

    // Made once, kept for the life of the page.
    Osservazione<ComandaVista>* _vista;
    Osservazione<QList<Categoria>>* _categorie;
    // Every choice, kept so a tap on a dish opens its chooser without a read.
    Osservazione<QList<SceltaCompleta>>* _scelte;
    Occupato* _occupato;

    std::optional<qint64> _categoriaScelta;
    QString _cerca;
    std::optional<qint64> _uscitaScelta;
    std::optional<qint64> _rigaScelta;
    // Set after a row was added: the tablet list scrolls to its end once the
    // order holding it is shown.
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
