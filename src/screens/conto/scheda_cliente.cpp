/*
 * Runs the dialog that adds or edits a customer for an invoice and answers with the customer as
 * stored. A VAT number typed in or the VIES button leads to _cercaSuVies; the answer passes
 * through _risposta, which fills the fields, and _finita, which ends the lookup, before _ridisegna
 * updates ring and message. Saving goes from controllaCliente through recordCliente to the
 * repository, then reads the record back and closes the card with it. The keys given to _casella
 * tie fields, error lines, rules and record together, so they must match. _occupato and _salvando
 * each keep their own operation from starting twice.
 */
#include "screens/conto/scheda_cliente.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <utility>

#include "ui/area_modulo.h"
#include "ui/asincrono.h"
#include "ui/bottone_icona.h"
#include "ui/campo_ricerca.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/modulo.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// The card is 560 wide with its padding.
constexpr int kLarghezza = 520;
constexpr int kAltezzaCampo = 48;
constexpr int kSpinner = 24;

// These five messages are also handed to RigaStato in the card's constructor, which keeps room for
// the tallest; a taller one added here without being listed there would move the fields when it
// shows.
const QString kNonValida = QStringLiteral("Partita IVA non valida: controlla le 11 cifre.");
const QString kCerco = QStringLiteral("Cerco la partita IVA su VIES…");
const QString kNonAttiva = QStringLiteral(
    "Per VIES questa partita IVA non è attiva: controlla il numero o compila a mano.");
const QString kDatiVies =
    QStringLiteral("Dati presi da VIES: controllali e aggiungi codice SDI o PEC.");
const QString kSenzaNome =
    QStringLiteral("Partita IVA attiva, ma VIES non dà nome e indirizzo: compilali a mano.");
// Seven characters, the length controllaCliente asks of a code, so a customer stored with it
// passes the check when edited again.
const QString kCodiceVuoto = QStringLiteral("0000000");

// True for exactly that many digits from 0 to 9: "00100" passes for 5, "0010" and "0010A" do not.
// An empty text never matches, even for 0 digits.
bool cifre(const QString& testo, int quante) {
    static const QRegularExpression soloCifre(QStringLiteral("^[0-9]+$"));
    return testo.size() == quante && soloCifre.match(testo).hasMatch();
}

