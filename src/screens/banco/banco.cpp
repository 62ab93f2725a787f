/*
 * Runs counter bills as chains of asynchronous steps: read the open ones, let the user pick in a
 * dialog, then resume, create or delete, each step starting in the callback of the one before. A
 * shared flow object carries the context widget, the services and one promise along the chain, and
 * the promise is settled where a path ends. Callbacks check that the context is still shown before
 * they open anything, because time passes between steps. The rows of the list are laid out by one
 * method and painted from its result, so the painted texts and the returned ones are the same.
 */
#include "screens/banco/banco.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>
#include <memory>
#include <utility>

#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/bottone_icona.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

// The context is checked once, on entry. When it is not shown the future is already finished, so a
// caller cannot tell "nothing opened" from "page opened and closed".
QFuture<void> apriContoBanco(QWidget* contesto, Rotte& rotte, qint64 comandaId) {
    if (!mostrata(contesto)) return QtFuture::makeReadyFuture();
    return rotte.apriComanda(comandaId);
}

// The order is fixed: ask whether rows were sent, ask for the permission only if they were, ask
// for the confirmation, then delete. A refusal, or a context no longer shown before the
// confirmation opens, answers false; errors go to `fallisce`, except those meant for the user,
// which the delete step shows itself.
QFuture<bool> eliminaConto(QWidget* contesto, const ServiziBanco& servizi, qint64 comandaId,
                           const QString& etichetta, qint64 cent) {
    auto p = nuovaPromessa<bool>();
    // The callbacks run after this function has returned, when the caller's `servizi` may be gone,
    // so what they need is taken out of it here. The widget and the navigator are guarded and may
    // disappear meanwhile; the repository and `pendenti` are plain pointers and must outlive the
    // chain.
    QPointer<QWidget> guardia(contesto);
    ZeltoRepo* r = &servizi.repo;
    Pendenti* pendenti = &servizi.pendenti;
    QPointer<Navigatore> dove(&servizi.navigatore);

    // Shared by both paths below; `inviate` changes only the text of the question. It holds copies
    // alone, so it can itself be copied into the permission callback and run later.
    auto conferma = [p, guardia, r, pendenti, dove, comandaId, etichetta, cent](bool inviate) {
        if (!mostrata(guardia)) return rispondi(p, false);
        // Read from the guard only now: the navigator may have been destroyed while the earlier
        // answers were awaited.
        Navigatore* navigatore = dove.data();
        if (navigatore == nullptr) return rispondi(p, false);
        // The label opens the sentence, so callers pass it as a subject with its article: "Il
        // conto al banco" gives "Il conto al banco di … € si elimina con tutte le sue voci."
        QString testo = etichetta + QStringLiteral(" di ") + euro(cent) +
                        QStringLiteral(" € si elimina con tutte le sue voci.");
        if (inviate) {
            testo += QStringLiteral(
                "\n\nAlcune voci sono già in cucina: avvisala tu, l'app non stampa nulla.");
        }
        dopoSempre(
            pendenti,
            chiediConferma(*navigatore, {QStringLiteral("Eliminare il conto?"), testo,
                                         QStringLiteral("Elimina il conto"), true}),
            [p, guardia, r, pendenti, comandaId](bool si) {
                // Up to this answer nothing has been changed, so saying no needs no undoing.
                if (!si) return rispondi(p, false);
                // The user said yes: the delete runs to its end, shown or not.
                dopoSempre(
                    pendenti, r->eliminaConto(comandaId), [p] { rispondi(p, true); },
                    [p, guardia](const Errore& e) {
                        // Two kinds of error: one not meant for the user fails the future, while
                        // one meant for the user is shown here and turns into a plain false. The
                        // message needs a shown context, but the promise is answered either way,
                        // otherwise the caller would wait for ever.
                        if (!e.perUtente()) return fallisce(p)(e);
                        if (mostrata(guardia)) mostraErrore(guardia, e);
                        rispondi(p, false);
                    });
            },
            fallisce(p));
    };

    // This lookup comes first because its answer decides whether a permission is needed at all.
    dopoSempre(
        pendenti, servizi.repo.haVociInviate(comandaId),
        [p, guardia, permesso = servizi.permesso, pendenti, conferma](bool inviate) {
            if (!mostrata(guardia)) return rispondi(p, false);
            // Nothing was sent, so the permission is skipped and the question goes out without the
            // kitchen warning.
            if (!inviate) return conferma(false);
            dopoSempre(
                pendenti, permesso(Permesso::annulli),
                [p, conferma](bool concesso) {
                    if (!concesso) return rispondi(p, false);
                    conferma(true);
                },
                fallisce(p));
        },
        fallisce(p));
    return p->future();
}

