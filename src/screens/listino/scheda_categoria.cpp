/*
 * Builds the dialog card that creates or edits one price-list category and answers through the
 * dialog's future. The card copies the category into its fields; taps change those fields and call
 * aggiorna, which redraws the controls from them, so the fields and not the widgets hold the
 * state. The name is the exception: it lives in its text box until salva reads it. Saving and
 * deleting run asynchronously: success closes the card with its answer, and a refusal goes through
 * rifiuto and leaves it open.
 */
#include "screens/listino/scheda_categoria.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/listino/regole_listino.h"
#include "ui/area_modulo.h"
#include "ui/asincrono.h"
#include "ui/bottone_testo.h"
#include "ui/campo_modulo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/pulsante_annulla.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezza = 440;

QLabel* titoletto(const QString& testo) {
    return etichetta(testo, Testo::secondario, QFont::Bold);
}

class SchedaCategoria : public QWidget {
public:
    // Without a category the card starts with printing on, no printer, the first course and the
    // active flag set. The kind comes from `tipo` even for a stored category, whose own kind is
    // not read here, so the caller must pass the stored one for it to survive a save.
    SchedaCategoria(ListinoRepo& listino, const std::optional<Categoria>& categoria,
                    const QString& tipo)
        : _listino(listino),
          _categoria(categoria),
          _tipo(tipo),
          _stampanteId(categoria ? categoria->stampanteId : std::nullopt),
          _stampa(categoria ? categoria->stampaComanda == 1 : true),
          _giro(categoria ? categoria->giroDefault : 1),
          _attiva(categoria ? categoria->attivo == 1 : true) {
        setObjectName(QStringLiteral("scheda_categoria"));
        setMaximumWidth(kLarghezza);
        auto* esterno = new QVBoxLayout(this);
        esterno->setContentsMargins(0, 0, 0, 0);
        esterno->setSpacing(spazio::normale);
        esterno->addWidget(etichettaTitolo(
            categoria ? QStringLiteral("Modifica categoria") : QStringLiteral("Nuova categoria"),
            Testo::titoloScheda));
        esterno->addSpacing(spazio::stretto);

        auto* modulo = new QWidget;
        auto* colonna = new QVBoxLayout(modulo);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(spazio::comodo);
        _nome = new CampoModulo(QStringLiteral("Nome categoria *"),
                                categoria ? categoria->descrizione : QString());
        connect(_nome->riga(), &QLineEdit::returnPressed, this, [this] { salva(); });
        colonna->addWidget(_nome);

        colonna->addWidget(titoletto(QStringLiteral("Tipologia")));
        // The index 0 is provisional, here and for the courses below: the aggiorna call that ends
        // the constructor selects the right segment.
        _tipologia = new Segmenti(
            {QStringLiteral("Food"), QStringLiteral("Beverage")}, 0,
            [this](int i) {
                // The constructor's parameter of the same name does not hide the namespace,
                // because a name before :: is not looked up among variables.
                _tipo = i == 0 ? listino::kFood : listino::kBeverage;
                aggiorna();
            },
            true, true);
        _tipologia->setObjectName(QStringLiteral("tipologia"));
        colonna->addWidget(_tipologia);

        _rigaStampa = new RigaInterruttore(QStringLiteral("Stampa in comanda"), {});
        connect(_rigaStampa, &QAbstractButton::clicked, this, [this] {
            _stampa = !_stampa;
            aggiorna();
        });
        colonna->addWidget(_rigaStampa);

        _stampante = new SceltaTendina;
        _stampante->setObjectName(QStringLiteral("stampante"));
        _stampante->setMinimumHeight(48);
        // Only a choice made by the user sets the printer: filling the
        // entries must never store "no printer".
        connect(_stampante, &QComboBox::activated, this, [this](int i) {
            // The "Nessuna stampante" entry carries no data, so its invalid QVariant becomes an
            // empty _stampanteId.
            const QVariant id = _stampante->itemData(i);
            _stampanteId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
            aggiorna();
        });
        _sceltaStampante = new CampoModulo(QStringLiteral("Stampa la comanda su"), _stampante);
        colonna->addWidget(_sceltaStampante);

        colonna->addWidget(titoletto(QStringLiteral("Uscita proposta in comanda")));
        _uscita = new Segmenti(
            {QStringLiteral("1ª"), QStringLiteral("2ª"), QStringLiteral("3ª"),
             QStringLiteral("4ª")},
            0,
            [this](int i) {
                // Segments count from 0 and courses from 1: the third segment gives index 2 and
                // _giro 3, which aggiorna turns back into 2.
                _giro = i + 1;
                aggiorna();
            },
            true, true);
        _uscita->setObjectName(QStringLiteral("uscita"));
        colonna->addWidget(_uscita);

        _rigaAttiva = new RigaInterruttore(QStringLiteral("Attiva"),
                                           QStringLiteral("Se spenta non compare in comanda"));
        connect(_rigaAttiva, &QAbstractButton::clicked, this, [this] {
            _attiva = !_attiva;
            aggiorna();
        });
        colonna->addWidget(_rigaAttiva);

        _errore = etichetta({}, Testo::secondario, colori::kErrore, QFont::DemiBold);
        _errore->setObjectName(QStringLiteral("errore_scheda"));
        aCapo(_errore);
        _errore->hide();
        colonna->addWidget(_errore);
        _area = new AreaModulo(modulo, kLarghezza);
        esterno->addWidget(_area, 1);

        esterno->addSpacing(spazio::stretto);
        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(spazio::normale);
        if (categoria) {
            auto* elimina =
                new BottoneTesto(QStringLiteral("Elimina"), std::nullopt, &colori::errore, this);
            // The local variable hides the method of the same name, so this-> is needed to call
            // it; the same holds for salva below.
            connect(elimina, &QAbstractButton::clicked, this, [this] { this->elimina(); });
            pulsanti->addWidget(elimina);
        }
        pulsanti->addStretch(1);
        pulsanti->addWidget(pulsanteAnnulla(this));
        auto* salva =
            new PulsanteAccento(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno, this);
        connect(salva, &QAbstractButton::clicked, this, [this] { this->salva(); });
        pulsanti->addWidget(salva);
        esterno->addLayout(pulsanti);
        aggiorna();
    }

