#pragma once

#include "util/globale.h"

namespace tavolex {

class ZeltoRepo;
class StampaCucina;
class ContoRepo;
class StampaFiscale;
class ListinoRepo;
class CantinaRepo;
class AnalisiRepo;
class SaleTavoliRepo;
class OperatoriRepo;
class Sessione;
class BackupCloud;
class Aggiornamenti;

// The process-wide services, each given once by the start-up (Servizi with
// `pubblica`), in this order, and never replaced. Screens reach data and
// printers through them; the VIES client is vies() (data/vies.h).
inline Globale<ZeltoRepo> repo{"repo"};
inline Globale<StampaCucina> stampaCucina{"stampaCucina"};
inline Globale<ContoRepo> conto{"conto"};
inline Globale<StampaFiscale> stampaFiscale{"stampaFiscale"};
inline Globale<ListinoRepo> listino{"listino"};
inline Globale<CantinaRepo> cantina{"cantina"};
inline Globale<AnalisiRepo> analisi{"analisi"};
inline Globale<SaleTavoliRepo> saleTavoli{"saleTavoli"};
inline Globale<OperatoriRepo> operatori{"operatori"};
inline Globale<Sessione> sessione{"sessione"};
// Given by the background services (ServiziSfondoReali with `pubblica`) once
// the database is open.
inline Globale<BackupCloud> backupCloud{"backupCloud"};
inline Globale<Aggiornamenti> aggiornamenti{"aggiornamenti"};

}  // namespace tavolex
