/*
 * Shows the mandatory choices as a column of tiles and opens the choice card for an existing or a
 * new one. The constructor builds a waiting page and a list page, then watches the repository's
 * choices; each arrival goes to _suScelte, which rebuilds the tiles and brings the list page
 * forward, while a failure returns to the waiting page and reports the error. Edits come back
 * through that same watch, not through the card. The functions in the listino namespace are text
 * helpers without state: two word the tiles, one sums up linked products and one checks typed
 * supplements.
 */
#include "screens/listino/varianti_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "screens/listino/scheda_scelta.h"
#include "ui/asincrono.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/gesto_indietro.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/osservazione.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kColonna = 760;
// Room under the last tile for the floating button.
constexpr int kSottoGalleggiante = 96;

// One choice: its question (and "spenta"), its options, the count of its
// products and a chevron. A tap anywhere opens its card.
class TileScelta : public QAbstractButton {
public:
    // The texts are fixed here and the choice is not kept: a changed choice gets a new tile from
    // _suScelte.
    explicit TileScelta(const SceltaCompleta& s, QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("tile_scelta"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(s.scelta.descrizione);
        setMinimumHeight(kBersaglioMinimo + 20);
        auto* fila = new QHBoxLayout(this);
        fila->setContentsMargins(spazio::largo, spazio::medio, spazio::normale, spazio::medio);
        fila->setSpacing(spazio::medio);
        auto* testi = new QVBoxLayout;
        testi->setSpacing(spazio::fine);
        auto* testa = new QHBoxLayout;
        testa->setSpacing(spazio::normale);
        auto* domanda = etichetta(s.scelta.descrizione, Testo::evidenza, QFont::Bold);
        domanda->setObjectName(QStringLiteral("domanda"));
        testa->addWidget(domanda);
        if (s.scelta.attivo != 1) {
            auto* spenta = etichetta(QStringLiteral("spenta"), Testo::didascalia, colori::kErrore,
                                     QFont::DemiBold);
            spenta->setObjectName(QStringLiteral("spenta"));
            testa->addWidget(spenta);
        }
        testa->addStretch(1);
        testi->addLayout(testa);
        auto* opzioni = etichetta(listino::testoOpzioni(s.opzioni), Testo::didascalia,
                                  colori::kTestoSecondario);
        opzioni->setObjectName(QStringLiteral("opzioni"));
        aCapo(opzioni);
        testi->addWidget(opzioni);
        fila->addLayout(testi, 1);
        const qsizetype quanti = s.prodotti.size();
        // A choice with no linked product gets its count in the error colour, since no dish would
        // ask it.
        auto* conteggio = etichetta(listino::testoProdotti(quanti), Testo::secondario,
                                    quanti == 0 ? colori::kErrore : C.petrolio, QFont::DemiBold);
        conteggio->setObjectName(QStringLiteral("conteggio"));
        fila->addWidget(conteggio);
        auto* freccia = new BottoneIcona(Icona::chevronRight, QString(), &colori::testoSecondario);
        freccia->setAttribute(Qt::WA_TransparentForMouseEvents);
        freccia->setFocusPolicy(Qt::NoFocus);
        fila->addWidget(freccia);
        // The labels are created without a parent and become the tile's children only when their
        // layouts join its own, so this loop has to follow the last addition. With each child
        // transparent to the mouse, a press anywhere lands on the tile.
        for (auto* figlio : findChildren<QWidget*>())
            figlio->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        disegnaRiquadro(p, r, 14, colori::bianco(), QColor::fromRgba(C.linea));
        if (isDown()) disegnaRiquadro(p, r, 14, colori::premuto(18));
    }
};

}  // namespace

