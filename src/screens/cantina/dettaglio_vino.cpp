/*
 * Shows one wine's detail: its names, a stock box, the buttons for stock movements and the list of
 * past ones. The wine's figures come from outside through imposta, while the movements arrive
 * through an observation started once in the constructor. The buttons ask in a dialog and then
 * write through the repository without touching the panel's own figures. That work is tied to the
 * pending operations instead of the widget, so it goes on if the panel is destroyed, and _suErrore
 * decides where a failure is reported.
 */
#include "screens/cantina/dettaglio_vino.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "screens/cantina/avviso.h"
#include "screens/cantina/dialogo_quantita.h"
#include "screens/cantina/movimenti_vino.h"
#include "screens/cantina/regole_cantina.h"
#include "screens/cantina/vista_elenco.h"
#include "screens/listino/scheda_prodotto.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// The bottles in the cellar, the figure the detail is about.
constexpr Testo kCifraGiacenza{34};

// The values are the pages' indexes in _pagineMovimenti, so the constructor has to insert the
// pages in this same order.
enum PaginaMovimenti { attesa = 0, nessuno = 1, elenco = 2 };

// A compact text button with its icon: three of them share the panel's
// 330 px, where the kit's text button with its wider margins would be cut.
class AzioneVino : public QAbstractButton {
public:
    static constexpr int kIcona = 18;
    static constexpr int kMargine = 6;

