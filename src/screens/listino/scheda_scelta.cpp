/*
 * Two dialogs built on shared kit widgets: a card that edits one question with its options and
 * linked products, and a picker that ticks products grouped by category. The card holds its state
 * in plain members and typed fields, and its handlers change that state and then call _aggiorna to
 * show it. The product list arrives after the card is built, and the picker can open only once it
 * is there. The picker works on its own copy of the chosen ids and hands it back on "Fatto", so
 * cancelling it leaves the card as it was. The database is written only from _salva and, after a
 * confirmation, from _elimina.
 */
#include "screens/listino/scheda_scelta.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "db/errors.h"
#include "screens/listino/varianti_screen.h"
#include "ui/area_modulo.h"
#include "ui/asincrono.h"
#include "ui/bottone_icona.h"
#include "ui/bottone_testo.h"
#include "ui/campo_modulo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/pulsante_annulla.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezza = 520;
constexpr int kAltezzaProdotti = 520;
// A floor for the supplement field's width; _aggiungiOpzione makes the field wider when the font
// needs it.
constexpr int kSupplemento = 140;
// Boxes a finger can aim at.
constexpr int kCasella = 28;

// The picker's list asks for its full height; on a short window the
// dialog gives it less.
class AlberoProdotti : public QTreeWidget {
public:
    QSize sizeHint() const override { return {kLarghezza, kAltezzaProdotti}; }
};

// A line of the picker: a box a finger can aim at (filled in the accent with
// a white tick when taken, a white bar when part of a category is), then the
// name.
class RigaCasella : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole line by itself and never calls the base paint, so the style's own check box,
    // selection and hover do not appear. The box follows the check state that
    // SceltaProdotti::_aggiorna stores in each item.
    void paint(QPainter* p, const QStyleOptionViewItem& opzione,
               const QModelIndex& indice) const override {
        QStyleOptionViewItem o = opzione;
        initStyleOption(&o, indice);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF casella(o.rect.left() + 4, o.rect.center().y() + 1 - kCasella / 2.0, kCasella,
                             kCasella);
        const auto stato = indice.data(Qt::CheckStateRole).value<Qt::CheckState>();
        if (stato == Qt::Unchecked) {
            p->setPen(QPen(QColor::fromRgba(C.linea), 2));
            p->setBrush(colori::bianco());
            // A pen 2 wide straddles the outline, so the box shrinks by 1 on each side to keep the
            // border inside the same square the filled box covers.
            p->drawRoundedRect(casella.adjusted(1, 1, -1, -1), 6, 6);
        } else {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor::fromRgba(C.petrolio));
            p->drawRoundedRect(casella, 6, 6);
        }
        if (stato == Qt::Checked) {
            disegnaIcona(*p, casella.adjusted(4, 4, -4, -4), Icona::check, colori::bianco());
        } else if (stato == Qt::PartiallyChecked) {
            // The bar is 28 - 14 = 14 wide and 3 high, centred in the filled box.
            p->fillRect(QRectF(casella.left() + 7, casella.center().y() - 1.5, kCasella - 14, 3),
                        colori::bianco());
        }
        // The text starts 28 + 16 = 44 from the left edge. The box ends at 4 + 28 = 32, which
        // leaves a gap of 12; a name too long for the rest ends in an ellipsis.
        const QRect testo = o.rect.adjusted(kCasella + 16, 0, -4, 0);
        p->setFont(o.font);
        p->setPen(colori::testo());
        p->drawText(testo, Qt::AlignVCenter | Qt::AlignLeft,
                    o.fontMetrics.elidedText(o.text, Qt::ElideRight, testo.width()));
        p->restore();
    }
};

QLabel* intestazione(const QString& testo) {
    auto* l = etichetta(testo, Testo::piccolo, colori::kTestoSecondario, QFont::Bold);
    l->setContentsMargins(0, spazio::ridotto, 0, 0);
    return l;
}