namespace listino {

// A zero supplement leaves the bare name: "classico" at 0 and "integrale" at 100 cents give
// "classico · integrale +1,00".
QString testoOpzioni(const QList<OpzioneScelta>& opzioni) {
    QStringList parti;
    for (const OpzioneScelta& o : opzioni) {
        parti << (o.prezzoCent == 0 ? o.descrizione
                                    : o.descrizione + QStringLiteral(" +") + euro(o.prezzoCent));
    }
    return parti.join(QStringLiteral(" · "));
}

QString testoProdotti(qsizetype quanti) {
    if (quanti == 0) return QStringLiteral("nessun prodotto");
    return conteggio(quanti, QStringLiteral("prodotto"), QStringLiteral("prodotti"));
}

QString riassuntoProdotti(const QList<std::pair<Prodotto, Categoria>>& elenco,
                          const QSet<qint64>& scelti) {
    QStringList nomi;
    for (const auto& [prodotto, categoria] : elenco) {
        if (scelti.contains(prodotto.id)) nomi << prodotto.descrizione;
    }
    // Cutting starts at five names, so the rest is at least two and the plural "altri" holds: five
    // linked products show three names and " e altri 2".
    if (nomi.size() <= 4) return nomi.join(QStringLiteral(", "));
    return nomi.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" e altri ") +
           QString::number(nomi.size() - 3);
}

QString controllaSupplementi(const QList<std::pair<QString, QString>>& nomiESupplementi) {
    for (const auto& [nome, supplemento] : nomiESupplementi) {
        const QString testo = supplemento.trimmed();
        if (testo.isEmpty()) continue;
        // Tested before the parsing so that an amount over the limit gets the message that states
        // the limit, whatever centDa would make of it.
        if (oltreIlMassimo(testo)) {
            return QStringLiteral("Supplemento troppo alto per \"") + nome.trimmed() +
                   QStringLiteral("\": al massimo ") + euro(kImportoMassimoCent) +
                   QStringLiteral(" \u20AC.");
        }
        const std::optional<qint64> cent = centDa(testo);
        if (!cent || *cent < 0) {
            return QStringLiteral("Supplemento non valido per \"") + nome.trimmed() +
                   QStringLiteral("\".");
        }
    }
    return {};
}

}  // namespace listino

