/*
 * Provides the small pieces the update views and the what's-new dialog are made of: the bulleted
 * list of news, the coloured Info box, the grey line and the row of buttons. The free functions
 * return a new widget that the caller places in a layout of its own. Info picks its text colour
 * and its ground from one lookup, so the two stay matched.
 */
#include "screens/aggiornamenti/pezzi_aggiornamento.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/colori_cautela.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/riga_a_capo.h"
#include "ui/superfici.h"

namespace tavolex::ui::aggiornamento {

namespace {

struct Colori {
    QRgb testo;
    QRgb fondo;
};

Colori coloriDi(Info::Aspetto aspetto) {
    switch (aspetto) {
        case Info::Aspetto::avviso:
            return {colori::kCautela, colori::kCautelaFondo};
        case Info::Aspetto::errore:
            return {colori::kErrore, colori::kErroreFondo};
        // Leaves the switch for the success pair below, which is also the answer for a value
        // outside the enum.
        case Info::Aspetto::conferma:
            break;
    }
    return {colori::kSuccesso, colori::kSuccessoFondo};
}

}  // namespace

// An empty list gives a column without rows, so callers need no special case.
QWidget* novita(const QStringList& righe, QWidget* parent) {
    auto* colonna = new QWidget(parent);
    colonna->setObjectName(QStringLiteral("novita"));
    auto* layout = new QVBoxLayout(colonna);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spazio::stretto);
    for (const QString& riga : righe) {
        auto* r = etichetta(QStringLiteral("•  ") + riga, Testo::corpo);
        aCapo(r);
        layout->addWidget(r);
    }
    return colonna;
}

Info::Info(const QString& testo, Aspetto aspetto, QWidget* parent)
    : QWidget(parent),
      _aspetto(aspetto),
      _testo(etichetta(testo, Testo::secondario, coloriDi(aspetto).testo)) {
    setObjectName(QStringLiteral("info"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(spazio::medio, spazio::comodo, spazio::medio, spazio::comodo);
    aCapo(_testo);
    layout->addWidget(_testo);
    // The accessible name repeats the text; setTesto has to keep the two in step.
    setAccessibleName(testo);
}

// Changes the words only: hiding a box left empty is up to the caller.
void Info::setTesto(const QString& testo) {
    _testo->setText(testo);
    setAccessibleName(testo);
}

QString Info::testo() const {
    return _testo->text();
}

void Info::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    disegnaRiquadro(p, rect(), 10, QColor::fromRgba(coloriDi(_aspetto).fondo));
}

QLabel* rigaGrigia(const QString& testo, Testo dimensione, QWidget* parent) {
    auto* l = etichetta(testo, dimensione, colori::kTestoSecondario);
    l->setParent(parent);
    aCapo(l);
    return l;
}

QWidget* tasti(const QList<QWidget*>& bottoni, QWidget* parent) {
    auto* riga = new QWidget(parent);
    riga->setObjectName(QStringLiteral("tasti"));
    auto* fuori = new QHBoxLayout(riga);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->setSpacing(0);
    fuori->addStretch(1);
    // The stretch before this inner widget pushes the whole group to the right, while the group's
    // own layout aligns the buttons within it.
    auto* gruppo = new QWidget(riga);
    auto* aCapoDestra = new RigaACapo(gruppo, spazio::normale, spazio::normale);
    aCapoDestra->setAlignment(Qt::AlignRight);
    for (QWidget* b : bottoni) aCapoDestra->addWidget(b);
    fuori->addWidget(gruppo);
    return riga;
}

}  // namespace tavolex::ui::aggiornamento