// "+ € " inside the field, before what is typed.
void conPrefisso(QLineEdit* riga, const QString& prefisso) {
    // The prefix is a label laid over the field, not part of its text, so reading the field back
    // gives only what was typed. It ignores the mouse so that a tap on it reaches the field below.
    auto* etichettaPrefisso = new QLabel(prefisso, riga);
    etichettaPrefisso->setObjectName(QStringLiteral("prefisso"));
    etichettaPrefisso->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fila = new QHBoxLayout(riga);
    fila->setContentsMargins(spazio::comodo, 0, 0, 0);
    fila->addWidget(etichettaPrefisso);
    fila->addStretch(1);
    // Without this margin the typed text would start underneath the label. larghezzaPer counts it
    // too, so the prefix has to be in place before the width is measured.
    riga->setTextMargins(riga->fontMetrics().horizontalAdvance(prefisso) + 4, 0, 0, 0);
}

// The width of a field that shows `testo` whole after its margins, with the
// style's frame, padding and the focus border.
int larghezzaPer(const QLineEdit* riga, const QString& testo) {
    QStyleOptionFrame opzione;
    opzione.initFrom(riga);
    // Measured as if focused, so that a style with a larger frame on focus does not cut the text
    // while it is being edited.
    opzione.state |= QStyle::State_HasFocus;
    opzione.lineWidth = riga->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzione, riga);
    const QMargins margini = riga->textMargins();
    // QLineEdit keeps 2 pixels each side of the text, and the cursor's.
    const int contenuto =
        riga->fontMetrics().horizontalAdvance(testo) + margini.left() + margini.right() + 2 * 2 + 1;
    // The style adds its frame and padding to the bare content. With a text of 60 and a left
    // margin of 30, the content passed in is 60 + 30 + 0 + 4 + 1 = 95.
    return riga->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &opzione,
                           QSize(contenuto, riga->fontMetrics().height()), riga)
        .width();
}

}  // namespace

// ---- The card

