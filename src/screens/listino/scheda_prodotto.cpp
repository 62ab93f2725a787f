/*
 * Shows the card that creates or edits one product, with its allergens, required choices and wine
 * data. Opening it starts a chain of reads behind a waiting page; once the last answer is in,
 * _suDati builds the form and sets _pronta. From then on taps change the card's fields and
 * _aggiorna redraws the controls from them, while typed texts stay in their boxes until _controlla
 * and _salva read them. Saving and deleting take the same busy token, so they cannot overlap, and
 * success closes the card.
 */
#include "screens/listino/scheda_prodotto.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "data/allergeni.h"
#include "screens/listino/regole_listino.h"
#include "ui/area_modulo.h"
#include "ui/asincrono.h"
#include "ui/bottone_testo.h"
#include "ui/campo_modulo.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/osservazione.h"
#include "ui/pulsante_accento.h"
#include "ui/pulsante_annulla.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezza = 580;

// A thin line between the card's sections.
QWidget* divisore() {
    auto* linea = tinta([] { return QColor::fromRgba(C.linea); });
    linea->setFixedHeight(1);
    return linea;
}

// A section's head: a bold title over a grey line.
QWidget* titoloSezione(const QString& titolo, const QString& riga) {
    auto* testa = new QWidget;
    auto* colonna = new QVBoxLayout(testa);
    colonna->setContentsMargins(0, spazio::stretto, 0, 0);
    colonna->setSpacing(spazio::fine);
    colonna->addWidget(etichetta(titolo, Testo::evidenza, QFont::Bold));
    auto* spiega = etichetta(riga, Testo::didascalia, colori::kTestoSecondario);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    return testa;
}

// A text field for an amount or a number (a numeric keyboard on a tablet).
CampoModulo* campoNumero(const QString& etichetta, const QString& testo, const QString& aiuto,
                         Qt::InputMethodHints tastiera) {
    // The hints only suggest a keyboard and do not restrict what can be typed or pasted, so the
    // text still has to be checked when saving.
    auto* campo = new CampoModulo(etichetta, testo, aiuto);
    campo->riga()->setInputMethodHints(tastiera);
    return campo;
}

QString testoDi(const std::optional<QString>& testo) {
    return testo.value_or(QString());
}

QString euroDi(const std::optional<qint64>& cent) {
    // No amount gives an empty field, not a zero: an unset glass price must not look like a glass
    // sold for nothing.
    return cent ? euro(*cent) : QString();
}

// A row of fields sharing its width by the given parts.
QHBoxLayout* fila(std::initializer_list<std::pair<QWidget*, int>> campi) {
    // The parts are stretch factors: 3 and 2 give the first field about three fifths of the width
    // left by the gap. Top alignment keeps the fields level when one is taller than its neighbour.
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::medio);
    for (const auto& [campo, parte] : campi) riga->addWidget(campo, parte, Qt::AlignTop);
    return riga;
}

}  // namespace

// An empty `scheda` means a new product, and `vino` counts only then: a stored product is a wine
// when it has a wine record. The initialisers of _preferito, _attivo and _vino read _p and _v, so
// those two must stay declared before them in the class.
SchedaProdotto::SchedaProdotto(Navigatore& navigatore, ListinoRepo& listino,
                               std::optional<ProdottoScheda> scheda, qint64 categoriaId, bool vino,
                               QWidget* parent)
    : QWidget(parent),
      _navigatore(navigatore),
      _listino(listino),
      _p(scheda ? std::optional<Prodotto>(scheda->prodotto) : std::nullopt),
      _v(scheda ? scheda->vino : std::nullopt),
      _categoriaId(categoriaId),
      _preferito(_p && _p->preferito == 1),
      _attivo(!_p || _p->attivo == 1),
      _vino(_p ? _v.has_value() : vino) {
    setObjectName(QStringLiteral("scheda_prodotto"));
    setMaximumWidth(kLarghezza);
    _occupato = new Occupato(this);
    _pagine = new QStackedLayout(this);
    // Page 0, shown while the reads run. _suDati relies on the form being added after it, as page
    // 1.
    auto* attesa = new QWidget;
    attesa->setMinimumSize(kLarghezza, 160);
    auto* centro = new QVBoxLayout(attesa);
    centro->addWidget(new Progresso, 0, Qt::AlignCenter);
    _pagine->addWidget(attesa);
    _leggiDati();
}

