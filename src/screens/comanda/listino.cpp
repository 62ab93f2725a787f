/*
 * Builds the order page's catalogue in a tablet or a phone layout, chosen once in the constructor,
 * and redraws it from a DatiListino. Data comes in through `imposta`, which refreshes the controls
 * and replaces the product watch when the category or the search changes. The repository answers
 * that watch later, and each arrival runs `mostraProdotti`, which joins the products with the
 * quantities taken from the order. Taps and typing go out through the AzioniListino callbacks and
 * change nothing here by themselves. The widgets of the layout not built stay null, so the shared
 * methods test the pointers before use.
 */
#include "screens/comanda/listino.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "screens/comanda/pezzi_comanda.h"
#include "screens/comanda/variazioni.h"
#include "ui/barra_avvisi.h"
#include "ui/chip.h"
#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

bool preferitiEvidenziati(std::optional<qint64> categoria, const QString& cerca) {
    return !categoria && cerca.isEmpty();
}

namespace {

constexpr int kAltezzaBarra = 52;
// Where a box's icon, or its first label, starts; the icon's side.
constexpr int kRientro = 14;
constexpr int kIcona = 22;

// A white rounded box with a C.linea border: the search field's and the
// courses' frame.
class Riquadro : public QWidget {
public:
    // With no icon only the frame is painted. The icon is drawn, not laid out, so a layout placed
    // inside has to leave its room free through its left margin.
    explicit Riquadro(std::optional<Icona> icona, QWidget* parent = nullptr)
        : QWidget(parent), _icona(icona) {
        setFixedHeight(kAltezzaBarra);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        disegnaRiquadro(p, rect(), 14, colori::bianco(), QColor::fromRgba(C.linea));
        if (_icona) {
            // Centred by height: in a 52 pixel box a 22 pixel icon starts 15 pixels from the top.
            disegnaIcona(p, QRectF(kRientro, (height() - kIcona) / 2.0, kIcona, kIcona), *_icona,
                         colori::testoSecondario());
        }
    }

private:
    std::optional<Icona> _icona;
};

}  // namespace

Listino::Listino(ZeltoRepo& repo, AzioniListino azioni, bool tablet, QWidget* parent)
    : QWidget(parent), _repo(repo), _azioni(std::move(azioni)), _tablet(tablet) {
    setObjectName(QStringLiteral("listino"));
    // These two wrappers are filled before the grid or the list is built with them. They read
    // `_azioni` at the moment of the tap and do nothing when the screen left that action empty.
    _azioniProdotto.aggiungi = [this](const ProdottoListino& p) {
        if (_azioni.aggiungi) _azioni.aggiungi(p);
    };
    _azioniProdotto.info = [this](const ProdottoListino& p) {
        if (_azioni.info) _azioni.info(p);
    };
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    if (_tablet) {
        auto* sopra = new QVBoxLayout;
        sopra->setContentsMargins(
            QMargins(spazio::medio, spazio::largo, spazio::medio, spazio::stretto));
        sopra->setSpacing(spazio::medio);
        auto* riga = new QHBoxLayout;
        riga->setSpacing(spazio::medio);
        auto* cerca = new Riquadro(Icona::search, this);
        auto* dentro = new QHBoxLayout(cerca);
        // The left margin clears the painted icon: its indent, its side, then a gap before the
        // typed text.
        dentro->setContentsMargins(kRientro + kIcona + spazio::normale, 0, spazio::medio, 0);
        _campo = new QLineEdit(cerca);
        _campo->setObjectName(QStringLiteral("cerca"));
        _campo->setPlaceholderText(QStringLiteral("Cerca piatto o vino"));
        _campo->setFrame(false);
        _campo->setClearButtonEnabled(true);
        QFont f = _campo->font();
        f.setPixelSize(Testo::evidenza.px);
        _campo->setFont(f);
        _campo->setStyleSheet(QStringLiteral("background: transparent"));
        dentro->addWidget(_campo);
        // The user's edits only: clearing the field from a chip is no search.
        connect(_campo, &QLineEdit::textEdited, this, [this](const QString& testo) {
            if (_azioni.cerca) _azioni.cerca(testo);
        });
        riga->addWidget(cerca, 1);
        riga->addWidget(creaUscite(true));
        sopra->addLayout(riga);
        // Empty for now: the chips are made by `aggiornaChips`, once `imposta` brings the
        // categories. On a tablet they wrap through `_flussoChips`; on a phone that pointer stays
        // null, which is how `aggiornaChips` tells the two apart.
        _contenitoreChips = new QWidget(this);
        _flussoChips = new LayoutFlusso(_contenitoreChips, spazio::normale, spazio::normale);
        sopra->addWidget(_contenitoreChips);
        colonna->addLayout(sopra);
        _griglia = new GrigliaProdotti(
            _azioniProdotto,
            [this] {
                if (_azioni.voceLibera) _azioni.voceLibera();
            },
            this);
        colonna->addWidget(_griglia, 1);
        _variazioni = new PannelloVariazioni(
            _repo,
            [this](const RigaComanda& r) {
                if (_azioni.nota) _azioni.nota(r);
            },
            this);
        colonna->addWidget(_variazioni);
        // Beside the order panel, whose course and send buttons come next:
        // messages show over the catalogue, above the variations.
        zonaAvvisi(this);
        fasciaAzioni(_variazioni);
    } else {
        colonna->addWidget(creaTestataTelefono());
        auto* striscia = new QScrollArea(this);
        striscia->setObjectName(QStringLiteral("striscia_chips"));
        striscia->setFrameShape(QFrame::NoFrame);
        striscia->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        striscia->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        striscia->setWidgetResizable(true);
        striscia->viewport()->setAutoFillBackground(false);
        // Made without a parent because `setWidget` below hands it to the scroll area, which then
        // owns it.
        _contenitoreChips = new QWidget;
        _rigaChips = new QHBoxLayout(_contenitoreChips);
        _rigaChips->setContentsMargins(margini::orizzontali(spazio::medio));
        _rigaChips->setSpacing(spazio::normale);
        // The stretch stays the last item and pushes the chips to the left. `aggiornaChips` counts
        // on it when it works out where to insert.
        _rigaChips->addStretch(1);
        striscia->setWidget(_contenitoreChips);
        // Has to come after `setWidget`, which turns the background fill on.
        _contenitoreChips->setAutoFillBackground(false);
        striscia->setFixedHeight(Chip::kAltezza);
        scorrimentoTouch(striscia);
        auto* strisciaMargini = new QVBoxLayout;
        strisciaMargini->setContentsMargins(0, spazio::comodo, 0, spazio::fine);
        strisciaMargini->addWidget(striscia);
        colonna->addLayout(strisciaMargini);
        _elenco = new ElencoProdotti(_azioniProdotto, this);
        colonna->addWidget(_elenco, 1);
    }
    // The first draw comes before any watch exists: the grid or the list gets no products and no
    // quantities until `imposta` is called.
    mostraProdotti();
}

