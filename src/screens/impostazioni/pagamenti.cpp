/*
 * Lists the payment methods and edits one of them in a dialog. A fixed table of fiscal types
 * supplies the codes, names, explanations and icons that both the list and the card show. Each
 * arrival of the live list rebuilds the rows, and a click opens a card on a copy of that method.
 * The card keeps its choices in its own fields, redraws its rows from them after every click, and
 * closes when the repository reports success.
 */
#include "screens/impostazioni/pagamenti.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/impostazioni/pezzi_schede.h"
#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezzaScheda = 480;

// One row of the type table. The pointers refer to string literals, so they stay valid for the
// whole run.
struct TipoPagamento {
    // Compared with a method's tipoRt and sent to the repository on save, so it has to match the
    // stored spelling exactly.
    const char* codice;
    const char* nome;
    const char* spiegazione;
    Icona icona;
};

// The last one stands for every type the table does not know.
constexpr TipoPagamento kTipi[] = {
    {"CONTANTI", "Contanti", "La stampante fiscale calcola il resto.", Icona::payments},
    {"ELETTRONICO", "Carte e app",
     "Carte, bancomat, Satispay e altre app: per la stampante fiscale è un pagamento "
     "elettronico.",
     Icona::creditCard},
    {"TICKET", "Buoni pasto",
     "Buoni pasto: per la stampante fiscale è un pagamento non in contanti.", Icona::receiptLong},
    {"NON_RISCOSSO", "Non riscosso",
     "Il conto resta da incassare, per esempio un cliente che paga a fine mese.", Icona::schedule},
};

// Looks the code up row by row, case included. "TICKET" gives the third row; "ticket", an empty
// string or an unknown code match none and give the last, "NON_RISCOSSO". The reference points
// into the static table and never dangles.
const TipoPagamento& tipo(const QString& tipoRt) {
    for (const TipoPagamento& t : kTipi) {
        if (tipoRt == QLatin1String(t.codice)) return t;
    }
    return kTipi[std::size(kTipi) - 1];
}

}  // namespace

QStringList _tipiPagamento() {
    QStringList codici;
    // The order of the table becomes the order of the card's rows, and the card takes the last
    // code as its fallback. A new type therefore goes before "NON_RISCOSSO", or the fallback
    // changes in both places.
    for (const TipoPagamento& t : kTipi) codici << QString::fromLatin1(t.codice);
    return codici;
}

QString _nomeTipo(const QString& tipoRt) {
    return QString::fromUtf8(tipo(tipoRt).nome);
}

QString _spiegazioneTipo(const QString& tipoRt) {
    // The explanations contain accented letters, which would come out garbled if read as Latin-1.
    return QString::fromUtf8(tipo(tipoRt).spiegazione);
}

Icona _iconaTipo(const QString& tipoRt) {
    return tipo(tipoRt).icona;
}

QString _rigaPagamento(const ModalitaPagamento& modalita) {
    // The type always comes first. A switched-off default method of type "ELETTRONICO" reads
    // "Carte e app · proposto per primo · spento".
    QStringList parti{_nomeTipo(modalita.tipoRt)};
    if (modalita.predefinita == 1) parti << QStringLiteral("proposto per primo");
    if (modalita.attivo != 1) parti << QStringLiteral("spento");
    return parti.join(QStringLiteral(" · "));
}

// ---- _Pagamenti