QFuture<void> SchedaProdotto::apri(Navigatore& navigatore, ListinoRepo& listino,
                                   const std::optional<ProdottoScheda>& scheda, qint64 categoriaId,
                                   bool vino) {
    auto* contenuto = new SchedaProdotto(navigatore, listino, scheda, categoriaId, vino);
    // The dialog's answer is dropped: the caller learns that the card has closed, not whether
    // anything was saved.
    return apriVoce(navigatore, new Dialogo(contenuto)).then([](const QVariant&) {});
}

bool SchedaProdotto::beverage() const {
    // The category is looked up on each call, so a new choice in the box changes the answer at
    // once. The answer is false while the categories are not read yet and for an id that is not
    // among them.
    for (const Categoria& c : _categorie) {
        if (c.id == _categoriaId) return c.tipo == listino::kBeverage;
    }
    return false;
}

// ---- The card's data

void SchedaProdotto::_leggiDati() {
    // Each read is started by the answer to the one before, so when _suScelte runs the VAT codes
    // and the categories are already in place.
    dopo(this, _listino.codiciIva(), [this](const QList<CodiceIva>& codici) {
        _codiciIva = codici;
        dopo(this, _listino.tutteLeCategorie(), [this](const QList<Categoria>& categorie) {
            _categorie = categorie;
            // The first value of the live list of choices, then no more.
            auto* scelte = new Osservazione<QList<SceltaCompleta>>(this);
            connect(scelte, &OsservazioneBase::arrivata, this, [this, scelte] {
                // deleteLater takes effect only back in the event loop, so the connections are cut
                // first: a second value arriving in between would run _suScelte again and build a
                // second form.
                disconnect(scelte, nullptr, this, nullptr);
                scelte->deleteLater();
                _suScelte(*scelte->valore());
            });
            connect(scelte, &OsservazioneBase::fallita, this, [this, scelte] {
                // After a failure the waiting page stays up under the error, because _suDati is
                // not reached and no form is built.
                disconnect(scelte, nullptr, this, nullptr);
                scelte->deleteLater();
                mostraErrore(this, *scelte->errore());
            });
            // The query starts after both signals are connected, so even an answer that came at
            // once would be caught.
            _listino.scelte(scelte, scelte->suValore(), scelte->suErrore());
        });
    });
}

void SchedaProdotto::_suScelte(const QList<SceltaCompleta>& scelte) {
    _tutteLeScelte = scelte;
    // A new product has no stored links to read, so the form can be built straight away.
    if (!_p) return _suDati();
    dopo(this, _listino.allergeniEScelte(_p->id),
         [this](const ListinoRepo::AllergeniEScelte& legami) {
             // The pair holds the allergen ids first and the choice ids second. The chips toggle
             // these same sets and _salva sends them.
             _allergeni = legami.first;
             _scelte = legami.second;
             _suDati();
         });
}

void SchedaProdotto::_suDati() {
    // A stored product keeps its own VAT code, even one that is not in the list. A new one takes
    // the first code whose aliquotaBp is 1000, else the first in the list: with 400, 1000 and 2200
    // the second is chosen, with 400 and 2200 the first.
    if (!_ivaId) {
        if (_p) {
            _ivaId = _p->ivaId;
        } else {
            for (const CodiceIva& c : _codiciIva) {
                if (c.aliquotaBp == 1000) {
                    _ivaId = c.id;
                    break;
                }
            }
            if (!_ivaId && !_codiciIva.isEmpty()) _ivaId = _codiciIva.first().id;
        }
    }
    // A new product without any active VAT code cannot be saved: the card
    // keeps waiting.
    if (!_ivaId) return;
    // The order matters: _costruisci adds page 1, which must exist before it is selected, and
    // _aggiorna returns at once unless _pronta is set.
    _costruisci();
    _pronta = true;
    _pagine->setCurrentIndex(1);
    _aggiorna();
}

// ---- The form

