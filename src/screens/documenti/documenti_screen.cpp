/*
 * Shows the fiscal documents of one business day and opens the detail of the one tapped. A day
 * change goes through `_vai`, which starts a new watch; its answers reach `_suElenco`, which hands
 * the same data to the heading and the list. The layout is rebuilt whole when the tablet state
 * changes, so the day, the selection and the running watch live in the screen and outlast the
 * widgets. On a tablet the selection drives a side panel, on a phone a tap pushes a page onto the
 * navigator. When a detail reports its document gone, its heir takes its place, or the panel
 * empties or the page closes.
 */
#include "screens/documenti/documenti_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/documenti/calcoli_documenti.h"
#include "screens/documenti/dettaglio.h"
#include "screens/documenti/elenco_documenti.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/barra_titolo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/scegli_data.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

using namespace documenti;

// The heading: the title, the day's summary and the day controls; one row on
// a tablet, stacked on a phone.
class _Testata : public Barra {
public:
    // The heading holds no day of its own: it reports taps through the three callbacks and shows
    // what `imposta` gives it. `compatta` is fixed for its lifetime, so a change of layout needs a
    // new heading.
    _Testata(bool compatta, std::function<void()> prima, std::function<void()> dopo,
             std::function<void()> scegli, QWidget* parent)
        : Barra(true, parent) {
        setObjectName(QStringLiteral("testata_documenti"));
        _prima = new BottoneBordo(QString(), Icona::chevronLeft, std::move(prima), 48);
        _prima->setObjectName(QStringLiteral("giorno_prima"));
        _prima->setToolTip(QStringLiteral("Giorno prima"));
        _prima->setAccessibleName(QStringLiteral("Giorno prima"));
        _prima->setFixedWidth(52);
        _dopo = new BottoneBordo(QString(), Icona::chevronRight, std::move(dopo), 48);
        _dopo->setObjectName(QStringLiteral("giorno_dopo"));
        _dopo->setToolTip(QStringLiteral("Giorno dopo"));
        _dopo->setAccessibleName(QStringLiteral("Giorno dopo"));
        _dopo->setFixedWidth(52);
        _giorno = new BottoneBordo(QString(), Icona::calendarToday, std::move(scegli), 48);
        _giorno->setObjectName(QStringLiteral("scegli_giorno"));
        _riepilogo =
            etichetta({}, Testo::secondario, colori::kTestoSecondario, QFont::Normal, this);
        _riepilogo->setObjectName(QStringLiteral("riepilogo"));
        // Rich text, because part of the summary is coloured; whatever goes into this label must
        // therefore be HTML-escaped first, as `imposta` does.
        _riepilogo->setTextFormat(Qt::RichText);

        auto* comandi = new QHBoxLayout;
        comandi->setSpacing(spazio::normale);
        comandi->addWidget(_prima);
        comandi->addWidget(_giorno, compatta ? 1 : 0);
        comandi->addWidget(_dopo);
        // The arrows were given 52 pixels above; a phone cuts them to the minimum touch target,
        // and the day's button, with stretch 1, takes the rest of the row. On a tablet the summary
        // is the one that stretches.
        if (compatta) {
            _prima->setFixedWidth(kBersaglioMinimo);
            _dopo->setFixedWidth(kBersaglioMinimo);
            auto* colonna = new QVBoxLayout(this);
            colonna->setContentsMargins(spazio::medio, spazio::comodo, spazio::medio,
                                        spazio::comodo);
            colonna->setSpacing(spazio::normale);
            colonna->addWidget(
                etichettaTitolo(QStringLiteral("Documenti"), Testo::titoloTelefono, this));
            colonna->addLayout(comandi);
            _riepilogo->setWordWrap(true);
            colonna->addWidget(_riepilogo);
            // Shrunk to fit the width: the day's button gives way first.
            _giorno->setMinimumWidth(0);
            _giorno->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        } else {
            auto* riga = new QHBoxLayout(this);
            riga->setContentsMargins(margini::barra);
            riga->setSpacing(spazio::largo);
            riga->addWidget(
                etichettaTitolo(QStringLiteral("Documenti"), Testo::titoloPagina, this));
            riga->addWidget(_riepilogo, 1);
            riga->addLayout(comandi);
        }
        // The buttons were built without a parent; from here the heading owns them and deletes
        // them with itself.
        for (QWidget* w : {static_cast<QWidget*>(_prima), static_cast<QWidget*>(_giorno),
                           static_cast<QWidget*>(_dopo)})
            w->setParent(this);
    }

