/*
 * Shows one period's figures and the day-close box in a phone column, a scrolling tablet column or
 * a fixed tablet one. Two live observations feed it: _suAnalisi fills cards that are created once,
 * while _suStato creates the close box at its first value and updates it afterwards. _disponi
 * builds a new body when the arrangement changes and moves the kept cards into it, so their
 * figures survive. Until the first analysis arrives the arrangement is attesa and the cards stay
 * hidden. Choosing a period replaces the analysis observation but leaves the arrangement alone.
 */
#include "screens/analisi/analisi_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

#include "screens/analisi/pezzi_analisi.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/osservazione.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

using namespace analisi_screen;

namespace {

// A position in this list is cast to Periodo in _scegli, and back in _nuoviSegmenti, so the order
// must follow that enum.
const QStringList kPeriodi = {QStringLiteral("Oggi"), QStringLiteral("7 giorni"),
                              QStringLiteral("Mese"), QStringLiteral("Anno")};
const QString kTitolo = QStringLiteral("Analisi e chiusura");

constexpr int kSpazio = spazio::medio;
constexpr int kAltezzaKpi = 100;
constexpr int kLarghezzaPagamenti = 330;
constexpr int kAltezzaRigaChiusura = 330;
constexpr int kLarghezzaChiusura = 400;
constexpr int kAltezzaGraficoScorre = 240;
constexpr int kAltezzaGraficoTelefono = 250;
constexpr int kMargineTelefono = spazio::largo;
constexpr int kSpazioKpiTelefono = spazio::comodo;

// Free to take any size the arrangement gives it.
void libera(QWidget* w) {
    // Clears the fixed sizes left by the previous arrangement. Otherwise the chart's 240 pixels
    // from the scrolling column would stop it from stretching in the fixed one.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QScrollArea* areaScorrevole(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so the columns fit across and only their height
    // scrolls.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(area);
    return area;
}

QHBoxLayout* fila(int spazio = kSpazio) {
    auto* f = new QHBoxLayout;
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(spazio);
    return f;
}

}  // namespace

bool AnalisiScreen::colonnaFissa(int altezzaDisponibile) {
    return altezzaDisponibile >= kAltezzaColonnaFissa;
}

AnalisiScreen::AnalisiScreen(ServiziAnalisi servizi, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _stato(new Osservazione<StatoChiusura>(this)),
      _tablet(new SegueTablet(this)),
      _progresso(new Progresso(this)),
      _barre(new Barre),
      _grafico(new Scheda(titoloGrafico(Periodo::oggi), _barre, this)),
      _pagamenti(new Pagamenti),
      _schedaPagamenti(new Scheda(QStringLiteral("Incasso per pagamento"), _pagamenti, this)),
      _venduti(new PiuVenduti),
      _schedaVenduti(new Scheda(QStringLiteral("Più venduti"), _venduti, this)) {
    setObjectName(QStringLiteral("analisi_screen"));
    _grafico->setObjectName(QStringLiteral("scheda_grafico"));
    _schedaPagamenti->setObjectName(QStringLiteral("scheda_pagamenti"));
    _schedaVenduti->setObjectName(QStringLiteral("scheda_venduti"));
    for (qsizetype i = 0; i < 4; ++i) {
        // An empty Analisi is enough to obtain the labels; _suAnalisi later fills values and notes
        // by the same index.
        _kpi[i] = new Kpi(testiKpi(Analisi{}).at(i).etichetta, this);
        _kpi[i]->hide();
    }
    // These are direct children of the screen with no layout yet, so they would show up piled in
    // its corner before the first arrangement.
    for (QWidget* w : {static_cast<QWidget*>(_grafico), static_cast<QWidget*>(_schedaPagamenti),
                       static_cast<QWidget*>(_schedaVenduti)})
        w->hide();

    connect(_tablet, &SegueTablet::cambiato, this, [this] { _disponi(); });
    // Connected before the watch begins, so that a value delivered during the call below is not
    // lost.
    connect(_stato, &OsservazioneBase::arrivata, this, &AnalisiScreen::_suStato);
    _servizi.analisi.statoChiusuraLive(_stato, _stato->suValore(), _stato->suErrore());
    _osservaAnalisi();
}

AnalisiScreen::~AnalisiScreen() = default;

Segmenti* AnalisiScreen::segmenti() const {
    return _segmenti;
}

void AnalisiScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

void AnalisiScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _progresso->move((width() - _progresso->width()) / 2, (height() - _progresso->height()) / 2);
    // The body is in no layout of the screen, so its geometry follows by hand. The new height may
    // also cross the limit between the fixed and the scrolling column, which is why _disponi is
    // asked again.
    if (_corpo) _corpo->setGeometry(rect());
    _disponi();
}

