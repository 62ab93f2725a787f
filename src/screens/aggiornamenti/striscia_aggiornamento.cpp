/*
 * Draws a banner that appears while a newer build is published and hides itself otherwise. _segui
 * reads the service at construction and on each change signal, sets the title and button text for
 * an offered or a ready version, and then calls _disponi. _disponi, also run on each resize, puts
 * the button beside or below the texts according to the width. Without services the constructor
 * stops early, and the layout and label pointers stay null.
 */
#include "screens/aggiornamenti/striscia_aggiornamento.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/aggiornamenti/pezzi_aggiornamento.h"
#include "screens/aggiornamenti/testi_aggiornamento.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tavolex::ui {

StrisciaAggiornamento::StrisciaAggiornamento(std::optional<ServiziAggiornamento> servizi,
                                             Navigatore& navigatore, QWidget* parent)
    : QWidget(parent), _servizi(std::move(servizi)), _navigatore(navigatore) {
    setObjectName(QStringLiteral("striscia_aggiornamento"));
    setMaximumWidth(520);
    // The banner starts hidden and _segui shows it when there is an offer. With no services
    // nothing is connected, so it stays that way.
    hide();
    if (!_servizi) return;

    // A plain QBoxLayout, because _disponi switches its direction while the banner is in use.
    _riga = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _riga->setContentsMargins(margini::riga);
    _riga->setSpacing(spazio::comodo);
    auto* testi = new QWidget(this);
    _testi = testi;
    testi->setMaximumWidth(330);
    auto* colonna = new QVBoxLayout(testi);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::fine);
    _titolo = etichetta(QString(), Testo::corpo, QFont::Bold);
    _titolo->setObjectName(QStringLiteral("titolo_striscia"));
    aCapo(_titolo);
    colonna->addWidget(_titolo);
    colonna->addWidget(aggiornamento::rigaGrigia(
        QStringLiteral("Puoi aggiornare quando vuoi: l'app continua a funzionare."),
        Testo::didascalia));
    // Points into the member optional, which lives as long as the button; the constructor's
    // argument does not.
    ServiziAggiornamento* s = &*_servizi;
    _tasto = new BottonePieno(
        QString(), std::nullopt, [this, s] { apriAggiornamento(_navigatore, *s); }, 44);
    _tasto->setObjectName(QStringLiteral("tasto_striscia"));
    _riga->addWidget(testi, 1);
    _riga->addWidget(_tasto, 0, Qt::AlignVCenter);

    connect(&_servizi->aggiornamenti, &Aggiornamenti::cambiato, this,
            &StrisciaAggiornamento::_segui);
    _segui();
}

QString StrisciaAggiornamento::titolo() const {
    // isHidden tells whether the banner itself was hidden, not whether it is on screen, so the
    // title can be read before the parent window is shown.
    return _titolo && !isHidden() ? _titolo->text() : QString();
}

void StrisciaAggiornamento::_segui() {
    const Aggiornamenti& a = _servizi->aggiornamenti;
    if (!aggiornamento::nuova(a)) {
        hide();
        return;
    }
    const QString versione = a.online()->versione;
    const bool pronta = a.fase() == FaseAggiornamento::pronta;
    _titolo->setText(pronta ? QStringLiteral("TAVOLEX Zelto ") + versione +
                                  QStringLiteral(" è pronta da installare")
                            : QStringLiteral("È disponibile TAVOLEX Zelto ") + versione);
    _tasto->setTesto(pronta ? QStringLiteral("Installa") : QStringLiteral("Vedi novità"));
    show();
    // The button's text may have changed its width, so the fit is worked out again even though no
    // resize took place.
    _disponi();
}

void StrisciaAggiornamento::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _disponi();
}

void StrisciaAggiornamento::_disponi() {
    if (_riga == nullptr) return;
    const QMargins m = _riga->contentsMargins();
    // 330 is the maximum width given to the text column in the constructor; the two have to change
    // together.
    const int serve = m.left() + 330 + _riga->spacing() + _tasto->sizeHint().width() + m.right();
    const bool affiancati = width() >= serve;
    const auto direzione = affiancati ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Resizes that keep the same direction stop here and leave the layout untouched.
    if (_riga->direction() == direzione) return;
    _riga->setDirection(direzione);
    _riga->setSpacing(affiancati ? spazio::comodo : spazio::normale);
    _riga->setAlignment(_tasto, affiancati ? Qt::AlignVCenter : Qt::AlignLeft);
}

void StrisciaAggiornamento::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side: a width of 520 runs from 0.5 to 519.5, which keeps a
    // one-pixel outline inside the widget.
    disegnaRiquadro(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                    QColor::fromRgba(C.petrolioVelo), QColor::fromRgba(C.petrolio));
}

}  // namespace tavolex::ui
