/*
 * Builds two overlays about a dish and reports how they end through futures. One is a sheet of
 * allergens and ingredients, opened once the repository read succeeds; its future finishes when
 * the sheet closes or when the read fails. The other is a dialog that asks for one option per
 * choice. The dialog keeps its answers in a hash from choice id to option, and redraws chips and
 * confirm button from that hash after each tap. It closes with the options in the order of the
 * choices, whatever the order of the taps.
 */
#include "screens/comanda/scheda_piatto.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "data/allergeni.h"
#include "ui/asincrono.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// A small grey label in capitals ("ALLERGENI", a choice's name).
QLabel* intestazione(const QString& testo, QWidget* parent) {
    QLabel* l =
        etichetta(testo.toUpper(), Testo::piccolo, colori::kTestoSecondario, QFont::Bold, parent);
    // The spacing is set on the font the label already has, so the size and weight given above are
    // kept.
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    l->setFont(f);
    return l;
}

// One allergen: "n · Nome" in an amber-bordered pill, its description as tooltip.
class PillolaAllergene : public QLabel {
public:
    // The number goes in first and the name last, so a percent sign in a name is never taken for a
    // placeholder.
    PillolaAllergene(const Allergene& a, QWidget* parent)
        : QLabel(QStringLiteral("%1 · %2").arg(a.id).arg(a.nome), parent) {
        setToolTip(a.descrizione);
        setAccessibleDescription(a.descrizione);
        QFont f = font();
        f.setPixelSize(Testo::secondario.px);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setContentsMargins(margini::orizzontali(spazio::medio));
        setFixedHeight(34);
        colora(this, [] { return colori::testo(); });
    }

protected:
    // The pill is painted first and QLabel then draws its text over it. The painter has to end
    // before that call, because QLabel opens its own on the same widget and only one may be active
    // at a time.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(colori::kAmbra), 1.5));
        p.setBrush(colori::bianco());
        // The inset of 1 keeps the 1.5 wide border inside the widget, since half of it, 0.75,
        // falls outside the path. At the fixed height of 34 the path is 32 high, so a radius of 17
        // gives fully round ends.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 17, 17);
        p.end();
        QLabel::paintEvent(event);
    }
};

// Returns a widget without a parent; the caller must hand it to an owner, here the bottom sheet.
QWidget* contenutoScheda(const InfoPiatto& info) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("scheda_piatto"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(
        QMargins(spazio::stretto, spazio::stretto, spazio::stretto, spazio::normale));
    colonna->setSpacing(spazio::comodo);
    QLabel* nome = etichettaTitolo(info.prodotto.descrizione, Testo::titoloScheda, contenuto);
    nome->setObjectName(QStringLiteral("nome_piatto"));
    // Plain text shows the name as typed; by default QLabel would render anything that looks like
    // markup.
    nome->setTextFormat(Qt::PlainText);
    nome->setWordWrap(true);
    colonna->addWidget(nome);
    colonna->addSpacing(spazio::stretto);

    colonna->addWidget(intestazione(QStringLiteral("Allergeni"), contenuto));
    QList<Allergene> allergeni;
    for (qint64 numero : info.allergeni) {
        // Numbers that daId() doesn't resolve are left out, and the test below looks at what
        // remains, not at info.allergeni.
        if (const std::optional<Allergene> a = Allergene::daId(numero)) allergeni << *a;
    }
    if (allergeni.isEmpty()) {
        colonna->addWidget(etichetta(QStringLiteral("Nessun allergene indicato."), Testo::corpo,
                                     QFont::Normal, contenuto));
    } else {
        // Created without a parent because addLayout() below puts it under the column, which then
        // owns it.
        auto* flusso = new LayoutFlusso(nullptr, spazio::normale, spazio::normale);
        for (const Allergene& a : allergeni) flusso->addWidget(new PillolaAllergene(a, contenuto));
        colonna->addLayout(flusso);
    }
    colonna->addSpacing(spazio::ridotto);

    colonna->addWidget(intestazione(QStringLiteral("Ingredienti"), contenuto));
    const QString ingredienti = info.prodotto.ingredienti.value_or(QString());
    // Missing, empty and blank ingredients all count as not given. Trimming serves only this test;
    // a real text is shown unchanged.
    QLabel* testo = ingredienti.trimmed().isEmpty()
                        ? etichetta(QStringLiteral("Ingredienti non indicati."), Testo::corpo,
                                    colori::kTestoSecondario, QFont::Normal, contenuto)
                        : etichetta(ingredienti, Testo::corpo, QFont::Normal, contenuto);
    testo->setObjectName(QStringLiteral("ingredienti"));
    testo->setTextFormat(Qt::PlainText);
    testo->setWordWrap(true);
    colonna->addWidget(testo);
    if (info.vuota()) {
        QLabel* suggerimento =
            etichetta(QStringLiteral("Si inseriscono nel Listino, nella scheda del prodotto."),
                      Testo::secondario, colori::kTestoSecondario, QFont::Normal, contenuto);
        suggerimento->setObjectName(QStringLiteral("suggerimento"));
        QFont f = suggerimento->font();
        f.setItalic(true);
        suggerimento->setFont(f);
        suggerimento->setWordWrap(true);
        colonna->addSpacing(spazio::ridotto);
        colonna->addWidget(suggerimento);
    }
    return contenuto;
}

