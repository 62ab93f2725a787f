/*
 * Lets the user give bottle quantities for several wines at once and hands them back on
 * confirmation. The constructor builds one row per wine, and the rows' buttons go through cambia,
 * which edits the shared quantity list and then refreshes that row's figure and the confirm
 * button. The search acts on the rows' visibility alone, so quantities of hidden wines stay in the
 * list and in the total. The confirm button closes the dialog with the list as its value, which
 * apri passes on as a future.
 */
#include "screens/cantina/carico_multiplo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bottone_icona.h"
#include "ui/bottone_testo.h"
#include "ui/campo_ricerca.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/moduli.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// A line of the dialog with a thin rule under it: the wine's texts beside
// its controls, or over them (the controls at the right) where the line is
// too narrow for both, so the name keeps the line's whole width.
class RigaCarico : public QWidget {
public:
    // Giving the row as parent installs the layout on it; the starting direction holds until the
    // first resize picks the right one.
    RigaCarico() : _fila(new QBoxLayout(QBoxLayout::LeftToRight, this)) {}
    QBoxLayout* fila() const { return _fila; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The limit itself counts as wide: at 439 px the controls go under the texts, at 440 px
        // they stay beside them.
        const auto verso =
            width() < CaricoMultiplo::kStretta ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (_fila->direction() != verso) _fila->setDirection(verso);
    }
    void paintEvent(QPaintEvent*) override {
        // Fills the last pixel row of the widget, so the rule follows the row's height when the
        // name wraps.
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(C.linea));
    }

private:
    QBoxLayout* _fila;
};

}  // namespace

CaricoMultiplo::CaricoMultiplo(Navigatore& navigatore, const QList<VinoCantina>& vini)
    : _vini(vini) {
    setObjectName(QStringLiteral("carico_multiplo"));
    const Modulo m = modulo(navigatore, kLarghezza, QStringLiteral("dialogo_carico_multiplo"),
                            QStringLiteral("Carica bottiglie"));
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(m.contenuto);
    // Takes over the content's minimum, so that this outer widget can't be squeezed below what the
    // form needs.
    setMinimumWidth(m.contenuto->minimumWidth());
    setMaximumWidth(kLarghezza);
    // Never taller than the navigator leaves room for.
    setFixedHeight(std::min(kAltezza, navigatore.height() - 48));

    _cerca = new CampoRicerca(QStringLiteral("Cerca vino"));
    _cerca->setObjectName(QStringLiteral("cerca_carico"));
    _cerca->setFixedHeight(48);
    connect(_cerca, &QLineEdit::textChanged, this, &CaricoMultiplo::_cercato);
    m.colonna->addWidget(_cerca);

    auto* righe = new QWidget;
    auto* colonna = new QVBoxLayout(righe);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    // Besides building the widget, _riga registers it by product id; the search and the refreshes
    // find the rows through that registration. The stretch added afterwards keeps a short list at
    // the top instead of spreading it over the height.
    for (const VinoCantina& v : _vini) colonna->addWidget(_riga(v));
    colonna->addStretch(1);
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("righe_carico"));
    area->setFrameShape(QFrame::NoFrame);
    // The rows follow the viewport's width, as there is no horizontal scrolling; that width is
    // what makes a row switch between its two layouts.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(righe);
    // setWidget fills the rows' background: they lie on the card.
    righe->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(area);
    m.colonna->addWidget(area, 1);

    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    pulsanti->addWidget(pulsanteAnnulla(this));
    _carica = new PulsanteAccento(QStringLiteral("Carica"), PulsanteAccento::Tipo::pieno);
    _carica->setObjectName(QStringLiteral("carica"));
    connect(_carica, &QAbstractButton::clicked, this, [this] {
        // With nothing given there is no answer to send, so the dialog stays open. The variant
        // holds its own copy of the list, which therefore outlives this widget.
        if (_quantita.isEmpty()) return;
        Sovrapposizione::chiudiDi(this, QVariant::fromValue(_quantita));
    });
    pulsanti->addWidget(_carica);
    // Puts the button in its starting state: disabled, and labelled without a count.
    _aggiornaCarica();
}

QFuture<std::optional<cantina::Quantita>> CaricoMultiplo::apri(Navigatore& navigatore,
                                                              const QList<VinoCantina>& vini) {
    return apriDialogo<cantina::Quantita>(navigatore,
                                          new Dialogo(new CaricoMultiplo(navigatore, vini)));
}

double CaricoMultiplo::di(qint64 prodottoId) const {
    // A wine not in the list counts as 0, so callers need not tell "not given" from "none".
    for (const auto& [id, bottiglie] : _quantita) {
        if (id == prodottoId) return bottiglie;
    }
    return 0;
}

// The first loop leaves i at the list's size when the wine is absent, and the count then starts
// from 0. For example +6 on a new wine appends 6, and -1 makes it 5 in place. A result of 0 or
// less removes the entry, so a wine given again later goes to the end of the order.
void CaricoMultiplo::cambia(qint64 prodottoId, double passo) {
    qsizetype i = 0;
    while (i < _quantita.size() && _quantita[i].first != prodottoId) ++i;
    const double nuova = (i < _quantita.size() ? _quantita[i].second : 0) + passo;
    if (nuova <= 0) {
        if (i < _quantita.size()) _quantita.removeAt(i);
    } else if (i < _quantita.size()) {
        _quantita[i].second = nuova;
    } else {
        _quantita.append({prodottoId, nuova});
    }
    // Both refreshes read the list, so they come after it has changed.
    _aggiornaRiga(prodottoId);
    _aggiornaCarica();
}

