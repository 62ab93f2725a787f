/*
 * Feeds a flat list of a wine's movements to a view and paints each row. The model keeps the
 * movements and gives out ready-made texts for the day and the signed quantity, plus a flag for
 * the colour. The delegate reads them through the roles alone, so formatting stays in the model
 * and layout in the delegate.
 */
#include "screens/cantina/movimenti_vino.h"

#include <QPainter>
#include <QtMath>

#include "screens/cantina/regole_cantina.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/theme.h"

namespace tavolex::ui {

void ModelloMovimenti::imposta(const QList<MovimentoVista>& movimenti) {
    // A reset makes the attached views drop their selection and current row, so an identical list
    // must not cause one.
    if (movimenti == _movimenti) return;
    beginResetModel();
    _movimenti = movimenti;
    endResetModel();
}

int ModelloMovimenti::rowCount(const QModelIndex& genitore) const {
    return genitore.isValid() ? 0 : static_cast<int>(_movimenti.size());
}

QVariant ModelloMovimenti::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid() || indice.row() >= _movimenti.size()) return {};
    const MovimentoVista& m = _movimenti[indice.row()];
    switch (ruolo) {
    case Qt::DisplayRole:
        return m.descrizione;
    case giorno:
        return cantina::giornoMese(m.movimento.data);
    case quantita:
        return cantina::conSegno(m.quantita());
    case positivo:
        // A quantity of 0 counts as not positive, in line with conSegno, which gives it the minus
        // sign.
        return m.quantita() > 0;
    default:
        return {};
    }
}

void DelegatoMovimento::paint(QPainter* p, const QStyleOptionViewItem& opzione,
                              const QModelIndex& indice) const {
    const QRect r = opzione.rect;
    p->save();
    const QFont base = opzione.font;
    const QString quantita = indice.data(ModelloMovimenti::quantita).toString();
    const QFont fontQuantita = fontDa(base, Testo::corpo, QFont::Bold);
    // The quantity is measured first because the description gets what it leaves. In a row 300
    // wide, with figures 20 wide, this is 24 and the description has 300 - 48 - 24 - 8 = 220.
    const int larghezzaQuantita = qCeil(larghezzaCifre(fontQuantita, quantita)) + 4;

    p->setFont(fontDa(base, Testo::didascalia));
    p->setPen(colori::testoSecondario());
    p->drawText(QRect(r.left(), r.top(), 48, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                indice.data(ModelloMovimenti::giorno).toString());

    const QRect testo(r.left() + 48, r.top(), r.width() - 48 - larghezzaQuantita - 8, r.height());
    p->setFont(fontDa(base, Testo::secondario));
    p->setPen(colori::testo());
    p->drawText(testo, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(indice.data().toString(), Qt::ElideRight,
                                            testo.width()));

    p->setPen(indice.data(ModelloMovimenti::positivo).toBool() ? colori::successo()
                                                               : colori::testo());
    disegnaCifre(*p, QRectF(r.right() - larghezzaQuantita, r.top(), larghezzaQuantita, r.height()),
                 Qt::AlignRight, fontQuantita, quantita);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgba(C.linea));
    // The painter is shared by the rows of the view, so the font and pen set here must not leak
    // into the next one.
    p->restore();
}

QSize DelegatoMovimento::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {200, kAltezza};
}

}  // namespace tavolex::ui
