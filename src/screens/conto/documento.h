#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"

// The bill screen's document pieces: the receipt or invoice switch with the
// invoice's customer box, and the change dialog.
namespace tavolex::ui {

class Navigatore;
class Segmenti;

namespace conto {

// The invoice's customer, tappable as a whole: a business icon, the text and
// "Scegli" or "Cambia" at the right. Without a customer its border, icon and
// text "Scegli il cliente della fattura" are red; with one, the name in bold
// and "P.IVA …" (else "CF …") under it.
class CasellaCliente : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kAltezza = 64;

    explicit CasellaCliente(QWidget* parent = nullptr);
    void imposta(const std::optional<Cliente>& cliente);
    // The second line, empty without a customer.
    const QString& dettaglio() const { return _dettaglio; }
    // "Scegli" or "Cambia".
    const QString& invito() const { return _invito; }

    QSize sizeHint() const override { return {320, kAltezza}; }
    QSize minimumSizeHint() const override { return {200, kAltezza}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _conCliente = false;
    QString _dettaglio;
    QString _invito;
};

// "Scontrino" | "Fattura" across the width and, for an invoice, the customer box.
class TipoDocumento : public QWidget {
    Q_OBJECT

public:
    TipoDocumento(std::function<void(bool fattura)> suTipo, std::function<void()> suCliente,
                  QWidget* parent = nullptr);
    void imposta(bool fattura, const std::optional<Cliente>& cliente);
    Segmenti* segmenti() const { return _segmenti; }
    CasellaCliente* casella() const { return _casella; }

private:
    Segmenti* _segmenti;
    CasellaCliente* _casella;
};

// The dialog "Resto": the change in large green figures and "Fatto".
// Answered when it closes, however it closes: true from "Fatto", none when
// dismissed.
QFuture<std::optional<bool>> apriResto(Navigatore& navigatore, qint64 restoCent);

}  // namespace conto
}  // namespace tavolex::ui