// ---- apriBanco and its chooser

namespace {

// What the chooser of counter bills closes with.
struct SceltaBanco {
    enum class Tipo { riprendi, nuovo, eliminato };
    // A default-made choice means "new bill", which is what the "Nuovo conto" button relies on
    // when it closes with `SceltaBanco{}`. The id below counts only with `riprendi` and stays 0
    // otherwise.
    Tipo tipo = Tipo::nuovo;
    // The bill to resume.
    qint64 comandaId = 0;
};

// Closes with the bill to resume, "Nuovo conto" or a delete; nothing when
// dismissed.
QFuture<std::optional<SceltaBanco>> scegliContoBanco(Navigatore& navigatore,
                                                     const ServiziBanco& servizi,
                                                     const QList<ContoBanco>& conti) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("scegli_conto_banco"));
    contenuto->setMinimumWidth(380);
    contenuto->setMaximumWidth(380);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);

    colonna->addWidget(etichettaTitolo(QStringLiteral("Conti al banco aperti"),
                                       ui::Testo::titoloSezione, contenuto));
    auto* spiega =
        etichetta(QStringLiteral("Tocca il conto da riprendere oppure apri un conto nuovo."),
                  ui::Testo::secondario, coloreTestoSecondario, QFont::Normal, contenuto);
    aCapo(spiega);
    colonna->addWidget(spiega);

    auto* area = new QScrollArea(contenuto);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimentoTouch(area);
    auto* elenco = new QWidget;
    auto* righe = new QVBoxLayout(elenco);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setSpacing(spazio::normale);
    // As tall as its rows; when the dialog is full it gives way down to
    // three rows and scrolls.
    int altezza = 0;
    for (const ContoBanco& conto : conti) {
        // Copied out of the loop's reference, since the click handlers run long after `conti` has
        // gone.
        const qint64 id = conto.comandaId;
        const qint64 cent = conto.totaleCent;
        // Both callbacks are left empty because the handlers need the row's own pointer, which
        // exists only after construction; they are connected just below.
        auto* riga = new RigaContoBanco(conto, {}, {});
        QObject::connect(riga, &QAbstractButton::clicked, riga, [riga, id] {
            Sovrapposizione::chiudiDi(
                riga, QVariant::fromValue(SceltaBanco{SceltaBanco::Tipo::riprendi, id}));
        });
        // `servizi` is captured by value: the copy still refers to the same services, but no
        // longer depends on the caller's struct.
        QObject::connect(riga->pulsanteElimina(), &QAbstractButton::clicked, riga,
                         [riga, servizi, id, cent] {
                             // The row may be destroyed, with its dialog, while the question is
                             // open; the guard then stops the closing. When the answer is false
                             // the chooser stays open with its list unchanged.
                             QPointer<QWidget> guardia(riga);
                             dopo(riga,
                                  eliminaConto(riga, servizi, id,
                                               QStringLiteral("Il conto al banco"), cent),
                                  [guardia](bool eliminato) {
                                      if (!eliminato || !guardia) return;
                                      Sovrapposizione::chiudiDi(
                                          guardia, QVariant::fromValue(
                                                       SceltaBanco{SceltaBanco::Tipo::eliminato}));
                                  });
                         });
        // Spacing is counted between rows, so the first adds none. Counter rows have no room line
        // and are 64 high: one row makes 64, three make 192 plus two spacings.
        if (altezza > 0) altezza += righe->spacing();
        righe->addWidget(riga);
        altezza += riga->sizeHint().height();
    }
    // Takes up any spare height at the bottom, so the rows stay together at the top.
    righe->addStretch(1);
    area->setWidget(elenco);
    // On the card's own colour (setWidget turned the filling on).
    elenco->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // The minimum is the smaller of the full list and 208 (3 * 64 + 2 * 8). One row gives 64 for
    // both minimum and maximum, so no blank space shows; a long list may shrink to 208 and scroll.
    area->setMinimumHeight(std::min(altezza, 3 * 64 + 2 * 8));
    area->setMaximumHeight(altezza);
    colonna->addWidget(area);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    pulsanti->addWidget(new BottoneBordo(
        QStringLiteral("Annulla"), [contenuto] { Sovrapposizione::chiudiDi(contenuto); }, 48));
    pulsanti->addWidget(new BottonePieno(
        QStringLiteral("Nuovo conto"), Icona::add,
        [contenuto] { Sovrapposizione::chiudiDi(contenuto, QVariant::fromValue(SceltaBanco{})); },
        48));
    colonna->addLayout(pulsanti);
    return apriDialogo<SceltaBanco>(navigatore, new Dialogo(contenuto));
}