    QLineEdit* campoNome() const { return _nome->riga(); }

private:
    // Every change shows at once; the printers are read the first time the
    // choice shows.
    void aggiorna() {
        // Any kind other than BEVERAGE lights the first segment. _tipo itself changes only on a
        // tap, so such a kind is otherwise saved as it came.
        _tipologia->setSelezionato(_tipo == listino::kBeverage ? 1 : 0);
        _rigaStampa->setAcceso(_stampa);
        _rigaStampa->setRiga(
            _stampa ? QStringLiteral(
                          "I prodotti escono sulla stampante qui sotto quando si invia la comanda")
                    : QStringLiteral("I prodotti non escono in cucina né al bar (es. l'acqua che "
                                     "porta il cameriere)"));
        _sceltaStampante->setVisible(_stampa);
        // Tested on every redraw, but a category that does not print costs no query until its
        // switch is turned on.
        if (_stampa && !_stampantiChieste) leggiStampanti();
        riempiStampanti();
        _uscita->setSelezionato(static_cast<int>(_giro) - 1);
        _rigaAttiva->setAcceso(_attiva);
    }

    void leggiStampanti() {
        // Raised before the answer arrives, so redraws in the meantime do not ask again.
        _stampantiChieste = true;
        dopo(this, _listino.stampanti(), [this](const QList<Stampante>& stampanti) {
            _stampanti = stampanti;
            riempiStampanti();
        });
    }

