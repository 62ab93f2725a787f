/*
 * Draws the day's documents as a scrolling column of custom-painted rows, each with time, name,
 * amount and, when not plainly issued, a state badge. The list hands each row its entry; the row
 * turns it into cached strings, and painting uses those. Rows are kept by document id and reused
 * between updates, so an entry that has not changed costs no repaint. Position and width are set
 * by hand in `_disponi`, which runs after each new list and each resize of the scroll area. A tap
 * goes back to the owner through one callback.
 */
#include "screens/documenti/elenco_documenti.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "data/codici.h"
#include "screens/documenti/calcoli_documenti.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kSpazio = spazio::normale;

// Shared by `disegna` and `sizeHint`, so the size asked for matches the text drawn.
QFont fontStato(const QFont& base) {
    return fontDa(base, Testo::piccolo, QFont::Bold);
}

// The customer an invoice is made out to; "" when none or unreadable.
QString clienteDi(const Documento& documento) {
    if (!documento.clienteJson) return {};
    // Broken JSON needs no check: Qt's parser then gives a null document, whose object is empty,
    // and a missing or non-text value reads as an empty string. Blanks alone are trimmed to empty
    // as well, so callers test only `isEmpty()`.
    const QJsonDocument json = QJsonDocument::fromJson(documento.clienteJson->toUtf8());
    return json.object().value(QStringLiteral("ragione_sociale")).toString().trimmed();
}

// A scroll area that reports its resizes, so the rows follow its width.
class AreaRighe : public QScrollArea {
public:
    AreaRighe(std::function<void()> suMisura, QWidget* parent)
        : QScrollArea(parent), _suMisura(std::move(suMisura)) {}

protected:
    // Qt sends this for the viewport's size, so it also runs when the vertical scroll bar comes or
    // goes. The base class goes first, then the rows are laid out.
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (_suMisura) _suMisura();
    }

private:
    std::function<void()> _suMisura;
};

}  // namespace

// The two equal stretches centre the text vertically, and word wrap lets it fit a narrow panel.
// The caller's parent owns the result.
QWidget* testoAlCentro(const QString& testo, QWidget* parent) {
    auto* riquadro = new QWidget(parent);
    auto* colonna = new QVBoxLayout(riquadro);
    auto* etichettaGrigia =
        etichetta(testo, Testo::corpo, colori::kTestoSecondario, QFont::Normal, riquadro);
    etichettaGrigia->setAlignment(Qt::AlignCenter);
    etichettaGrigia->setWordWrap(true);
    colonna->addStretch(1);
    colonna->addWidget(etichettaGrigia);
    colonna->addStretch(1);
    return riquadro;
}

// ---- _Stato

