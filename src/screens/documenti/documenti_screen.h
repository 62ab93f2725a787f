#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "fiscale/stampa_fiscale.h"
#include "stampa/stampa_cucina.h"
#include "ui/chiedi_permesso.h"
#include "ui/osservazione.h"
#include "util/clock.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tavolex::esiti {
class Emissione;
}  // namespace tavolex::esiti

namespace tavolex::ui {

class Navigatore;
class SegueTablet;
class _Dettaglio;
class _ElencoDocumenti;
class _Testata;

// What the documents archive works with.
struct ServiziDocumenti {
    ContoRepo& conto;
    // The application's: re-issues and voids are seen through there, the
    // "did it come out?" question included, whatever happens to the screen.
    esiti::Emissione& emissione;
    StampaCucina& stampaCucina;
    // The application's navigator: the phone's detail pages go there.
    Navigatore& navigatore;
    ChiediPermesso permesso;
    std::shared_ptr<Clock> clock;
};

// The documents section: the fiscal documents of one business day, newest
// first, with the day's takings, and the detail of one document with its
// actions. The list follows the database; the detail loads again after an
// action or when another document is chosen.
class DocumentiScreen : public QWidget {
    Q_OBJECT

public:
    explicit DocumentiScreen(ServiziDocumenti servizi, QWidget* parent = nullptr);
    ~DocumentiScreen() override;

    // The business day of the screen's creation, kept while it lives.
    QDate oggi() const { return _oggi; }
    QDate giorno() const { return _giorno; }
    std::optional<qint64> selezione() const { return _selezione; }
    // The day's entries once they arrived.
    const std::optional<QList<DocumentoElenco>>& elenco() const;
    // The tablet panel's detail, when a document is chosen.
    _Dettaglio* dettaglio() const;
    _ElencoDocumenti* elencoDocumenti() const { return _righe; }

    // Shows another day: a fresh watch of its list, no selection.
    void _vai(const QDate& giorno);
    // Opens a document: the tablet's selection, or a page of its own on a phone.
    void _apri(const DocumentoElenco& voce);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _osserva();
    void _ricostruisci();
    void _suElenco();
    void _aggiornaPannello();
    // No selection: the tablet's panel asks for a document again.
    void _mostraElenco();
    // The tablet's detail lost its document: what stands for its sale now, or none.
    void _segui(const std::optional<Documento>& erede, const QString& accaduto);
    // The phone's page of a document: its detail, replaced by what stands for
    // the sale once the document is gone; the page closes when nothing does.
    static _Dettaglio* _dettaglioSuPagina(const ServiziDocumenti& servizi, QWidget* pagina,
                                          QLabel* titolo, qint64 id);
    void _scegliGiorno();

    ServiziDocumenti _servizi;
    QDate _oggi;
    QDate _giorno;
    std::optional<qint64> _selezione;
    Osservazione<QList<DocumentoElenco>>* _elenco = nullptr;

    SegueTablet* _tablet;
    QVBoxLayout* _colonna;
    QPointer<QWidget> _corpo;
    _Testata* _testata = nullptr;
    _ElencoDocumenti* _righe = nullptr;
    QWidget* _pannello = nullptr;
    QVBoxLayout* _pannelloLayout = nullptr;
    QPointer<_Dettaglio> _dettaglio;
    QPointer<QWidget> _vuotoPannello;
};

}  // namespace tavolex::ui