bool AnalisiScreen::eventFilter(QObject* oggetto, QEvent* event) {
    // The phone cards' height depends on the canvas width, which the scroll area decides. The
    // event is only watched and still goes on to its target.
    if (oggetto == _telaTelefono && event->type() == QEvent::Resize) _misureTelefono();
    return QWidget::eventFilter(oggetto, event);
}

void AnalisiScreen::_scegli(int indice) {
    if (indice < 0 || indice >= kPeriodi.size()) return;
    const auto periodo = static_cast<Periodo>(indice);
    // The mark is set even when the period is the current one; the watch restarts only on a real
    // change.
    if (_segmenti) _segmenti->setSelezionato(indice);
    if (periodo == _periodo) return;
    _periodo = periodo;
    _osservaAnalisi();
}

// On the first call the pointer is null, and deleting it does nothing. Connections to the old
// observation go with it, so a late result for the previous period cannot reach _suAnalisi.
void AnalisiScreen::_osservaAnalisi() {
    // Deleting the old observation ends its watch; the figures shown stay
    // until the new period's arrive.
    delete _analisi;
    _analisi = new Osservazione<Analisi>(this);
    // Kept with the observation, so that the chart's title names the period its figures were asked
    // for.
    _periodoAnalisi = _periodo;
    connect(_analisi, &OsservazioneBase::arrivata, this, &AnalisiScreen::_suAnalisi);
    connect(_analisi, &OsservazioneBase::fallita, this, [this] {
        if (_analisi->errore()) mostraErrore(this, *_analisi->errore());
        // Figures it can no longer vouch for are not shown.
        if (_corpo) _corpo->hide();
        // The arrangement itself is kept, so the next value that arrives only has to show the body
        // again, in _suAnalisi.
        _progresso->show();
        _progresso->raise();
    });
    _servizi.analisi.analisiLive(_analisi, _periodo, _analisi->suValore(), _analisi->suErrore());
}

void AnalisiScreen::_suAnalisi() {
    const Analisi& a = *_analisi->valore();
    const QList<TestiKpi> testi = testiKpi(a);
    for (qsizetype i = 0; i < 4; ++i) _kpi[i]->imposta(testi.at(i).valore, testi.at(i).nota);
    _grafico->setTitolo(titoloGrafico(_periodoAnalisi));
    _barre->imposta(a.andamento);
    _pagamenti->imposta(a);
    _venduti->imposta(a);
    // The first value builds the arrangement. Later ones keep it, and merely undo what a failure
    // may have hidden.
    if (_disposizione == Disposizione::attesa) {
        _disponi(true);
    } else {
        _progresso->hide();
        if (_corpo) _corpo->show();
    }
    _schedaPagamenti->adatta();
    _schedaVenduti->adatta();
}

void AnalisiScreen::_suStato() {
    // The first state creates the box. If a body is already up, it must be rebuilt by force,
    // because the wanted arrangement is unchanged and _disponi would otherwise return at once. If
    // the screen is still waiting, the box stays hidden until the first arrangement picks it up.
    if (_box == nullptr) {
        _box = new Chiusura(_servizi.chiusura, _servizi.navigatore, this);
        _box->imposta(*_stato->valore());
        // Its place was empty until now.
        if (_disposizione != Disposizione::attesa) _disponi(true);
        else _box->hide();
        return;
    }
    _box->imposta(*_stato->valore());
}

AnalisiScreen::Disposizione AnalisiScreen::_disposizioneVoluta() const {
    // Waiting happens only before the first arrangement. Going from "Oggi" to "Anno" also gives an
    // observation that is not ready, but by then _disposizione has another value and the current
    // body stays.
    if (!_analisi->pronta() && _disposizione == Disposizione::attesa) return Disposizione::attesa;
    if (!_tablet->tablet()) return Disposizione::telefono;
    return colonnaFissa(height()) ? Disposizione::tabletFissa : Disposizione::tabletScorre;
}