void SchedaProdotto::_costruisci() {
    auto* contenuto = new QWidget;
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    colonna->addWidget(
        etichettaTitolo(_p ? QStringLiteral("Modifica prodotto") : QStringLiteral("Nuovo prodotto"),
                        Testo::titoloScheda));
    colonna->addSpacing(spazio::stretto);

    auto* modulo = new QWidget;
    auto* m = new QVBoxLayout(modulo);
    m->setContentsMargins(0, 0, 0, spazio::normale);
    m->setSpacing(spazio::medio);

    _nome = new CampoModulo(QStringLiteral("Descrizione *"), _p ? _p->descrizione : QString());
    _breve = new CampoModulo(QStringLiteral("Nome sul tasto"),
                             _p ? testoDi(_p->descrizioneBreve) : QString(),
                             QStringLiteral("Facoltativo, più corto"));
    m->addLayout(fila({{_nome, 3}, {_breve, 2}}));

    _categoria = new SceltaTendina;
    _categoria->setObjectName(QStringLiteral("categoria"));
    _categoria->setMinimumHeight(48);
    // The entries are not filtered by kind, so a product can move from Food to Beverage with the
    // card open; _aggiorna then shows the wine section.
    for (const Categoria& c : _categorie) {
        _categoria->addItem(listino::nomeTipo(c.tipo) + QStringLiteral(" · ") + c.descrizione,
                            c.id);
    }
    // Only a choice of the user's: a stored category not among the entries stays.
    connect(_categoria, &QComboBox::activated, this, [this](int i) {
        _categoriaId = _categoria->itemData(i).toLongLong();
        _aggiorna();
    });
    m->addWidget(new CampoModulo(QStringLiteral("Categoria"), _categoria));

    _prezzo = campoNumero(QStringLiteral("Prezzo € *"), _p ? euro(_p->prezzoCent) : QString(), {},
                          Qt::ImhFormattedNumbersOnly);
    _iva = new SceltaTendina;
    _iva->setObjectName(QStringLiteral("iva"));
    _iva->setMinimumHeight(48);
    for (const CodiceIva& c : _codiciIva) _iva->addItem(c.descrizione, c.id);
    // As with the category, only a user's pick changes _ivaId; a stored code missing from the
    // entries shows no selection and is saved as it is.
    connect(_iva, &QComboBox::activated, this, [this](int i) {
        _ivaId = _iva->itemData(i).toLongLong();
        _aggiorna();
    });
    m->addLayout(fila({{_prezzo, 1}, {new CampoModulo(QStringLiteral("IVA"), _iva), 1}}));

    _rigaPreferito =
        new RigaInterruttore(QStringLiteral("Preferito"),
                             QStringLiteral("Tasto veloce nella prima pagina della comanda"));
    connect(_rigaPreferito, &QAbstractButton::clicked, this, [this] {
        _preferito = !_preferito;
        _aggiorna();
    });
    m->addWidget(_rigaPreferito);
    _rigaAttivo = new RigaInterruttore(QStringLiteral("Attivo"),
                                       QStringLiteral("Se spento non compare in comanda"));
    connect(_rigaAttivo, &QAbstractButton::clicked, this, [this] {
        _attivo = !_attivo;
        _aggiorna();
    });
    m->addWidget(_rigaAttivo);

    m->addWidget(divisore());
    m->addWidget(titoloSezione(
        QStringLiteral("Allergeni"),
        QStringLiteral(
            "I 14 del Reg. UE 1169/2011: in comanda si vedono tenendo premuto il piatto")));
    auto* allergeni = new QWidget;
    allergeni->setObjectName(QStringLiteral("allergeni"));
    auto* flussoAllergeni = new LayoutFlusso(allergeni);
    // _aggiorna matches the chips to the allergens by position, so they must be appended in the
    // order of Allergene::tutti(), with none skipped.
    for (const Allergene& a : Allergene::tutti()) {
        auto* chip = new Chip(QString::number(a.id) + QStringLiteral(" ") + a.nome, Chip::scuro);
        chip->setToolTip(a.descrizione);
        const qint64 id = a.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            // remove tells whether the id was there, which makes this a toggle: with 1 and 7
            // chosen, a tap on 7 leaves 1, and a second tap finds nothing to remove and inserts 7
            // again.
            if (!_allergeni.remove(id)) _allergeni.insert(id);
            _aggiorna();
        });
        flussoAllergeni->addWidget(chip);
        _chipAllergeni.append(chip);
    }
    m->addWidget(allergeni);

    _ingredienti = new QPlainTextEdit(_p ? testoDi(_p->ingredienti) : QString());
    _ingredienti->setPlaceholderText(
        QStringLiteral("es. Savoiardi, mascarpone, uova, caffè, cacao"));
    // Tab would otherwise be typed into the text; this way it moves on to the next field.
    _ingredienti->setTabChangesFocus(true);
    // Two to four lines high; more scroll inside it.
    const int riga = _ingredienti->fontMetrics().lineSpacing();
    // With a line spacing of 20 pixels this gives at least 2 x 20 + 24 = 64 and at most 4 x 20 +
    // 24 = 104.
    _ingredienti->setMinimumHeight(2 * riga + 24);
    _ingredienti->setMaximumHeight(4 * riga + 24);
    m->addWidget(new CampoModulo(QStringLiteral("Ingredienti"), _ingredienti));

    m->addWidget(divisore());
    m->addWidget(titoloSezione(
        QStringLiteral("Varianti obbligatorie"),
        QStringLiteral("Chieste in comanda quando si aggiunge il prodotto (es. la cottura)")));
    if (_tutteLeScelte.isEmpty()) {
        auto* nessuna = etichetta(QStringLiteral("Nessuna variante: si creano con \"Varianti "
                                                 "obbligatorie\" in alto nel Listino."),
                                  Testo::secondario, colori::kTestoSecondario);
        nessuna->setWordWrap(true);
        m->addWidget(nessuna);
    } else {
        auto* scelte = new QWidget;
        scelte->setObjectName(QStringLiteral("scelte"));
        auto* flussoScelte = new LayoutFlusso(scelte);
        // Choices that are switched off are listed too, marked "(spenta)", so a product's link to
        // one can still be seen and removed.
        for (const SceltaCompleta& s : _tutteLeScelte) {
            auto* chip =
                new Chip(s.scelta.descrizione +
                             (s.scelta.attivo != 1 ? QStringLiteral(" (spenta)") : QString()),
                         Chip::scuro);
            QStringList opzioni;
            for (const OpzioneScelta& o : s.opzioni) opzioni << o.descrizione;
            chip->setToolTip(opzioni.join(QStringLiteral(" · ")));
            const qint64 id = s.scelta.id;
            // The chip carries the id of its choice, which _aggiorna reads back to decide whether
            // it is checked.
            chip->setProperty("sceltaId", id);
            connect(chip, &QAbstractButton::clicked, this, [this, id] {
                if (!_scelte.remove(id)) _scelte.insert(id);
                _aggiorna();
            });
            flussoScelte->addWidget(chip);
            _chipScelte.append(chip);
        }
        m->addWidget(scelte);
    }

    // Built whatever the category is, and merely hidden outside beverages, because the category
    // can change while the card is open.
    _vinoSezione = _sezioneVino();
    m->addWidget(_vinoSezione);
    _area = new AreaModulo(modulo, kLarghezza);
    colonna->addWidget(_area, 1);

    colonna->addSpacing(spazio::stretto);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    if (_p) {
        auto* elimina =
            new BottoneTesto(QStringLiteral("Elimina"), std::nullopt, &colori::errore, contenuto);
        connect(elimina, &QAbstractButton::clicked, this, [this] { _elimina(); });
        pulsanti->addWidget(elimina);
    }
    pulsanti->addStretch(1);
    pulsanti->addWidget(pulsanteAnnulla(this));
    auto* salva =
        new PulsanteAccento(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno, contenuto);
    connect(salva, &QAbstractButton::clicked, this, [this] { _salva(); });
    pulsanti->addWidget(salva);
    colonna->addLayout(pulsanti);
    _pagine->addWidget(contenuto);
}

