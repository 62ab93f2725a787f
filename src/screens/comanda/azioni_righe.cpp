// The order page's actions that add products and edit rows. None patches the
// page's copy of the order: each writes and the page redraws when the live
// order emits again. A refused permission, a cancelled dialog or a dismissed
// sheet ends an action silently; refusals of the row writes reach the snack
// bar (`dopo`'s default), other failures the kit's handler.
#include "screens/comanda/comanda_screen.h"

#include <algorithm>

#include "screens/comanda/dialoghi_righe.h"
#include "screens/comanda/telefono.h"
#include "screens/comanda/prodotti_listino.h"
#include "screens/comanda/scheda_piatto.h"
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
    for (const Categoria& c : categorie) {
        if (c.id == categoriaId) return c.giroDefault;
    }
    return 1;
}

}  // namespace

Navigatore& ComandaScreen::_navigatore() const {
    return _servizi.navigatore;
}

bool ComandaScreen::_inOrdine(qint64 rigaId) const {
    const ComandaVista* c = _comanda();
    if (c == nullptr) return false;
    return std::any_of(c->righe.begin(), c->righe.end(),
                       [rigaId](const RigaVista& r) { return r.riga.id == rigaId; });
}

void ComandaScreen::_mostraScritta(qint64 rigaId, bool scorri) {
    _rigaScelta = rigaId;
    if (scorri) _richiestaScorrimento = true;
    if (_foglio) _foglio->ridisegna();
    // A new row is not in the order shown yet: the order's next emission,
    // already on its way, redraws the page once with it selected.
    if (_inOrdine(rigaId)) _ridisegna();
}

// ---- Adding

void ComandaScreen::_aggiungi(const ProdottoListino& prodotto) {
    if (!prodotto.caliceCent) {
        _aggiungiCome(prodotto, false);
        return;
    }
    dopo(this, _sceltaVino(prodotto), [this, prodotto](const std::optional<bool>& calice) {
        if (calice) _aggiungiCome(prodotto, *calice);
    });
}

QFuture<std::optional<bool>> ComandaScreen::_sceltaVino(const ProdottoListino& prodotto) {
    return chiediBottigliaOCalice(_navigatore(), prodotto);
}

