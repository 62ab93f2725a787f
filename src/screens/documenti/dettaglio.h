#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"
#include "screens/documenti/documenti_screen.h"

class QAbstractButton;
class QScrollArea;

namespace tavolex::ui {

class Occupato;
struct SceltaAnnullo;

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
// once and again after each of its actions, never by itself.
class _Dettaglio : public QWidget {
    Q_OBJECT

public:
    _Dettaglio(qint64 documentoId, ServiziDocumenti servizi, QWidget* parent = nullptr);

    qint64 documentoId() const { return _id; }
    const std::optional<DocumentoVista>& vista() const { return _vista; }
    bool occupato() const;
    QAbstractButton* bottoneCopia() const { return _copiaB; }
    QAbstractButton* bottoneRiemetti() const { return _riemettiB; }
    QAbstractButton* bottoneAnnulla() const { return _annullaB; }
    // Loads the document again and redraws.
    void _ricarica();

    // The actions of the detail's buttons.
    void _copia();
    void _riemetti();
    void _annulla();

private:
    void _annullaSullaStampante(const SceltaAnnullo& scelta);
    // A failed re-issue or void: the dialog with "OK", then the reload.
    void _nonRiuscito(const QString& titolo, const QString& messaggio);
    void _disegna();
    QWidget* _bottoni(QWidget* parent);
    void _avviso(const QString& testo);

    qint64 _id;
    ServiziDocumenti _servizi;
    std::optional<DocumentoVista> _vista;
    Occupato* _occupato;
    QScrollArea* _area;
    QPointer<QAbstractButton> _copiaB;
    QPointer<QAbstractButton> _riemettiB;
    QPointer<QAbstractButton> _annullaB;
};

}  // namespace tavolex::ui
