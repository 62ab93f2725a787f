/*
 * Shows the choice between receipt and invoice with the customer box, and opens the dialog with
 * the change to give back. The widgets decide nothing about the document: imposta brings the state
 * in, and taps go out through the callbacks given at construction. CasellaCliente works out its
 * texts in imposta and only draws them in paintEvent, so the two must agree on the same fields.
 * The change dialog is built anew at each call and answers through a future.
 */
#include "screens/conto/documento.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

#include "screens/conto/cliente_picker.h"
#include "screens/conto/pezzi_conto.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

namespace {

constexpr int kIcona = 24;
constexpr int kMargine = 14;
constexpr Testo kCifreResto{48};

}  // namespace

// ---- CasellaCliente

CasellaCliente::CasellaCliente(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("casella_cliente"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kAltezza);
    // Fills the texts for the empty state, so the box has a name and an invitation before its
    // owner first calls imposta.
    imposta(std::nullopt);
}

void CasellaCliente::imposta(const std::optional<Cliente>& cliente) {
    _conCliente = cliente.has_value();
    if (cliente) {
        setText(cliente->ragioneSociale);
        // The VAT number wins when the customer has one; the tax code is used only without it.
        _dettaglio = cliente->partitaIva ? QStringLiteral("P.IVA ") + *cliente->partitaIva
                                         : QStringLiteral("CF ") +
                                               cliente->codiceFiscale.value_or(QString());
        _invito = QStringLiteral("Cambia");
    } else {
        setText(QStringLiteral("Scegli il cliente della fattura"));
        _dettaglio.clear();
        _invito = QStringLiteral("Scegli");
    }
    // The box is painted by hand, so its name and second line are given to assistive tools here,
    // in step with what is drawn.
    setAccessibleName(text());
    setAccessibleDescription(_dettaglio);
    // Needed even after setText, which does not repaint when the text is the same: two customers
    // may share a name and differ in the second line.
    update();
}

void CasellaCliente::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rosso = colori::errore();
    const QColor bordo = _conCliente ? QColor::fromRgba(C.linea) : rosso;
    QPainterPath forma;
    // The half pixel inset keeps the 1 wide border inside the widget and on whole pixels.
    forma.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(forma, isDown() ? colori::premuto() : colori::bianco());
    p.setPen(QPen(bordo, _conCliente ? 1 : 1.5));
    p.drawPath(forma);

    const QColor accento = _conCliente ? QColor::fromRgba(C.petrolio) : rosso;
    disegnaIcona(p, QRectF(kMargine, (height() - kIcona) / 2.0, kIcona, kIcona), Icona::business,
                 accento);

    const QFont invito = fontDa(font(), Testo::corpo, QFont::DemiBold);
    // The invitation is measured first because its width decides how much room is left for the
    // name.
    const int larghezzaInvito = QFontMetrics(invito).horizontalAdvance(_invito);
    const int destra = width() - kMargine;
    p.setFont(invito);
    p.setPen(accento);
    p.drawText(QRect(destra - larghezzaInvito, 0, larghezzaInvito, height()),
               Qt::AlignRight | Qt::AlignVCenter, _invito);

    const int x = kMargine + kIcona + 12;
    // The text takes what lies between icon and invitation, with a gap of 12 on both sides. At
    // width 320 with an invitation 60 wide, x is 50, the invitation starts at 246 and the text
    // gets 306 - 60 - 12 - 50 = 184.
    disegnaNomeEDettagli(p, QRect(x, 0, destra - larghezzaInvito - 12 - x, height()), font(),
                         text(), _dettaglio, _conCliente ? QFont::Bold : QFont::DemiBold,
                         _conCliente ? colori::testo() : rosso);
}

// ---- TipoDocumento

TipoDocumento::TipoDocumento(std::function<void(bool)> suTipo, std::function<void()> suCliente,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tipo_documento"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    // Starts on index 0, the receipt; the callback turns the index into a flag, true only for
    // index 1.
    _segmenti = new Segmenti({QStringLiteral("Scontrino"), QStringLiteral("Fattura")}, 0,
                             [suTipo = std::move(suTipo)](int i) { suTipo(i == 1); }, true);
    colonna->addWidget(_segmenti);
    _casella = new CasellaCliente(this);
    connect(_casella, &QAbstractButton::clicked, this, std::move(suCliente));
    colonna->addWidget(_casella);
    // Matches the initial receipt choice; without it the box would appear together with its parent
    // before any imposta.
    _casella->hide();
}

void TipoDocumento::imposta(bool fattura, const std::optional<Cliente>& cliente) {
    // Set only when it differs, so a redraw with the same type leaves the switch alone.
    if (_segmenti->selezionato() != (fattura ? 1 : 0)) _segmenti->setSelezionato(fattura ? 1 : 0);
    // Updated even while hidden, so going back to an invoice shows the current customer at once.
    _casella->imposta(cliente);
    _casella->setVisible(fattura);
}

// ---- Resto

QFuture<std::optional<bool>> apriResto(Navigatore& navigatore, qint64 restoCent) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("resto"));
    contenuto->setMinimumWidth(300);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Resto"), Testo::titoloScheda));
    auto* importo = new QLabel(euro(restoCent) + QStringLiteral(" €"), contenuto);
    importo->setObjectName(QStringLiteral("importo_resto"));
    importo->setFont(fontImporto(kCifreResto));
    importo->setAlignment(Qt::AlignCenter);
    colora(importo, [] { return colori::successo(); });
    colonna->addWidget(importo);
    // Created before the button, whose action captures it to close it. The button still ends up
    // under the amount, since it joins the content's column afterwards.
    auto* dialogo = new Dialogo(contenuto);
    auto* fatto = new BottonePieno(QStringLiteral("Fatto"), Icona::check,
                                   [dialogo] { dialogo->chiudi(true); }, 52, contenuto);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(fatto);
    // Returns without waiting for the dialog. The bool asked for here is the type of the value
    // that chiudi passes from "Fatto".
    return apriDialogo<bool>(navigatore, dialogo);
}

}  // namespace tavolex::ui::conto