    // "Nessuna stampante" and the active printers; a stored printer that is
    // not among them shows no entry and stays as it is.
    void riempiStampanti() {
        // The entries are rebuilt only when their number is off. The new box has 0 against 1
        // expected and gets "Nessuna stampante"; when three printers arrive, 1 against 4 rebuilds
        // it. Later redraws find 4 and only set the selection.
        if (_stampante->count() != _stampanti.size() + 1) {
            _stampante->clear();
            _stampante->addItem(QStringLiteral("Nessuna stampante"));
            for (const Stampante& s : _stampanti) {
                _stampante->addItem(
                    s.descrizione + QStringLiteral(" (") + s.ip + QStringLiteral(")"), s.id);
            }
        }
        // findData gives -1 for an unknown id, which leaves no entry selected; this is also how a
        // stored printer looks while the list is still being read. Setting the index in code does
        // not emit activated, so _stampanteId is untouched.
        _stampante->setCurrentIndex(_stampanteId ? _stampante->findData(*_stampanteId) : 0);
    }

    void salva() {
        // Spaces alone count as no name, and nothing is sent. The text passed on below is the one
        // typed, not the trimmed one.
        if (_nome->riga()->text().trimmed().isEmpty()) {
            _nome->setErrore(QStringLiteral("Obbligatorio"));
            return;
        }
        _nome->setErrore({});
        // The printer is sent even with printing off, since hiding its choice does not clear it.
        // An empty id marks a category not stored yet.
        CategoriaDaSalvare dati{
            .descrizione = _nome->riga()->text(),
            .giroDefault = _giro,
            .stampanteId = _stampanteId,
            .tipo = _tipo,
            .id = _categoria ? std::optional<qint64>(_categoria->id) : std::nullopt,
            .attivo = _attiva,
            .stampaComanda = _stampa};
        dopo(
            this, _listino.salvaCategoria(dati),
            [this](qint64 id) { Sovrapposizione::chiudiDi(this, id); }, rifiuto());
    }

    void elimina() {
        if (!_categoria) return;
        // The answer is spelled as qint64, the type the dialog is opened with; a bare -1 would be
        // an int.
        dopo(
            this, _listino.eliminaCategoria(_categoria->id),
            [this] { Sovrapposizione::chiudiDi(this, qint64{-1}); }, rifiuto());
    }

    // A refusal in red inside the card, which stays open; anything else is
    // logged and shown as the kit's generic line.
    SuErrore rifiuto() {
        // The callback can run after the card is gone, so it holds a QPointer and tests it before
        // touching any member.
        QPointer<SchedaCategoria> guardia(this);
        return [guardia](const Errore& e) {
            if (!guardia || !ancoraMostrata(guardia))
                return registraErrore(QStringLiteral("categoria"), e);
            mostraErroreIn(guardia->_errore, e);
            // The label may have just become visible, and its place is computed only when the
            // layout runs. Activating the layout now lets the scroll below aim at the label's new
            // position instead of an outdated one.
            guardia->_area->widget()->layout()->activate();
            guardia->_area->ensureWidgetVisible(guardia->_errore);
        };
    }

    ListinoRepo& _listino;
    std::optional<Categoria> _categoria;
    QString _tipo;
    std::optional<qint64> _stampanteId;
    bool _stampa;
    qint64 _giro;
    bool _attiva;
    bool _stampantiChieste = false;
    QList<Stampante> _stampanti;

    CampoModulo* _nome = nullptr;
    Segmenti* _tipologia = nullptr;
    RigaInterruttore* _rigaStampa = nullptr;
    CampoModulo* _sceltaStampante = nullptr;
    QComboBox* _stampante = nullptr;
    Segmenti* _uscita = nullptr;
    RigaInterruttore* _rigaAttiva = nullptr;
    QLabel* _errore = nullptr;
    AreaModulo* _area = nullptr;
};

}  // namespace

QFuture<std::optional<qint64>> apriSchedaCategoria(Navigatore& navigatore, ListinoRepo& listino,
                                                   const std::optional<Categoria>& categoria,
                                                   const QString& tipo) {
    auto* scheda = new SchedaCategoria(listino, categoria, tipo);
    auto* dialogo = new Dialogo(scheda);
    // A new category's name is typed at once; opening a stored one raises no
    // on-screen keyboard.
    dialogo->setFuocoAlCampo(!categoria);
    QFuture<std::optional<qint64>> risposta = apriDialogo<qint64>(navigatore, dialogo);
    if (!categoria) scheda->campoNome()->setFocus();
    return risposta;
}

}  // namespace tavolex::ui
