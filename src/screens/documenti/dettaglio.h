#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "data/documento_seguito.h"
#include "screens/documenti/documenti_screen.h"
#include "ui/osservazione.h"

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

// The detail of one document: a fresh one for each id. It follows the
// document as the database changes, its state, text and actions with it.
// Once the document is gone (recorded in another, given way to the bill made
// again) it runs `sparito` with what now stands for its sale, if anything,
// and what happened, for the cashier; its owner shows that instead.
class _Dettaglio : public QWidget {
    Q_OBJECT

public:
    using Sparito =
        std::function<void(const std::optional<Documento>& erede, const QString& accaduto)>;

    // `pagina` is the page the detail shows on: the busy veil of a fiscal
    // action covers it.
    _Dettaglio(qint64 documentoId, ServiziDocumenti servizi, QWidget* pagina, Sparito sparito,
               QWidget* parent = nullptr);

    qint64 documentoId() const { return _id; }
    const std::optional<DocumentoVista>& vista() const { return _vista; }
    bool occupato() const;
    QAbstractButton* bottoneCopia() const;
    QAbstractButton* bottoneRiemetti() const;
    QAbstractButton* bottoneAnnulla() const;
    // Set after construction where the owner needs the detail to answer.
    void setSparito(Sparito sparito) { _sparito = std::move(sparito); }
    // A note on what became of a kept document, shown at the top of the
    // detail while it lives: the one it showed, or the one it follows on.
    void setAccaduto(const QString& accaduto);
    // Shows the document as last read, and reads the printer's journal again.
    void _ricarica();

private:
    // What the watch read last, shown when something changed (or `forza`)
    // and no action runs; the owner told once the document is gone.
    void _applica(bool forza);
    void _disegna();
    // Names what the printer holds to void before this document's next issue.
    void _caricaDaAnnullare();

    qint64 _id;
    ServiziDocumenti _servizi;
    Sparito _sparito;
    Osservazione<DocumentoSeguito>* _seguito;
    std::optional<DocumentoVista> _vista;
    // Why its order no longer owes it, as shown; empty when it does.
    QString _nonDovuto;
    // Its order's documents as last seen with it.
    QList<Documento> _delConto;
    // The closures it may lie in when no record holds it, as shown.
    std::optional<std::pair<qint64, qint64>> _senzaChiusura;
    bool _finito = false;
    // The paragraph naming it, empty for none; `_caricamento` tells an answer
    // of an earlier load from the last one's.
    QString _daAnnullare;
    int _caricamento = 0;
    QPointer<QLabel> _notaDaAnnullare;
    QString _accaduto;
    QPointer<QLabel> _notaAccaduto;
    QPointer<_PiattiConto> _piatti;
    AzioniDocumento* _azioni;
    QScrollArea* _area;
};

}  // namespace tavolex::ui
