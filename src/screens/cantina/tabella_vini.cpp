/*
 * Shows the wines in two forms fed by one kind of model: a table with a header for wide screens
 * and a list of cards for narrow ones. The model compares each new list with the one it holds and
 * tells the views only what changed. The delegates fetch the whole wine from the model instead of
 * going through roles, then paint it with shared helpers for columns, two-line texts and stock.
 * Clicks go back through a callback, with the wine's id from the table and the wine itself from
 * the cards.
 */
#include "screens/cantina/tabella_vini.h"

#include <QListView>
#include <QFontMetrics>
#include <QPainter>
#include <QtMath>
#include <QVBoxLayout>
#include <array>

#include "screens/cantina/regole_cantina.h"
#include "screens/cantina/vista_elenco.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kMargine = spazio::largo;
constexpr int kSpazio = spazio::normale;
constexpr int kIcona = 18;

// These values index the array made by colonne and must follow the order of its widths and of the
// header's names.
enum Colonna { colVino = 0, colAnnata, colBottiglia, colCalice, colGiacenza };

// Where the columns lie in a row: the wine takes what the fixed ones leave.
std::array<QRect, 5> colonne(const QRect& r) {
    // The 0 for the wine column is a placeholder that is not read, since the loop below stops at
    // 1.
    const std::array<int, 5> larghezze{0, 60, 76, 64, 96};
    std::array<QRect, 5> out;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: destra is the first
    // pixel past the column being placed.
    int destra = r.right() - kMargine + 1;
    for (int i = 4; i >= 1; --i) {
        out[i] = QRect(destra - larghezze[i], r.top(), larghezze[i], r.height());
        destra -= larghezze[i] + kSpazio;
    }
    // The fixed columns take 60 + 76 + 64 + 96 = 296, so the wine gets the row's width less 296,
    // two margins and four gaps. The header calls the same function, which keeps titles above
    // their figures.
    out[0] = QRect(r.left() + kMargine, r.top(), destra - r.left() - kMargine, r.height());
    return out;
}

QString testoAnnata(const VinoCantina& v) {
    // A stored vintage of 0 or less shows the same dash as a missing one.
    return v.vino.annata && *v.vino.annata >= 1 ? QString::number(*v.vino.annata)
                                                : QStringLiteral("—");
}

QString testoCalice(const VinoCantina& v) {
    return v.vino.prezzoCaliceCent ? euro(*v.vino.prezzoCaliceCent) : QStringLiteral("—");
}

// Two lines in a rectangle: a bold first line and a grey second one, cut
// with an ellipsis; the second only when not empty.
void dueRighe(QPainter& p, const QRect& r, const QFont& base, const QString& prima,
              const QColor& colorePrima, const QString& seconda) {
    const QFont grassetto = fontDa(base, Testo::corpo, QFont::Bold);
    const QFont piccolo = fontDa(base, Testo::didascalia);
    const int altezzaPrima = QFontMetrics(grassetto).height();
    const int altezzaSeconda = seconda.isEmpty() ? 0 : QFontMetrics(piccolo).height() + 2;
    // Both lines are centred as one block. With heights 20 and 16 in a rectangle 60 high, the
    // second counts 18 with its gap, so the first starts at (60 - 20 - 18) / 2 = 11 and the second
    // at 33.
    int y = r.top() + (r.height() - altezzaPrima - altezzaSeconda) / 2;
    p.setFont(grassetto);
    p.setPen(colorePrima);
    p.drawText(QRect(r.left(), y, r.width(), altezzaPrima), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(prima, Qt::ElideRight, r.width()));
    if (seconda.isEmpty()) return;
    y += altezzaPrima + 2;
    p.setFont(piccolo);
    p.setPen(colori::testoSecondario());
    p.drawText(QRect(r.left(), y, r.width(), altezzaSeconda), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(seconda, Qt::ElideRight, r.width()));
}

// A phone card inside its row, and the room for its texts inside the card.
QRect cartaScheda(const QRect& riga) {
    // The 4 pixels left free above and below keep the cards of neighbouring rows apart.
    return riga.adjusted(12, 4, -12, -4);
}
QRect internoScheda(const QRect& carta) {
    return carta.adjusted(14, 0, -14, 0);
}

const VinoCantina* vinoDi(const QModelIndex& indice) {
    // The cast fails for a model of another class, including a proxy put in front of ModelloVini,
    // and the delegates then paint nothing. The pointer returned leads into the model's own list,
    // so it must not be kept past the next change of it.
    const auto* modello = qobject_cast<const ModelloVini*>(indice.model());
    return modello != nullptr ? modello->vino(indice.row()) : nullptr;
}

}  // namespace

// ---- Model