SchedaScelta::SchedaScelta(Navigatore& navigatore, ListinoRepo& listino,
                           std::optional<SceltaCompleta> scelta, QWidget* parent)
    : QWidget(parent),
      _navigatore(navigatore),
      _listino(listino),
      _scelta(std::move(scelta)),
      _prodotti(_scelta ? _scelta->prodotti : QSet<qint64>{}),
      _attiva(!_scelta || _scelta->scelta.attivo == 1) {
    // The initialisers read the member _scelta, because the parameter has already been moved from;
    // _scelta must therefore stay declared before _prodotti and _attiva. A new choice starts
    // active and with no products. From here on, an empty _scelta is what marks the card as new.
    setObjectName(QStringLiteral("scheda_scelta"));
    setMaximumWidth(kLarghezza);
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->setSpacing(spazio::normale);
    esterno->addWidget(etichettaTitolo(
        _scelta ? QStringLiteral("Modifica variante") : QStringLiteral("Nuova variante"),
        Testo::titoloScheda));
    esterno->addSpacing(spazio::stretto);

    auto* modulo = new QWidget;
    auto* colonna = new QVBoxLayout(modulo);
    colonna->setContentsMargins(0, 0, 0, spazio::normale);
    colonna->setSpacing(spazio::comodo);
    _nome = new CampoModulo(QStringLiteral("Domanda"),
                            _scelta ? _scelta->scelta.descrizione : QString());
    _nome->riga()->setPlaceholderText(QStringLiteral("es. Cottura, Impasto, Contorno"));
    _nome->riga()->setInputMethodHints(Qt::ImhNone);
    colonna->addWidget(_nome);

    colonna->addWidget(intestazione(QStringLiteral("OPZIONI")));
    auto* righe = new QWidget;
    righe->setObjectName(QStringLiteral("opzioni"));
    _righe = new QVBoxLayout(righe);
    _righe->setContentsMargins(0, 0, 0, 0);
    _righe->setSpacing(spazio::normale);
    colonna->addWidget(righe);
    // Stored options bring their ids along, so that saving can tell them from new ones. A new
    // choice opens with two blank rows ready to fill.
    if (_scelta) {
        for (const OpzioneScelta& o : _scelta->opzioni)
            _aggiungiOpzione(o.id, o.descrizione, o.prezzoCent);
    } else {
        _aggiungiOpzione(std::nullopt, {}, 0);
        _aggiungiOpzione(std::nullopt, {}, 0);
    }
    auto* aggiungi = new BottoneTesto(QStringLiteral("Aggiungi opzione"), Icona::add,
                                      [] { return QColor::fromRgba(C.petrolio); });
    connect(aggiungi, &QAbstractButton::clicked, this, [this] {
        // A row without an id is a new option. The refresh that follows gives it its number and
        // enables the remove buttons again if there was a single row before.
        _aggiungiOpzione(std::nullopt, {}, 0);
        _aggiorna();
    });
    colonna->addWidget(aggiungi, 0, Qt::AlignLeft);

    colonna->addWidget(intestazione(QStringLiteral("PRODOTTI CHE LA CHIEDONO")));
    auto* filaProdotti = new QHBoxLayout;
    filaProdotti->setSpacing(spazio::normale);
    _riassunto = etichetta({}, Testo::secondario);
    _riassunto->setObjectName(QStringLiteral("riassunto_prodotti"));
    aCapo(_riassunto);
    filaProdotti->addWidget(_riassunto, 1);
    auto* scegli =
        new PulsanteAccento(QStringLiteral("Scegli"), PulsanteAccento::Tipo::testo, modulo);
    connect(scegli, &QAbstractButton::clicked, this, [this] { _scegliProdotti(); });
    _scegli = scegli;
    filaProdotti->addWidget(scegli);
    colonna->addLayout(filaProdotti);

    _rigaAttiva = new RigaInterruttore(QStringLiteral("Attiva"),
                                       QStringLiteral("Spenta non viene chiesta, ma resta pronta"));
    connect(_rigaAttiva, &QAbstractButton::clicked, this, [this] {
        // _attiva holds the value that gets saved; the switch is only set from it in _aggiorna.
        _attiva = !_attiva;
        _aggiorna();
    });
    colonna->addWidget(_rigaAttiva);
    _errore = etichetta({}, Testo::secondario, colori::kErrore, QFont::Bold);
    _errore->setObjectName(QStringLiteral("errore"));
    aCapo(_errore);
    _errore->hide();
    colonna->addWidget(_errore);
    // Only the form goes into this area. The buttons are added to the outer layout below it, so
    // they stay in place however many options there are.
    _area = new AreaModulo(modulo, kLarghezza);
    esterno->addWidget(_area, 1);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    if (_scelta) {
        auto* elimina =
            new BottoneTesto(QStringLiteral("Elimina"), std::nullopt, &colori::errore, this);
        connect(elimina, &QAbstractButton::clicked, this, [this] { _elimina(); });
        pulsanti->addWidget(elimina);
    }
    pulsanti->addStretch(1);
    pulsanti->addWidget(pulsanteAnnulla(this));
    auto* salva = new PulsanteAccento(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno, this);
    connect(salva, &QAbstractButton::clicked, this, [this] { _salva(); });
    pulsanti->addWidget(salva);
    esterno->addLayout(pulsanti);

    // The call is queued, so it runs from the event loop after the constructor has returned. The
    // field is its context object, so the call is dropped if the field is destroyed first.
    if (!_scelta) {
        // The question first, once the card is on screen.
        QMetaObject::invokeMethod(
            _nome->riga(), [riga = _nome->riga()] { riga->setFocus(); }, Qt::QueuedConnection);
    }
    // This first pass numbers the rows and keeps "Scegli" disabled; the second one, when the list
    // arrives, enables it and rewrites the summary.
    _aggiorna();
    // Read once per card.
    dopo(this, _listino.prodottiPerCategoria(), [this](const ProdottiPerCategoria& elenco) {
        _elenco = elenco;
        _aggiorna();
    });
}

QFuture<void> SchedaScelta::apri(Navigatore& navigatore, ListinoRepo& listino,
                                 const std::optional<SceltaCompleta>& scelta) {
    auto* dialogo = new Dialogo(new SchedaScelta(navigatore, listino, scelta));
    // Opening a stored choice raises no on-screen keyboard.
    dialogo->setFuocoAlCampo(!scelta);
    // The dialog's answer is dropped: the future completes in the same way after a save, a delete
    // or a cancel.
    return apriVoce(navigatore, dialogo).then([](const QVariant&) {});
}

QString SchedaScelta::errore() const {
    // isHidden() looks only at the label's own flag, while isVisible() needs the parents on screen
    // as well. The text is therefore reported even when the card itself is not shown.
    return _errore->isVisible() || !_errore->isHidden() ? _errore->text() : QString();
}