// The chooser's scrolling area: it asks for all its content's height, and
// the dialog gives it what fits.
class AreaOpzioni : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea's own hint is capped at a size derived from the font, which would cut long lists
    // short. The minimum width and the inner widget must both be set before this is asked.
    QSize sizeHint() const override {
        // At the width it is given (its minimum), before any layout ran.
        const int larghezza = minimumWidth();
        const QWidget* w = widget();
        // Chips wrap, so the height depends on the width: a narrower dialog needs more rows. The
        // plain hint serves only content without that dependency.
        const int altezza =
            w->hasHeightForWidth() ? w->heightForWidth(larghezza) : w->sizeHint().height();
        return {larghezza, altezza + 2};
    }
};

// The chooser: a chip per option under each choice's name, the answer buttons.
class SceltaOpzioni : public QWidget {
public:
    // Any initial id turns on editing, even one that matches no option. The inner layouts are
    // filled before the area takes the widget, and the first refresh comes last because it needs
    // the chips and the confirm button.
    SceltaOpzioni(const QString& titolo, QList<SceltaCompleta> scelte,
                  const QList<qint64>& iniziali, int larghezza)
        : _scelte(std::move(scelte)),
          _scelto(opzioniIniziali(_scelte, iniziali)),
          _modifica(!iniziali.isEmpty()) {
        setObjectName(QStringLiteral("chiedi_opzioni"));
        setMinimumWidth(larghezza);
        setMaximumWidth(520);
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(spazio::medio);
        QLabel* testa = etichettaTitolo(titolo, Testo::titoloScheda, this);
        testa->setTextFormat(Qt::PlainText);
        testa->setWordWrap(true);
        colonna->addWidget(testa);

        auto* area = new AreaOpzioni(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Moved by finger or wheel: a bar would take width from the chips.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scorrimentoTouch(area);
        area->setMinimumWidth(larghezza);
        auto* dentro = new QWidget;
        auto* elenco = new QVBoxLayout(dentro);
        elenco->setContentsMargins(0, 0, 0, 0);
        elenco->setSpacing(spazio::normale);
        for (const SceltaCompleta& s : _scelte) {
            elenco->addWidget(intestazione(s.scelta.descrizione, dentro));
            auto* flusso = new LayoutFlusso(nullptr, spazio::normale, spazio::normale);
            for (const OpzioneScelta& o : s.opzioni) {
                auto* chip = new Chip(etichettaOpzione(o), &tinte, dentro);
                // The option is captured by copy, and the connection ends with this chooser.
                connect(chip, &QAbstractButton::clicked, this,
                        [this, sceltaId = s.scelta.id, o] { scegli(sceltaId, o); });
                flusso->addWidget(chip);
                _chips.append({s.scelta.id, o.id, chip});
            }
            elenco->addLayout(flusso);
            elenco->addSpacing(spazio::normale);
        }
        area->setWidget(dentro);
        // Must follow setWidget(), which turns the fill on; before it, this line would have no
        // effect.
        dentro->setAutoFillBackground(false);
        area->viewport()->setAutoFillBackground(false);
        colonna->addWidget(area, 1);

        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(spazio::normale);
        pulsanti->addStretch(1);
        auto* annulla =
            new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, this);
        // Closes without a value, which tells cancelling apart from an answer.
        connect(annulla, &QAbstractButton::clicked, this,
                [this] { Sovrapposizione::chiudiDi(this); });
        pulsanti->addWidget(annulla);
        // With a single choice and nothing preset there is no button, since the tap itself
        // answers. Two choices, or one being edited, need an explicit confirmation.
        if (_scelte.size() > 1 || _modifica) {
            _conferma = new PulsanteAccento(
                _modifica ? QStringLiteral("Salva") : QStringLiteral("Aggiungi"),
                PulsanteAccento::Tipo::pieno, this);
            connect(_conferma, &QAbstractButton::clicked, this, [this] {
                if (completa()) Sovrapposizione::chiudiDi(this, QVariant::fromValue(risultato()));
            });
            pulsanti->addWidget(_conferma);
        }
        colonna->addLayout(pulsanti);
        aggiorna();
    }

private:
    struct ChipOpzione {
        qint64 scelta;
        qint64 opzione;
        Chip* chip;
    };

    static Chip::Colori tinte(const Chip& chip) {
        if (chip.isChecked()) {
            const QColor accento = QColor::fromRgba(C.petrolio);
            return {accento, accento, colori::bianco()};
        }
        return {colori::bianco(), QColor::fromRgba(C.linea), colori::testo()};
    }