void ModelloVini::imposta(const QList<VinoCantina>& vini, std::optional<qint64> selezionato) {
    // Ids are compared position by position, so the same wines in another order count as a
    // different list. The loop stops at the first difference, and the size check comes first so
    // that both lists can be indexed together.
    bool stesse = vini.size() == _vini.size();
    for (qsizetype i = 0; stesse && i < vini.size(); ++i)
        stesse = vini[i].prodotto.id == _vini[i].prodotto.id;
    if (!stesse) {
        // A reset is used only when rows come, go or move; otherwise the updates below let the
        // views keep their scroll position.
        beginResetModel();
        _vini = vini;
        _selezionato = selezionato;
        endResetModel();
        return;
    }
    const std::optional<qint64> prima = _selezionato;
    // The new selection is stored before any signal goes out, because a view that repaints on
    // dataChanged reads it from here.
    _selezionato = selezionato;
    for (qsizetype i = 0; i < vini.size(); ++i) {
        const qint64 id = vini[i].prodotto.id;
        // True for the row that loses the selection and for the one that gains it. Going from id 3
        // to id 7 marks those two rows; an empty optional equals no id, so going from none to 7
        // marks just one.
        const bool selezioneCambiata = (prima == id) != (selezionato == id);
        if (vini[i] == _vini[i] && !selezioneCambiata) continue;
        _vini[i] = vini[i];
        const QModelIndex indice = index(static_cast<int>(i));
        Q_EMIT dataChanged(indice, indice);
    }
}

// Out-of-range rows give null, including the -1 of an invalid index, so callers test the pointer
// and not the row. The pointer holds only until the list is next changed.
const VinoCantina* ModelloVini::vino(int riga) const {
    return riga >= 0 && riga < _vini.size() ? &_vini[riga] : nullptr;
}

int ModelloVini::riga(qint64 prodottoId) const {
    for (qsizetype i = 0; i < _vini.size(); ++i) {
        if (_vini[i].prodotto.id == prodottoId) return static_cast<int>(i);
    }
    // -1 says the wine is not in the list; vino(-1) turns it into null.
    return -1;
}

int ModelloVini::rowCount(const QModelIndex& genitore) const {
    return genitore.isValid() ? 0 : static_cast<int>(_vini.size());
}

QVariant ModelloVini::data(const QModelIndex& indice, int ruolo) const {
    const VinoCantina* v = vino(indice.row());
    if (v == nullptr) return {};
    switch (ruolo) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return v->prodotto.descrizione;
    case Qt::ToolTipRole:
        // An invalid value means no tooltip for a wine that is not low.
        return cantina::sottoScorta(*v) ? QStringLiteral("Sotto scorta") : QVariant();
    default:
        return {};
    }
}

// ---- Painting

namespace {

constexpr int kPrimaIcona = 6;

QFont fontGiacenza(const QFont& base) {
    return fontDa(base, Testo::evidenza, QFont::Bold);
}

// The width the stock cell's figure and icon take.
int larghezzaGiacenza(const QFont& base, const VinoCantina& vino) {
    // Must measure with the same font and text as disegnaGiacenza, or the name on a card would run
    // under the figure or leave a gap.
    const int cifre = qCeil(larghezzaCifre(fontGiacenza(base), cantina::giacenza(vino.giacenza)));
    return cantina::sottoScorta(vino) ? cifre + kPrimaIcona + kIcona : cifre;
}

}  // namespace

void disegnaGiacenza(QPainter& p, const QRect& area, const QFont& base, const VinoCantina& vino) {
    const bool basso = cantina::sottoScorta(vino);
    const QString testo = cantina::giacenza(vino.giacenza);
    const QFont font = fontGiacenza(base);
    const int larghezza = qCeil(larghezzaCifre(font, testo));
    p.setPen(basso ? colori::errore() : colori::testo());
    // Right alignment keeps the figures of different rows in line; the warning icon goes to their
    // left, so it does not shift them.
    disegnaCifre(p, QRectF(area), Qt::AlignRight, font, testo);
    if (basso) {
        // With the area's right() at 199 and figures 30 wide, the icon starts at 199 - 30 - 6 - 18
        // = 145.
        const QRect icona(area.right() - larghezza - kPrimaIcona - kIcona,
                          area.top() + (area.height() - kIcona) / 2, kIcona, kIcona);
        disegnaIcona(p, icona, Icona::warning, colori::errore());
    }
}

void DelegatoTabella::paint(QPainter* p, const QStyleOptionViewItem& opzione,
                            const QModelIndex& indice) const {
    const VinoCantina* v = vinoDi(indice);
    if (v == nullptr) return;
    // The static cast is sound because vinoDi returned a wine, which it does only after a checked
    // cast to this class.
    const auto* modello = static_cast<const ModelloVini*>(indice.model());
    const QRect r = opzione.rect;
    p->save();
    const bool scelto = modello->selezionato() == v->prodotto.id;
    p->fillRect(r, scelto ? QColor::fromRgba(C.petrolioVelo) : colori::bianco());
    // The rule goes over the background, so it has to be drawn after the fill above.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgba(C.linea));
    const std::array<QRect, 5> c = colonne(r);
    const QFont base = opzione.font;
    // An inactive wine keeps its row but has its name in grey.
    dueRighe(*p, c[Colonna::colVino], base, v->prodotto.descrizione,
             v->prodotto.attivo == 1 ? colori::testo() : colori::testoSecondario(),
             cantina::produttoreETipo(*v));
    p->setFont(fontDa(base, Testo::secondario));
    p->setPen(colori::testo());
    p->drawText(c[Colonna::colAnnata], Qt::AlignLeft | Qt::AlignVCenter, testoAnnata(*v));
    const QFont cifre = fontDa(base, Testo::secondario);
    disegnaCifre(*p, QRectF(c[Colonna::colBottiglia]), Qt::AlignRight, cifre,
                 euro(v->prodotto.prezzoCent));
    disegnaCifre(*p, QRectF(c[Colonna::colCalice]), Qt::AlignRight, cifre, testoCalice(*v));
    disegnaGiacenza(*p, c[Colonna::colGiacenza], base, *v);
    p->restore();
}