// Appends a row to the layout and to _opzioni, which must keep the same order because the
// numbering and the saved list follow it. The name field has no caption yet, so callers run
// _aggiorna afterwards.
void SchedaScelta::_aggiungiOpzione(std::optional<qint64> id, const QString& nome,
                                    qint64 prezzoCent) {
    Opzione o;
    o.id = id;
    o.riga = new QWidget;
    auto* fila = new QHBoxLayout(o.riga);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(spazio::normale);
    o.nome = new CampoModulo(QString(), nome);
    // A zero supplement is shown as an empty field, and _salva reads an empty field back as 0, so
    // an untouched row keeps its value.
    o.supplemento = new CampoModulo(QStringLiteral("Supplemento"),
                                    prezzoCent != 0 ? euro(prezzoCent) : QString());
    o.supplemento->riga()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    conPrefisso(o.supplemento->riga(), QStringLiteral("+ € "));
    // Wide enough for an amount just above the limit, so what was refused
    // shows whole.
    o.supplemento->setFixedWidth(
        std::max(kSupplemento, larghezzaPer(o.supplemento->riga(), euro(kImportoMassimoCent + 1))));
    auto* togli =
        new BottoneIcona(Icona::close, QStringLiteral("Togli opzione"), &colori::testoSecondario);
    togli->setFixedSize(kBersaglioMinimo, kBersaglioMinimo);
    // The handler keeps the row's widget and not its index, because indexes shift when an earlier
    // row is removed.
    QWidget* riga = o.riga;
    connect(togli, &QAbstractButton::clicked, this, [this, riga] { _togliOpzione(riga); });
    o.togli = togli;
    fila->addWidget(o.nome, 1, Qt::AlignTop);
    fila->addWidget(o.supplemento, 0, Qt::AlignTop);
    fila->addWidget(togli, 0, Qt::AlignBottom);
    _righe->addWidget(o.riga);
    _opzioni.append(o);
}

void SchedaScelta::_togliOpzione(QWidget* riga) {
    // One row always stays; _aggiorna also disables the remove button of the last one.
    if (_opzioni.size() <= 1) return;
    for (qsizetype i = 0; i < _opzioni.size(); ++i) {
        if (_opzioni[i].riga != riga) continue;
        _opzioni.removeAt(i);
        _righe->removeWidget(riga);
        // Deletion waits for the event loop, so the row is hidden now to disappear at once.
        // Removing it touches only the form until "Salva".
        riga->hide();
        // The tap came from inside it.
        riga->deleteLater();
        break;
    }
    _aggiorna();
}

// Can be called at any time after the constructor has built the form: it derives captions,
// buttons, summary and switch from the members and leaves the typed texts and the error alone.
void SchedaScelta::_aggiorna() {
    for (qsizetype i = 0; i < _opzioni.size(); ++i) {
        // Numbers come from the position, so after removing the second of three rows the third
        // becomes "Opzione 2".
        _opzioni[i].nome->setEtichetta(QStringLiteral("Opzione ") + QString::number(i + 1));
        _opzioni[i].togli->setEnabled(_opzioni.size() > 1);
    }
    const QString riassunto =
        listino::riassuntoProdotti(_elenco.value_or(ProdottiPerCategoria{}), _prodotti);
    _riassunto->setText(riassunto.isEmpty()
                            ? QStringLiteral("Nessuno: la variante non verrà chiesta.")
                            : riassunto);
    colora(_riassunto, riassunto.isEmpty() ? &colori::errore : &colori::testo);
    _scegli->setEnabled(_elenco.has_value());
    _rigaAttiva->setAcceso(_attiva);
}

// An empty text hides the label, so its place in the form closes up.
void SchedaScelta::_setErrore(const QString& testo) {
    _errore->setText(testo);
    _errore->setVisible(!testo.isEmpty());
    if (testo.isEmpty()) return;
    // Under the options and the switch it may lie below the card's fold; the
    // form grows to hold it first, then it is scrolled into sight.
    QTimer::singleShot(0, this, [this] { _area->ensureWidgetVisible(_errore); });
}

void SchedaScelta::_scegliProdotti() {
    if (!_elenco) return;
    dopo(this, SceltaProdotti::apri(_navigatore, *_elenco, _prodotti),
         [this](const std::optional<QSet<qint64>>& scelti) {
             // No value means the picker was cancelled and the products stay as they are. An empty
             // set is a real answer and unlinks them all.
             if (!scelti) return;
             _prodotti = *scelti;
             _aggiorna();
         });
}

