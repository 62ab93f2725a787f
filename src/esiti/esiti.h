#pragma once

#include <memory>

#include "util/fine_programma.h"

namespace tavolex {
class BackupCloud;
class Servizi;
}  // namespace tavolex

namespace tavolex::ui {
class Navigatore;
class Pendenti;
}  // namespace tavolex::ui

namespace tavolex::esiti {

class ChiusuraGiornaliera;
class Emissione;
class RipristinoCloud;

// The one owner of the outcomes that outlive the pages: the issue of
// documents (the bill's and the archive's), the day close, and the end of a
// cloud restore. The window creates it before the routes and the screens,
// which receive its parts by reference, and destroys it after them.
// Thread-safety: UI thread only.
class Esiti {
public:
    // `navigatore` and `pendenti` are the application's. `backupCloud`
    // (outliving this) is none without the cloud service: the day close then
    // copies to the device only and there is no restore. `fine` is the
    // program's way out after a staged restore.
    Esiti(Servizi& servizi, ui::Navigatore& navigatore, ui::Pendenti& pendenti,
          BackupCloud* backupCloud = nullptr, FineProgramma fine = {});
    ~Esiti();

    Emissione& emissione() const { return *_emissione; }
    ChiusuraGiornaliera& chiusura() const { return *_chiusura; }
    // None without the cloud service.
    RipristinoCloud* ripristino() const { return _ripristino.get(); }
    BackupCloud* backupCloud() const { return _backupCloud; }

private:
    BackupCloud* _backupCloud;
    std::unique_ptr<ChiusuraGiornaliera> _chiusura;
    std::unique_ptr<Emissione> _emissione;
    std::unique_ptr<RipristinoCloud> _ripristino;
};

}  // namespace tavolex::esiti
