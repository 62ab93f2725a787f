#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/documenti/documenti_screen.h"

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace tavolex::ui {

class AzioniDocumento;

// The whole order behind a share: a collapsed box "Piatti del conto" that
// opens on a tap to list its rows, covers and total.
class _PiattiConto : public QWidget {
    Q_OBJECT

public:
    explicit _PiattiConto(const ComandaVista& vista, QWidget* parent = nullptr);
    bool aperto() const;
    void setAperto(bool aperto);
    QString sottotitolo() const { return _sottotitolo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _sottotitolo;
    QWidget* _corpo;
    QAbstractButton* _testa;
};

// The detail of one document: a fresh one for each id. It loads the document
// once and again after each of its actions, never by itself. A document no
// longer there (recorded in another, given way to the bill made again) runs
// `sparito`, which shows the list again.
class _Dettaglio : public QWidget {
    Q_OBJECT

public:
    // `pagina` is the page the detail shows on: the busy veil of a fiscal
    // action covers it.
    _Dettaglio(qint64 documentoId, ServiziDocumenti servizi, QWidget* pagina,
               std::function<void()> sparito, QWidget* parent = nullptr);

    qint64 documentoId() const { return _id; }
    const std::optional<DocumentoVista>& vista() const { return _vista; }
    bool occupato() const;
    QAbstractButton* bottoneCopia() const;
    QAbstractButton* bottoneRiemetti() const;
    QAbstractButton* bottoneAnnulla() const;
    // Loads the document again and redraws.
    void _ricarica();

private:
    void _disegna();
    // Names what the printer holds to void before this document's next issue.
    void _caricaDaAnnullare();

    qint64 _id;
    ServiziDocumenti _servizi;
    std::function<void()> _sparito;
    std::optional<DocumentoVista> _vista;
    // The paragraph naming it, empty for none; `_caricamento` tells an answer
    // of an earlier load from the last one's.
    QString _daAnnullare;
    int _caricamento = 0;
    QPointer<QLabel> _notaDaAnnullare;
    AzioniDocumento* _azioni;
    QScrollArea* _area;
};

}  // namespace tavolex::ui