void Listino::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

// The course picker, framed and labelled on a tablet, bare in the phone's header. It also fills
// `_uscite`, so it is to be called once for each catalogue.
QWidget* Listino::creaUscite(bool conEtichetta) {
    QWidget* box =
        conEtichetta ? static_cast<QWidget*>(new Riquadro(std::nullopt, this)) : new QWidget(this);
    box->setObjectName(QStringLiteral("uscite"));
    auto* riga = new QHBoxLayout(box);
    riga->setContentsMargins(conEtichetta ? QMargins(kRientro, 0, spazio::stretto, 0) : QMargins());
    riga->setSpacing(spazio::ridotto);
    if (conEtichetta) {
        riga->addWidget(etichetta(QStringLiteral("Uscita"), Testo::secondario,
                                  colori::kTestoSecondario, QFont::DemiBold, box));
        riga->addSpacing(spazio::stretto);
    }
    for (int n = 1; n <= 3; ++n) {
        // The number is captured by value, as the loop variable is gone by the time of a tap. The
        // circle is appended in order, so course n sits at index n - 1, which `imposta` relies on
        // to check the right one.
        auto* tondo = new Tondo(QString::number(n), QStringLiteral("Uscita %1").arg(n), [this, n] {
            if (_azioni.uscita) _azioni.uscita(n);
        });
        riga->addWidget(tondo);
        _uscite << tondo;
    }
    return box;
}

QWidget* Listino::creaTestataTelefono() {
    auto* testata = new Barra(true, this);
    testata->setObjectName(QStringLiteral("testata_listino"));
    const Intestazione parti = intestazione(testata, Testo::titoloSezione, [this] {
        if (_azioni.indietro) _azioni.indietro();
    });
    QHBoxLayout* riga = parti.riga;
    riga->setContentsMargins(
        QMargins(spazio::medio, spazio::comodo, spazio::medio, spazio::comodo));
    // The title and the covers line exist only in this header, so both pointers are null on a
    // tablet.
    _titolo = parti.titolo;
    _titolo->setObjectName(QStringLiteral("titolo_listino"));
    _coperti = parti.sottotitolo;
    _coperti->setObjectName(QStringLiteral("coperti_dalle"));
    riga->addWidget(creaUscite(false));
    return testata;
}

