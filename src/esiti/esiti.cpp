#include "esiti/esiti.h"

#include "data/operatori_repo.h"
#include "esiti/chiusura_giornaliera.h"
#include "esiti/emissione.h"
#include "esiti/ripristino_cloud.h"
#include "servizi/servizi.h"

namespace tavolex::esiti {

Esiti::Esiti(Servizi& servizi, ui::Navigatore& navigatore, ui::Pendenti& pendenti,
             BackupCloud* backupCloud, FineProgramma fine)
    : _backupCloud(backupCloud),
      _chiusura(std::make_unique<ChiusuraGiornaliera>(ServiziChiusuraGiornaliera{
          servizi.stampaFiscale(), servizi.analisi(), servizi.posizione(), backupCloud, pendenti,
          navigatore, &servizi.sessione()})),
      _emissione(std::make_unique<Emissione>(ServiziEmissione{
          servizi.conto(),
          [stampa = &servizi.stampaFiscale()](qint64 id) { return stampa->emetti(id); },
          servizi.sessione(), navigatore, pendenti,
          [stampa = &servizi.stampaFiscale()](qint64 id, qint64 z, const QDateTime& data,
                                              qint64 numero, bool riapri) {
              return stampa->annulla(id, z, data, numero, riapri);
          },
          [stampa = &servizi.stampaFiscale()](qint64 id) { return stampa->saldaInterrotto(id); },
          uscitoSu(servizi.stampaFiscale())})) {
    if (backupCloud != nullptr) {
        _ripristino = std::make_unique<RipristinoCloud>(*backupCloud, servizi.db(), navigatore,
                                                        std::move(fine));
    }
    // A receipt a stopped program was printing is asked about once someone
    // logs in; then a Z it made and never recorded is recorded under its own
    // closure before anyone closes again, and told to whoever logged in. The
    // prints first: a receipt they prove belongs to the closure before that Z.
    ChiusuraGiornaliera* chiusura = _chiusura.get();
    _emissione->chiediInterrottiDopoAccesso([chiusura] { chiusura->registraPerse(); });
}

Esiti::~Esiti() = default;

}  // namespace tavolex::esiti