    AzioneVino(const QString& testo, Icona icona) : _icona(icona) {
        setText(testo);
        setAccessibleName(testo);
        setCursor(Qt::PointingHandCursor);
        setFont(fontDa(font(), Testo::secondario, QFont::Bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Text, icon, a gap of 4, both margins and 2 px to spare: a text of 60 px asks for 96. A
        // short text still gets the minimum touch width.
        return {std::max(kBersaglioMinimo, fontMetrics().horizontalAdvance(text()) + kIcona + 4 +
                                               2 * kMargine + 2),
                kBersaglioMinimo};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colore = colori::accento();
        // The button has no frame of its own; a faint wash of the accent colour shows while it is
        // held down.
        if (isDown()) {
            QColor velo = colore;
            velo.setAlpha(30);
            p.setPen(Qt::NoPen);
            p.setBrush(velo);
            p.drawRoundedRect(rect(), 12, 12);
        }
        const int larghezza = fontMetrics().horizontalAdvance(text()) + kIcona + 4;
        // Icon and text are centred as one block. With a text of 60 px the block is 82 wide and
        // starts at 7 in a 96 px button; the margin is the lower limit if the button is narrower
        // than its contents.
        const int x = std::max(kMargine, (width() - larghezza) / 2);
        disegnaIcona(p, QRectF(x, (height() - kIcona) / 2.0, kIcona, kIcona), _icona, colore);
        p.setPen(colore);
        p.setFont(font());
        p.drawText(QRect(x + kIcona + 4, 0, width() - x - kIcona - 4, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    Icona _icona;
};

}  // namespace

// The labels are created empty here and filled by the call to imposta near the end, so a new wine
// and a later update take the same path.
DettaglioVino::DettaglioVino(ServiziCantina servizi, const VinoCantina& vino, QWidget* parent)
    : QWidget(parent),
      _servizi(servizi),
      _vino(vino),
      _osservazione(new Osservazione<QList<MovimentoVista>>(this)) {
    setObjectName(QStringLiteral("dettaglio_vino"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(spazio::largo, spazio::largo, spazio::largo, spazio::medio);
    colonna->setSpacing(spazio::normale);

    _nome = etichettaTitolo({}, Testo::titoloScheda);
    _nome->setObjectName(QStringLiteral("nome_vino"));
    aCapo(_nome);
    colonna->addWidget(_nome);
    _sotto = etichetta({}, Testo::secondario, colori::kTestoSecondario);
    _sotto->setObjectName(QStringLiteral("sotto_vino"));
    aCapo(_sotto);
    colonna->addWidget(_sotto);

    // The stock box: light red below stock, else the darker ground.
    auto* box = new Sfondo([this](QPainter& p, const QRect& r) {
        // Reads _vino at each painting rather than a colour fixed now, so the ground follows the
        // stock after imposta.
        disegnaRiquadro(p, r, 12,
                        cantina::sottoScorta(_vino) ? QColor::fromRgba(colori::kErroreFondo)
                                                    : QColor::fromRgba(C.fondoScuro));
    });
    box->setObjectName(QStringLiteral("box_giacenza"));
    auto* rigaBox = new QHBoxLayout(box);
    rigaBox->setContentsMargins(spazio::largo, spazio::comodo, spazio::largo, spazio::comodo);
    rigaBox->setSpacing(spazio::medio);
    _giacenza = new EtichettaCifre;
    _giacenza->setObjectName(QStringLiteral("giacenza_vino"));
    _giacenza->setFont(fontDa(font(), kCifraGiacenza, QFont::Bold));
    rigaBox->addWidget(_giacenza);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    _inCantina =
        etichetta(QStringLiteral("bottiglie in cantina"), Testo::secondario, QFont::DemiBold);
    testi->addWidget(_inCantina);
    _scorta = etichetta({}, Testo::didascalia);
    _scorta->setObjectName(QStringLiteral("scorta_vino"));
    aCapo(_scorta);
    testi->addWidget(_scorta);
    rigaBox->addLayout(testi, 1);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(box);
    colonna->addSpacing(spazio::stretto);

    auto* movimentiManuali = new QHBoxLayout;
    movimentiManuali->setSpacing(spazio::comodo);
    auto* carico = new BottonePieno(
        QStringLiteral("+ Carico"), std::nullopt,
        [this] { _quantita(QStringLiteral("C"), QStringLiteral("Carico · ")); }, 52);
    carico->setObjectName(QStringLiteral("carico"));
    auto* scarico = new BottoneBordo(
        QStringLiteral("\u2212 Scarico"),
        [this] { _quantita(QStringLiteral("S"), QStringLiteral("Scarico · ")); }, 52);
    scarico->setObjectName(QStringLiteral("scarico"));
    movimentiManuali->addWidget(carico, 1);
    movimentiManuali->addWidget(scarico, 1);
    colonna->addLayout(movimentiManuali);

    auto* altri = new QHBoxLayout;
    altri->setSpacing(0);
    auto* inventario = new AzioneVino(QStringLiteral("Inventario"), Icona::check);
    inventario->setObjectName(QStringLiteral("inventario"));
    connect(inventario, &QAbstractButton::clicked, this, &DettaglioVino::_inventario);
    auto* rottura = new AzioneVino(QStringLiteral("Rottura"), Icona::block);
    rottura->setObjectName(QStringLiteral("rottura"));
    connect(rottura, &QAbstractButton::clicked, this, [this] {
        // A breakage is written as an "S" movement like the unload, and the cause "ROTTURA" tells
        // them apart. The last argument leaves the note out of the question.
        _quantita(QStringLiteral("S"), QStringLiteral("Rottura · "), QStringLiteral("ROTTURA"),
                  false);
    });
    auto* scheda = new AzioneVino(QStringLiteral("Scheda"), Icona::edit);
    scheda->setObjectName(QStringLiteral("scheda"));
    connect(scheda, &QAbstractButton::clicked, this, &DettaglioVino::_scheda);
    altri->addWidget(inventario);
    altri->addStretch(1);
    altri->addWidget(rottura);
    altri->addStretch(1);
    altri->addWidget(scheda);
    colonna->addLayout(altri);

    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(etichetta(QStringLiteral("MOVIMENTI"), Testo::piccolo,
                                 colori::kTestoSecondario, QFont::Bold));
    auto* areaMovimenti = new QWidget;
    _pagineMovimenti = new QStackedLayout(areaMovimenti);
    // An empty page for the wait, so that "Nessun movimento." isn't claimed before the list has
    // arrived.
    _pagineMovimenti->insertWidget(PaginaMovimenti::attesa, new QWidget);
    auto* vuoto =
        etichetta(QStringLiteral("Nessun movimento."), Testo::secondario, colori::kTestoSecondario);
    vuoto->setObjectName(QStringLiteral("nessun_movimento"));
    vuoto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _pagineMovimenti->insertWidget(PaginaMovimenti::nessuno, vuoto);
    auto* vista = new VistaElenco;
    vista->setObjectName(QStringLiteral("elenco_movimenti"));
    _modello = new ModelloMovimenti(vista);
    vista->setModel(_modello);
    vista->setItemDelegate(new DelegatoMovimento(vista));
    _pagineMovimenti->insertWidget(PaginaMovimenti::elenco, vista);
    colonna->addWidget(areaMovimenti, 1);

    auto* piede = etichetta(QStringLiteral("Le bottiglie si scaricano da sole all'emissione dello "
                                           "scontrino. I calici non toccano la giacenza."),
                            Testo::piccolo, colori::kTestoSecondario);
    aCapo(piede);
    colonna->addWidget(piede);

    // The signals are connected before the movements are requested, so an early arrival or failure
    // isn't missed.
    connect(_osservazione, &OsservazioneBase::arrivata, this, &DettaglioVino::_mostraMovimenti);
    connect(_osservazione, &OsservazioneBase::fallita, this, [this] {
        // The failure is logged rather than shown, then the page is chosen again from what the
        // observation holds.
        registraErrore(QStringLiteral("movimenti del vino"), *_osservazione->errore());
        _mostraMovimenti();
    });
    // The request is bound to this product id for the panel's whole life; imposta doesn't repeat
    // it.
    _servizi.cantina.movimenti(_osservazione, _vino.prodotto.id, _osservazione->suValore(),
                               _osservazione->suErrore());
    // The labels hold colours copied into their palettes, so a change of appearance has to set
    // them again.
    connect(&Aspetto::istanza(), &Aspetto::versioneChanged, this, &DettaglioVino::_tinte);
    imposta(vino);
    // Chooses the first page at once, without waiting for a signal: the empty one unless the
    // movements are already there.
    _mostraMovimenti();
}

void DettaglioVino::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An outline is centred on the edge of its rectangle; the half pixel inset keeps it whole
    // inside the widget.
    disegnaRiquadro(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, colori::bianco(),
                    QColor::fromRgba(C.linea));
}

// Replaces the wine's data and everything drawn from it. The wine must be the one the panel was
// built for, since the movement list stays on the first product id.
void DettaglioVino::imposta(const VinoCantina& vino) {
    // Stored first, because _tinte and the stock box read the member and not the argument.
    _vino = vino;
    _nome->setText(vino.prodotto.descrizione);
    const QString sotto = cantina::sotto(vino);
    _sotto->setText(sotto);
    // Hidden when empty, so the column doesn't keep a blank line and its spacing.
    _sotto->setVisible(!sotto.isEmpty());
    const bool basso = cantina::sottoScorta(vino);
    _giacenza->setText(cantina::giacenza(vino.giacenza));
    _tinte();
    const double minimo = vino.vino.scortaMinima;
    // A minimum of 0 means there is no threshold to speak of, so the line disappears; with a
    // minimum of 6 it reads either as the plain threshold or as the warning.
    _scorta->setVisible(minimo > 0);
    _scorta->setText(basso ? QStringLiteral("sotto la scorta minima di ") + qta(minimo)
                           : QStringLiteral("scorta minima ") + qta(minimo));
    // The stock box's ground is painted, not set on a label, so it needs a repaint to match the
    // new stock.
    update();
}

void DettaglioVino::_tinte() {
    // Dark red below stock, else the body text; read again at a palette change.
    const QColor colore = cantina::sottoScorta(_vino) ? colori::errore() : colori::testo();
    for (QWidget* w : std::initializer_list<QWidget*>{_giacenza, _inCantina, _scorta}) {
        // Changes the one role that labels draw their text with and keeps the rest of each
        // palette.
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, colore);
        w->setPalette(p);
    }
}

bool DettaglioVino::movimentiPronti() const {
    return _osservazione->pronta();
}

void DettaglioVino::_mostraMovimenti() {
    // Both checks are needed: the value is dereferenced below, and without one the wait page stays
    // up.
    if (!_osservazione->pronta() || !_osservazione->valore()) {
        _pagineMovimenti->setCurrentIndex(PaginaMovimenti::attesa);
        return;
    }
    _modello->imposta(*_osservazione->valore());
    // The model is filled first, as its row count decides between the list and the empty notice.
    // This runs again at each arrival, so the page can change either way.
    _pagineMovimenti->setCurrentIndex(_modello->rowCount() == 0 ? PaginaMovimenti::nessuno
                                                                : PaginaMovimenti::elenco);
}

SuErrore DettaglioVino::_suErrore() const {
    // The returned handler may run after the panel is gone; the guarded pointer then turns null
    // instead of dangling. The cast is there because this method is const while the error display
    // takes a plain widget.
    QPointer<QWidget> guardia(const_cast<DettaglioVino*>(this));
    return [guardia](const Errore& e) {
        // With the panel on show the user sees the error there; otherwise it goes to the log, so
        // it isn't lost.
        if (mostrata(guardia)) {
            mostraErrore(guardia, e);
        } else {
            registraErrore(QStringLiteral("movimento di cantina"), e);
        }
    };
}

// Asks for a number of bottles, then writes one movement of the given kind and cause. The services
// and the product id are copied to locals so that the handlers below don't capture this, which may
// be deleted while the dialog is open.
void DettaglioVino::_quantita(const QString& tipo, const QString& titolo, const QString& causale,
                              bool conNota) {
    CantinaRepo* cantina = &_servizi.cantina;
    Pendenti* pendenti = &_servizi.pendenti;
    const qint64 prodotto = _vino.prodotto.id;
    // The title is the prefix plus the wine's name, and the count proposed is 1.
    const DomandaQuantita domanda{titolo + _vino.prodotto.descrizione, QStringLiteral("Bottiglie"),
                                  1, conNota, false};
    // An answer given is written even if the panel has gone meanwhile.
    dopoSempre(
        pendenti, DialogoQuantita::apri(_servizi.navigatore, domanda),
        [cantina, pendenti, prodotto, tipo, causale,
         suErrore = _suErrore()](const std::optional<RispostaQuantita>& r) {
            // A dismissed dialog gives no answer, and nothing is written.
            if (!r) return;
            // Success needs no step of its own here. The write has its own error handler, since
            // the outer one covers the dialog.
            dopoSempre(pendenti, cantina->movimento(prodotto, r->nota, r->numero, tipo, causale),
                       [] {}, suErrore);
        },
        _suErrore());
}

// Works like _quantita, but the number given is the stock as counted and not a difference: with 10
// recorded and 12 counted, 12 is what goes to portaGiacenza. The dialog starts from a figure
// derived from the current stock.
void DettaglioVino::_inventario() {
    CantinaRepo* cantina = &_servizi.cantina;
    Pendenti* pendenti = &_servizi.pendenti;
    Navigatore* navigatore = &_servizi.navigatore;
    const qint64 prodotto = _vino.prodotto.id;
    const DomandaQuantita domanda{QStringLiteral("Inventario · ") + _vino.prodotto.descrizione,
                                  QStringLiteral("Bottiglie contate"),
                                  cantina::inizialeInventario(_vino.giacenza), false, true};
    // A second guard beside the one in the error handler, for the notice shown after the write.
    QPointer<QWidget> guardia(this);
    dopoSempre(
        pendenti, DialogoQuantita::apri(*navigatore, domanda),
        [cantina, pendenti, navigatore, prodotto, guardia,
         suErrore = _suErrore()](const std::optional<RispostaQuantita>& r) {
            if (!r) return;
            dopoSempre(
                pendenti, cantina->portaGiacenza(prodotto, r->numero),
                [navigatore, guardia](bool scritto) {
                    // When the repository reports that it wrote nothing, the user is told why no
                    // movement appears, provided the panel is still on show.
                    if (!scritto && mostrata(guardia))
                        avviso(*navigatore, QStringLiteral("La giacenza era già giusta."), guardia);
                },
                suErrore);
        },
        _suErrore());
}

// Opens the product's card with the wine's data as the panel holds them now. The follow-up is tied
// to this widget, unlike the stock actions, as there is nothing left to write once the card
// closes.
void DettaglioVino::_scheda() {
    // Not awaited: the lists follow the database.
    dopo(this,
         SchedaProdotto::apri(_servizi.navigatore, _servizi.listino,
                              ProdottoScheda{_vino.prodotto, _vino.vino},
                              _vino.prodotto.categoriaId, false),
         [] {});
}

}  // namespace tavolex::ui
