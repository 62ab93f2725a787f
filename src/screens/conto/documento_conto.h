#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "data/vies.h"

class QWidget;

namespace tavolex::esiti {
class Emissione;
}  // namespace tavolex::esiti

namespace tavolex::ui {

class Navigatore;

namespace conto {

class TipoDocumento;

// The bill page's document: the receipt or invoice switch with the invoice's
// customer, the issue (handed to the application's Emissione, which outlives
// the page), what follows a document, and closing a settled order.
class DocumentoConto : public QObject {
public:
    struct Servizi {
        ContoRepo& conto;
        Vies& vies;
        esiti::Emissione& emissione;
        Navigatore& navigatore;
    };
    // What it asks of the page.
    struct Risposte {
        // A choice changed: the page redraws.
        std::function<void()> cambiato;
        // A document left something to pay: the page resets the other parts
        // and redraws.
        std::function<void()> ricomincia;
        // A document not issued found what is left changed (a document of an
        // earlier attempt recorded): the page drops its parts and split, and
        // offers what is left.
        std::function<void()> daCapo;
    };

    // `schermata` is the bill page of that order: the context of every
    // reply, what closes once the order is settled, and the parent of this
    // object.
    DocumentoConto(qint64 comandaId, Servizi servizi, Risposte risposte, QWidget* schermata);

    // The switch of a new layout, for the page to place.
    TipoDocumento* crea();
    void imposta();

    bool fattura() const { return _fattura; }
    const std::optional<Cliente>& cliente() const { return _cliente; }

    // Issues the document with its customer and type; `resto` is the change
    // to hand back, `presa` keeps the page busy until the end.
    // `residuoCent`: what was left to pay when the part was computed;
    // `tenuti`: the bill named kept documents, which the issue settles first.
    void emetti(NuovoDocumento nuovo, qint64 resto, qint64 residuoCent, bool tenuti,
                std::shared_ptr<void> presa);
    // Closes an order with nothing left to pay, without a document.
    void chiudiSaldato(const Residuo& residuo);

private:
    void _scegliTipo(bool fattura);
    void _scegliCliente();
    // `registrate`: what became of the kept documents its attempt settled.
    void _fatto(qint64 restoCent, std::optional<qint64> numero, const QString& registrate,
                std::shared_ptr<void> presa);
    // `tenute`: what became of kept documents, told after `testo` and for
    // longer, as it takes longer to read.
    void _avviso(const QString& testo, const QString& tenute = {});
    static constexpr int kDurataTenute = 15000;
    // The order is closed: the page closes, naming what pays it; `fine`
    // ends the message (the table freed or not); `tenute` as for _avviso.
    void _chiuso(const QString& fine, qint64 comandaId, const QString& tenute = {});

    qint64 _comandaId;
    Servizi _servizi;
    Risposte _risposte;
    QWidget* _schermata;

    bool _fattura = false;
    std::optional<Cliente> _cliente;

    QPointer<TipoDocumento> _tipo;
};

}  // namespace conto
}  // namespace tavolex::ui
