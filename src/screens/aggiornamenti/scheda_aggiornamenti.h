#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "screens/aggiornamenti/servizi_aggiornamento.h"

class QLabel;
class QVBoxLayout;

namespace tavolex::ui {

class BottoneBordo;
class BottonePieno;
class Navigatore;
class Occupato;

// The update card of the settings page: the installed version, the last
// check, the newer version with its news when there is one, a button that
// checks the feed at once and the way to the update page. It follows every
// notice of the service. The update page and the notices open in
// `navigatore`, where the settings page is shown.
// Thread-safety: UI thread only.
class SchedaAggiornamenti : public QWidget {
    Q_OBJECT

public:
    SchedaAggiornamenti(ServiziAggiornamento servizi, Navigatore& navigatore,
                        QWidget* parent = nullptr);

    bool inControllo() const;

private:
    void _segui();
    void _cercaOra();

    ServiziAggiornamento _servizi;
    Navigatore& _navigatore;
    Occupato* _controllo;
    QLabel* _versione;
    QLabel* _ultimo;
    // The newer version's row and its news under it.
    QLabel* _nomeDisponibile;
    QLabel* _versioneDisponibile;
    QWidget* _disponibile;
    QVBoxLayout* _layoutDisponibile;
    std::optional<VersioneOnline> _mostrata;
    BottoneBordo* _cerca;
    BottonePieno* _aggiorna;
};

}  // namespace tavolex::ui
