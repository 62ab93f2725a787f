#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/conto/scheda_cliente.h"
#include "ui/osservazione.h"

class QLabel;
class QPainter;
class QLineEdit;
class QStackedLayout;

// The invoice customer: a searchable list of the active customers, from which
// one is chosen, edited or created (the card, scheda_cliente.h).
namespace tavolex::ui {

// Opens the picker in the navigator of `contesto` and answers the chosen
// customer (or the one just saved by the card), none when it was closed
// without a choice. Answers none at once when `contesto` is no longer shown.
QFuture<std::optional<Cliente>> scegliCliente(QWidget* contesto, const ServiziCliente& servizi);

// The second line of a customer's row: "P.IVA …", "CF …" and the town, those
// present, joined by " · ".
QString dettagliCliente(const Cliente& cliente);

// A customer's name over its details (none when empty), both cut with an
// ellipsis to the area's width and centred together in its height.
void disegnaNomeEDettagli(QPainter& p, const QRect& area, const QFont& base, const QString& nome,
                          const QString& dettagli, QFont::Weight peso, const QColor& coloreNome);

// One customer of the list: the name in bold, the details under it, a pencil
// at the end. A tap on the row chooses it.
class RigaCliente : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kAltezza = 64;

    explicit RigaCliente(QWidget* parent = nullptr);

    // Shows that customer; `ultima` leaves out the divider under it.
    void imposta(const Cliente& cliente, bool ultima);
    const Cliente& cliente() const { return _cliente; }
    const QString& dettagli() const { return _dettagli; }
    QAbstractButton* pulsanteModifica() const { return _modifica; }

    QSize sizeHint() const override { return {320, kAltezza}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Cliente _cliente;
    QString _dettagli;
    bool _ultima = false;
    QAbstractButton* _modifica;
};

// The picker's list. Only the rows in sight exist, reused as it scrolls, so
// a list of thousands costs a new list what a screenful of rows costs.
class ElencoClienti : public QScrollArea {
    Q_OBJECT

public:
    ElencoClienti(std::function<void(const Cliente&)> scegli,
                  std::function<void(const Cliente&)> modifica, QWidget* parent = nullptr);

    // Shows the list; `daCapo` scrolls back to its top, else the scroll stays.
    void imposta(const QList<Cliente>& clienti, bool daCapo);
    const QList<Cliente>& clienti() const { return _clienti; }
    // The rows now in sight, top first.
    QList<RigaCliente*> righe() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _disponi();

    std::function<void(const Cliente&)> _scegli;
    std::function<void(const Cliente&)> _modifica;
    QList<Cliente> _clienti;
    QWidget* _tela;
    QList<RigaCliente*> _righe;
};

// The picker's content: heading, search field, list, "Nuovo cliente". The
// list follows the database while open; every change of the search text
// watches the customers anew, the old watch ended first.
// Thread-safety: UI thread only.
class _SceltaCliente : public QWidget {
    Q_OBJECT

public:
    explicit _SceltaCliente(ServiziCliente servizi, QWidget* parent = nullptr);

    const QString& cerca() const { return _cerca; }
    QLineEdit* campoRicerca() const { return _ricerca; }
    ElencoClienti* elenco() const { return _elenco; }

    // 560 × 560 with the dialog's padding, whatever the list holds.
    QSize sizeHint() const override { return {520, 520}; }
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    // The list shown has changed (a new answer arrived).
    void mostrato();

private:
    void _osserva();
    void _suClienti();
    void _apriScheda(const std::optional<Cliente>& cliente);

    ServiziCliente _servizi;
    QString _cerca;
    Osservazione<QList<Cliente>>* _clienti = nullptr;
    // The next answer is the first for a new search text.
    bool _daCapo = true;

    QLineEdit* _ricerca;
    QStackedLayout* _pila;
    QWidget* _niente;
    ElencoClienti* _elenco;
    QLabel* _vuoto;
};

}  // namespace tavolex::ui
