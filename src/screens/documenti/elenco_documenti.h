#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"

class QLabel;
class QPainter;
class QScrollArea;
class QStackedLayout;

namespace tavolex::ui {

class Progresso;

// A grey text in the middle of the space it is given (an empty list, an empty panel).
QWidget* testoAlCentro(const QString& testo, QWidget* parent);

// The badge of a fiscal state: "Emesso", "Annullato" or "Non emesso" in a pill.
class _Stato : public QWidget {
    Q_OBJECT

public:
    explicit _Stato(const QString& statoFiscale, QWidget* parent = nullptr);
    QString testo() const { return _testo; }
    QSize sizeHint() const override;

    // The badge's text and colours for a fiscal state.
    static QString testoDi(const QString& statoFiscale);
    static QColor coloreTesto(const QString& statoFiscale);
    static QColor coloreFondo(const QString& statoFiscale);
    // The pill drawn with its right edge at `destra`, vertically at `alto`;
    // answers its width.
    static qreal disegna(QPainter& p, const QFont& base, qreal destra, qreal alto,
                         const QString& statoFiscale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _stato;
    QString _testo;
};

// One document of the day's list, painted in one widget: its time, name and
// number, table and payments, amount and, when not printed, its badge.
class _RigaDocumento : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kAltezza = 68;

    _RigaDocumento(const DocumentoElenco& voce, bool selezionata, QWidget* parent = nullptr);
    // New data in place; repaints only when something changed.
    void imposta(const DocumentoElenco& voce, bool selezionata);

    const DocumentoElenco& voce() const { return _voce; }
    bool selezionata() const { return _selezionata; }
    QString ora() const { return _ora; }
    QString nome() const { return _nome; }
    QString sottotitolo() const { return _sotto; }
    QString importo() const { return _importo; }
    // The badge's text, empty for a printed document.
    QString stato() const;

    static QString nomeDi(const Documento& documento);
    // The list's: "Scontrino n. 0042-0001", the closure with the number.
    static QString nomeInElenco(const Documento& documento);
    static QString sottotitoloDi(const DocumentoElenco& voce);
    static QString importoDi(const Documento& documento);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Chosen by the list, never by a tap of its own.
    void nextCheckState() override {}

private:
    void _testi();

    DocumentoElenco _voce;
    bool _selezionata;
    QString _ora;
    QString _nome;
    QString _sotto;
    QString _importo;
};

// The day's list: a progress mark before the first answer, the empty text,
// or the rows, reused by document id from one answer to the next.
class _ElencoDocumenti : public QWidget {
    Q_OBJECT

public:
    using Tocco = std::function<void(const DocumentoElenco&)>;

    _ElencoDocumenti(Tocco tocco, int margine, QWidget* parent = nullptr);

    // None: still waiting for the first answer.
    void imposta(const std::optional<QList<DocumentoElenco>>& voci,
                 std::optional<qint64> selezione);
    void setSelezione(std::optional<qint64> selezione);

    _RigaDocumento* riga(qint64 documentoId) const { return _righe.value(documentoId); }
    QList<_RigaDocumento*> righe() const;
    QScrollArea* area() const { return _area; }
    bool inAttesa() const;
    bool vuoto() const;

private:
    void _disponi();

    Tocco _tocco;
    int _margine;
    QStackedLayout* _pile;
    Progresso* _progresso;
    QWidget* _vuoto;
    QScrollArea* _area;
    QWidget* _tela;
    QList<qint64> _ordine;
    QHash<qint64, _RigaDocumento*> _righe;
    std::optional<qint64> _selezione;
};

}  // namespace tavolex::ui