Segmenti* AnalisiScreen::_nuoviSegmenti(bool larghezzaUguale) {
    // Each body gets its own control, and the previous one goes with its body. The selection is
    // read from _periodo, so a rotation does not lose the choice.
    auto* s = new Segmenti(
        kPeriodi, static_cast<int>(_periodo), [this](int i) { _scegli(i); }, larghezzaUguale);
    s->setObjectName(QStringLiteral("periodi"));
    _segmenti = s;
    return s;
}

void AnalisiScreen::_disponi(bool sempre) {
    const Disposizione voluta = _disposizioneVoluta();
    // A call that comes in while a body is being built is dropped. sempre forces a rebuild of the
    // same arrangement, but not one while waiting.
    if (_disponendo || (voluta == _disposizione && !sempre) || voluta == Disposizione::attesa)
        return;
    _disponendo = true;
    // The kept cards leave the old arrangement before it goes.
    QList<QWidget*> tenuti = {_grafico, _schedaPagamenti, _schedaVenduti};
    for (Kpi* k : _kpi) tenuti << k;
    if (_box != nullptr) tenuti << _box;
    // Moving the cards back to the screen saves them from being deleted with the old body, whose
    // children they are. setParent also hides a widget, so they are shown again once the new body
    // holds them.
    for (QWidget* w : tenuti) {
        w->hide();
        w->setParent(this);
        libera(w);
    }
    if (_corpo) {
        // deleteLater acts only back in the event loop, so the old body is hidden now to keep it
        // from showing beside the new one.
        _corpo->hide();
        _corpo->deleteLater();
    }
    _disposizione = voluta;
    QWidget* corpo = voluta == Disposizione::telefono
                         ? _costruisciTelefono()
                         : _costruisciTablet(voluta == Disposizione::tabletFissa);
    _corpo = corpo;
    corpo->setGeometry(rect());
    for (QWidget* w : tenuti) w->show();
    corpo->show();
    _progresso->hide();
    // Gives the figure cards their height at once, without waiting for a further resize of the
    // canvas.
    if (voluta == Disposizione::telefono) _misureTelefono();
    _disponendo = false;
}

QWidget* AnalisiScreen::_costruisciTablet(bool fissa) {
    auto* corpo = new QWidget(this);
    corpo->setObjectName(fissa ? QStringLiteral("colonna_fissa") : QStringLiteral("colonna_scorre"));
    // The rows are laid on tela: the body itself when the column is fixed, or the scrolled canvas
    // inside it.
    QWidget* tela = corpo;
    if (!fissa) {
        auto* esterno = new QVBoxLayout(corpo);
        esterno->setContentsMargins(0, 0, 0, 0);
        auto* area = areaScorrevole(corpo);
        area->setObjectName(QStringLiteral("scorrimento_analisi"));
        tela = new QWidget;
        // setWidget turns on the canvas's background filling, so it has to be switched off after
        // this call, not before.
        area->setWidget(tela);
        // The screen's own ground shows through.
        tela->setAutoFillBackground(false);
        esterno->addWidget(area);
    }
    auto* colonna = new QVBoxLayout(tela);
    colonna->setContentsMargins(spazio::pieno, spazio::medio, spazio::pieno, spazio::largo);
    colonna->setSpacing(kSpazio);

    auto* testata = fila();
    testata->addWidget(etichettaTitolo(kTitolo, Testo::titoloPagina, tela), 0, Qt::AlignVCenter);
    testata->addStretch(1);
    testata->addWidget(_nuoviSegmenti(false), 0, Qt::AlignVCenter);
    colonna->addLayout(testata);

    auto* cifre = fila();
    for (Kpi* k : _kpi) {
        k->setFixedHeight(kAltezzaKpi);
        cifre->addWidget(k, 1);
    }
    colonna->addLayout(cifre);

    auto* grafici = fila();
    _schedaPagamenti->setFixedWidth(kLarghezzaPagamenti);
    _grafico->setNaturale(false);
    _schedaPagamenti->setNaturale(false);
    // When scrolling, the chart row has a set height. In the fixed column it has none and takes
    // the stretch, absorbing the height left by the 100-pixel figures and the 330-pixel last row.
    if (!fissa) {
        _grafico->setFixedHeight(kAltezzaGraficoScorre);
        _schedaPagamenti->setFixedHeight(kAltezzaGraficoScorre);
    }
    grafici->addWidget(_grafico, 1);
    grafici->addWidget(_schedaPagamenti);
    colonna->addLayout(grafici, fissa ? 1 : 0);

    auto* ultima = fila();
    _schedaVenduti->setNaturale(false);
    _schedaVenduti->setFixedHeight(kAltezzaRigaChiusura);
    ultima->addWidget(_schedaVenduti, 1);
    QWidget* posto = _box;
    if (posto == nullptr) {
        // Until the close state arrives: an empty space of the box's size.
        posto = new QWidget(tela);
        posto->setObjectName(QStringLiteral("posto_chiusura"));
    }
    posto->setFixedSize(kLarghezzaChiusura, kAltezzaRigaChiusura);
    // The close's messages show over its box, not across the row.
    auto* latoChiusura = new QWidget(tela);
    latoChiusura->setObjectName(QStringLiteral("lato_chiusura"));
    auto* dentro = new QVBoxLayout(latoChiusura);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->addWidget(posto);
    ultima->addWidget(latoChiusura);
    zonaAvvisi(latoChiusura);
    colonna->addLayout(ultima);
    // Spare height goes below the rows, which stay together at the top.
    if (!fissa) colonna->addStretch(1);
    return corpo;
}