    // Called with an empty `elenco` while the day's list is awaited: the day shows at once and the
    // summary is blanked, so the previous day's takings never stand beside the new date.
    void imposta(const QDate& giorno, const QDate& oggi,
                 const std::optional<QList<DocumentoElenco>>& elenco) {
        const QString etichettaG = etichettaGiorno(giorno, oggi);
        _giorno->setTesto(etichettaG);
        _giorno->setAccessibleName(etichettaG);
        // Today is the last day that can be shown, so the arrow forward works only on earlier
        // ones.
        _dopo->setEnabled(giorno < oggi);
        if (!elenco) {
            _riepilogo->clear();
            _riepilogo->setAccessibleName({});
            return;
        }
        const Riepilogo r = riepilogo(*elenco);
        // Both parts are escaped before they are joined, so a `<` or `&` in them shows as a
        // character and cannot break the markup.
        QString html = r.parteGrigia().toHtmlEscaped();
        if (!r.parteRossa().isEmpty()) {
            // The two-argument `arg` fills both places in one pass: a percent sign followed by a
            // digit in the text is not taken for another placeholder.
            html += QStringLiteral("<span style=\"color:%1; font-weight:bold\">%2</span>")
                        .arg(colori::errore().name(), r.parteRossa().toHtmlEscaped());
        }
        _riepilogo->setText(html);
        // Screen readers get the plain text, without the span's tags.
        _riepilogo->setAccessibleName(r.testo());
    }

private:
    BottoneBordo* _prima;
    BottoneBordo* _dopo;
    BottoneBordo* _giorno;
    QLabel* _riepilogo;
};

DocumentiScreen::DocumentiScreen(ServiziDocumenti servizi, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _tablet(new SegueTablet(this)),
      _colonna(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("documenti_screen"));
    // Fixed once: a screen left open across 05:00 keeps its "today".
    _oggi = QDate::fromString(ContoRepo::giornataContabile(_servizi.clock->now()),
                              QStringLiteral("yyyy-MM-dd"));
    // The screen opens on today; `_oggi` stays the upper limit for the forward arrow and for the
    // date picker.
    _giorno = _oggi;
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    connect(_tablet, &SegueTablet::cambiato, this, &DocumentiScreen::_ricostruisci);
    // The watch must exist before the widgets: `_ricostruisci` ends by calling `_suElenco`, which
    // reads `_elenco` without checking it for null.
    _osserva();
    _ricostruisci();
}

DocumentiScreen::~DocumentiScreen() = default;

const std::optional<QList<DocumentoElenco>>& DocumentiScreen::elenco() const {
    return _elenco->valore();
}

// Null on a phone, where details live on pages of their own, and on a tablet with nothing
// selected.
_Dettaglio* DocumentiScreen::dettaglio() const {
    return _dettaglio.data();
}

void DocumentiScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

void DocumentiScreen::_osserva() {
    // Deleting the old observation ends its watch: a late answer for the
    // previous day cannot land on the new one.
    delete _elenco;
    // A new observation per day, owned by the screen. The pointer is replaced here, so a reference
    // got earlier from `elenco()` must not be kept across a day change.
    _elenco = new Osservazione<QList<DocumentoElenco>>(this);
    // Connected before the query starts, so no answer can come before there is a slot to take it.
    // Success and failure share one slot, which works out from the observation what there is to
    // show.
    connect(_elenco, &OsservazioneBase::arrivata, this, &DocumentiScreen::_suElenco);
    connect(_elenco, &OsservazioneBase::fallita, this, &DocumentiScreen::_suElenco);
    _servizi.conto.documentiDel(_elenco, _chiave(_giorno), _elenco->suValore(),
                                _elenco->suErrore());
}

// Moves the whole screen to another day; an invalid date changes nothing. `_giorno` is set before
// `_osserva`, which reads it to build the query. The selection belongs to the old day and is
// dropped, so on a tablet the panel returns to its hint, while heading and list go to their
// waiting state.
void DocumentiScreen::_vai(const QDate& giorno) {
    if (!giorno.isValid()) return;
    _giorno = giorno;
    _selezione.reset();
    _osserva();
    if (_testata != nullptr) _testata->imposta(_giorno, _oggi, std::nullopt);
    if (_righe != nullptr) _righe->imposta(std::nullopt, std::nullopt);
    _aggiornaPannello();
}