    // True when each choice has an entry in the hash.
    bool completa() const {
        return std::all_of(_scelte.begin(), _scelte.end(), [this](const SceltaCompleta& s) {
            return _scelto.contains(s.scelta.id);
        });
    }

    // Call only when completa() holds: value() would put a default option in place of a missing
    // one.
    QList<OpzioneScelta> risultato() const {
        QList<OpzioneScelta> opzioni;
        for (const SceltaCompleta& s : _scelte) opzioni << _scelto.value(s.scelta.id);
        return opzioni;
    }

    // Inserting replaces the earlier option of the same choice, so at most one stays selected.
    // Tapping the selected chip again keeps it, as the refresh sets its check mark back from the
    // hash.
    void scegli(qint64 sceltaId, const OpzioneScelta& opzione) {
        _scelto.insert(sceltaId, opzione);
        aggiorna();
        // One choice, nothing preset: the first tap is the answer. Closed
        // through the navigator, which deletes the chip only later.
        if (_scelte.size() == 1 && !_modifica) {
            Sovrapposizione::chiudiDi(this, QVariant::fromValue(risultato()));
        }
    }

    void aggiorna() {
        for (const ChipOpzione& c : _chips) {
            // contains() has to come first: operator[] on a missing key would insert a default
            // option, and completa() would then count that choice as answered.
            c.chip->setChecked(_scelto.contains(c.scelta) && _scelto[c.scelta].id == c.opzione);
        }
        if (_conferma != nullptr) _conferma->setEnabled(completa());
    }

    // Declared before the hash because members are initialised in this order: the constructor
    // moves the list in here, then computes the hash from it.
    QList<SceltaCompleta> _scelte;
    QHash<qint64, OpzioneScelta> _scelto;
    bool _modifica;
    QList<ChipOpzione> _chips;
    // Null when the first tap is the answer, so each use checks it.
    PulsanteAccento* _conferma = nullptr;
};

}  // namespace

QFuture<void> mostraInfoPiatto(QWidget* contesto, Navigatore& navigatore, ListinoRepo& listino,
                               qint64 prodottoId) {
    auto p = nuovaPromessa<void>();
    // The navigator may be destroyed while the read is running; in that case the future finishes
    // without opening anything.
    QPointer<Navigatore> dove(&navigatore);
    dopo(
        contesto, listino.info(prodottoId),
        [p, dove](const InfoPiatto& info) {
            Navigatore* n = dove.data();
            if (n == nullptr) return finisci(p);
            // The sheet's result is ignored; its closing alone finishes the future.
            dopoSempre(n, n->apri(new FoglioInferiore(contenutoScheda(info))),
                       [p](const QVariant&) { finisci(p); });
        },
        [p](const Errore& e) {
            // Nothing opens; the failure is no message for the waiter.
            registraErrore(QStringLiteral("scheda del piatto"), e);
            // A failed read finishes the future in the same way as a closed sheet, so the caller
            // can't tell them apart and never waits on an error.
            finisci(p);
        });
    return p->future();
}

// A price of 0 leaves the description alone; 150 cents adds " +" and the amount as euro() writes
// it.
QString etichettaOpzione(const OpzioneScelta& opzione) {
    if (opzione.prezzoCent == 0) return opzione.descrizione;
    return opzione.descrizione + QStringLiteral(" +") + euro(opzione.prezzoCent);
}

// Ids that match no option are ignored, and a choice without a match gets no entry. If choice 1
// has options 10 and 11, initial ids {11} give 1 → 11. {10, 11} give the same, because the later
// option overwrites the earlier.
QHash<qint64, OpzioneScelta> opzioniIniziali(const QList<SceltaCompleta>& scelte,
                                             const QList<qint64>& iniziali) {
    QHash<qint64, OpzioneScelta> scelto;
    for (const SceltaCompleta& s : scelte) {
        for (const OpzioneScelta& o : s.opzioni) {
            if (iniziali.contains(o.id)) scelto.insert(s.scelta.id, o);
        }
    }
    return scelto;
}

QFuture<std::optional<QList<OpzioneScelta>>> chiediOpzioni(Navigatore& navigatore,
                                                           const QString& titolo,
                                                           const QList<SceltaCompleta>& scelte,
                                                           const QList<qint64>& iniziali) {
    // Measured once, at opening: a navigator 400 wide gives 328, and from 592 up the width stays
    // at 520, the chooser's own maximum.
    const int larghezza = std::min(520, navigatore.width() - 72);
    // The type named here is the one the chooser wraps in its QVariant on closing; change both
    // together.
    return apriDialogo<QList<OpzioneScelta>>(
        navigatore, new Dialogo(new SceltaOpzioni(titolo, scelte, iniziali, larghezza)));
}

}  // namespace tavolex::ui