_Stato::_Stato(const QString& statoFiscale, QWidget* parent)
    : QWidget(parent), _stato(statoFiscale), _testo(testoDi(statoFiscale)) {
    setObjectName(QStringLiteral("stato_documento"));
    setAccessibleName(_testo);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Any state other than the three named reads as not issued. The two colour functions below test
// the same cases in the same order; a new state must be added to all three, or its text and
// colours will disagree.
QString _Stato::testoDi(const QString& statoFiscale) {
    if (statoFiscale == kStampato) return QStringLiteral("Emesso");
    if (statoFiscale == kAnnullato) return QStringLiteral("Annullato");
    if (statoFiscale == documenti::kInVerifica) return QStringLiteral("In verifica");
    return QStringLiteral("Non emesso");
}

QColor _Stato::coloreTesto(const QString& statoFiscale) {
    if (statoFiscale == kStampato) return colori::successo();
    if (statoFiscale == kAnnullato) return colori::testoSecondario();
    if (statoFiscale == documenti::kInVerifica) return QColor::fromRgba(colori::kAvvisoTesto);
    return colori::errore();
}

QColor _Stato::coloreFondo(const QString& statoFiscale) {
    if (statoFiscale == kStampato) return QColor::fromRgba(colori::kSuccessoFondo);
    if (statoFiscale == kAnnullato) return QColor::fromRgba(C.fondoScuro);
    if (statoFiscale == documenti::kInVerifica) return QColor::fromRgba(colori::kAvvisoFondo);
    return QColor::fromRgba(colori::kErroreFondo);
}

// Static, so a row can paint a badge without a child widget. `destra` is the right edge and the
// badge grows leftwards; the returned width tells the caller how much room it took. The painter's
// pen, brush and font are left changed.
qreal _Stato::disegna(QPainter& p, const QFont& base, qreal destra, qreal alto,
                      const QString& statoFiscale) {
    const QFont f = fontStato(base);
    const QString testo = testoDi(statoFiscale);
    const QFontMetricsF m(f);
    // Eight pixels of air on each side: a text 60 wide gives a badge of 76, which with `destra` at
    // 386 starts at 310. Half the height as corner radius makes the ends round.
    const qreal larghezza = m.horizontalAdvance(testo) + 16;
    const qreal altezza = m.height() + 6;
    const QRectF r(destra - larghezza, alto, larghezza, altezza);
    p.setPen(Qt::NoPen);
    p.setBrush(coloreFondo(statoFiscale));
    p.drawRoundedRect(r, altezza / 2, altezza / 2);
    p.setFont(f);
    p.setPen(coloreTesto(statoFiscale));
    p.drawText(r, Qt::AlignCenter, testo);
    return larghezza;
}

// The same padding as in `disegna`, rounded up so that the text is not cut by a fraction of a
// pixel.
QSize _Stato::sizeHint() const {
    const QFontMetricsF m(fontStato(font()));
    return {qCeil(m.horizontalAdvance(_testo) + 16), qCeil(m.height() + 6)};
}

void _Stato::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The widget's right edge serves as `destra`, and the spare height is halved to centre the
    // badge.
    disegna(p, font(), width(), (height() - sizeHint().height()) / 2.0, _stato);
}

// ---- _RigaDocumento

_RigaDocumento::_RigaDocumento(const DocumentoElenco& voce, bool selezionata, QWidget* parent)
    : QAbstractButton(parent), _voce(voce), _selezionata(selezionata) {
    setCursor(Qt::PointingHandCursor);
    // `_disponi` steps by this same constant, so a row must not have any other height.
    setFixedHeight(kAltezza);
    // Checked while chosen: a message keeps clear of it, as of any chosen
    // row, rather than hide the state the user just changed.
    setCheckable(true);
    setChecked(selezionata);
    _testi();
}

// Gives the row an entry, possibly of another document, since the list reuses rows. With the same
// entry and selection it returns at once, which is what lets the list call it on every row without
// repainting them all.
void _RigaDocumento::imposta(const DocumentoElenco& voce, bool selezionata) {
    if (voce == _voce && selezionata == _selezionata) return;
    _voce = voce;
    _selezionata = selezionata;
    setChecked(selezionata);
    // The cached texts must follow `_voce` each time it changes, because `paintEvent` never reads
    // the name, subtitle or amount from the entry itself.
    _testi();
    update();
}

// Uses the bare document number, where `nomeInElenco` takes the printer's full form from
// `numeroStampante`. Without a number the name stands alone.
QString _RigaDocumento::nomeDi(const Documento& documento) {
    QString nome = nomeDocumento(documento);
    if (documento.rtNumeroDoc)
        nome += QStringLiteral(" n. ") + QString::number(*documento.rtNumeroDoc);
    return nome;
}

QString _RigaDocumento::nomeInElenco(const Documento& documento) {
    // As the printer numbers it, its closure with its number where stored:
    // the day's receipts of different closures are told apart.
    const std::optional<QString> numero = numeroStampante(documento);
    return nomeDocumento(documento) + (numero ? QStringLiteral(" n. ") + *numero : QString());
}

