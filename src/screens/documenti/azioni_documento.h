#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/documenti/documenti_screen.h"

class QAbstractButton;
class QWidget;

namespace tavolex::ui {

class Occupato;
class VeloOccupato;
struct SceltaAnnullo;

// The archive detail's three actions: a non-fiscal copy, a new attempt at a
// document that never reached the fiscal printer, and the void of a printed
// receipt. One at a time: their buttons grey while one runs, and a fiscal
// one covers the page with the busy veil until its outcome is recorded (a
// silent printer may take a minute and more).
class AzioniDocumento : public QObject {
public:
    // `vista` is the detail's document as last loaded (none while it loads)
    // and `ricarica` loads it again. `dettaglio` is the context of every
    // reply and the parent of this object; `pagina` is what the veil covers.
    AzioniDocumento(qint64 documentoId, const std::optional<DocumentoVista>& vista,
                    ServiziDocumenti servizi, std::function<void()> ricarica, QWidget* pagina,
                    QWidget* dettaglio);
    ~AzioniDocumento() override;

    // The buttons and notes that fit the loaded document.
    QWidget* bottoni(QWidget* parent);

    // Why the order no longer owes the loaded document (empty: it does):
    // then no "Riemetti" is offered, and the reason shows instead.
    void nonDovuto(const QString& perche) { _nonDovuto = perche; }

    bool occupato() const;
    // Signals the end of an action: what changed meanwhile shows then.
    Occupato* occupazione() const { return _occupato; }
    // Raised while a failed action's message waits for its "OK".
    Occupato* esitoInLettura() const { return _esito; }
    QAbstractButton* bottoneCopia() const { return _copiaB; }
    QAbstractButton* bottoneRiemetti() const { return _riemettiB; }
    QAbstractButton* bottoneAnnulla() const { return _annullaB; }

    void copia();
    void riemetti();
    void annulla();

private:
    // The busy mark of a fiscal action, with the veil showing `testo`.
    std::shared_ptr<void> _prendiFiscale(const QString& testo);
    void _annullaSullaStampante(const SceltaAnnullo& scelta);
    // The re-issue's confirmation; `daAnnullare`: what the printer still
    // holds to void first, named, or empty.
    void _confermaRiemissione(const QString& daAnnullare);
    // A failed re-issue or void: the dialog with "OK", then the reload.
    void _nonRiuscito(const QString& titolo, const QString& messaggio);
    void _avviso(const QString& testo);

    qint64 _id;
    const std::optional<DocumentoVista>& _vista;
    ServiziDocumenti _servizi;
    std::function<void()> _ricarica;
    QWidget* _dettaglio;
    Occupato* _occupato;
    Occupato* _esito;
    QPointer<VeloOccupato> _velo;
    QPointer<QAbstractButton> _copiaB;
    QPointer<QAbstractButton> _riemettiB;
    QPointer<QAbstractButton> _annullaB;
    QString _nonDovuto;
};

}  // namespace tavolex::ui