// Runs on each answer and also at the end of a rebuild. The null checks matter for the first
// watch, which the constructor starts before the heading and the list exist.
void DocumentiScreen::_suElenco() {
    const std::optional<QList<DocumentoElenco>> voci =
        _elenco->pronta() ? _elenco->valore() : std::nullopt;
    if (_testata != nullptr) _testata->imposta(_giorno, _oggi, voci);
    if (_righe != nullptr) _righe->imposta(voci, _selezione);
}

// Builds the body for the current form, tablet or phone, and drops the old one. No query is
// repeated: the new widgets are filled from the running watch.
void DocumentiScreen::_ricostruisci() {
    if (_corpo) {
        _colonna->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    // The old detail and hint are children of the old body and go with it. Clearing the pointers
    // now keeps `_aggiornaPannello` from taking the detail for a current one and leaving the new
    // panel empty.
    _dettaglio = nullptr;
    _vuotoPannello = nullptr;
    auto* corpo = new QWidget(this);
    _corpo = corpo;
    _colonna->addWidget(corpo);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    const bool tablet = _tablet->tablet();
    _testata = new _Testata(
        !tablet, [this] { _vai(_giorno.addDays(-1)); },
        [this] {
            // Checked again at the tap, whatever the button's state: from yesterday one step leads
            // to today, and from today there is none.
            if (_giorno < _oggi) _vai(_giorno.addDays(1));
        },
        [this] { _scegliGiorno(); }, corpo);
    colonna->addWidget(_testata);
    _righe = new _ElencoDocumenti([this](const DocumentoElenco& v) { _apri(v); }, tablet ? 20 : 12,
                                  corpo);
    // Null unless the tablet branch sets them: `_aggiornaPannello` takes a null panel as the sign
    // of a phone and returns. The old values pointed into the body being deleted.
    _pannello = nullptr;
    _pannelloLayout = nullptr;
    if (tablet) {
        auto* riga = new QHBoxLayout;
        riga->setContentsMargins(0, 0, 0, 0);
        riga->setSpacing(0);
        riga->addWidget(_righe, 1);
        auto* pannello = new Pannello(corpo);
        pannello->setObjectName(QStringLiteral("pannello_dettaglio"));
        pannello->setFixedWidth(440);
        _pannello = pannello;
        _pannelloLayout = new QVBoxLayout(pannello);
        // The panel draws its hairline on the left.
        _pannelloLayout->setContentsMargins(kLinea, 0, 0, 0);
        riga->addWidget(pannello);
        colonna->addLayout(riga, 1);
        // Each message over the panel it is about: a document's over its
        // detail, the others over the list.
        zonaAvvisi(_righe);
        zonaAvvisi(pannello);
    } else {
        // A phone shows no selection.
        _selezione.reset();
        colonna->addWidget(_righe, 1);
    }
    // Fills the new heading and list with what the watch already holds. It comes after the phone
    // branch has cleared the selection, so the list is given the right one.
    _suElenco();
    if (!_elenco->pronta() || !_elenco->valore()) _testata->imposta(_giorno, _oggi, std::nullopt);
    _aggiornaPannello();
}

// Brings the panel in line with `_selezione`: the detail of that document, or the hint when there
// is none. Whoever changes the selection must call this afterwards.
void DocumentiScreen::_aggiornaPannello() {
    if (_pannello == nullptr) return;
    // The detail on show is already the right one. Keeping it spares its state when the same row
    // is tapped twice.
    if (_dettaglio && _selezione && _dettaglio->documentoId() == *_selezione) return;
    if (_dettaglio) {
        _pannelloLayout->removeWidget(_dettaglio);
        _dettaglio->hide();
        // Deleted later, not here: `_segui` can lead to this line from the callback that this very
        // detail is running.
        _dettaglio->deleteLater();
        _dettaglio = nullptr;
    }
    if (_vuotoPannello) {
        _pannelloLayout->removeWidget(_vuotoPannello);
        delete _vuotoPannello;
    }
    if (_selezione) {
        // A fresh detail per document: the previous one's state goes with it.
        _dettaglio = new _Dettaglio(
            *_selezione, _servizi, this,
            [this](const std::optional<Documento>& erede, const QString& accaduto) {
                _segui(erede, accaduto);
            },
            _pannello);
        _pannelloLayout->addWidget(_dettaglio);
        return;
    }
    _vuotoPannello = testoAlCentro(QStringLiteral("Tocca un documento per vederlo."), _pannello);
    _pannelloLayout->addWidget(_vuotoPannello);
}

// On a tablet a tap only changes the selection and the panel follows. On a phone it builds a page
// and leaves `_selezione` alone.
void DocumentiScreen::_apri(const DocumentoElenco& voce) {
    const qint64 id = voce.documento.id;
    if (_tablet->tablet()) {
        _selezione = id;
        if (_righe != nullptr) _righe->setSelezione(_selezione);
        _aggiornaPannello();
        return;
    }
    // A page of its own, titled with the document's name.
    auto* pagina = tinta([] { return colori::bianco(); });
    pagina->setObjectName(QStringLiteral("pagina_documento"));
    auto* colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    // The page's callbacks hold the navigator's address and copies of the services, never `this`,
    // so they do not depend on the screen.
    Navigatore* navigatore = &_servizi.navigatore;
    auto* barra = new BarraTitolo(
        nomeDocumento(voce.documento), [navigatore, pagina] { chiudiPagina(*navigatore, pagina); },
        pagina);
    colonna->addWidget(barra);
    _dettaglioSuPagina(_servizi, pagina, barra->titolo(), id);
    _servizi.navigatore.push(pagina);
}

// Static for the same reason: a page works from its arguments alone. The page's layout must be a
// QVBoxLayout, as `_apri` makes it, since the cast below does not check.
_Dettaglio* DocumentiScreen::_dettaglioSuPagina(const ServiziDocumenti& servizi, QWidget* pagina,
                                                QLabel* titolo, qint64 id) {
    auto* colonna = static_cast<QVBoxLayout*>(pagina->layout());
    // Built with an empty callback, because the real one needs a pointer to the detail, which
    // exists only after this line.
    auto* dettaglio = new _Dettaglio(id, servizi, pagina, {}, pagina);
    QPointer<_Dettaglio> questo(dettaglio);
    dettaglio->setSparito([servizi, pagina, titolo, questo](const std::optional<Documento>& erede,
                                                            const QString& accaduto) {
        Navigatore& navigatore = servizi.navigatore;
        if (!erede) {
            chiudiPagina(navigatore, pagina);
            if (!accaduto.isEmpty()) navigatore.avvisi()->mostra(accaduto);
            return;
        }
        // The page stays and shows what now stands for the sale.
        if (questo) {
            // The callback being run is stored in this detail, so it is taken out of the layout
            // and hidden at once but deleted only later.
            pagina->layout()->removeWidget(questo);
            questo->hide();
            questo->deleteLater();
        }
        titolo->setText(nomeDocumento(*erede));
        // The heir's detail gets a callback of its own through this same method, so a sale
        // replaced several times, A by B and then B by C, is followed on one page.
        _dettaglioSuPagina(servizi, pagina, titolo, erede->id)->setAccaduto(accaduto);
        if (!accaduto.isEmpty())
            navigatore.avvisi()->mostra(accaduto, BarraAvvisi::Tipo::normale, pagina);
    });
    colonna->addWidget(dettaglio, 1);
    return dettaglio;
}

// The tablet's counterpart of the page callback: the selection moves to the heir, or is cleared
// when nothing stands for the sale.
void DocumentiScreen::_segui(const std::optional<Documento>& erede, const QString& accaduto) {
    if (erede) {
        _selezione = erede->id;
        if (_righe != nullptr) _righe->setSelezione(_selezione);
        _aggiornaPannello();
        // Only after `_aggiornaPannello`, which has put the heir's detail in `_dettaglio`; set
        // earlier, the note would go to the detail being removed.
        if (_dettaglio) _dettaglio->setAccaduto(accaduto);
    } else {
        _mostraElenco();
    }
    if (!accaduto.isEmpty())
        _servizi.navigatore.avvisi()->mostra(accaduto, BarraAvvisi::Tipo::normale, _pannello);
}

void DocumentiScreen::_mostraElenco() {
    _selezione.reset();
    if (_righe != nullptr) _righe->setSelezione(_selezione);
    _aggiornaPannello();
}

// The picker offers days from 1 January 2020 to `_oggi` and opens on the day shown. An empty
// answer leaves the day, the selection and the watch as they are.
void DocumentiScreen::_scegliGiorno() {
    dopo(this,
         scegliData(_servizi.navigatore, QStringLiteral("Documenti del giorno"), QDate(2020, 1, 1),
                    _oggi, _giorno),
         [this](const std::optional<QDate>& giorno) {
             if (giorno) _vai(*giorno);
         });
}

}  // namespace tavolex::ui
