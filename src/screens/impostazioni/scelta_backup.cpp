/*
 * Asks the user which backup copy to use and answers through a future. Each copy becomes a painted
 * row, and a tap closes the dialog with that row's index, not with the copy itself. The
 * continuation at the end turns the index back into a copy from its own list, so the rows and that
 * list must keep the same order. Cancelling closes the dialog without an index and gives an empty
 * answer.
 */
#include "screens/impostazioni/scelta_backup.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/impostazioni/backup_formati.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kAltezzaRiga = 64;
constexpr int kIcona = 24;
constexpr int kMargine = spazio::medio;

}  // namespace

// Both texts are built once here and serve for painting as well as for the accessible name and
// description, so a screen reader gets them in full even when the row cuts them short.
_RigaBackup::_RigaBackup(const BackupRemoto& copia, QWidget* parent)
    : QAbstractButton(parent),
      _titolo(dataOraBackup(copia.creato)),
      _dettaglio(dettaglioBackup(copia)) {
    setObjectName(QStringLiteral("riga_backup"));
    setAccessibleName(_titolo);
    setAccessibleDescription(_dettaglio);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kAltezzaRiga);
}

QSize _RigaBackup::sizeHint() const {
    return {320, kAltezzaRiga};
}

// The row may become much narrower than its texts, which paintEvent then elides.
QSize _RigaBackup::minimumSizeHint() const {
    return {kBersaglioMinimo, kAltezzaRiga};
}

void _RigaBackup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a one-pixel border on pixel centres; with antialiasing on, it
    // would otherwise blur over two pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    disegnaRiquadro(p, r, 12, isDown() ? QColor::fromRgba(C.petrolioVelo) : colori::bianco(),
                    QColor::fromRgba(C.linea));
    disegnaIcona(p, QRectF(kMargine, (height() - kIcona) / 2.0, kIcona, kIcona), Icona::cloudDone,
                 QColor::fromRgba(C.petrolio));
    // The text starts after the margin, the icon and a second margin, and its width leaves one
    // more margin free on the right.
    const int x = kMargine + kIcona + kMargine;
    const int larghezza = width() - x - kMargine;
    const QFont grassetto = fontDa(font(), Testo::evidenza, QFont::Bold);
    const QFont piccolo = fontDa(font(), Testo::didascalia);
    p.setPen(colori::testo());
    p.setFont(grassetto);
    // The title takes 10 to 32 and the detail 34 to 54, which leaves 10 pixels above and below in
    // a row 64 high.
    p.drawText(QRect(x, 10, larghezza, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(grassetto).elidedText(_titolo, Qt::ElideRight, larghezza));
    p.setPen(QColor::fromRgba(colori::kTestoSecondario));
    p.setFont(piccolo);
    p.drawText(QRect(x, 34, larghezza, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(piccolo).elidedText(_dettaglio, Qt::ElideRight, larghezza));
}

QFuture<std::optional<BackupRemoto>> _SceltaBackup(Navigatore& navigatore,
                                                   const QList<BackupRemoto>& copie) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("scelta_backup"));
    // 480 wide on a window that has the room; the dialog narrows it on a phone.
    contenuto->setMinimumWidth(480);
    contenuto->setMaximumWidth(480);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Quale backup?"), Testo::titoloScheda));

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("elenco_backup"));
    area->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so long texts are elided in their rows instead of
    // needing the horizontal bar, which is off.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(420);
    scorrimentoTouch(area);
    auto* elenco = new QWidget;
    auto* righe = new QVBoxLayout(elenco);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setSpacing(spazio::normale);
    for (qsizetype i = 0; i < copie.size(); ++i) {
        auto* riga = new _RigaBackup(copie.at(i));
        // The index is captured by value, so each row keeps its own. The cast makes the result the
        // same qint64 that apriDialogo is asked for below.
        QObject::connect(riga, &QAbstractButton::clicked, riga,
                         [riga, i] { Sovrapposizione::chiudiDi(riga, qint64(i)); });
        righe->addWidget(riga);
    }
    // The stretch takes the spare height, so a few rows stay together at the top of the fixed 420
    // pixels.
    righe->addStretch(1);
    area->setWidget(elenco);
    colonna->addWidget(area);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    auto* annulla =
        new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, contenuto);
    annulla->setObjectName(QStringLiteral("annulla_scelta_backup"));
    pulsanti->addWidget(annulla);
    colonna->addLayout(pulsanti);

    auto* dialogo = new Dialogo(contenuto);
    QObject::connect(annulla, &QAbstractButton::clicked, dialogo, [dialogo] { dialogo->chiudi(); });
    return apriDialogo<qint64>(navigatore, dialogo)
        .then([copie](const std::optional<qint64>& indice) -> std::optional<BackupRemoto> {
            // With 5 copies, index 4 gives the last one, while 5, a negative index or no index
            // gives an empty answer.
            if (!indice || *indice < 0 || *indice >= copie.size()) return std::nullopt;
            return copie.at(*indice);
        });
}

}  // namespace tavolex::ui