QWidget* AnalisiScreen::_costruisciTelefono() {
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("colonna_telefono"));
    auto* esterno = new QVBoxLayout(corpo);
    esterno->setContentsMargins(0, 0, 0, 0);
    auto* area = areaScorrevole(corpo);
    area->setObjectName(QStringLiteral("scorrimento_analisi"));
    // Dragged by the finger: no bar taking width from the cards (and
    // changing it as the column grows).
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tela = new QWidget;
    _telaTelefono = tela;
    // Installed before the canvas enters the scroll area, so that the resizes the area causes are
    // seen.
    tela->installEventFilter(this);
    area->setWidget(tela);
    tela->setAutoFillBackground(false);
    esterno->addWidget(area);

    auto* colonna = new QVBoxLayout(tela);
    colonna->setContentsMargins(kMargineTelefono, kMargineTelefono, kMargineTelefono,
                                kMargineTelefono);
    colonna->setSpacing(kSpazio);
    colonna->addWidget(etichettaTitolo(kTitolo, Testo::titoloTelefono, tela));
    colonna->addWidget(_nuoviSegmenti(true));

    auto* griglia = new QGridLayout;
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setSpacing(kSpazioKpiTelefono);
    // Fills row by row: card 1 goes to row 0, column 1, and card 2 to row 1, column 0.
    for (int i = 0; i < 4; ++i) griglia->addWidget(_kpi[i], i / 2, i % 2);
    // Two equal columns whatever the figures' widths: the cards' height is
    // worked out from half the row.
    griglia->setColumnStretch(0, 1);
    griglia->setColumnStretch(1, 1);
    colonna->addLayout(griglia);

    _grafico->setNaturale(false);
    _grafico->setFixedHeight(kAltezzaGraficoTelefono);
    colonna->addWidget(_grafico);
    // This card and the best sellers get no fixed height here; libera has already removed the one
    // a tablet arrangement gave them.
    _schedaPagamenti->setNaturale(true);
    colonna->addWidget(_schedaPagamenti);
    _schedaVenduti->setNaturale(true);
    colonna->addWidget(_schedaVenduti);
    // No empty place is kept on the phone. When the first state arrives later, _suStato rebuilds
    // the column and the box joins its end.
    if (_box != nullptr) {
        _box->setFixedHeight(kAltezzaRigaChiusura);
        colonna->addWidget(_box);
    }
    colonna->addStretch(1);
    return corpo;
}

void AnalisiScreen::_misureTelefono() {
    if (!_telaTelefono) return;
    // Two columns of cards 1.35 times as wide as high.
    const int larghezza =
        (_telaTelefono->width() - 2 * kMargineTelefono - kSpazioKpiTelefono) / 2;
    // The division is cut to whole pixels: a card 170 wide becomes 125 high. A canvas narrower
    // than its margins gives a negative width, and the lower bound of 1 keeps the height valid.
    const int altezza = std::max(1, static_cast<int>(larghezza / 1.35));
    for (Kpi* k : _kpi) k->setFixedHeight(altezza);
}

}  // namespace tavolex::ui