// The field's trimmed text, or none when that is empty.
std::optional<QString> valore(const QMap<QString, QString>& testi, const QString& chiave) {
    const QString t = testi.value(chiave).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::optional<QString> maiuscolo(std::optional<QString> testo) {
    if (testo) *testo = testo->toUpper();
    return testo;
}

// The message of a failed VIES lookup, none for a failure of another kind.
std::optional<QString> messaggioVies(const Errore& errore) {
    // The exception's type is found by throwing it again: a ViesException gives its message, and
    // the last clause swallows the rest, so nothing leaves this function.
    try {
        errore.rilancia();
    } catch (const ViesException& e) {
        return e.messaggio();
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

// The VAT field, with the VIES button at its end, or the small spinning ring
// standing in its place while a lookup runs.
class CampoPiva : public QLineEdit {
public:
    explicit CampoPiva(std::function<void()> cerca) {
        _cerca = new BottoneIcona(
            Icona::travelExplore, QStringLiteral("Cerca su VIES"),
            [] { return QColor::fromRgba(C.petrolio); }, this);
        _cerca->setObjectName(QStringLiteral("cerca_vies"));
        connect(_cerca, &QAbstractButton::clicked, this, std::move(cerca));
        _ruota = new Progresso(this);
        _ruota->setObjectName(QStringLiteral("vies_in_corso"));
        _ruota->setFixedSize(kSpinner, kSpinner);
        _ruota->hide();
        setTextMargins(0, 0, _cerca->width() - 8, 0);
    }

    void occupato(bool si) {
        _cerca->setVisible(!si);
        _ruota->setVisible(si);
    }

    // The narrowest width at which a number of 11 digits shows whole.
    int larghezzaPiena() const {
        // What the field takes up besides its text room, plus eleven zeros and one spare pixel.
        // With a field 300 wide, 250 of it for text and zeros 9 wide, that is 50 + 99 + 1 = 150.
        // The sum does not grow with the field, so _disponiPiva can use it in either arrangement.
        return width() - larghezzaTesto(*this) +
               fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) + 1;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        _cerca->move(width() - _cerca->width() - 2, (height() - _cerca->height()) / 2);
        // The ring is centred on the button's middle: in a field 300 wide with a button 48 wide,
        // the button starts at 250, its middle is 274 and the ring starts at 262.
        const int centro = width() - 2 - _cerca->width() / 2;
        _ruota->move(centro - kSpinner / 2, (height() - kSpinner) / 2);
    }

private:
    QAbstractButton* _cerca;
    Progresso* _ruota;
};

// The status line of the last lookup: an icon and the message, green with a
// check mark for a success, grey with an information icon otherwise. Its
// room is kept while no message shows, as tall as the tallest of the card's
// messages at its width: a message that comes while the staff type moves no
// field under their fingers.
class RigaStato : public QWidget {
public:
    explicit RigaStato(QStringList riservati) : _riservati(std::move(riservati)) {
        setObjectName(QStringLiteral("stato_vies"));
        // Laid out by hand: the height is the room kept, not the message's.
        _icona = new Sfondo(
            [this](QPainter& p, const QRect& r) {
                disegnaIcona(p, QRectF(r), _successo ? Icona::check : Icona::info, colore());
            },
            this);
        _icona->setFixedSize(kIcona, kIcona);
        _testo = etichetta({}, Testo::secondario, colori::kTestoSecondario, QFont::Normal, this);
        _testo->setObjectName(QStringLiteral("messaggio_vies"));
        _testo->setWordWrap(true);
        _testo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        colora(_testo, [this] { return colore(); });
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Fixed);
        politica.setHeightForWidth(true);
        // Without this the layout would give the row's room away at hide(), and the fields below
        // would move when a message appears.
        politica.setRetainSizeWhenHidden(true);
        setSizePolicy(politica);
        hide();
    }

    void imposta(const std::optional<QString>& messaggio, bool successo) {
        // Set first, since colore() reads it for the text's palette and the icon below.
        _successo = successo;
        setVisible(messaggio.has_value());
        _testo->setText(messaggio.value_or(QString()));
        QPalette p = _testo->palette();
        p.setColor(QPalette::WindowText, colore());
        _testo->setPalette(p);
        _icona->update();
        // Only a message longer than any of the card's own asks for more.
        updateGeometry();
        disponi();
    }

    QColor colore() const { return _successo ? colori::successo() : colori::testoSecondario(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override {
        const int testo = larghezzaTesto(larghezza);
        const QFontMetrics fm(_testo->font());
        int alto = kIcona;
        // The message shown is measured with the reserved ones, so the text of a failed lookup,
        // which is not in that list, gets enough room as well.
        for (const QString& t : _riservati + QStringList{_testo->text()}) {
            alto = std::max(
                alto, fm.boundingRect(QRect(0, 0, testo, 100000), Qt::TextWordWrap, t).height());
        }
        return alto + 2 * kMargine;
    }
    QSize sizeHint() const override {
        return {kLarghezza, heightForWidth(width() > 0 ? width() : kLarghezza)};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        disponi();
    }

private:
    static constexpr int kMargine = spazio::fine;
    static constexpr int kIcona = 20;
    static constexpr int kSpazio = spazio::normale;

    // At least 1, since a row narrower than icon and gap would give a negative width.
    static int larghezzaTesto(int larghezza) { return std::max(1, larghezza - kIcona - kSpazio); }

    void disponi() {
        _icona->move(0, kMargine);
        const int larghezza = larghezzaTesto(width());
        _testo->setGeometry(kIcona + kSpazio, kMargine, larghezza,
                            std::max(1, height() - 2 * kMargine));
    }

    QStringList _riservati;
    Sfondo* _icona;
    QLabel* _testo;
    bool _successo = false;
};

// ---- Pure rules

QMap<QString, QString> controllaCliente(const QMap<QString, QString>& testi) {
    // Each rule looks at the trimmed text, so a field of blanks counts as empty. An empty result
    // means that the form can be saved.
    const auto t = [&](const QString& chiave) { return testi.value(chiave).trimmed(); };
    QMap<QString, QString> errori;
    const QString piva = t(QStringLiteral("piva"));
    const QString cf = t(QStringLiteral("cf"));
    // One of the two numbers is enough; with neither, the message stands under the VAT field only.
    if (piva.isEmpty() && cf.isEmpty()) {
        errori.insert(QStringLiteral("piva"), QStringLiteral("P.IVA o codice fiscale"));
    } else if (!piva.isEmpty() && !cifre(piva, 11)) {
        errori.insert(QStringLiteral("piva"), QStringLiteral("11 cifre"));
    }
    // Empty passes here, since the rule above has dealt with both being missing; otherwise only
    // the length is looked at.
    if (cf.size() != 0 && cf.size() != 11 && cf.size() != 16) {
        errori.insert(QStringLiteral("cf"), QStringLiteral("16 caratteri (o 11 cifre)"));
    }
    if (t(QStringLiteral("ragione")).isEmpty()) {
        errori.insert(QStringLiteral("ragione"), QStringLiteral("Obbligatoria"));
    }
    const QString cap = t(QStringLiteral("cap"));
    if (!cap.isEmpty() && !cifre(cap, 5)) {
        errori.insert(QStringLiteral("cap"), QStringLiteral("5 cifre"));
    }
    const qsizetype provincia = t(QStringLiteral("provincia")).size();
    if (provincia != 0 && provincia != 2) {
        errori.insert(QStringLiteral("provincia"), QStringLiteral("2 lettere"));
    }
    const qsizetype sdi = t(QStringLiteral("sdi")).size();
    if (sdi != 0 && sdi != 7) errori.insert(QStringLiteral("sdi"), QStringLiteral("7 caratteri"));
    return errori;
}

ClientiCompanion recordCliente(const QMap<QString, QString>& testi) {
    const auto v = [&](const char* chiave) { return valore(testi, QString::fromLatin1(chiave)); };
    // Read before the SDI code, whose default depends on it: a blank code stays none when there is
    // a PEC and becomes 0000000 when there is not, while "ab12cd3" is stored as "AB12CD3".
    const std::optional<QString> pec = v("pec");
    std::optional<QString> sdi = maiuscolo(v("sdi"));
    // Without either, the invoice goes to the customer's tax drawer.
    if (!sdi && !pec) sdi = kCodiceVuoto;
    // Blank fields go in as none, not as empty strings. Nothing is checked here, so _salva calls
    // _controlla first.
    ClientiCompanion record;
    record.ragioneSociale = v("ragione");
    record.partitaIva = v("piva");
    record.codiceFiscale = maiuscolo(v("cf"));
    record.indirizzo = v("indirizzo");
    record.cap = v("cap");
    record.citta = v("citta");
    record.provincia = maiuscolo(v("provincia"));
    record.codiceSdi = sdi;
    record.pec = pec;
    return record;
}

// ---- The card

_SchedaCliente::_SchedaCliente(ServiziCliente servizi, std::optional<Cliente> cliente,
                               QWidget* parent)
    : QWidget(parent), _servizi(servizi), _cliente(std::move(cliente)) {
    setObjectName(QStringLiteral("scheda_cliente"));
    setMaximumWidth(kLarghezza);

    // The title and the buttons stay; the form between them scrolls when the
    // window is too short for it.
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->setSpacing(spazio::normale);
    esterno->addWidget(etichettaTitolo(
        _cliente ? QStringLiteral("Modifica cliente") : QStringLiteral("Nuovo cliente"),
        Testo::titoloScheda));
    esterno->addSpacing(spazio::stretto);

    auto* modulo = new QWidget;
    auto* colonna = new QVBoxLayout(modulo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    // One row of fields, each with its stretch: 1, 2, 1 gives the middle one about half the width.
    // Aligned to the top, the fields stay level when an error line opens under one of them.
    const auto riga = [colonna](std::initializer_list<std::pair<QWidget*, int>> caselle) {
        auto* r = new QHBoxLayout;
        r->setSpacing(spazio::comodo);
        for (const auto& [casella, peso] : caselle) r->addWidget(casella, peso, Qt::AlignTop);
        colonna->addLayout(r);
    };
    const auto semplice = [](Qt::InputMethodHints suggerimenti = Qt::ImhNone) {
        auto* campo = new QLineEdit;
        campo->setInputMethodHints(suggerimenti);
        return campo;
    };

    _campoPiva = new CampoPiva([this] { _cercaSuVies(); });
    _campoPiva->setInputMethodHints(Qt::ImhDigitsOnly);
    _rigaPiva = new QBoxLayout(QBoxLayout::LeftToRight);
    _rigaPiva->setSpacing(spazio::comodo);
    _rigaPiva->addWidget(
        _casella(QStringLiteral("piva"), QStringLiteral("Partita IVA"), _campoPiva), 1,
        Qt::AlignTop);
    _rigaPiva->addWidget(_casella(QStringLiteral("cf"), QStringLiteral("Codice fiscale"),
                                  semplice(Qt::ImhNoPredictiveText)),
                         1, Qt::AlignTop);
    colonna->addLayout(_rigaPiva);
    _rigaStato = new RigaStato({kNonValida, kCerco, kNonAttiva, kDatiVies, kSenzaNome});
    colonna->addWidget(_rigaStato);
    riga({{_casella(QStringLiteral("ragione"), QStringLiteral("Ragione sociale o nome *"),
                    semplice()),
           1}});
    riga({{_casella(QStringLiteral("indirizzo"), QStringLiteral("Indirizzo"), semplice()), 1}});
    riga({{_casella(QStringLiteral("cap"), QStringLiteral("CAP"), semplice(Qt::ImhDigitsOnly)), 1},
          {_casella(QStringLiteral("citta"), QStringLiteral("Città"), semplice()), 2},
          {_casella(QStringLiteral("provincia"), QStringLiteral("Prov."), semplice()), 1}});
    riga({{_casella(QStringLiteral("sdi"), QStringLiteral("Codice SDI"),
                    semplice(Qt::ImhNoPredictiveText)),
           1},
          {_casella(QStringLiteral("pec"), QStringLiteral("PEC"),
                    semplice(Qt::ImhEmailCharactersOnly)),
           2}});
    auto* nota = etichetta(QStringLiteral("Senza codice SDI né PEC la fattura va al cassetto "
                                          "fiscale del cliente (codice 0000000)."),
                           Testo::didascalia, colori::kTestoSecondario);
    nota->setWordWrap(true);
    colonna->addWidget(nota);
    _errore = rigaErrore(QStringLiteral("errore_scheda"));
    colonna->addWidget(_errore);
    esterno->addWidget(new AreaModulo(modulo, kLarghezza), 1);
    _modulo = modulo;
    // Installed after the VAT row exists, as each resize of the form leads to _disponiPiva, which
    // uses that row.
    modulo->installEventFilter(this);

    esterno->addSpacing(spazio::stretto);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    pulsanti->addStretch(1);
    pulsanti->addWidget(new BottoneBordo(
        QStringLiteral("Annulla"), [this] { Sovrapposizione::chiudiDi(this); }, 48));
    _salvaPulsante = new BottonePieno(
        QStringLiteral("Salva e usa"), std::nullopt, [this] { _salva(); }, 48);
    pulsanti->addWidget(_salvaPulsante);
    esterno->addLayout(pulsanti);

    if (_cliente) {
        const Cliente& c = *_cliente;
        // Each key must be one registered by _casella above: an unknown one would give a null
        // field to write to.
        const std::pair<const char*, std::optional<QString>> valori[] = {
            {"ragione", c.ragioneSociale}, {"piva", c.partitaIva}, {"cf", c.codiceFiscale},
            {"indirizzo", c.indirizzo},    {"cap", c.cap},         {"citta", c.citta},
            {"provincia", c.provincia},    {"sdi", c.codiceSdi},   {"pec", c.pec}};
        for (const auto& [chiave, testo] : valori) {
            _campi.value(QString::fromLatin1(chiave))->setText(testo.value_or(QString()));
        }
    }
    // Connected only after the stored values are in, so filling the form does not count as typing
    // a VAT number.
    connect(_campoPiva, &QLineEdit::textChanged, this, [this] { _pivaCambiata(); });
    _ridisegna();
}

QFuture<std::optional<Cliente>> _SchedaCliente::apri(Navigatore& navigatore,
                                                     const ServiziCliente& servizi,
                                                     const std::optional<Cliente>& cliente) {
    return apriDialogo<Cliente>(navigatore, new Dialogo(new _SchedaCliente(servizi, cliente)));
}

QSize _SchedaCliente::sizeHint() const {
    return {kLarghezza, QWidget::sizeHint().height()};
}

bool _SchedaCliente::eventFilter(QObject* oggetto, QEvent* event) {
    if (oggetto == _modulo && event->type() == QEvent::Resize) _disponiPiva();
    return QWidget::eventFilter(oggetto, event);
}

void _SchedaCliente::_disponiPiva() {
    const QMargins m = _modulo->layout()->contentsMargins();
    // Half the form's inner width, what each field gets side by side. With 520 inside and a
    // spacing of 12 that is 254, enough for a field that needs 150; with 300 it is 144 and the two
    // are stacked. The field's present width would not do: stacked, it takes the full row and the
    // choice would flip back.
    const int mezza = (_modulo->width() - m.left() - m.right() - _rigaPiva->spacing()) / 2;
    const auto direzione =
        mezza >= _campoPiva->larghezzaPiena() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Set only on a change, since a new direction lays the form out again and may resize it, which
    // leads back here.
    if (_rigaPiva->direction() != direzione) _rigaPiva->setDirection(direzione);
}

QWidget* _SchedaCliente::_casella(const QString& chiave, const QString& etichettaCampo,
                                  QLineEdit* campo) {
    auto* casella = new QWidget;
    auto* colonna = new QVBoxLayout(casella);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::stretto);
    colonna->addWidget(
        etichetta(etichettaCampo, Testo::didascalia, colori::kTestoSecondario, QFont::DemiBold));
    campo->setObjectName(chiave);
    campo->setAccessibleName(etichettaCampo);
    campo->setMinimumHeight(kAltezzaCampo);
    campo->setMinimumWidth(40);
    QFont f = campo->font();
    f.setPixelSize(Testo::evidenza.px);
    campo->setFont(f);
    colonna->addWidget(campo);
    QLabel* errore = rigaErrore(QStringLiteral("errore_") + chiave);
    colonna->addWidget(errore);
    _campi.insert(chiave, campo);
    _errori.insert(chiave, errore);
    // Editing one field checks them all, as a rule can span two: a tax code typed in withdraws the
    // message under an empty VAT field.
    connect(campo, &QLineEdit::textChanged, this, [this] { _ritiraErrori(); });
    return casella;
}

QMap<QString, QString> _SchedaCliente::_testi() const {
    QMap<QString, QString> testi;
    for (auto it = _campi.cbegin(); it != _campi.cend(); ++it)
        testi.insert(it.key(), it.value()->text());
    return testi;
}

QString _SchedaCliente::_piva() const {
    QString piva;
    // Drops spaces inside the number too, so "12345 678 901" is looked up as 12345678901 and a
    // space added later does not make it another number.
    for (const QChar c : _campoPiva->text()) {
        if (!c.isSpace()) piva.append(c);
    }
    return piva;
}

bool _SchedaCliente::_controlla() {
    const QMap<QString, QString> errori = controllaCliente(_testi());
    // Goes over the lines, not over the errors: a field without an error gets an empty text, which
    // clears its old message.
    for (auto it = _errori.cbegin(); it != _errori.cend(); ++it) {
        mostraRiga(it.value(), errori.value(it.key()));
    }
    return errori.isEmpty();
}

void _SchedaCliente::_ritiraErrori() {
    const QMap<QString, QString> errori = controllaCliente(_testi());
    for (auto it = _errori.cbegin(); it != _errori.cend(); ++it) {
        // Withdraws messages that no longer hold but shows no new one: with "11 cifre" under the
        // VAT field, emptying both numbers calls for another message, so the line goes and the new
        // one waits for the next save. isHidden, unlike isVisible, does not depend on whether the
        // card itself is on screen.
        if (!it.value()->isHidden() && it.value()->text() != errori.value(it.key()))
            mostraRiga(it.value(), {});
    }
}

void _SchedaCliente::_salva() {
    if (_salvando || !_controlla()) return;
    mostraRiga(_errore, {});
    const ClientiCompanion record = recordCliente(_testi());
    // An edited customer keeps its id. For a new one, _inserito is set when an earlier try stored
    // the row but failed afterwards, so trying again updates that row.
    const std::optional<qint64> id = _cliente ? std::optional<qint64>(_cliente->id) : _inserito;
    const bool nuovo = !id;
    _salvando = true;
    senzaSaltoDelFuoco([this] { _salvaPulsante->setEnabled(false); });
    ContoRepo* conto = &_servizi.conto;
    dopo(
        this, conto->salvaCliente(record, id),
        [this, conto, nuovo](qint64 salvato) {
            // Kept before the record is read back: if that read fails, the next save must find the
            // id or it would add the customer twice.
            if (nuovo) _inserito = salvato;
            // Answered as stored: codes in capitals, the SDI rule applied.
            dopo(
                this, conto->cliente(salvato),
                [this](const Cliente& letto) {
                    Sovrapposizione::chiudiDi(this, QVariant::fromValue(letto));
                },
                [this](const Errore& e) { _salvataggioFallito(e); });
        },
        [this](const Errore& e) { _salvataggioFallito(e); });
}

void _SchedaCliente::_salvataggioFallito(const Errore& errore) {
    _salvando = false;
    _salvaPulsante->setEnabled(true);
    mostraErroreIn(_errore, errore);
}

void _SchedaCliente::_cercaSuVies() {
    if (_occupato) return;
    const QString piva = _piva();
    // Noted even for a number that fails the check, so that _pivaCambiata can tell whether the
    // message is still about the number shown.
    _pivaMessaggio = piva;
    if (!pivaValida(piva)) return _stato(kNonValida, false);
    // Keeps _pivaCambiata from looking the same number up again by itself, even after a failure;
    // the button still can.
    _ultimaPiva = piva;
    _occupato = true;
    _stato(kCerco, false);
    dopo(
        this, _servizi.vies.cerca(piva),
        [this](const DatiVies& dati) {
            _risposta(dati);
            _finita();
        },
        [this](const Errore& e) {
            if (const std::optional<QString> messaggio = messaggioVies(e)) {
                _messaggio = messaggio;
                _successo = false;
            } else {
                // The fields stay as they are; the staff can fill them by hand.
                registraErrore(QStringLiteral("ricerca su VIES"), e);
            }
            _finita();
        });
}

void _SchedaCliente::_finita() {
    _occupato = false;
    // Typed over while it ran: the answer is not about the number shown.
    if (_piva() != _pivaMessaggio) {
        _messaggio.reset();
        _successo = false;
    }
    _ridisegna();
}

void _SchedaCliente::_risposta(const DatiVies& dati) {
    if (!dati.valida) {
        _messaggio = kNonAttiva;
        _successo = false;
        return;
    }
    // Writes only what VIES gave: a missing or empty value leaves what was typed, while a given
    // one replaces it. A changed text also sets off _ritiraErrori, so a name filled in withdraws
    // "Obbligatoria".
    const auto metti = [this](const std::optional<QString>& valore, const char* chiave) {
        if (valore && !valore->isEmpty())
            _campi.value(QString::fromLatin1(chiave))->setText(*valore);
    };
    metti(dati.nome, "ragione");
    metti(dati.indirizzo, "indirizzo");
    metti(dati.cap, "cap");
    metti(dati.citta, "citta");
    metti(dati.provincia, "provincia");
    // The name alone decides: an address without a name is still filled in, but the message is
    // grey and asks for completion by hand.
    const bool conNome = dati.nome && !dati.nome->isEmpty();
    _messaggio = conNome ? kDatiVies : kSenzaNome;
    _successo = conNome;
}

void _SchedaCliente::_pivaCambiata() {
    // A change typed during a lookup is dealt with by _finita when the lookup ends.
    if (_occupato) return;
    const QString piva = _piva();
    // A message lasts only as long as the number it was about; added blanks do not count, as _piva
    // drops them.
    if (_messaggio && piva != _pivaMessaggio) {
        _messaggio.reset();
        _successo = false;
        _ridisegna();
    }
    // Only a new customer looks its VAT number up by itself.
    if (_cliente) return;
    // The lookup starts by itself once the number is complete and valid, but not for the one
    // looked up last: deleting the final digit and typing it again starts none, as _ultimaPiva
    // still holds that number.
    if (piva.size() != 11 || piva == _ultimaPiva || !pivaValida(piva)) return;
    _cercaSuVies();
}

void _SchedaCliente::_stato(const QString& messaggio, bool successo) {
    _messaggio = messaggio;
    _successo = successo;
    _ridisegna();
}

void _SchedaCliente::_ridisegna() {
    // The one place where the lookup's state reaches the widgets, so a change to _occupato,
    // _messaggio or _successo shows only after a call to this method.
    _campoPiva->occupato(_occupato);
    _rigaStato->imposta(_messaggio, _successo);
}

}  // namespace tavolex::ui