void ComandaScreen::_aggiungiCome(const ProdottoListino& prodotto, bool calice) {
    const auto chiedi = [this, prodotto, calice](const QList<SceltaCompleta>& scelte) {
        if (scelte.isEmpty()) {
            _scriviProdotto(prodotto, calice, {});
            return;
        }
        dopo(this, chiediOpzioni(_navigatore(), nomeProdotto(prodotto.prodotto), scelte),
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
    dopo(this, _servizi.listino.scelteDelProdotto(prodotto.prodotto.id), chiedi);
}

void ComandaScreen::_scriviProdotto(const ProdottoListino& prodotto, bool calice,
                                    const QList<OpzioneScelta>& opzioni) {
    NuovoProdotto nuovo;
    nuovo.comandaId = _comandaId;
    nuovo.prodotto = prodotto.prodotto;
    nuovo.calice = calice;
    nuovo.giro = giroNuovaRiga(_uscitaScelta, prodotto.prodotto.categoriaId,
                               _categorie->valore().value_or(QList<Categoria>{}));
    nuovo.opzioni = opzioni;
    if (calice) nuovo.prezzoCalice = prodotto.caliceCent;
    // The answer is also a row that took one more piece: it is selected the same.
    dopo(this, _servizi.repo.aggiungiProdotto(nuovo),
         [this](qint64 rigaId) { _mostraScritta(rigaId, true); });
}

void ComandaScreen::_voceLibera() {
    const qint64 giro = _uscitaScelta.value_or(1);
    ZeltoRepo& repo = _servizi.repo;
    const qint64 comandaId = _comandaId;
    ScriviVoceLibera scrivi = [&repo, comandaId, giro](const QString& descrizione, qint64 cent) {
        return repo.aggiungiVoceLibera(comandaId, descrizione, cent, giro);
    };
    dopo(this, chiediVoceLibera(_navigatore(), std::move(scrivi)),
         [this](const std::optional<qint64>& rigaId) {
             if (rigaId) _mostraScritta(*rigaId, true);
         });
}

// ---- Editing a row

void ComandaScreen::_varianti(const RigaVista& riga) {
    if (!riga.riga.prodottoId) return;
    const qint64 rigaId = riga.riga.id;
    const QString descrizione = riga.riga.descrizione;
    dopo(this, _servizi.listino.scelteDelProdotto(*riga.riga.prodottoId),
         [this, rigaId, descrizione](const QList<SceltaCompleta>& scelte) {
             dopo(this, _servizi.repo.opzioniDi(rigaId),
                  [this, rigaId, descrizione, scelte](const QList<qint64>& scelti) {
                      if (scelte.isEmpty()) {
                          _avviso(QStringLiteral(
                              "Questo prodotto non ha più varianti obbligatorie."));
                          return;
                      }
                      dopo(this, chiediOpzioni(_navigatore(), descrizione, scelte, scelti),
                           [this, rigaId](const std::optional<QList<OpzioneScelta>>& opzioni) {
                               if (opzioni) {
                                   dopo(this, _servizi.repo.cambiaOpzioni(rigaId, *opzioni), [] {});
                               }
                           });
                  });
         });
}

void ComandaScreen::_prezzo(const RigaVista& riga) {
    const RigaComanda r = riga.riga;
    dopo(this, _servizi.permesso(Permesso::sconti), [this, r](bool concesso) {
        if (!concesso) return;
        dopo(this, chiediPrezzoRiga(_navigatore(), r), [this, id = r.id](const auto& cent) {
            if (cent) dopo(this, _servizi.repo.cambiaPrezzo(id, *cent), [] {});
        });
    });
}

void ComandaScreen::_omaggio(const RigaVista& riga) {
    // Taking a gift back needs no permission.
    if (riga.riga.omaggio != 0) {
        dopo(this, _servizi.repo.togliOmaggio(riga.riga.id), [] {});
        return;
    }
    const RigaComanda r = riga.riga;
    dopo(this, _servizi.permesso(Permesso::sconti), [this, r](bool concesso) {
        if (!concesso) return;
        if (r.quantita <= 1 + kTolleranza) {
            _regala(r);
            return;
        }
        dopo(this, _quantiOmaggio(r), [this, r](const std::optional<double>& quanti) {
            if (!quanti) return;
            RigaComanda parte = r;
            parte.quantita = *quanti;
            _regala(parte);
        });
    });
}

QFuture<std::optional<double>> ComandaScreen::_quantiOmaggio(const RigaComanda& riga) {
    return chiediQuantiOmaggio(_navigatore(), riga);
}

// Gifts `riga.quantita` pieces of the row: the gifted row (the row itself,
// or the part split off it) becomes the selection.
void ComandaScreen::_regala(const RigaComanda& riga) {
    dopo(this, _servizi.repo.omaggio(riga.id, riga.quantita),
         [this](qint64 regalata) { _mostraScritta(regalata, false); });
}

void ComandaScreen::_nota(const RigaComanda& riga) {
    dopo(this, chiediNota(_navigatore(), riga),
         [this, id = riga.id](const std::optional<QString>& testo) {
             // As typed: the repository trims it, and an empty one clears the note.
             if (testo) dopo(this, _servizi.repo.impostaNota(id, *testo), [] {});
         });
}

void ComandaScreen::_aggiungiUno(const RigaVista& riga) {
    dopo(this, _servizi.repo.cambiaQuantita(riga.riga.id, 1), [] {});
}

void ComandaScreen::_togliUno(const RigaVista& riga) {
    const qint64 id = riga.riga.id;
    // Tiles are rebuilt by emissions: what counts is that the row is still
    // in the order the page shows.
    const auto togli = [this, id] {
        if (_inOrdine(id)) dopo(this, _servizi.repo.cambiaQuantita(id, -1), [] {});
    };
    if (!riga.riga.stampataIl) {
        togli();
        return;
    }
    dopo(this, _servizi.permesso(Permesso::annulli), [togli](bool concesso) {
        if (concesso) togli();
    });
}

void ComandaScreen::_uscita(const RigaVista& riga, qint64 giro) {
    dopo(this, _servizi.repo.spostaUscita(riga.riga.id, giro), [] {});
}

// ---- Covers

void ComandaScreen::_coperti(const ComandaVista& comanda) {
    dopo(this,
         chiediCoperti(_navigatore(), static_cast<int>(comanda.comanda.coperti), comanda.titolo()),
         [this](const std::optional<int>& coperti) {
             if (coperti) dopo(this, _servizi.repo.setCoperti(_comandaId, *coperti), [] {});
         });
}

void ComandaScreen::_prezzoCoperto(const ComandaVista& comanda) {
    dopo(this, _servizi.permesso(Permesso::sconti), [this, comanda](bool concesso) {
        if (!concesso) return;
        dopo(this, chiediPrezzoCoperto(_navigatore(), comanda),
             [this](const std::optional<qint64>& cent) {
                 if (cent) dopo(this, _servizi.repo.setCostoCoperto(_comandaId, *cent), [] {});
             });
    });
}

}  // namespace tavolex::ui
