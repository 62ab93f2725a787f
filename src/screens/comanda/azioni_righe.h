#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "data/listino_repo.h"
#include "data/zelto_repo.h"
#include "ui/chiedi_permesso.h"
#include "ui/osservazione.h"

class QWidget;

namespace tavolex::ui {

class Navigatore;

// The order page's actions that add products and edit rows, the covers
// included. None patches the page's copy of the order: each writes and the
// page redraws when the live order emits again. A refused permission, a
// cancelled dialog or a dismissed sheet ends an action silently; refusals of
// the row writes reach the snack bar (`dopo`'s default), other failures the
// kit's handler.
class AzioniRighe : public QObject {
public:
    // What it reads of the order page, at the moment it acts.
    struct Vista {
        // The course chosen in the catalogue, if any.
        std::function<std::optional<qint64>()> uscita;
        // The categories received so far.
        std::function<QList<Categoria>()> categorie;
        // Whether the order shown still holds the top-level row.
        std::function<bool(qint64)> inOrdine;
    };

    // `schermata` is the order page: the context of every reply, and the
    // parent of this object. `scritta` selects a row just written (after an
    // add, also scrolling to it). The product choices are watched from here
    // for the life of the page.
    AzioniRighe(ZeltoRepo& repo, ListinoRepo& listino, Navigatore& navigatore,
                ChiediPermesso permesso, qint64 comandaId, Vista vista,
                std::function<void(qint64 rigaId, bool scorri)> scritta, QWidget* schermata);

    // Adding.
    void aggiungi(const ProdottoListino& prodotto);
    void voceLibera();
    // Editing a row.
    void nota(const RigaComanda& riga);
    void omaggio(const RigaVista& riga);
    void prezzo(const RigaVista& riga);
    void varianti(const RigaVista& riga);
    void togliUno(const RigaVista& riga);
    void aggiungiUno(const RigaVista& riga);
    void uscita(const RigaVista& riga, qint64 giro);
    // Covers.
    void coperti(const ComandaVista& comanda);
    void prezzoCoperto(const ComandaVista& comanda);

private:
    void _aggiungiCome(const ProdottoListino& prodotto, bool calice);
    void _scriviProdotto(const ProdottoListino& prodotto, bool calice,
                         const QList<OpzioneScelta>& opzioni);
    void _regala(const RigaComanda& riga);
    void _avviso(const QString& testo);

    ZeltoRepo& _repo;
    ListinoRepo& _listino;
    Navigatore& _navigatore;
    ChiediPermesso _permesso;
    const qint64 _comandaId;
    Vista _vista;
    std::function<void(qint64, bool)> _scritta;
    QWidget* _schermata;
    // Every choice, kept so a tap on a dish opens its chooser without a read.
    Osservazione<QList<SceltaCompleta>>* _scelte;
};

}  // namespace tavolex::ui