void Listino::imposta(const DatiListino& dati) {
    // With no order the quantities, like the phone's title below, keep their last values instead
    // of being cleared.
    if (dati.comanda != nullptr) _quantita = quantitaPerProdotto(*dati.comanda);
    osservaProdotti(dati.categoria, dati.cerca);
    aggiornaChips(dati);
    // An absent course equals no number, so all the circles are unchecked. With course 2 only
    // index 1 matches.
    for (int i = 0; i < _uscite.size(); ++i) _uscite[i]->setChecked(dati.uscita == i + 1);
    // Written only when it differs: setting the same text again while the user types would move
    // the cursor to the end. `setText` does not emit `textEdited`, so this never starts a search.
    if (_campo != nullptr && _campo->text() != dati.cerca) _campo->setText(dati.cerca);
    if (_variazioni != nullptr) _variazioni->imposta(dati.riga);
    if (_titolo != nullptr && dati.comanda != nullptr) {
        const Comanda& c = dati.comanda->comanda;
        _titolo->setTesto(dati.comanda->titolo());
        // A counter sale has no covers to name.
        const QString dalle = QStringLiteral("dalle ") + oraDa(c.apertaIl);
        _coperti->setText(c.tavoloId ? testoCoperti(c.coperti) + QStringLiteral(" · ") + dalle
                                     : dalle);
    }
    // Needed even when the watch was kept: the order may have changed the quantities while the
    // products stayed the same.
    mostraProdotti();
}

void Listino::osservaProdotti(std::optional<qint64> categoria, const QString& cerca) {
    // The trimmed search is the key, so "vino" and "vino " share one watch and a trailing space
    // asks the repository nothing. `_chiave` starts empty, so the first call makes a watch even
    // for no category and no search.
    const std::pair<std::optional<qint64>, QString> chiave{categoria, cerca.trimmed()};
    if (_chiave == chiave) return;
    _chiave = chiave;
    // Deleting the old observation ends its watch: nothing of it arrives later.
    delete _prodotti;
    _prodotti = new Osservazione<QList<ProdottoListino>>(this);
    ++_osservazioni;
    // Connected before the request goes out, so a value delivered during the call itself would be
    // shown too.
    connect(_prodotti, &OsservazioneBase::arrivata, this, &Listino::mostraProdotti);
    _repo.prodotti(_prodotti, categoria, cerca, _prodotti->suValore(), _prodotti->suErrore());
}

void Listino::mostraProdotti() {
    // Stands in when there is no watch yet. It is a named local so that the reference below stays
    // valid through both calls.
    const std::optional<QList<ProdottoListino>> nessuno;
    const std::optional<QList<ProdottoListino>>& prodotti =
        _prodotti != nullptr ? _prodotti->valore() : nessuno;
    if (_griglia != nullptr) _griglia->imposta(prodotti, _quantita);
    if (_elenco != nullptr) _elenco->imposta(prodotti, _quantita);
}

void Listino::aggiornaChips(const DatiListino& dati) {
    // "Preferiti" is the entry with no category id and comes first. Entry i of `_vociChips`
    // describes chip i, so the two lists are replaced together.
    QList<std::pair<std::optional<qint64>, QString>> voci{
        {std::nullopt, QStringLiteral("Preferiti")}};
    for (const Categoria& c : dati.categorie) voci.append({c.id, c.descrizione});
    // The chips are rebuilt only when an id, a name or the order of the categories changes; a
    // plain redraw just updates which one is checked.
    if (voci != _vociChips) {
        _vociChips = voci;
        for (Chip* c : std::as_const(_chips)) {
            // Deleted later because this redraw may have been started by a click on one of these
            // chips, which must outlive its own signal. Hidden now so that it is not seen beside
            // the new ones meanwhile.
            c->hide();
            c->deleteLater();
        }
        _chips.clear();
        for (const auto& [id, nome] : voci) {
            auto* chip = new Chip(nome, &Chip::scuro, _contenitoreChips);
            connect(chip, &QAbstractButton::clicked, this, [this, id = id] {
                if (_azioni.categoria) _azioni.categoria(id);
            });
            if (_flussoChips != nullptr) {
                _flussoChips->addWidget(chip);
            } else {
                // The last index belongs to the stretch, so inserting there puts the chip just
                // before it: with the stretch alone the first chip goes to 0, the next to 1.
                _rigaChips->insertWidget(_rigaChips->count() - 1, chip);
            }
            chip->show();
            _chips << chip;
        }
    }
    // While a search is typed no chip is highlighted.
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        const std::optional<qint64> id = _vociChips[i].first;
        _chips[i]->setChecked(id ? dati.categoria == id && dati.cerca.isEmpty()
                                 : preferitiEvidenziati(dati.categoria, dati.cerca));
    }
}

}  // namespace tavolex::ui
