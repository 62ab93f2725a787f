/*
 * Shows the free variations as chips that are toggled on the selected order row, followed by a
 * chip for the row's note. Two inputs drive it: the observed list of variations, which rebuilds
 * the chips in ricostruisci, and the row given to imposta. Both end in aggiorna, which derives
 * title, checked state and enabling from the members. A tap only asks the repository for the
 * change; the panel's own copy of the row changes when imposta is called again.
 */
#include "screens/comanda/variazioni.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/asincrono.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/misure.h"
#include "ui/theme.h"
#include "util/euro.h"

namespace tavolex::ui {

QString etichettaVariazione(const Variazione& variazione) {
    if (variazione.prezzoCent == 0) return variazione.descrizione;
    return variazione.descrizione + QLatin1Char(' ') + euro(variazione.prezzoCent);
}

namespace {

constexpr double kSpenta = 0.45;

Chip::Colori tinteVariazione(const Chip& chip) {
    if (chip.isChecked()) {
        const QColor marrone = QColor::fromRgba(colori::kNuovo);
        return {QColor::fromRgba(colori::kNuovoFondo), marrone, marrone};
    }
    return {colori::bianco(), QColor::fromRgba(C.linea), colori::testo()};
}

// "Nota libera…": no fill, a light border, grey text; never applied.
Chip::Colori tinteNota(const Chip&) {
    QColor bordo = QColor::fromRgba(C.linea);
    return {QColor(Qt::transparent), bordo, colori::testoSecondario()};
}

}  // namespace

PannelloVariazioni::PannelloVariazioni(ZeltoRepo& repo,
                                       std::function<void(const RigaComanda&)> nota,
                                       QWidget* parent)
    : QWidget(parent),
      _repo(repo),
      _nota(std::move(nota)),
      _variazioni(new Osservazione<QList<Variazione>>(this)),
      _titolo(etichetta({}, Testo::secondario, QFont::Bold, this)),
      _flusso(new LayoutFlusso(nullptr, spazio::normale, spazio::normale)),
      _notaLibera(new Chip(QStringLiteral("Nota libera…"), tinteNota, this)) {
    setObjectName(QStringLiteral("variazioni"));
    _titolo->setObjectName(QStringLiteral("titolo_variazioni"));
    _titolo->setTextFormat(Qt::PlainText);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(
        QMargins(spazio::medio, spazio::medio, spazio::medio, spazio::largo));
    colonna->setSpacing(spazio::comodo);
    colonna->addWidget(_titolo);
    colonna->addLayout(_flusso);
    _flusso->addWidget(_notaLibera);
    connect(_notaLibera, &QAbstractButton::clicked, this, [this] {
        // Reads _riga at the time of the tap, so the note always goes to the row selected then.
        if (_riga && _nota) _nota(_riga->riga);
    });
    connect(_variazioni, &OsservazioneBase::arrivata, this, &PannelloVariazioni::ricostruisci);
    _repo.variazioni(_variazioni, _variazioni->suValore(), _variazioni->suErrore());
    // Puts title and note chip in their state without a row, before the first list arrives.
    aggiorna();
}

void PannelloVariazioni::imposta(const std::optional<RigaVista>& riga) {
    if (riga == _riga) return;
    _riga = riga;
    aggiorna();
}

QString PannelloVariazioni::titolo() const {
    return _titolo->text();
}

QList<Chip*> PannelloVariazioni::chips() const {
    return _chips + QList<Chip*>{_notaLibera};
}

void PannelloVariazioni::ricostruisci() {
    const QList<Variazione> elenco = _variazioni->valore().value_or(QList<Variazione>{});
    // An unchanged list keeps its chips. An empty list has no chips to keep, so it passes through
    // each time, which merely takes the note chip out and puts it back.
    if (elenco == _elenco && !_chips.isEmpty()) return;
    _elenco = elenco;
    for (Chip* c : std::as_const(_chips)) {
        _flusso->removeWidget(c);
        // Out of the layout, the chip is still a child of this panel and would stay visible until
        // its deletion, so it is hidden at once. The deletion itself waits for the event loop, as
        // the chip may still be handling a click.
        c->hide();
        c->deleteLater();
    }
    _chips.clear();
    // Taken out and added again after the loop, so that it stays last in the flow.
    _flusso->removeWidget(_notaLibera);
    for (const Variazione& v : _elenco) {
        auto* chip = new Chip(etichettaVariazione(v), tinteVariazione, this);
        // The variation is captured by value, while the row is looked up at the tap. Changing the
        // selection therefore needs no new chips or connections.
        connect(chip, &QAbstractButton::clicked, this, [this, v] {
            if (_riga) dopo(this, _repo.alternaVariazione(_riga->riga.id, v), [] {});
        });
        _flusso->addWidget(chip);
        _chips << chip;
    }
    _flusso->addWidget(_notaLibera);
    aggiorna();
}

void PannelloVariazioni::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(C.linea));
}

// Children are matched by description alone, so two variations with the same description show as
// applied together.
bool PannelloVariazioni::applicata(const Variazione& variazione) const {
    if (!_riga) return false;
    return std::any_of(_riga->figli.begin(), _riga->figli.end(), [&](const RigaComanda& f) {
        return f.descrizione == variazione.descrizione;
    });
}

void PannelloVariazioni::aggiorna() {
    _titolo->setText(_riga ? QStringLiteral("Variazioni per ") + _riga->riga.descrizione
                           : QStringLiteral("Variazioni: tocca una riga del conto"));
    const bool attive = _riga.has_value();
    // Chip i belongs to _elenco[i]. ricostruisci fills both lists before calling this, and any
    // other change to one must keep the other in step. Without a row applicata answers false,
    // which also clears the marks of the previous selection.
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        _chips[i]->setChecked(applicata(_elenco[i]));
        _chips[i]->setEnabled(attive);
        _chips[i]->setOpacita(attive ? 1.0 : kSpenta);
    }
    _notaLibera->setEnabled(attive);
    _notaLibera->setOpacita(attive ? 1.0 : kSpenta);
}

}  // namespace tavolex::ui