// Joins the parts that exist with a middle dot. An issued invoice from table 5 reads "Tavolo 5",
// then its customer, then its payments; an issued document of another type leaves the customer
// out. Without a table name it starts with "Banco".
QString _RigaDocumento::sottotitoloDi(const DocumentoElenco& voce) {
    QString testo =
        voce.tavoloNome ? QStringLiteral("Tavolo ") + *voce.tavoloNome : QStringLiteral("Banco");
    // A document not issued names its customer, so an invoice made again
    // for another customer is told from the one it replaced; a kept one
    // says what is being done with it. An invoice names it issued too.
    if (!documenti::_emesso(voce.documento) || voce.documento.tipo == kFattura) {
        const QString cliente = clienteDi(voce.documento);
        if (!cliente.isEmpty()) testo += QStringLiteral(" · ") + cliente;
    }
    // Returns before the payments are added: a document being checked shows that notice in their
    // place.
    if (documentoTenuto(voce.documento))
        return testo + QStringLiteral(" · la verifico sulla stampante fiscale");
    if (!voce.pagamentiNomi.isEmpty()) testo += QStringLiteral(" · ") + voce.pagamentiNomi;
    return testo;
}

// The sign comes from the type, not from the stored total: returns and voids get a minus in front
// of the formatted amount.
QString _RigaDocumento::importoDi(const Documento& documento) {
    const bool meno = documento.tipo == kReso || documento.tipo == kAnnullo;
    return (meno ? QStringLiteral("-") : QString()) + euro(documento.totaleCent) +
           QStringLiteral(" €");
}

// Empty for an issued document, by the same test that decides in `paintEvent` whether a badge is
// drawn.
QString _RigaDocumento::stato() const {
    return documenti::_emesso(_voce.documento)
               ? QString()
               : _Stato::testoDi(documenti::_statoVisibile(_voce.documento));
}

// Works out once what each repaint needs, and gives the name and subtitle to assistive tools,
// which cannot read painted text.
void _RigaDocumento::_testi() {
    _ora = documenti::_ora(_voce.documento.emessoIl);
    _nome = nomeInElenco(_voce.documento);
    _sotto = sottotitoloDi(_voce);
    _importo = importoDi(_voce.documento);
    setText(_nome);
    setAccessibleName(_nome);
    setAccessibleDescription(_sotto);
}

void _RigaDocumento::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal bordo = _selezionata ? 2 : 1;
    // A pen is centred on its path, so the outline is moved in by half its width: 1 pixel for the
    // selected row's border of 2, half a pixel otherwise. Without this the outer half would be
    // clipped.
    const QRectF r = QRectF(rect()).adjusted(bordo / 2, bordo / 2, -bordo / 2, -bordo / 2);
    p.setPen(QPen(QColor::fromRgba(_selezionata ? C.petrolio : C.linea), bordo));
    p.setBrush(_selezionata ? QColor::fromRgba(C.petrolioVelo) : colori::bianco());
    p.drawRoundedRect(r, 12, 12);
    // Painted over the background and before any text, so the pressed tint does not dull the
    // writing.
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto());
        p.drawRoundedRect(r, 12, 12);
    }

    const qreal sinistra = 14;
    const qreal destra = width() - 14;
    // Time, in figures of equal width.
    p.setPen(colori::testoSecondario());
    const QFont fOra = fontDa(font(), Testo::secondario, QFont::Bold);
    disegnaCifre(p, QRectF(sinistra, 0, 52, height()), Qt::AlignLeft | Qt::AlignVCenter, fOra,
                 _ora);

    // Amount and badge at the right.
    const QFont fImporto = fontDa(font(), Testo::evidenza, QFont::Bold);
    const bool conStato = !documenti::_emesso(_voce.documento);
    const qreal larghezzaImporto = larghezzaCifre(fImporto, _importo);
    // With a badge the amount takes the band from 10 to 34 and the badge starts at 36. Without one
    // the amount is centred on the full height.
    const qreal altoImporto = conStato ? 10 : 0;
    const qreal altezzaImporto = conStato ? 24 : height();
    p.setPen(colori::testo());
    disegnaCifre(p,
                 QRectF(destra - larghezzaImporto, altoImporto, larghezzaImporto, altezzaImporto),
                 Qt::AlignRight | Qt::AlignVCenter, fImporto, _importo);
    qreal destraTesti = destra - larghezzaImporto;
    if (conStato) {
        const qreal w =
            _Stato::disegna(p, font(), destra, 36, documenti::_statoVisibile(_voce.documento));
        // Amount and badge are both flush right with different widths, so the text must stop at
        // whichever reaches further left.
        destraTesti = std::min(destraTesti, destra - w);
    }

    // Name and, under it, table and payments, cut to the room left.
    const qreal x = sinistra + 52 + 8;
    // In a row 400 wide, `destra` is 386; an amount of 60 and a badge of 90 put the limit at 296.
    // Less the gap of 12 and `x` at 74, 210 remain for the text. The clamp keeps a very narrow row
    // from giving a negative width.
    const qreal larghezza = std::max<qreal>(0, destraTesti - 12 - x);
    const QFont fNome = fontDa(font(), Testo::corpo, QFont::Bold);
    const QFont fSotto = fontDa(font(), Testo::didascalia);
    p.setFont(fNome);
    p.setPen(colori::testo());
    p.drawText(QRectF(x, 12, larghezza, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fNome).elidedText(_nome, Qt::ElideRight, qFloor(larghezza)));
    p.setFont(fSotto);
    p.setPen(colori::testoSecondario());
    p.drawText(QRectF(x, 36, larghezza, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fSotto).elidedText(_sotto, Qt::ElideRight, qFloor(larghezza)));
}