// Works in two stages: the options are checked here as typed, and only if they pass is the choice
// handed to the repository. The card closes on success alone.
void SchedaScelta::_salva() {
    QList<std::pair<QString, QString>> controllo;
    QList<VoceOpzione> opzioni;
    for (const Opzione& o : _opzioni) {
        const QString nome = o.nome->riga()->text();
        const QString supplemento = o.supplemento->riga()->text().trimmed();
        controllo.append({nome, supplemento});
        // An empty supplement counts as 0, and so does a text centDa cannot read. The two look the
        // same in this list, which is why the check works on the typed texts in controllo.
        opzioni.append({nome, o.id, supplemento.isEmpty() ? 0 : centDa(supplemento).value_or(0)});
    }
    const QString errore = listino::controllaSupplementi(controllo);
    if (!errore.isEmpty()) return _setErrore(errore);
    dopo(
        this,
        _listino.salvaScelta(_attiva, _nome->riga()->text(),
                             _scelta ? std::optional<qint64>(_scelta->scelta.id) : std::nullopt,
                             opzioni, _prodotti),
        [this](qint64) { Sovrapposizione::chiudiDi(this); },
        [this](const Errore& e) {
            // A refusal stays on the card, as typed; anything else is the kit's.
            if (e.perUtente()) return _setErrore(e.testo());
            mostraErrore(this, e);
        });
}

void SchedaScelta::_elimina() {
    if (!_scelta) return;
    // The id is taken before the question is asked and carried through both asynchronous steps:
    // the confirmation, then the delete. The card closes only once the delete has succeeded.
    const qint64 id = _scelta->scelta.id;
    dopo(this,
         chiediConferma(
             _navigatore,
             {QStringLiteral("Eliminare \"") + _scelta->scelta.descrizione + QStringLiteral("\"?"),
              QStringLiteral("I prodotti non la chiederanno più. Le comande già fatte "
                             "restano come sono."),
              QStringLiteral("Elimina"), true}),
         [this, id](bool elimina) {
             if (!elimina) return;
             dopo(this, _listino.eliminaScelta(id),
                  [this](qint64) { Sovrapposizione::chiudiDi(this); });
         });
}

// ---- The product picker

SceltaProdotti::SceltaProdotti(const ProdottiPerCategoria& elenco, QSet<qint64> scelti,
                               QWidget* parent)
    : QWidget(parent), _sel(std::move(scelti)) {
    setObjectName(QStringLiteral("scelta_prodotti"));
    setMaximumWidth(kLarghezza);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    colonna->addWidget(
        etichettaTitolo(QStringLiteral("Prodotti che la chiedono"), Testo::titoloScheda));
    _albero = new AlberoProdotti;
    _albero->setObjectName(QStringLiteral("albero_prodotti"));
    _albero->setHeaderHidden(true);
    _albero->setRootIsDecorated(false);
    _albero->setIndentation(40);
    _albero->setFocusPolicy(Qt::NoFocus);
    _albero->setMinimumSize(kLarghezza, 200);
    _albero->setMaximumHeight(kAltezzaProdotti);
    // A view does not take ownership of its delegate, so the tree is made its parent to have it
    // freed with the tree.
    _albero->setItemDelegate(new RigaCasella(_albero));
    _albero->setFrameShape(QFrame::NoFrame);
    scorrimentoTouch(_albero);
    // Groups in the order their categories first appear.
    QHash<qint64, QTreeWidgetItem*> gruppi;
    for (const auto& [prodotto, categoria] : elenco) {
        // The hash only finds a group already made; the order on screen is that of insertion into
        // the tree. Products of categories A, B, A give the groups A and B, with the third product
        // under A.
        QTreeWidgetItem* gruppo = gruppi.value(categoria.id);
        if (gruppo == nullptr) {
            gruppo = new QTreeWidgetItem(_albero, {categoria.descrizione});
            QFont f = gruppo->font(0);
            f.setBold(true);
            gruppo->setFont(0, f);
            // Enabled but not user-checkable, so Qt never flips a box by itself; clicks still
            // arrive, and tocca decides what they mean.
            gruppo->setFlags(Qt::ItemIsEnabled);
            gruppo->setExpanded(true);
            gruppo->setSizeHint(0, QSize(0, kBersaglioMinimo));
            gruppi.insert(categoria.id, gruppo);
        }
        auto* voce = new QTreeWidgetItem(gruppo, {prodotto.descrizione});
        // Only product lines carry an id; tocca and _aggiorna read it back from this role.
        voce->setData(0, Qt::UserRole, prodotto.id);
        voce->setFlags(Qt::ItemIsEnabled);
        voce->setSizeHint(0, QSize(0, kBersaglioMinimo - 4));
    }
    _albero->expandAll();
    // The whole line is the target; the boxes only show the state.
    connect(_albero, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* voce) { tocca(voce); });
    colonna->addWidget(_albero, 1);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(pulsanteAnnulla(this));
    // Created without text because _aggiorna writes it with the count. For the same reason _fatto
    // must be set before the call that ends the constructor.
    auto* fatto = new PulsanteAccento(QString(), PulsanteAccento::Tipo::pieno, this);
    connect(fatto, &QAbstractButton::clicked, this,
            [this] { Sovrapposizione::chiudiDi(this, QVariant::fromValue(_sel)); });
    _fatto = fatto;
    pulsanti->addWidget(fatto);
    colonna->addLayout(pulsanti);
    _aggiorna();
}

