/*
 * Runs each edit of an order as a chain of `dopo` steps: a permission where one is needed, a
 * dialog, then one write through the repository. An empty optional from a dialog means it was
 * dismissed, and the chain stops there. Adding a product passes from `aggiungi` through
 * `_aggiungiCome` to `_scriviProdotto`, which gathers bottle or glass, the options and the course.
 * Writes that should move the selection give the row's id to `_scritta`; the others pass an empty
 * callback.
 */
#include "screens/comanda/azioni_righe.h"

#include <utility>

#include "screens/comanda/dialoghi_righe.h"
#include "screens/comanda/prodotti_listino.h"
#include "screens/comanda/scheda_piatto.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// The course of a new row: the one chosen in the catalogue, else its
// category's default among the categories received, else the first.
qint64 giroNuovaRiga(std::optional<qint64> scelto, qint64 categoriaId,
                     const QList<Categoria>& categorie) {
    if (scelto) return *scelto;
    // The list can be empty or lack the category, so the search may find nothing. With no course
    // chosen, a category whose `giroDefault` is 2 puts the row in course 2; if that category has
    // not arrived, the row goes to course 1.
    for (const Categoria& c : categorie) {
        if (c.id == categoriaId) return c.giroDefault;
    }
    return 1;
}

}  // namespace

AzioniRighe::AzioniRighe(ZeltoRepo& repo, ListinoRepo& listino, Navigatore& navigatore,
                         ChiediPermesso permesso, qint64 comandaId, Vista vista,
                         std::function<void(qint64, bool)> scritta, QWidget* schermata)
    : QObject(schermata),
      _repo(repo),
      _listino(listino),
      _navigatore(navigatore),
      _permesso(std::move(permesso)),
      _comandaId(comandaId),
      _vista(std::move(vista)),
      _scritta(std::move(scritta)),
      _schermata(schermata),
      _scelte(new Osservazione<QList<SceltaCompleta>>(this)) {
    // The watch starts with the page, so the choices can be there before the first tap. `_scelte`
    // is a child of this object and ends with it.
    _listino.scelte(_scelte, _scelte->suValore(), _scelte->suErrore());
}

void AzioniRighe::_avviso(const QString& testo) {
    _navigatore.avvisi()->mostra(testo);
}

// ---- Adding

void AzioniRighe::aggiungi(const ProdottoListino& prodotto) {
    // A product without a glass price can only be a bottle, so there is nothing to ask.
    if (!prodotto.caliceCent) {
        _aggiungiCome(prodotto, false);
        return;
    }
    dopo(_schermata, chiediBottigliaOCalice(_navigatore, prodotto),
         [this, prodotto](const std::optional<bool>& calice) {
             // The test is on the optional, not on its value: a held false is a real answer, the
             // bottle, and must still add the product.
             if (calice) _aggiungiCome(prodotto, *calice);
         });
}

void AzioniRighe::_aggiungiCome(const ProdottoListino& prodotto, bool calice) {
    // Used in two ways, called directly with the kept choices or passed to `dopo` as the reply of
    // a read, so it captures copies that stay valid after this method returns.
    const auto chiedi = [this, prodotto, calice](const QList<SceltaCompleta>& scelte) {
        if (scelte.isEmpty()) {
            _scriviProdotto(prodotto, calice, {});
            return;
        }
        dopo(_schermata, chiediOpzioni(_navigatore, nomeProdotto(prodotto.prodotto), scelte),
             [this, prodotto, calice](const std::optional<QList<OpzioneScelta>>& opzioni) {
                 if (opzioni) _scriviProdotto(prodotto, calice, *opzioni);
             });
    };
    // The chooser opens in the tap's own frame from the choices kept; a read
    // only until they first arrived (or while their watch failed).
    if (_scelte->pronta() && _scelte->valore()) {
        chiedi(ListinoRepo::scelteDi(*_scelte->valore(), prodotto.prodotto.id));
        return;
    }
    dopo(_schermata, _listino.scelteDelProdotto(prodotto.prodotto.id), chiedi);
}