// ---- _ElencoDocumenti

_ElencoDocumenti::_ElencoDocumenti(Tocco tocco, int margine, QWidget* parent)
    : QWidget(parent), _tocco(std::move(tocco)), _margine(margine) {
    setObjectName(QStringLiteral("elenco_documenti"));
    // The order in which pages are added is their meaning: 0 waiting, 1 empty, 2 rows. `inAttesa`,
    // `vuoto` and `imposta` rely on these numbers.
    _pile = new QStackedLayout(this);

    auto* attesa = new QWidget(this);
    auto* colonnaAttesa = new QVBoxLayout(attesa);
    _progresso = new Progresso(attesa);
    colonnaAttesa->addStretch(1);
    colonnaAttesa->addWidget(_progresso, 0, Qt::AlignCenter);
    colonnaAttesa->addStretch(1);
    _pile->addWidget(attesa);

    _vuoto = testoAlCentro(QStringLiteral("Nessun documento in questo giorno."), this);
    _pile->addWidget(_vuoto);

    _area = new AreaRighe([this] { _disponi(); }, this);
    _area->setObjectName(QStringLiteral("area_documenti"));
    _area->setFrameShape(QFrame::NoFrame);
    // Rows are made as wide as the viewport allows, so there is nothing to scroll sideways.
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas has no layout to size it: `_disponi` sets its size, and an automatic resize would
    // work against it.
    _area->setWidgetResizable(false);
    _area->viewport()->setAutoFillBackground(false);
    _tela = tinta([] { return QColor::fromRgba(C.fondo); });
    // The scroll area takes ownership of the canvas, and through it of the rows, which are its
    // children.
    _area->setWidget(_tela);
    scorrimentoTouch(_area);
    _pile->addWidget(_area);
    _pile->setCurrentIndex(0);
}

bool _ElencoDocumenti::inAttesa() const {
    return _pile->currentIndex() == 0;
}

bool _ElencoDocumenti::vuoto() const {
    return _pile->currentIndex() == 1;
}

// Follows `_ordine`, because `_righe` is a hash and keeps no order.
QList<_RigaDocumento*> _ElencoDocumenti::righe() const {
    QList<_RigaDocumento*> r;
    for (qint64 id : _ordine) r << _righe.value(id);
    return r;
}