QList<qint64> CaricoMultiplo::mostrati() const {
    QList<qint64> out;
    // Walks the wines rather than the hash, whose order is arbitrary, so the ids come in the order
    // of the rows. isHidden asks about the row itself: the answer is right even while the dialog
    // isn't on screen yet.
    for (const VinoCantina& v : _vini) {
        if (QWidget* r = _righe.value(v.prodotto.id); r != nullptr && !r->isHidden())
            out << v.prodotto.id;
    }
    return out;
}

QWidget* CaricoMultiplo::_riga(const VinoCantina& vino) {
    // The buttons' handlers capture this copy, since the reference to the wine need not last as
    // long as they do.
    const qint64 id = vino.prodotto.id;
    auto* riga = new RigaCarico;
    riga->setObjectName(QStringLiteral("riga_carico"));
    QBoxLayout* fila = riga->fila();
    fila->setContentsMargins(margini::verticali(spazio::ridotto));
    fila->setSpacing(spazio::stretto);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    // Whole, on more lines only where even the line's width is too little.
    auto* nome = new QLabel(vino.prodotto.descrizione);
    aCapo(nome);
    nome->setFont(fontDa(font(), Testo::corpo, QFont::Bold));
    colora(nome, [] { return colori::testo(); });
    testi->addWidget(nome);
    const QString sotto = cantina::sotto(vino);
    const QString inCantina = QStringLiteral("in cantina ") + cantina::giacenza(vino.giacenza);
    // The separating dot appears just when there is a subtitle before it.
    auto* dettagli =
        new QLabel(sotto.isEmpty() ? inCantina : sotto + QStringLiteral(" · ") + inCantina);
    aCapo(dettagli);
    dettagli->setFont(fontDa(font(), Testo::didascalia));
    colora(dettagli, [] { return colori::testoSecondario(); });
    testi->addWidget(dettagli);
    fila->addLayout(testi, 1);

    const auto accento = [] { return colori::accento(); };
    auto* meno = new BottoneIcona(Icona::remove, QStringLiteral("Una in meno"), accento);
    connect(meno, &QAbstractButton::clicked, this, [this, id] { cambia(id, -1); });
    auto* quantita = new EtichettaCifre;
    quantita->setFont(fontDa(font(), Testo::evidenza, QFont::Bold));
    quantita->setAlignment(Qt::AlignCenter);
    quantita->setMinimumWidth(36);
    auto* piu = new BottoneIcona(Icona::add, QStringLiteral("Una in più"), accento);
    connect(piu, &QAbstractButton::clicked, this, [this, id] { cambia(id, 1); });
    auto* sei = new BottoneTesto(QStringLiteral("+6"), std::nullopt, accento);
    connect(sei, &QAbstractButton::clicked, this, [this, id] { cambia(id, 6); });
    auto* comandi = new QWidget;
    auto* tasti = new QHBoxLayout(comandi);
    tasti->setContentsMargins(0, 0, 0, 0);
    tasti->setSpacing(spazio::stretto);
    tasti->addWidget(meno);
    tasti->addWidget(quantita);
    tasti->addWidget(piu);
    tasti->addWidget(sei);
    // The texts have the stretch and the controls none, so spare width goes to the name; when
    // stacked, the controls keep to the right edge.
    fila->addWidget(comandi, 0, Qt::AlignRight);

    // Registration comes before the first refresh: _aggiornaRiga looks the row up in _parti and
    // would otherwise leave the figure unset.
    _righe.insert(id, riga);
    _parti.insert(id, Riga{riga, quantita, meno});
    _aggiornaRiga(id);
    return riga;
}

// Collects the matching ids in a set first, so each row needs a single lookup to be shown or
// hidden. Quantities aren't touched.
void CaricoMultiplo::_cercato() {
    QSet<qint64> mostrare;
    for (const VinoCantina& v : cantina::cercati(_vini, _cerca->text()))
        mostrare.insert(v.prodotto.id);
    for (auto it = _righe.cbegin(); it != _righe.cend(); ++it)
        it.value()->setVisible(mostrare.contains(it.key()));
}

void CaricoMultiplo::_aggiornaRiga(qint64 prodottoId) {
    const auto it = _parti.constFind(prodottoId);
    if (it == _parti.cend()) return;
    const double q = di(prodottoId);
    it->quantita->setText(qta(q));
    // At 0 there is nothing to take away, so the minus is off until a bottle is given.
    it->meno->setEnabled(q > 0);
}

void CaricoMultiplo::_aggiornaCarica() {
    // Sums bottles, not wines: 6 of one and 2 of another count as 8. Wines hidden by the search
    // are included.
    double somma = 0;
    for (const auto& [id, bottiglie] : _quantita) somma += bottiglie;
    _carica->setEnabled(somma > 0);
    _carica->setText(somma > 0 ? QStringLiteral("Carica ") +
                                     conteggioQta(somma, QStringLiteral("bottiglia"),
                                                  QStringLiteral("bottiglie"))
                               : QStringLiteral("Carica"));
    // The label's width changes with the count, so the layout has to ask for the size again.
    _carica->updateGeometry();
}

}  // namespace tavolex::ui