QFuture<std::optional<QSet<qint64>>> SceltaProdotti::apri(Navigatore& navigatore,
                                                          const ProdottiPerCategoria& elenco,
                                                          const QSet<qint64>& scelti) {
    return apriDialogo<QSet<qint64>>(navigatore, new Dialogo(new SceltaProdotti(elenco, scelti)));
}

// A line without a parent is a category, any other is a product. With 2 of 3 products taken, a tap
// on the category takes the third as well, and the next tap clears all three.
void SceltaProdotti::tocca(QTreeWidgetItem* voce) {
    if (voce == nullptr) return;
    if (voce->parent() == nullptr) {
        // A full category is cleared; otherwise all of it is taken.
        bool tutti = true;
        // The category is examined in full before anything changes, since the second loop alters
        // the very set this test reads.
        for (int i = 0; i < voce->childCount(); ++i)
            tutti = tutti && _sel.contains(voce->child(i)->data(0, Qt::UserRole).toLongLong());
        for (int i = 0; i < voce->childCount(); ++i) {
            const qint64 id = voce->child(i)->data(0, Qt::UserRole).toLongLong();
            if (tutti)
                _sel.remove(id);
            else
                _sel.insert(id);
        }
    } else {
        const qint64 id = voce->data(0, Qt::UserRole).toLongLong();
        // remove() returns false when the id was not there, so this one line toggles it.
        if (!_sel.remove(id)) _sel.insert(id);
    }
    _aggiorna();
}

// Rebuilds the boxes from _sel, the only record of what is taken; the check states are never read
// back as data.
void SceltaProdotti::_aggiorna() {
    for (int g = 0; g < _albero->topLevelItemCount(); ++g) {
        QTreeWidgetItem* gruppo = _albero->topLevelItem(g);
        int presi = 0;
        for (int i = 0; i < gruppo->childCount(); ++i) {
            QTreeWidgetItem* voce = gruppo->child(i);
            const bool preso = _sel.contains(voce->data(0, Qt::UserRole).toLongLong());
            presi += preso ? 1 : 0;
            voce->setCheckState(0, preso ? Qt::Checked : Qt::Unchecked);
        }
        // Of 5 products, 0 taken leaves the box empty, 5 fill it with a tick and 1 to 4 give the
        // bar. A group is created together with its first product, so it is never empty here.
        gruppo->setCheckState(0, presi == 0                      ? Qt::Unchecked
                                 : presi == gruppo->childCount() ? Qt::Checked
                                                                 : Qt::PartiallyChecked);
    }
    static_cast<PulsanteAccento*>(_fatto)->setText(QStringLiteral("Fatto · ") +
                                                   QString::number(_sel.size()));
    // The count can gain or lose a digit, as from 9 to 10, so the layout is told to ask for the
    // button's size again.
    _fatto->updateGeometry();
}

}  // namespace tavolex::ui