QWidget* SchedaProdotto::_sezioneVino() {
    auto* sezione = new QWidget;
    sezione->setObjectName(QStringLiteral("sezione_vino"));
    auto* colonna = new QVBoxLayout(sezione);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    colonna->addWidget(divisore());
    _rigaVino = new RigaInterruttore(
        QStringLiteral("È un vino"),
        QStringLiteral("Scheda cantina: si vende a bottiglia (scala la giacenza) o a calice"),
        Icona::wineBar);
    connect(_rigaVino, &QAbstractButton::clicked, this, [this] {
        _vino = !_vino;
        _aggiorna();
    });
    colonna->addWidget(_rigaVino);

    // Kept while hidden, so what was typed comes back with the switch.
    _datiVino = new QWidget;
    auto* dati = new QVBoxLayout(_datiVino);
    dati->setContentsMargins(0, 0, 0, 0);
    dati->setSpacing(spazio::medio);
    // Points into _v, and is null when the product has no wine record. It serves only to fill the
    // fields here and is not captured by any callback.
    const Vino* v = _v ? &*_v : nullptr;
    _produttore = new CampoModulo(QStringLiteral("Produttore"),
                                  v != nullptr ? testoDi(v->produttore) : QString());
    // A stored vintage below 1 opens as an empty field, which controllaAnnata accepts; shown as
    // "0" it would be refused at the next save.
    _annata = campoNumero(
        QStringLiteral("Annata"),
        v != nullptr && v->annata && *v->annata >= 1 ? QString::number(*v->annata) : QString(), {},
        Qt::ImhDigitsOnly);
    _tipologia = new CampoModulo(QStringLiteral("Tipologia"),
                                 v != nullptr ? testoDi(v->tipologia) : QString(),
                                 QStringLiteral("Rosso, Bianco, Bollicine…"));
    dati->addLayout(fila({{_produttore, 2}, {_annata, 1}, {_tipologia, 1}}));
    _calice = campoNumero(QStringLiteral("Prezzo calice €"),
                          v != nullptr ? euroDi(v->prezzoCaliceCent) : QString(),
                          QStringLiteral("Vuoto = non a calice"), Qt::ImhFormattedNumbersOnly);
    _costo = campoNumero(QStringLiteral("Costo acquisto €"),
                         v != nullptr ? euroDi(v->costoAcquistoCent) : QString(), {},
                         Qt::ImhFormattedNumbersOnly);
    // Without a wine record the minimum stock is proposed as 6, even while the section is hidden.
    _scorta = campoNumero(QStringLiteral("Scorta minima"),
                          v != nullptr ? qta(v->scortaMinima) : QStringLiteral("6"),
                          QStringLiteral("Bottiglie"), Qt::ImhFormattedNumbersOnly);
    dati->addLayout(fila({{_calice, 1}, {_costo, 1}, {_scorta, 1}}));
    colonna->addWidget(_datiVino);
    return sezione;
}

