/*
 * Builds the day close's three dialogs on one shared layout and turns their buttons into futures.
 * Each public function fills the column through a callback given to contenuto, then hands the
 * widget to apriScelta, which makes the buttons close the dialog with false or true. The optional
 * answer is finally reduced to what the caller needs, an empty one counting as false where a
 * choice was asked.
 */
#include "esiti/dialoghi_chiusura.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"

namespace tavolex::esiti {

using namespace ui;

namespace {

// A warning icon in the error colour before a wrapped line.
QWidget* rigaAvviso(const QString& testo, QWidget* parent) {
    auto* riga = new QWidget(parent);
    auto* layout = new QHBoxLayout(riga);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spazio::normale);
    auto* icona = new QLabel(riga);
    icona->setFont(fontIcone(20));
    icona->setText(testoIcona(Icona::warning));
    icona->setFixedSize(22, 22);
    icona->setAlignment(Qt::AlignCenter);
    colora(icona, [] { return QColor::fromRgba(colori::kAvvisoArancio); });
    // Aligned to the top so that the icon stays beside the first line when the text wraps over
    // several.
    layout->addWidget(icona, 0, Qt::AlignTop);
    auto* etichetta = ui::etichetta({}, Testo::secondario);
    testoConImporti(etichetta, testo);
    etichetta->setWordWrap(true);
    layout->addWidget(etichetta, 1);
    return riga;
}

// The buttons of one dialog, filled by contenuto and read by apriScelta; `no` stays null in a
// dialog with a single button.
struct Pulsanti {
    PulsanteAccento* no = nullptr;
    PulsanteAccento* si = nullptr;
};

// The dialog's column: title, then the caller's lines, then the buttons on
// the right (`no` may be empty: one button only).
QWidget* contenuto(const QString& nomeOggetto, const QString& titolo, const QString& no,
                   const QString& si, Pulsanti& pulsanti,
                   const std::function<void(QVBoxLayout*, QWidget*)>& righe) {
    auto* c = new QWidget;
    c->setObjectName(nomeOggetto);
    // Bounded at both ends, so that a short text does not shrink the dialog and a long one wraps
    // instead of stretching it.
    c->setMinimumWidth(300);
    c->setMaximumWidth(440);
    auto* colonna = new QVBoxLayout(c);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* t = etichettaTitolo(titolo, Testo::titoloScheda, c);
    t->setObjectName(QStringLiteral("titolo_dialogo"));
    t->setWordWrap(true);
    colonna->addWidget(t);
    // The caller's lines land between the title and the buttons. The callback runs before
    // contenuto returns, which is why the callers' lambdas can capture by reference.
    righe(colonna, c);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(spazio::normale);
    fila->addStretch(1);
    if (!no.isEmpty()) {
        pulsanti.no = new PulsanteAccento(no, PulsanteAccento::Tipo::testo, c);
        fila->addWidget(pulsanti.no);
    }
    // Created whatever the dialog, so apriScelta connects it without a null check.
    pulsanti.si = new PulsanteAccento(si, PulsanteAccento::Tipo::pieno, c);
    fila->addWidget(pulsanti.si);
    colonna->addSpacing(spazio::normale);
    colonna->addLayout(fila);
    return c;
}

QLabel* testoDialogo(const QString& testo, QWidget* parent) {
    auto* l = etichetta({}, Testo::corpo, QFont::Normal, parent);
    testoConImporti(l, testo);
    l->setObjectName(QStringLiteral("testo_dialogo"));
    l->setWordWrap(true);
    return l;
}

// Opens the content as a dialog whose buttons close it with false and true.
QFuture<std::optional<bool>> apriScelta(Navigatore& navigatore, QWidget* c, const Pulsanti& p,
                                        bool chiudibile) {
    auto* dialogo = new Dialogo(c);
    dialogo->setChiudibile(chiudibile);
    if (p.no != nullptr)
        QObject::connect(p.no, &QAbstractButton::clicked, dialogo,
                         [dialogo] { dialogo->chiudi(false); });
    // The dialog is the connection's context: the lambda cannot run once the dialog has been
    // destroyed.
    QObject::connect(p.si, &QAbstractButton::clicked, dialogo,
                     [dialogo] { dialogo->chiudi(true); });
    // The value given to chiudi is what the future answers; a dismissal leaves the optional empty.
    return apriDialogo<bool>(navigatore, dialogo);
}

}  // namespace

QFuture<bool> confermaChiusura(Navigatore& navigatore, const QString& cifre,
                               const QStringList& avvisi) {
    // A local is enough: apriScelta reads the two pointers while connecting, before this function
    // returns, and the buttons belong to the widget.
    Pulsanti p;
    QWidget* c =
        contenuto(QStringLiteral("conferma_chiusura"), QStringLiteral("Chiusura giornaliera"),
                  QStringLiteral("Annulla"), QStringLiteral("Esegui chiusura Z"), p,
                  [&](QVBoxLayout* colonna, QWidget* padre) {
                      auto* grandi = etichetta({}, Testo::titoloTelefono, QFont::Bold, padre);
                      testoConImporti(grandi, cifre);
                      grandi->setObjectName(QStringLiteral("cifre_chiusura"));
                      grandi->setWordWrap(true);
                      colonna->addWidget(grandi);
                      colonna->addWidget(testoDialogo(
                          QStringLiteral(
                              "La stampante fiscale esegue la chiusura (Z): non si può annullare."),
                          padre));
                      for (const QString& a : avvisi) colonna->addWidget(rigaAvviso(a, padre));
                  });
    return apriScelta(navigatore, c, p, true).then([](const std::optional<bool>& si) {
        // The Z report cannot be undone, so a dismissal counts as a refusal and true takes the
        // explicit button.
        return si.value_or(false);
    });
}

QFuture<void> avvisa(Navigatore& navigatore, const QString& titolo, const QString& testo) {
    Pulsanti p;
    QWidget* c = contenuto(QStringLiteral("avviso_chiusura"), titolo, {}, QStringLiteral("OK"), p,
                           [&](QVBoxLayout* colonna, QWidget* padre) {
                               colonna->addWidget(testoDialogo(testo, padre));
                           });
    // "OK" and a dismissal mean the same here: the value is dropped and the future tells just that
    // the dialog has closed.
    return apriScelta(navigatore, c, p, true).then([](const std::optional<bool>&) {});
}

QFuture<bool> chiediRiprova(Navigatore& navigatore, const QString& testo) {
    Pulsanti p;
    QWidget* c = contenuto(QStringLiteral("chiusura_non_registrata"),
                           QStringLiteral("Chiusura non registrata"), QStringLiteral("OK"),
                           QStringLiteral("Riprova"), p, [&](QVBoxLayout* colonna, QWidget* padre) {
                               colonna->addWidget(testoDialogo(testo, padre));
                           });
    // False covers both "OK" and a dismissal, so the record is tried again upon "Riprova" alone.
    return apriScelta(navigatore, c, p, true).then([](const std::optional<bool>& si) {
        return si.value_or(false);
    });
}

}  // namespace tavolex::esiti
