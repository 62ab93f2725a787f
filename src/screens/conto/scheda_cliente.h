#pragma once

#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"
#include "data/vies.h"

class QBoxLayout;
class QLabel;
class QLineEdit;

// The customer card: creates or edits an invoice customer, can fill name and
// address from VIES by VAT number, and answers the customer as stored.
namespace tavolex::ui {

class Navigatore;
class BottonePieno;
class CampoPiva;
class RigaStato;

// What the customer picker and card work with.
struct ServiziCliente {
    ContoRepo& conto;
    // The VAT-number lookup of the services.
    Vies& vies;
    // Where the picker and the card open.
    Navigatore& navigatore;
};

// The keys of the card's nine fields.
inline const QStringList kCampiCliente = {
    QStringLiteral("ragione"),   QStringLiteral("piva"), QStringLiteral("cf"),
    QStringLiteral("indirizzo"), QStringLiteral("cap"),  QStringLiteral("citta"),
    QStringLiteral("provincia"), QStringLiteral("sdi"),  QStringLiteral("pec")};

// The card's field checks on the fields' texts (by key, each trimmed first):
// field key -> message, one per field that refuses; empty when all pass. The
// VAT number's check digit is not among them.
QMap<QString, QString> controllaCliente(const QMap<QString, QString>& testi);

// The write record of the fields' texts: trimmed, empty ones as a given null;
// tax code, province and SDI code in capitals; SDI "0000000" when neither SDI
// nor PEC is given. Id, uuid, country, e-mail and active flag stay absent.
ClientiCompanion recordCliente(const QMap<QString, QString>& testi);

// The card's content. The VIES lookup of a card that has closed touches
// nothing: its continuation is dropped with the card.
// Thread-safety: UI thread only.
class _SchedaCliente : public QWidget {
    Q_OBJECT

public:
    _SchedaCliente(ServiziCliente servizi, std::optional<Cliente> cliente,
                   QWidget* parent = nullptr);

    // Opens the card as a dialog; answers the customer as stored after
    // "Salva e usa", none after "Annulla" or a tap outside.
    static QFuture<std::optional<Cliente>> apri(Navigatore& navigatore,
                                                const ServiziCliente& servizi,
                                                const std::optional<Cliente>& cliente);

    QLineEdit* campo(const QString& chiave) const { return _campi.value(chiave); }
    // A VIES lookup is running.
    bool occupato() const { return _occupato; }
    // The status line of the last lookup, and whether it reports success.
    const std::optional<QString>& messaggio() const { return _messaggio; }
    bool successo() const { return _successo; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    // The VAT number and the tax code side by side while the VAT field
    // still shows 11 digits whole, one above the other below that.
    void _disponiPiva();
    QWidget* _casella(const QString& chiave, const QString& etichetta, QLineEdit* campo);
    QMap<QString, QString> _testi() const;
    // The VAT field without any white space.
    QString _piva() const;
    // Runs the field checks and shows their messages; true when all pass.
    bool _controlla();
    // While a field is filled: takes away the check messages shown that no
    // longer describe what is typed. A new fault waits for the save.
    void _ritiraErrori();
    void _salva();
    void _salvataggioFallito(const Errore& errore);
    void _cercaSuVies();
    void _risposta(const DatiVies& dati);
    // A lookup's end, whatever its outcome.
    void _finita();
    void _pivaCambiata();
    void _stato(const QString& messaggio, bool successo);
    void _ridisegna();

    ServiziCliente _servizi;
    std::optional<Cliente> _cliente;
    // A new customer inserted by a save whose read-back then failed: a
    // second save updates it instead of inserting it again.
    std::optional<qint64> _inserito;

    QMap<QString, QLineEdit*> _campi;
    QMap<QString, QLabel*> _errori;
    bool _occupato = false;
    bool _salvando = false;
    std::optional<QString> _messaggio;
    bool _successo = false;
    std::optional<QString> _ultimaPiva;
    // The number the status message speaks of: another number in the field clears it.
    QString _pivaMessaggio;

    CampoPiva* _campoPiva = nullptr;
    QWidget* _modulo = nullptr;
    QBoxLayout* _rigaPiva = nullptr;
    RigaStato* _rigaStato = nullptr;
    QLabel* _errore = nullptr;
    BottonePieno* _salvaPulsante = nullptr;
};

}  // namespace tavolex::ui