void AzioniRighe::_scriviProdotto(const ProdottoListino& prodotto, bool calice,
                                  const QList<OpzioneScelta>& opzioni) {
    NuovoProdotto nuovo;
    nuovo.comandaId = _comandaId;
    nuovo.prodotto = prodotto.prodotto;
    nuovo.calice = calice;
    // The course is read here, after the dialogs, so it is the one chosen at the time of writing,
    // not at the time of the tap.
    nuovo.giro = giroNuovaRiga(_vista.uscita(), prodotto.prodotto.categoriaId, _vista.categorie());
    nuovo.opzioni = opzioni;
    // Set for a glass only. `calice` is true only after `aggiungi` found a glass price, so the
    // value is present: with `caliceCent` at 600, a glass carries 600 and a bottle leaves the
    // field as it was.
    if (calice) nuovo.prezzoCalice = prodotto.caliceCent;
    // The answer is also a row that took one more piece: it is selected the same.
    dopo(_schermata, _repo.aggiungiProdotto(nuovo),
         [this](qint64 rigaId) { _scritta(rigaId, true); });
}

void AzioniRighe::voceLibera() {
    // Fixed before the dialog opens, unlike the course of a product. A free item has no category
    // to take a default from, so without a choice it goes to course 1.
    const qint64 giro = _vista.uscita().value_or(1);
    ZeltoRepo& repo = _repo;
    const qint64 comandaId = _comandaId;
    // The dialog performs the write itself through this function and answers with the new row's
    // id. Capturing `repo` by reference binds to the repository, not to the local name, so it
    // stays valid after this method returns.
    ScriviVoceLibera scrivi = [&repo, comandaId, giro](const QString& descrizione, qint64 cent) {
        return repo.aggiungiVoceLibera(comandaId, descrizione, cent, giro);
    };
    dopo(_schermata, chiediVoceLibera(_navigatore, std::move(scrivi)),
         [this](const std::optional<qint64>& rigaId) {
             if (rigaId) _scritta(*rigaId, true);
         });
}

// ---- Editing a row

void AzioniRighe::varianti(const RigaVista& riga) {
    // A row without a product, such as a free item, has no choices to change.
    if (!riga.riga.prodottoId) return;
    const qint64 rigaId = riga.riga.id;
    const QString descrizione = riga.riga.descrizione;
    // Two reads in turn, the product's choices and then the options the row has now, so the
    // chooser can open on the current ones. The choices are read anew here, not taken from
    // `_scelte`.
    dopo(_schermata, _listino.scelteDelProdotto(*riga.riga.prodottoId),
         [this, rigaId, descrizione](const QList<SceltaCompleta>& scelte) {
             dopo(_schermata, _repo.opzioniDi(rigaId),
                  [this, rigaId, descrizione, scelte](const QList<qint64>& scelti) {
                      if (scelte.isEmpty()) {
                          _avviso(
                              QStringLiteral("Questo prodotto non ha più varianti obbligatorie."));
                          return;
                      }
                      dopo(_schermata, chiediOpzioni(_navigatore, descrizione, scelte, scelti),
                           [this, rigaId](const std::optional<QList<OpzioneScelta>>& opzioni) {
                               if (opzioni) {
                                   dopo(_schermata, _repo.cambiaOpzioni(rigaId, *opzioni), [] {});
                               }
                           });
                  });
         });
}

void AzioniRighe::prezzo(const RigaVista& riga) {
    // Copied because the permission and the dialog answer later, when the caller's row may have
    // been replaced.
    const RigaComanda r = riga.riga;
    dopo(_schermata, _permesso(Permesso::sconti), [this, r](bool concesso) {
        if (!concesso) return;
        dopo(_schermata, chiediPrezzoRiga(_navigatore, r), [this, id = r.id](const auto& cent) {
            if (cent) dopo(_schermata, _repo.cambiaPrezzo(id, *cent), [] {});
        });
    });
}