void SchedaProdotto::_aggiorna() {
    // Until the form is built there are no controls to update. Afterwards this runs on each change
    // of a field; it leaves the text boxes alone, so a redraw does not overwrite what is being
    // typed.
    if (!_pronta) return;
    const bool bevanda = beverage();
    _prezzo->setEtichetta(bevanda && _vino ? QStringLiteral("Prezzo bottiglia € *")
                                           : QStringLiteral("Prezzo € *"));
    // findData gives -1 for an id that is not among the entries: the box then shows no selection
    // while _categoriaId keeps its value.
    _categoria->setCurrentIndex(_categoria->findData(_categoriaId));
    _iva->setCurrentIndex(_ivaId ? _iva->findData(*_ivaId) : -1);
    _rigaPreferito->setAcceso(_preferito);
    _rigaAttivo->setAcceso(_attivo);
    for (int i = 0; i < _chipAllergeni.size(); ++i)
        _chipAllergeni[i]->setChecked(_allergeni.contains(Allergene::tutti().at(i).id));
    for (Chip* chip : _chipScelte)
        chip->setChecked(_scelte.contains(chip->property("sceltaId").toLongLong()));
    // Hiding the section does not reset _vino. Moving a wine to a food category and back finds the
    // switch and the typed data as they were.
    _vinoSezione->setVisible(bevanda);
    _rigaVino->setAcceso(_vino);
    _datiVino->setVisible(_vino);
}

// ---- Saving and deleting

