/*
 * Builds the fixed pieces around the bill screen: section label, back button, header, banner and
 * dark amount card. Each widget makes its labels and layout once in its constructor; its imposta
 * then changes only texts and visibility, so it can be called at every redraw without making
 * widgets again. The pieces keep no amounts themselves: imposta turns what it is given into text
 * on the spot. The backgrounds of banner and card are painted in paintEvent from the current
 * values of C, with the labels lying on top as child widgets.
 */
#include "screens/conto/pezzi_conto.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/conto/calcoli_conto.h"
#include "ui/bottone_icona.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

namespace {

// The phone card's amount to pay.
constexpr Testo kImportoCarta{36};

}  // namespace

QFont fontImporto(Testo dimensione) {
    return titolo(dimensione).font;
}

QLabel* etichettaSezione(const QString& testo, QWidget* parent) {
    // Capitals are made once, here: a text set on the label later shows as it is given.
    auto* l =
        etichetta(testo.toUpper(), Testo::piccolo, colori::kTestoSecondario, QFont::Bold, parent);
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    l->setFont(f);
    l->setContentsMargins(0, 0, 0, spazio::stretto);
    return l;
}

QAbstractButton* bottoneIndietro(QWidget* parent, std::function<void()> indietro) {
    auto* torna = new BottoneIcona(Icona::chevronLeft, QStringLiteral("Torna alla comanda"),
                                   &colori::testo, parent);
    torna->setFixedSize(48, 48);
    // The parent is also the connection's context, so it must not be null, and the callback is no
    // longer called once the parent is gone.
    QObject::connect(torna, &QAbstractButton::clicked, parent, [indietro = std::move(indietro)] {
        // Calling an empty std::function throws, so a button made without a callback does nothing
        // when tapped.
        if (indietro) indietro();
    });
    return torna;
}

// ---- Testata

Testata::Testata(std::function<void()> indietro, QWidget* parent)
    : QWidget(parent),
      _titolo(etichettaTitolo({}, Testo::titoloScheda)),
      _riga(etichetta({}, Testo::secondario, colori::kTestoSecondario)) {
    setObjectName(QStringLiteral("testata_conto"));
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(QMargins(spazio::medio, spazio::medio, spazio::largo, spazio::medio));
    riga->setSpacing(spazio::normale);
    // Aligned to the top, the button stays level with the title when the line below it wraps and
    // the header grows.
    riga->addWidget(bottoneIndietro(this, std::move(indietro)), 0, Qt::AlignTop);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    _titolo->setObjectName(QStringLiteral("titolo_conto"));
    _riga->setObjectName(QStringLiteral("riga_testata"));
    _riga->setWordWrap(true);
    testi->addWidget(_titolo);
    testi->addWidget(_riga);
    riga->addLayout(testi, 1);
}

void Testata::imposta(const Residuo& residuo) {
    _titolo->setText(QStringLiteral("Conto · ") + residuo.vista.titolo());
    _riga->setText(rigaTestata(residuo));
}

// ---- Banner

Banner::Banner(QWidget* parent)
    : QWidget(parent), _testo(etichetta({}, Testo::secondario, QFont::Bold)) {
    setObjectName(QStringLiteral("banner"));
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(
        QMargins(spazio::largo, spazio::comodo, spazio::largo, spazio::comodo));
    _testo->setWordWrap(true);
    colora(_testo, [] { return QColor::fromRgba(C.petrolio); });
    riga->addWidget(_testo);
    hide();
}

void Banner::imposta(const std::optional<QString>& testo) {
    // The optional itself decides whether the strip shows, not the length of its text: an empty
    // string still shows the strip.
    _testo->setText(testo.value_or(QString()));
    setAccessibleName(testo.value_or(QString()));
    setVisible(testo.has_value());
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(C.petrolioVelo));
    // Painted after the light fill, which covers the whole width and would otherwise hide this
    // bar.
    p.fillRect(QRect(0, 0, 4, height()), QColor::fromRgba(C.petrolio));
}

// ---- CartaImporto

CartaImporto::CartaImporto(QWidget* parent)
    : QWidget(parent),
      _modo(etichetta({}, Testo::secondario, QFont::DemiBold)),
      _importo(new EtichettaCifre),
      _pagato(etichetta({}, Testo::secondario)),
      _sconto(etichetta({}, Testo::secondario, colori::kScontoSuScuro, QFont::DemiBold)) {
    setObjectName(QStringLiteral("carta_importo"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(
        QMargins(spazio::ampio, spazio::largo, spazio::ampio, spazio::largo));
    colonna->setSpacing(spazio::stretto);
    _modo->setObjectName(QStringLiteral("etichetta_modo"));
    _importo->setObjectName(QStringLiteral("importo_da_pagare"));
    _pagato->setObjectName(QStringLiteral("riga_pagato"));
    _sconto->setObjectName(QStringLiteral("riga_sconto"));
    colora(_modo, [] { return QColor::fromRgba(C.grigioMenu); });
    colora(_pagato, [] { return QColor::fromRgba(C.grigioMenu); });
    _importo->setFont(fontImporto(kImportoCarta));
    colora(_importo, [] { return colori::bianco(); });
    for (QWidget* w : {static_cast<QWidget*>(_modo), static_cast<QWidget*>(_importo),
                       static_cast<QWidget*>(_pagato), static_cast<QWidget*>(_sconto)}) {
        colonna->addWidget(w);
    }
}

void CartaImporto::imposta(const QString& modo, qint64 daPagare, const Residuo& residuo,
                           qint64 sconto) {
    _modo->setText(modo);
    _importo->setText(euro(daPagare) + QStringLiteral(" €"));
    // Amounts are in cents. Hidden lines take no room in the column, so the card is shorter until
    // something is paid; their texts are set all the same.
    _pagato->setVisible(residuo.pagatoCent > 0);
    _pagato->setText(QStringLiteral("già pagato ") + euro(residuo.pagatoCent) +
                     QStringLiteral(" · resta ") + euro(residuo.totaleCent()));
    // The discount comes as a positive amount and the minus sign is only text: 0 or less hides the
    // line.
    _sconto->setVisible(sconto > 0);
    _sconto->setText(QStringLiteral("sconto \u2212") + euro(sconto));
}

void CartaImporto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaRiquadro(p, QRectF(rect()), 18, QColor::fromRgba(C.notte));
}

}  // namespace tavolex::ui::conto