// The path is `leggi`, `scegli`, then `apri` or `nuovo`, and back to `leggi` after a delete. Each
// callback captures `self`, which keeps the flow alive between steps. The object must therefore be
// made with `make_shared`: without an owning shared pointer `shared_from_this` throws, so no step
// can be started from the constructor.
struct FlussoBanco : std::enable_shared_from_this<FlussoBanco> {
    FlussoBanco(QWidget* c, const ServiziBanco& s, Rotte& r)
        : contesto(c), servizi(s), rotte(r), promessa(nuovaPromessa<void>()) {}

    QPointer<QWidget> contesto;
    ServiziBanco servizi;
    // Held by reference, as are the services inside `servizi`, so these must outlive the flow; the
    // context widget need not.
    Rotte& rotte;
    Promessa<void> promessa;

    void fine() { finisci(promessa); }

    // `primaVolta` is true only for the call from `apriBanco`. With no open bills that first read
    // goes straight to a new one, while a read after a delete just ends.
    void leggi(bool primaVolta) {
        auto self = shared_from_this();
        dopoSempre(
            &servizi.pendenti, servizi.repo.contiBancoAperti(),
            [self, primaVolta](const QList<ContoBanco>& conti) {
                if (!mostrata(self->contesto)) return self->fine();
                if (conti.isEmpty()) {
                    // After a delete emptied the list nothing opens.
                    if (primaVolta) return self->nuovo();
                    return self->fine();
                }
                self->scegli(conti);
            },
            fallisce(promessa));
    }

    void scegli(const QList<ContoBanco>& conti) {
        auto self = shared_from_this();
        dopoSempre(
            &servizi.pendenti, scegliContoBanco(servizi.navigatore, servizi, conti),
            [self](const std::optional<SceltaBanco>& scelta) {
                // The empty choice is tested first, which lets the switch read `scelta` without
                // another check.
                if (!scelta || !mostrata(self->contesto)) return self->fine();
                switch (scelta->tipo) {
                    case SceltaBanco::Tipo::eliminato:
                        // Reads the bills again instead of editing the old list, so the next
                        // chooser shows what is open now.
                        return self->leggi(false);
                    case SceltaBanco::Tipo::nuovo:
                        return self->nuovo();
                    case SceltaBanco::Tipo::riprendi:
                        return self->apri(scelta->comandaId);
                }
            },
            fallisce(promessa));
    }

    // The order already exists when the callback runs, so both outcomes must deal with it: open
    // its page, or ask for its cancellation before finishing.
    void nuovo() {
        auto self = shared_from_this();
        dopoSempre(
            &servizi.pendenti, servizi.repo.apriComanda(0),
            [self](qint64 id) {
                if (mostrata(self->contesto)) return self->apri(id);
                // Its page will never open, so nothing else would cancel it:
                // an empty order must not stay open.
                dopoSempre(
                    &self->servizi.pendenti, self->servizi.repo.annullaSeVuota(id),
                    [self] { self->fine(); }, fallisce(self->promessa));
            },
            fallisce(promessa));
    }

    // Last step for resumed and new bills alike. The flow's promise finishes only when the future
    // from the routes does, which is what lets the caller of `apriBanco` wait for the page to
    // close.
    void apri(qint64 id) {
        auto self = shared_from_this();
        dopoSempre(
            &servizi.pendenti, apriContoBanco(contesto, rotte, id), [self] { self->fine(); },
            fallisce(promessa));
    }
};

}  // namespace