bool SchedaProdotto::_controlla() {
    // All complaints are set before the loop looks at them, so the user sees every one at once,
    // and the card then scrolls to the first in list order. With an empty name and the vintage
    // 1850 both fields are marked and the name is brought into view.
    QList<CampoModulo*> controllati{_nome, _prezzo};
    _nome->setErrore(_nome->riga()->text().trimmed().isEmpty() ? QStringLiteral("Obbligatoria")
                                                               : QString());
    _prezzo->setErrore(listino::controllaImporto(_prezzo->riga()->text(), true));
    // The wine's fields count only while they are shown.
    const bool vino = beverage() && _vino;
    // For a product not sold as a wine the empty text clears a complaint left from earlier;
    // without that, a hidden field could block the save.
    _annata->setErrore(vino ? listino::controllaAnnata(_annata->riga()->text()) : QString());
    _calice->setErrore(vino ? listino::controllaImporto(_calice->riga()->text()) : QString());
    _costo->setErrore(vino ? listino::controllaImporto(_costo->riga()->text()) : QString());
    // The minimum stock is not in the list: _salva reads it with scortaMinima, which has a value
    // for any text.
    controllati << _annata << _calice << _costo;
    for (CampoModulo* campo : controllati) {
        if (!campo->errore().isEmpty()) {
            _area->mostraIntero(campo);
            return false;
        }
    }
    return true;
}

void SchedaProdotto::_salva() {
    // The busy test comes before _controlla, so a tap during a running save neither changes the
    // complaints nor scrolls the card.
    if (!_pronta || !_ivaId || _occupato->attivo() || !_controlla()) return;
    std::optional<DatiVino> vino;
    // The same condition as in _controlla, so the wine's fields are read only when their checks
    // have run. Otherwise `vino` stays empty, whatever the hidden fields still hold.
    if (beverage() && _vino) {
        vino = DatiVino{.produttore = _produttore->riga()->text(),
                        .annata = listino::annata(_annata->riga()->text()),
                        .tipologia = _tipologia->riga()->text(),
                        .prezzoCaliceCent = centDa(_calice->riga()->text()),
                        .costoAcquistoCent = centDa(_costo->riga()->text()),
                        .scortaMinima = listino::scortaMinima(_scorta->riga()->text())};
    }
    // An empty id marks a product not stored yet. _controlla has already refused an empty,
    // unreadable or negative price, so the 0 in value_or is a mere fallback for the type.
    const ProdottoDaSalvare dati{
        .allergeni = _allergeni,
        .attivo = _attivo,
        .categoriaId = _categoriaId,
        .descrizione = _nome->riga()->text(),
        .descrizioneBreve = _breve->riga()->text(),
        .id = _p ? std::optional<qint64>(_p->id) : std::nullopt,
        .ingredienti = _ingredienti->toPlainText(),
        .ivaId = *_ivaId,
        .preferito = _preferito,
        .prezzoCent = centDa(_prezzo->riga()->text()).value_or(0),
        .vino = vino,
        .scelte = _scelte,
    };
    // A second tap while the first save runs would add the product twice.
    auto presa = _occupato->prendi();
    // Both callbacks hold a copy of `presa`, so the token lives until dopo lets go of them. A
    // failure shows the error and leaves the card open with all that was typed.
    dopo(
        this, _listino.salvaProdotto(dati), [this, presa](qint64) { _chiudi(); },
        [this, presa](const Errore& e) { mostraErrore(this, e); });
}

void SchedaProdotto::_elimina() {
    if (!_p) return;
    // The same token as in _salva; getting none means that a save or a deletion is already
    // running.
    auto presa = _occupato->prendi();
    if (!presa) return;
    const qint64 id = _p->id;
    // A product already used cannot go: the card offers to switch it off.
    // (dopo runs this only while the card is shown.)
    const auto suRifiuto = [this, id, presa](const Errore& e) {
        // Only an error meant for the user leads to the offer below; any other is shown and the
        // product stays as it is.
        if (!e.perUtente()) return mostraErrore(this, e);
        // The refusal's own text becomes the body of the question. `presa` is passed on through
        // the question and the update, so the token outlives the failed deletion and no save can
        // start in between.
        dopo(this,
             chiediConferma(_navigatore, {QStringLiteral("Non si può eliminare"), e.testo(),
                                          QStringLiteral("Disattiva"), false}),
             [this, id, presa](bool disattiva) {
                 // Declining changes nothing and leaves the card open.
                 if (!disattiva) return;
                 dopo(this, _listino.impostaAttivo(id, false),
                      [this, presa](qint64) { _chiudi(); });
             });
    };
    dopo(
        this, _listino.eliminaProdotto(id), [this, presa] { _chiudi(); }, suRifiuto);
}

void SchedaProdotto::_chiudi() {
    // Closes without a value, since apri would drop it anyway.
    Sovrapposizione::chiudiDi(this);
}

}  // namespace tavolex::ui
