/*
 * Builds the header bands of section pages and swaps a page between its tablet and phone forms.
 * When SegueTablet signals a change, costruisci() retires the old body and floating button, asks
 * the subclass for a new body, has it filled through _aggiorna(), then places the new button. The
 * button is positioned by hand, so a resize has to place it again. State that must survive a
 * switch belongs in the page, because the widgets of a form do not.
 */
#include "ui/pagina_sezione.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/barra_avvisi.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tavolex::ui {

TestataTablet testataTablet(const QString& titolo, int spaziatura, QWidget* parent) {
    TestataTablet t;
    t.barra = new Barra(true, parent);
    t.barra->setObjectName(QStringLiteral("testata"));
    t.riga = new QHBoxLayout(t.barra);
    t.riga->setContentsMargins(margini::barra);
    t.riga->setSpacing(spaziatura);
    t.riga->addWidget(etichettaTitolo(titolo, Testo::titoloPagina));
    return t;
}

TestataTelefono testataTelefono(const QString& titolo, const QList<AzioneTestata>& azioni,
                                QWidget* parent) {
    TestataTelefono t;
    t.barra = new Barra(true, parent);
    t.barra->setObjectName(QStringLiteral("testata"));
    t.colonna = new QVBoxLayout(t.barra);
    t.colonna->setContentsMargins(margini::barraCompatta);
    t.colonna->setSpacing(spazio::normale);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(0);
    // The stretch of 1 gives the title all the spare width, which pushes the buttons to the right
    // edge.
    riga->addWidget(etichettaTitolo(titolo, Testo::titoloTelefono), 1);
    const auto scuro = [] { return colori::testo(); };
    for (const AzioneTestata& a : azioni) {
        auto* b = new BottoneIcona(a.icona, a.nome, scuro, t.barra);
        // The connection keeps its own copy of the action, so `azioni` need not outlive this call.
        QObject::connect(b, &QAbstractButton::clicked, b, a.fa);
        riga->addWidget(b);
        t.pulsanti.append(b);
    }
    t.colonna->addLayout(riga);
    return t;
}

PaginaDueForme::PaginaDueForme(const QString& nome, QWidget* parent)
    : QWidget(parent), _forma(new SegueTablet(this)), _colonna(new QVBoxLayout(this)) {
    setObjectName(nome);
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    // The first form cannot be built in this constructor: the subclass's overrides of the pure
    // virtual builders are not in effect yet.
    connect(_forma, &SegueTablet::cambiato, this, &PaginaDueForme::costruisci);
}

PaginaDueForme::~PaginaDueForme() = default;

bool PaginaDueForme::tablet() const {
    return _forma->tablet();
}

void PaginaDueForme::costruisci() {
    // The old form goes later, not now: the resize that asked for a new one
    // may come from inside it.
    if (_corpo != nullptr) {
        _colonna->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    if (_nuovoGalleggiante != nullptr) {
        _nuovoGalleggiante->hide();
        _nuovoGalleggiante->deleteLater();
        // Cleared by hand because the QPointer stays set until the deferred deletion; a new form
        // without a button would otherwise inherit the old one.
        _nuovoGalleggiante = nullptr;
    }
    _corpo = _forma->tablet() ? _tablet() : _telefono();
    if (_nuovoGalleggiante != nullptr) fasciaAzioni(_nuovoGalleggiante);
    _colonna->addWidget(_corpo);
    _aggiorna();
    _posizionaGalleggiante();
}

void PaginaDueForme::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

void PaginaDueForme::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _posizionaGalleggiante();
}

// Uses the size hint and a margin from the bottom-right corner: with a margin of 16, a 160 by 56
// button in a 400 by 700 page goes to x 224, y 628.
void PaginaDueForme::_posizionaGalleggiante() {
    if (_nuovoGalleggiante == nullptr) return;
    const QSize misura = _nuovoGalleggiante->sizeHint();
    _nuovoGalleggiante->setGeometry(width() - misura.width() - spazio::largo,
                                    height() - misura.height() - spazio::largo, misura.width(),
                                    misura.height());
    _nuovoGalleggiante->raise();
}

// QStackedLayout makes the first page added current and later additions leave it so; the caller's
// pages therefore start at index 1.
QStackedLayout* pilaConAttesa(QWidget* principale) {
    principale->setObjectName(QStringLiteral("area_principale"));
    auto* pila = new QStackedLayout(principale);
    auto* attesa = new QWidget;
    auto* centro = new QVBoxLayout(attesa);
    centro->addWidget(new Progresso, 0, Qt::AlignCenter);
    pila->addWidget(attesa);
    return pila;
}

}  // namespace tavolex::ui