QFuture<void> apriBanco(QWidget* contesto, const ServiziBanco& servizi, Rotte& rotte) {
    auto flusso = std::make_shared<FlussoBanco>(contesto, servizi, rotte);
    QFuture<void> futuro = flusso->promessa->future();
    // Starts the chain; after the return only the pending callbacks hold the flow.
    flusso->leggi(true);
    return futuro;
}

// ---- Rows

namespace {

constexpr int kBadge = 40;
// One line of a row's texts, and the room between the title and the amount.
constexpr int kRiga = 18;
constexpr int kSpazioImporto = spazio::normale;

}  // namespace

RigaConto::RigaConto(Contenuto contenuto, std::function<void()> tocca,
                     std::function<void()> elimina, QWidget* parent)
    : QAbstractButton(parent), _contenuto(std::move(contenuto)) {
    setCursor(Qt::PointingHandCursor);
    // The texts are painted, not child labels, so the button text and the accessible strings are
    // what assistive tools can read.
    setText(_contenuto.titolo);
    setAccessibleName(_contenuto.titolo);
    setAccessibleDescription(
        (_contenuto.sala.isEmpty() ? QString() : _contenuto.sala + QStringLiteral(", ")) +
        (_contenuto.preconto ? QStringLiteral("Preconto · da ") : QStringLiteral("da ")) +
        oraDa(_contenuto.apertaIl));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height depends only on whether a room is given, and the content never changes after
    // construction, so it can be fixed once.
    setFixedHeight(sizeHint().height());
    if (tocca) connect(this, &QAbstractButton::clicked, this, std::move(tocca));
    // The table's name in the badge, scaled down once until it fits.
    _fontSigla = titolo(ui::Testo::sottotitolo).font;
    // Tries sizes down to 9 px against 34 px (the badge less 3 on each side) and keeps 9 if even
    // that is too wide. A row with an icon has an empty `sigla`, which fits at the first try.
    for (int px = ui::Testo::sottotitolo.px; px > 8; --px) {
        _fontSigla.setPixelSize(px);
        if (QFontMetrics(_fontSigla).horizontalAdvance(_contenuto.sigla) <= kBadge - 6) break;
    }

    auto* chiudi =
        new BottoneIcona(Icona::close, QStringLiteral("Elimina il conto"), &colori::errore, this);
    // An empty callback is not connected; the owner can still use `pulsanteElimina()` to connect
    // its own.
    if (elimina) connect(chiudi, &QAbstractButton::clicked, this, std::move(elimina));
    _elimina = chiudi;
}

QSize RigaConto::sizeHint() const {
    // Room for the text lines of 18: two take 36 of 64, three take 54 of 80.
    return {320, _contenuto.sala.isEmpty() ? 64 : 80};
}

// Besides placing the button this sets the right limit of the texts: `testi` measures from the
// button's x, so its result is right only after the row has been given its size.
void RigaConto::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Flush with the right edge: its icon keeps its own margin inside, and
    // the texts keep the room.
    _elimina->move(width() - _elimina->width(), (height() - _elimina->height()) / 2);
}

void RigaConto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool ambra = _contenuto.preconto;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ambra ? colori::kAmbraChiara : C.petrolioVelo));
    p.drawRoundedRect(rect(), 12, 12);
    // The pressed tint goes over the background but under the badge and texts, which keep their
    // colours.
    if (isDown()) {
        p.setBrush(colori::premuto());
        p.drawRoundedRect(rect(), 12, 12);
    }

    const QRectF badge(12, (height() - kBadge) / 2.0, kBadge, kBadge);
    p.setBrush(QColor::fromRgba(ambra ? colori::kAmbra : C.petrolio));
    p.drawRoundedRect(badge, 10, 10);
    const QColor suBadge = ambra ? QColor::fromRgba(coloreTesto) : colori::bianco();
    if (_contenuto.icona) {
        // An inset of 9 on each side leaves a 22 × 22 icon in the badge of 40.
        disegnaIcona(p, badge.adjusted(9, 9, -9, -9), *_contenuto.icona, suBadge);
    } else {
        p.setFont(_fontSigla);
        p.setPen(suBadge);
        p.drawText(badge, Qt::AlignCenter, _contenuto.sigla);
    }

    for (const Testo& t : testi()) {
        p.setFont(t.font);
        p.setPen(QColor::fromRgba(t.secondario ? coloreTestoSecondario : coloreTesto));
        if (t.cifre) {
            disegnaCifre(p, t.dove, t.allineamento, t.font, t.mostrato);
        } else {
            p.drawText(t.dove, int(t.allineamento), t.mostrato);
        }
    }
}