void AzioniRighe::omaggio(const RigaVista& riga) {
    // Taking a gift back needs no permission.
    if (riga.riga.omaggio != 0) {
        dopo(_schermata, _repo.togliOmaggio(riga.riga.id), [] {});
        return;
    }
    const RigaComanda r = riga.riga;
    dopo(_schermata, _permesso(Permesso::sconti), [this, r](bool concesso) {
        if (!concesso) return;
        // The tolerance absorbs rounding in a fractional quantity. A row of 1 or 0.5 is gifted
        // whole without a question; a row of 2 asks how many.
        if (r.quantita <= 1 + kTolleranza) {
            _regala(r);
            return;
        }
        dopo(_schermata, chiediQuantiOmaggio(_navigatore, r),
             [this, r](const std::optional<double>& quanti) {
                 if (!quanti) return;
                 // Only the quantity changes in the copy, the id stays that of the row: gifting 1
                 // piece of 3 asks the repository for 1 piece of the same row.
                 RigaComanda parte = r;
                 parte.quantita = *quanti;
                 _regala(parte);
             });
    });
}

// Gifts `riga.quantita` pieces of the row: the gifted row (the row itself,
// or the part split off it) becomes the selection.
void AzioniRighe::_regala(const RigaComanda& riga) {
    dopo(_schermata, _repo.omaggio(riga.id, riga.quantita),
         [this](qint64 regalata) { _scritta(regalata, false); });
}

void AzioniRighe::nota(const RigaComanda& riga) {
    dopo(_schermata, chiediNota(_navigatore, riga),
         [this, id = riga.id](const std::optional<QString>& testo) {
             // As typed: the repository trims it, and an empty one clears the note.
             if (testo) dopo(_schermata, _repo.impostaNota(id, *testo), [] {});
         });
}

void AzioniRighe::aggiungiUno(const RigaVista& riga) {
    // Sends a difference, not a total, so an outdated copy of the row cannot write back an old
    // quantity.
    dopo(_schermata, _repo.cambiaQuantita(riga.riga.id, 1), [] {});
}

void AzioniRighe::togliUno(const RigaVista& riga) {
    const qint64 id = riga.riga.id;
    // Tiles are rebuilt by emissions: what counts is that the row is still
    // in the order the page shows.
    const auto togli = [this, id] {
        // Checked after any wait for the permission, since the row can leave the order in the
        // meantime.
        if (_vista.inOrdine(id)) dopo(_schermata, _repo.cambiaQuantita(id, -1), [] {});
    };
    // A row not printed yet goes down at once; one already printed needs the permission for
    // cancellations first.
    if (!riga.riga.stampataIl) {
        togli();
        return;
    }
    dopo(_schermata, _permesso(Permesso::annulli), [togli](bool concesso) {
        if (concesso) togli();
    });
}

void AzioniRighe::uscita(const RigaVista& riga, qint64 giro) {
    dopo(_schermata, _repo.spostaUscita(riga.riga.id, giro), [] {});
}

// ---- Covers

void AzioniRighe::coperti(const ComandaVista& comanda) {
    dopo(_schermata,
         chiediCoperti(_navigatore, static_cast<int>(comanda.comanda.coperti), comanda.titolo()),
         [this](const std::optional<int>& coperti) {
             // Writes to the page's own order through `_comandaId`; the argument only fills the
             // dialog.
             if (coperti) dopo(_schermata, _repo.setCoperti(_comandaId, *coperti), [] {});
         });
}

void AzioniRighe::prezzoCoperto(const ComandaVista& comanda) {
    // Guarded by the same permission as a row's price and a new gift.
    dopo(_schermata, _permesso(Permesso::sconti), [this, comanda](bool concesso) {
        if (!concesso) return;
        dopo(_schermata, chiediPrezzoCoperto(_navigatore, comanda),
             [this](const std::optional<qint64>& cent) {
                 if (cent) dopo(_schermata, _repo.setCostoCoperto(_comandaId, *cent), [] {});
             });
    });
}

}  // namespace tavolex::ui