// An empty optional means still waiting, an empty list means a day without documents; they lead to
// different pages. While waiting, the old rows stay in `_righe` behind the waiting page, ready to
// be reused by the next list.
void _ElencoDocumenti::imposta(const std::optional<QList<DocumentoElenco>>& voci,
                               std::optional<qint64> selezione) {
    _selezione = selezione;
    if (!voci) {
        _pile->setCurrentIndex(0);
        return;
    }
    // Rows are kept by document id: an emission that changes one document
    // repaints that row alone. The rows of documents gone (another day) take
    // the new ones, so a day change builds only the rows it lacks.
    QHash<qint64, _RigaDocumento*> prima = std::exchange(_righe, {});
    QSet<qint64> nuovi;
    for (const DocumentoElenco& v : *voci) nuovi.insert(v.documento.id);
    QList<_RigaDocumento*> liberi;
    // Sorts the old rows in two: those whose document is still listed stay in `prima`, the others
    // become free for any entry. `erase` returns the next position, so the iterator moves on in
    // both branches.
    for (auto it = prima.begin(); it != prima.end();) {
        if (nuovi.contains(it.key())) {
            ++it;
        } else {
            liberi << it.value();
            it = prima.erase(it);
        }
    }
    _ordine.clear();
    for (const DocumentoElenco& v : *voci) {
        const qint64 id = v.documento.id;
        const bool scelta = selezione && *selezione == id;
        _RigaDocumento* r = prima.take(id);
        // A document's own row comes first, then a free one, and a new one is built last. Going
        // from 10 documents to 12 others reuses 10 rows and builds 2; going from 10 to 7 others
        // leaves 3 free, removed below.
        if (r == nullptr && !liberi.isEmpty()) r = liberi.takeLast();
        if (r != nullptr) {
            r->imposta(v, scelta);
        } else {
            r = new _RigaDocumento(v, scelta, _tela);
            // The entry is read from the row at the tap, not captured here: the row may have been
            // given another document since. The connection is made once, when the row is built, so
            // reuse does not double the taps.
            connect(r, &QAbstractButton::clicked, this, [this, r] {
                if (_tocco) _tocco(r->voce());
            });
            // A child added to a parent already on screen stays hidden until shown.
            r->show();
        }
        _righe.insert(id, r);
        _ordine << id;
    }
    // Later: the tap that led here may come from one of them.
    for (_RigaDocumento* r : liberi) {
        r->hide();
        r->deleteLater();
    }
    _pile->setCurrentIndex(voci->isEmpty() ? 1 : 2);
    _disponi();
}

// Passes each row its own entry with the new selection; unchanged rows return at once, so moving
// the choice repaints just the old row and the new one.
void _ElencoDocumenti::setSelezione(std::optional<qint64> selezione) {
    _selezione = selezione;
    for (_RigaDocumento* r : std::as_const(_righe))
        r->imposta(r->voce(), selezione && *selezione == r->voce().documento.id);
}

// Places the rows from top to bottom in the order of `_ordine` and sizes the canvas around them.
// It can be run at any time: with nothing changed it moves nothing.
void _ElencoDocumenti::_disponi() {
    const int larghezza = _area->viewport()->width();
    int y = _margine;
    for (qint64 id : std::as_const(_ordine)) {
        _RigaDocumento* r = _righe.value(id);
        // The margin is taken off both sides: a viewport of 390 with margin 12 gives rows 366
        // wide. The clamp covers a viewport narrower than its margins.
        const QRect g(_margine, y, std::max(0, larghezza - 2 * _margine), _RigaDocumento::kAltezza);
        if (r->geometry() != g) r->setGeometry(g);
        y += _RigaDocumento::kAltezza + kSpazio;
    }
    // After the loop `y` lies one gap below the last row; the gap is taken back and the bottom
    // margin added. Two rows thus come to two heights, one gap and two margins.
    const int alta = _ordine.isEmpty() ? 0 : y - kSpazio + _margine;
    // At least the viewport's height, so the page's ground shows under the last row.
    const QSize misura(larghezza, std::max(alta, _area->viewport()->height()));
    // Resizing the canvas can make the scroll bar appear or vanish, which changes the viewport's
    // width and runs this method again through `AreaRighe`; an unchanged size ends the round.
    if (_tela->size() != misura) _tela->resize(misura);
}

}  // namespace tavolex::ui