QList<RigaConto::Testo> RigaConto::testi() const {
    QList<Testo> testi;
    const auto aggiungi = [&](const QString& testo, const QRect& dove, const QFont& f,
                              bool secondario, Qt::Alignment allineamento) {
        // Keeps the full text beside the cut one, so a reader of the list can still get what the
        // ellipsis hides.
        testi.append({testo, QFontMetrics(f).elidedText(testo, Qt::ElideRight, dove.width()), dove,
                      f, secondario, allineamento});
    };
    const auto grassetto = [this](int pixel) {
        QFont f = font();
        f.setPixelSize(pixel);
        f.setBold(true);
        return f;
    };
    // The title and the amount share the first line, the amount at the right
    // before the delete button; the lines under them (room, opening time)
    // take the whole width, so the time a waiter looks for is never cut. A
    // long title with a big amount makes the pair a little smaller first.
    const int x = 12 + kBadge + 12;
    // Ends the texts 2 px before the delete button.
    const int destra = _elimina->x() - 2;
    const int larghezza = destra - x;
    const QString importo = euro(_contenuto.cent);
    QFont titoloFont;
    QFont importoFont;
    int larghezzaImporto = 0;
    // At most four tries, from the normal sizes to 3 px less, stopping at the first where title,
    // gap and amount fit. If none fits the smallest fonts stay and the title is cut to the width
    // that is left.
    for (int meno = 0; meno <= 3; ++meno) {
        titoloFont = grassetto(ui::Testo::corpo.px - meno);
        importoFont = grassetto(ui::Testo::evidenza.px - meno);
        // A pixel of slack: the amount is never cut.
        larghezzaImporto = qCeil(larghezzaCifre(importoFont, importo)) + 2;
        if (QFontMetrics(titoloFont).horizontalAdvance(_contenuto.titolo) + kSpazioImporto +
                larghezzaImporto <=
            larghezza) {
            break;
        }
    }
    QFont piccolo = font();
    piccolo.setPixelSize(ui::Testo::didascalia.px);
    const QString orario =
        (_contenuto.preconto ? QStringLiteral("Preconto · da ") : QStringLiteral("da ")) +
        oraDa(_contenuto.apertaIl);
    QStringList sotto;
    if (!_contenuto.sala.isEmpty()) sotto << _contenuto.sala;
    sotto << orario;
    const int righe = 1 + static_cast<int>(sotto.size());
    // Centres the block of lines. Without a room: (64 - 36) / 2 = 14, so lines start at 14 and 32.
    // With one: (80 - 54) / 2 = 13, so 13, 31 and 49.
    int y = (height() - righe * kRiga) / 2;
    aggiungi(_contenuto.titolo, QRect(x, y, larghezza - larghezzaImporto - kSpazioImporto, kRiga),
             titoloFont, false, Qt::AlignVCenter | Qt::AlignLeft);
    // In figures of equal width, never cut.
    testi.append({importo, importo, QRect(destra - larghezzaImporto, y, larghezzaImporto, kRiga),
                  importoFont, false, Qt::AlignVCenter | Qt::AlignRight, true});
    for (const QString& riga : sotto) {
        y += kRiga;
        aggiungi(riga, QRect(x, y, larghezza, kRiga), piccolo, true,
                 Qt::AlignVCenter | Qt::AlignLeft);
    }
    return testi;
}

// The braces fill `Contenuto` in the order of its fields. `sigla`, `titolo` and `sala` are all
// strings, so a change of order there would still compile and put texts in the wrong place. With
// no room the row is 64 high.
RigaContoBanco::RigaContoBanco(const ContoBanco& conto, std::function<void()> tocca,
                               std::function<void()> elimina, QWidget* parent)
    : RigaConto({conto.preconto,
                 Icona::shoppingBag,
                 {},
                 QStringLiteral("Banco"),
                 {},
                 conto.apertaIl,
                 conto.totaleCent},
                std::move(tocca), std::move(elimina), parent) {}

}  // namespace tavolex::ui