VariantiScreen::VariantiScreen(ServiziVarianti servizi, QWidget* parent)
    : QWidget(parent), _servizi(servizi) {
    setObjectName(QStringLiteral("varianti_screen"));
    // The page itself has to be able to hold the focus for keyPressEvent to get keys when no child
    // has it.
    setFocusPolicy(Qt::StrongFocus);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    auto* barra = new Barra(true);
    barra->setObjectName(QStringLiteral("barra_varianti"));
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(spazio::normale, spazio::normale, spazio::largo, spazio::normale);
    fila->setSpacing(spazio::normale);
    auto* indietro =
        new BottoneIcona(Icona::chevronLeft, QStringLiteral("Indietro"), &colori::testo, barra);
    indietro->setFixedSize(48, 48);
    connect(indietro, &QAbstractButton::clicked, this, [this] { _indietro(); });
    // Escape closes the page whatever has the focus, as the back control does.
    new GestoIndietro(this, [this] { _indietro(); });
    fila->addWidget(indietro);
    fila->addWidget(etichettaTitolo(QStringLiteral("Varianti obbligatorie"), Testo::titoloScheda),
                    1);
    colonna->addWidget(barra);

    auto* corpo = tinta([] { return QColor::fromRgba(C.fondo); });
    // The order of insertion matters: the waiting page is index 0 and shows first, the list is
    // index 1, and the code below switches by these numbers.
    _pagine = new QStackedLayout(corpo);
    auto* attesa = new QWidget;
    auto* centro = new QVBoxLayout(attesa);
    centro->addWidget(new Progresso, 0, Qt::AlignCenter);
    _pagine->addWidget(attesa);

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("area_varianti"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    scorrimentoTouch(area);
    auto* contenuto = new QWidget;
    contenuto->setAutoFillBackground(false);
    auto* esterno = new QHBoxLayout(contenuto);
    esterno->setContentsMargins(spazio::largo, spazio::largo, spazio::largo, kSottoGalleggiante);
    auto* mezzo = new QWidget;
    mezzo->setMaximumWidth(kColonna);
    _tiles = new QVBoxLayout(mezzo);
    _tiles->setContentsMargins(0, 0, 0, 0);
    _tiles->setSpacing(spazio::comodo);
    auto* spiega = etichetta(
        QStringLiteral(
            "Una variante è una domanda che la comanda fa quando si aggiunge il piatto: ad "
            "esempio Cottura (al sangue, media, ben cotta) per la tagliata, o Impasto (classico, "
            "integrale +1,00) per le pizze. La scelta esce in cucina sotto il piatto; un "
            "supplemento va sul conto."),
        Testo::secondario, colori::kTestoSecondario);
    spiega->setObjectName(QStringLiteral("spiegazione"));
    aCapo(spiega);
    // _suScelte counts on this order: explanation at 0, empty line at 1, tiles from 2, stretch
    // last.
    _tiles->addWidget(spiega);
    auto* vuota = etichetta(QStringLiteral("Nessuna variante: creane una con \"Nuova variante\"."),
                            Testo::corpo, colori::kTestoSecondario);
    vuota->setAlignment(Qt::AlignCenter);
    aCapo(vuota);
    vuota->setContentsMargins(0, spazio::pieno, 0, 0);
    vuota->hide();
    _vuota = vuota;
    _tiles->addWidget(vuota);
    _tiles->addStretch(1);
    // The column takes the width up to its maximum; the two stretches share
    // what is left, so it stays centred.
    esterno->addStretch(0);
    esterno->addWidget(mezzo, 1);
    esterno->addStretch(0);
    area->setWidget(contenuto);
    area->viewport()->setAutoFillBackground(false);
    contenuto->setAutoFillBackground(false);
    _pagine->addWidget(area);
    colonna->addWidget(corpo, 1);

    // Belongs to the page and to no layout, so it floats over the list; resizeEvent gives it its
    // place.
    _nuova = new BottonePieno(
        QStringLiteral("Nuova variante"), Icona::add, [this] { _scheda(std::nullopt); }, 52, this);
    _nuova->setObjectName(QStringLiteral("nuova_variante"));

    // Watched last, when the pages, the empty line and the tile column that _suScelte uses exist.
    // The observation is created as the page's child, so the pointer captured below lasts as long
    // as the page needs it.
    auto* scelte = new Osservazione<QList<SceltaCompleta>>(this);
    connect(scelte, &OsservazioneBase::arrivata, this,
            [this, scelte] { _suScelte(*scelte->valore()); });
    connect(scelte, &OsservazioneBase::fallita, this, [this, scelte] {
        // The list gives way to the waiting page; a later arrival brings it back through
        // _suScelte.
        _pagine->setCurrentIndex(0);
        mostraErrore(this, *scelte->errore());
    });
    _servizi.listino.scelte(scelte, scelte->suValore(), scelte->suErrore());
}

void VariantiScreen::_suScelte(const QList<SceltaCompleta>& scelte) {
    // The tiles between the explanation with the empty line and the stretch.
    while (_tiles->count() > 3) {
        QLayoutItem* voce = _tiles->takeAt(2);
        if (QWidget* w = voce->widget()) {
            // takeAt only detaches the item: the widget would stay visible until the deferred
            // deletion, hence the hide. Deferring lets a tile finish an event it is still handling
            // when the list changes.
            w->hide();
            w->deleteLater();
        }
        delete voce;
    }
    _vuota->setVisible(scelte.isEmpty());
    int posto = 2;
    for (const SceltaCompleta& s : scelte) {
        auto* tile = new TileScelta(s);
        // The choice is captured by value, as the list passed in may be gone by the time of the
        // click.
        connect(tile, &QAbstractButton::clicked, this, [this, s] { _scheda(s); });
        _tiles->insertWidget(posto++, tile);
    }
    _pagine->setCurrentIndex(1);
}

void VariantiScreen::_scheda(const std::optional<SceltaCompleta>& scelta) {
    // The card's result is not used: the page follows the watched list.
    dopo(this, SchedaScelta::apri(_servizi.navigatore, _servizi.listino, scelta), [] {});
}

void VariantiScreen::_indietro() {
    _servizi.navigatore.chiudi(this);
}

void VariantiScreen::keyPressEvent(QKeyEvent* event) {
    if (tastoIndietro(*event)) {
        event->accept();
        _indietro();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Keeps the floating button 16 px from the right and bottom edges at its preferred size: on a 1000
// by 800 page a 200 by 52 button sits at 784, 732. Raising it keeps it above the list, which fills
// the page below the bar.
void VariantiScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize misura = _nuova->sizeHint();
    _nuova->setGeometry(width() - misura.width() - 16, height() - misura.height() - 16,
                        misura.width(), misura.height());
    _nuova->raise();
}

}  // namespace tavolex::ui