QSize DelegatoTabella::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {400, kAltezza};
}

void DelegatoScheda::paint(QPainter* p, const QStyleOptionViewItem& opzione,
                           const QModelIndex& indice) const {
    const VinoCantina* v = vinoDi(indice);
    if (v == nullptr) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect carta = cartaScheda(opzione.rect);
    // The half-pixel inset places the outline's centre line in the middle of the pixels, which
    // keeps a thin border sharp under antialiasing.
    disegnaRiquadro(*p, QRectF(carta).adjusted(0.5, 0.5, -0.5, -0.5), 12, colori::bianco(),
                    QColor::fromRgba(C.linea));
    // The name's area already leaves out the stock's width, so the two texts can be drawn in
    // either order.
    dueRighe(*p, areaNome(opzione.rect, opzione.font, *v), opzione.font, v->prodotto.descrizione,
             colori::testo(), cantina::sotto(*v));
    disegnaGiacenza(*p, internoScheda(carta), opzione.font, *v);
    p->restore();
}

// Needs the row rectangle and font that paint uses, since the result depends on the measured width
// of the stock. A low wine also gives up 6 + 18 = 24 pixels for the icon, so its name is cut
// sooner.
QRect DelegatoScheda::areaNome(const QRect& riga, const QFont& base, const VinoCantina& vino) {
    // The name takes all the card leaves beside the stock as drawn, which
    // is most often a figure or two.
    const QRect interno = internoScheda(cartaScheda(riga));
    return interno.adjusted(0, 0, -(larghezzaGiacenza(base, vino) + kSpazio), 0);
}

QSize DelegatoScheda::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {300, kAltezza};
}

// ---- Widgets

namespace {

// The table's header: the columns' names in small grey capitals.
class IntestazioneTabella : public QWidget {
public:
    explicit IntestazioneTabella(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(C.fondoScuro));
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(C.linea));
        p.setFont(fontDa(font(), Testo::piccolo, QFont::Bold));
        p.setPen(colori::testoSecondario());
        // The columns are computed from the header's full width, so they line up with the rows
        // only while the list below gives its rows that same width.
        const std::array<QRect, 5> c = colonne(rect());
        const std::array<QString, 5> nomi{QStringLiteral("VINO"), QStringLiteral("ANNATA"),
                                          QStringLiteral("BOTT."), QStringLiteral("CALICE"),
                                          QStringLiteral("GIACENZA")};
        for (int i = 0; i < 5; ++i) {
            // From the bottle price on, the titles align right like the figures under them; the
            // comparison relies on the order of Colonna.
            const Qt::Alignment a = i >= Colonna::colBottiglia ? Qt::AlignRight : Qt::AlignLeft;
            p.drawText(c[i], a | Qt::AlignVCenter, nomi[i]);
        }
    }
};

}  // namespace

TabellaVini::TabellaVini(ModelloVini* modello, std::function<void(qint64)> tocca, QWidget* parent)
    : QWidget(parent), _vista(new VistaElenco) {
    setObjectName(QStringLiteral("tabella_vini"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    colonna->addWidget(new IntestazioneTabella);
    _vista->setObjectName(QStringLiteral("righe_vini"));
    // setModel does not take ownership, so the model stays with the caller; the delegate belongs
    // to the view.
    _vista->setModel(modello);
    _vista->setItemDelegate(new DelegatoTabella(_vista));
    connect(_vista, &QAbstractItemView::clicked, this,
            [modello, tocca = std::move(tocca)](const QModelIndex& indice) {
                // The row is looked up at click time, so the id is that of the wine now in that
                // row; a row that no longer exists does nothing.
                if (const VinoCantina* v = modello->vino(indice.row())) tocca(v->prodotto.id);
            });
    colonna->addWidget(_vista, 1);
}

VistaElenco* elencoVini(ModelloVini* modello, std::function<void(const VinoCantina&)> tocca,
                        QWidget* parent) {
    auto* vista = new VistaElenco(parent);
    vista->setObjectName(QStringLiteral("schede_vini"));
    vista->setModel(modello);
    vista->setItemDelegate(new DelegatoScheda(vista));
    QObject::connect(vista, &QAbstractItemView::clicked, vista,
                     [modello, tocca = std::move(tocca)](const QModelIndex& indice) {
                         // The callback gets a reference into the model's list. One that leads to
                         // a new list being set must copy the wine first if it still needs it
                         // afterwards.
                         if (const VinoCantina* v = modello->vino(indice.row())) tocca(*v);
                     });
    return vista;
}

}  // namespace tavolex::ui