_Pagamenti::_Pagamenti(ContoRepo& conto, Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _conto(conto),
      _navigatore(navigatore),
      _modalita(new Osservazione<QList<ModalitaPagamento>>(this)) {
    setObjectName(QStringLiteral("pagamenti"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    _righe = new QVBoxLayout;
    _righe->setContentsMargins(0, 0, 0, 0);
    _righe->setSpacing(spazio::fine);
    colonna->addLayout(_righe);
    auto* nuovo = new BottoneBordo(
        QStringLiteral("Nuovo pagamento"), Icona::add, [this] { _apri(std::nullopt); }, 44);
    nuovo->setObjectName(QStringLiteral("nuovo_pagamento"));
    colonna->addWidget(nuovo, 0, Qt::AlignLeft);
    // Connected before the query starts, so that the first list cannot arrive unheard.
    connect(_modalita, &OsservazioneBase::arrivata, this, &_Pagamenti::_aggiorna);
    _conto.tutteLeModalita(_modalita, _modalita->suValore(), _modalita->suErrore());
}

void _Pagamenti::_aggiorna() {
    // Empties the layout before refilling it. The item has to be deleted by hand after takeAt; the
    // widget is hidden at once and destroyed from the event loop, so a row still handling its own
    // signal is not pulled away.
    while (QLayoutItem* voce = _righe->takeAt(0)) {
        if (QWidget* w = voce->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete voce;
    }
    // Without a value yet the loop runs over an empty list and no row appears.
    for (const ModalitaPagamento& m : _modalita->valore().value_or(QList<ModalitaPagamento>())) {
        const bool attivo = m.attivo == 1;
        auto* icona = new QLabel(testoIcona(_iconaTipo(m.tipoRt)));
        icona->setFont(fontIcone(26));
        colora(icona, [attivo] {
            return attivo ? QColor::fromRgba(C.petrolio) : colori::testoSecondario();
        });
        // Switched-off methods stay in the list and can be opened, as the card is where they are
        // switched on again; only the colours of icon and title set them apart.
        auto* riga = new _RigaElenco(icona, m.descrizione,
                                     attivo ? colori::kTesto : colori::kTestoSecondario,
                                     _rigaPagamento(m), true);
        riga->setObjectName(QStringLiteral("pagamento_") + QString::number(m.id));
        // Captures the method by value: the card starts from what the row showed, even if a newer
        // list arrives meanwhile.
        connect(riga, &QAbstractButton::clicked, this, [this, m] { _apri(m); });
        _righe->addWidget(riga);
    }
}

void _Pagamenti::_apri(const std::optional<ModalitaPagamento>& modalita) {
    auto* dialogo = new Dialogo(new _SchedaPagamento(_conto, modalita));
    dialogo->setObjectName(QStringLiteral("dialogo_pagamento"));
    // Only a new method takes the keyboard at once.
    dialogo->setFuocoAlCampo(!modalita);
    _navigatore.apri(dialogo);
}

// ---- _SchedaPagamento

_SchedaPagamento::_SchedaPagamento(ContoRepo& conto, std::optional<ModalitaPagamento> modalita,
                                   QWidget* parent)
    : QWidget(parent),
      _conto(conto),
      _modalita(std::move(modalita)),
      _tipo(_modalita ? _modalita->tipoRt : QStringLiteral("ELETTRONICO")),
      _predefinita(_modalita && _modalita->predefinita == 1),
      _attivo(!_modalita || _modalita->attivo == 1) {
    // By now the fields hold either the stored method or the defaults of a new one: type
    // "ELETTRONICO", not proposed first, active.
    setObjectName(QStringLiteral("scheda_pagamento"));
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    _corpo = new _CorpoScheda(
        _modalita ? QStringLiteral("Modifica pagamento") : QStringLiteral("Nuovo pagamento"),
        kLarghezzaScheda);
    esterno->addWidget(_corpo);
    QVBoxLayout* modulo = _corpo->modulo();

    _nome = new QLineEdit(_modalita ? _modalita->descrizione : QString());
    _nome->setObjectName(QStringLiteral("nome_pagamento"));
    _nome->setPlaceholderText(QStringLiteral("es. Satispay, Bancomat, Bonifico"));
    connect(_nome, &QLineEdit::returnPressed, this, [this] { _salva(); });
    modulo->addWidget(_campo(QStringLiteral("Nome *"), _nome));

    modulo->addSpacing(spazio::stretto);
    modulo->addWidget(
        etichetta(QStringLiteral("Per la stampante fiscale è"), Testo::corpo, QFont::Bold));
    for (const QString& codice : _tipiPagamento()) {
        auto* riga = new _RigaSpunta(_RigaSpunta::Forma::cerchio, _nomeTipo(codice),
                                     _spiegazioneTipo(codice));
        riga->setObjectName(QStringLiteral("tipo_") + codice);
        // The row is checkable on its own and not part of an exclusive group, so clicking the
        // chosen one would clear it. _scegli goes through _aggiorna, which checks it again and
        // clears the others.
        connect(riga, &QAbstractButton::clicked, this, [this, codice] { _scegli(codice); });
        modulo->addWidget(riga);
        // Kept in the order of _tipiPagamento, which _aggiorna uses to match row and code by
        // index.
        _tipi << riga;
    }

    modulo->addSpacing(spazio::stretto);
    _rigaPredefinita = new RigaInterruttore(QStringLiteral("Proposto per primo"),
                                            QStringLiteral("Nel conto parte già selezionato"));
    _rigaPredefinita->setObjectName(QStringLiteral("predefinita"));
    connect(_rigaPredefinita, &QAbstractButton::clicked, this, [this] {
        _predefinita = !_predefinita;
        _aggiorna();
    });
    modulo->addWidget(_rigaPredefinita);
    // Made for new methods too, unlike on the operator card, so _aggiorna can use the pointer
    // without testing it.
    _rigaAttivo = _corpo->rigaAttivo(QStringLiteral("Se spento non compare nel conto"), [this] {
        _attivo = !_attivo;
        _aggiorna();
    });
    // Comes after the last field because it puts the error text at the end of the form.
    _corpo->chiudiModulo();

    // For a new method the delete function is empty and its button is left out.
    _corpo->pulsantiSalva([this] { _salva(); },
                          _modalita ? std::function<void()>([this] { _elimina(); }) : nullptr);

    _aggiorna();
}

QString _SchedaPagamento::errore() const {
    return _corpo->errore();
}

void _SchedaPagamento::_scegli(const QString& tipo) {
    _tipo = tipo;
    _aggiorna();
}

void _SchedaPagamento::_aggiorna() {
    // An unknown stored type is marked where it is shown: "Non riscosso".
    const QString mostrato = _tipiPagamento().contains(_tipo) ? _tipo : _tipiPagamento().last();
    // Only the marks use the fallback; _tipo keeps the unknown code. Saving such a method without
    // picking another type sends that code back unchanged.
    const QStringList codici = _tipiPagamento();
    for (int i = 0; i < _tipi.size(); ++i) _tipi[i]->setChecked(codici[i] == mostrato);
    _rigaPredefinita->setAcceso(_predefinita);
    _rigaAttivo->setAcceso(_attivo);
}

void _SchedaPagamento::_rifiuto(const Errore& errore) {
    // A refusal meant for the user appears in the card, so the name can be corrected and saved
    // again; other errors go to the general display.
    if (errore.perUtente()) return _corpo->mostraErrore(errore.testo());
    mostraErrore(this, errore);
}

void _SchedaPagamento::_salva() {
    // No id tells the repository that the method is new.
    const std::optional<qint64> id =
        _modalita ? std::optional<qint64>(_modalita->id) : std::nullopt;
    dopo(
        this, _conto.salvaModalita(_attivo, _nome->text(), id, _predefinita, _tipo),
        [this](qint64) { Sovrapposizione::chiudiDi(this); },
        [this](const Errore& e) { _rifiuto(e); });
}

void _SchedaPagamento::_elimina() {
    // A new method has no id to delete, so nothing happens.
    if (!_modalita) return;
    dopo(
        this, _conto.eliminaModalita(_modalita->id), [this] { Sovrapposizione::chiudiDi(this); },
        [this](const Errore& e) { _rifiuto(e); });
}

}  // namespace tavolex::ui
