/*
 * Builds the settings page: a title bar above a scrolling, centred column of titled sections
 * filled with cards. The constructor works in two passes. The first walks the table of sections
 * and has _creaSezione make each block, recording the block and its card layout in two maps keyed
 * by section. The second creates the cards and passes them to aggiungi, which looks up the layout,
 * so the blocks must exist before the cards. Sections follow the table's order, while cards within
 * a section follow the order of the calls.
 */
#include "screens/impostazioni/impostazioni_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/aggiornamenti/scheda_aggiornamenti.h"
#include "screens/impostazioni/coperto.h"
#include "screens/impostazioni/data_ora_rt.h"
#include "screens/impostazioni/dati_locale.h"
#include "screens/impostazioni/fuori_servizio_rt.h"
#include "screens/impostazioni/operatori_impostazioni.h"
#include "screens/impostazioni/pagamenti.h"
#include "screens/impostazioni/preconto.h"
#include "screens/impostazioni/riquadro.h"
#include "screens/impostazioni/stampanti.h"
#include "ui/barra_titolo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezzaMassima = 720;
constexpr int kMargine = spazio::ampio;
constexpr int kTraSezioni = 28;
constexpr int kSottoTitolo = spazio::comodo;
constexpr int kTraSchede = 12;

// The texts are UTF-8 literals, converted when the block is made. A null spiegazione means that
// the section has no explanation line.
struct TestiSezione {
    SezioneImpostazioni sezione;
    const char* titolo;
    const char* spiegazione;
};

// The row order is the order on the page. Every value of SezioneImpostazioni needs a row here:
// without one no layout is recorded, and aggiungi would not place the section's cards.
constexpr TestiSezione kSezioni[] = {
    {SezioneImpostazioni::aggiornamenti, "Aggiornamenti", nullptr},
    {SezioneImpostazioni::datiLocale, "Dati del locale", "Escono in testa al preconto."},
    {SezioneImpostazioni::operatori, "Operatori",
     "Chi usa l'app entra con il suo PIN; sconti, annulli, chiusura e gestione solo a chi ha il "
     "permesso."},
    {SezioneImpostazioni::backup, "Backup in cloud",
     "Una copia del database va sul server Brevanto dopo ogni chiusura e una volta al giorno."},
    {SezioneImpostazioni::stampanteFiscale, "Stampante fiscale", nullptr},
    {SezioneImpostazioni::stampantiComande, "Stampanti comande",
     "Ogni categoria del listino stampa su una di queste."},
    {SezioneImpostazioni::preconto, "Preconto",
     "Il tasto Preconto della comanda lo stampa qui (non fiscale)."},
    {SezioneImpostazioni::pagamenti, "Pagamenti",
     "Quelli attivi compaiono nel conto, nell'ordine dell'elenco."},
    {SezioneImpostazioni::coperto, "Coperto",
     "Prezzo per giorno e servizio, proposto quando apri un tavolo. Nella comanda si cambia "
     "toccando la riga del coperto."},
};

}  // namespace

// The parameter is moved into _servizi, so the body reads only the member. The references inside
// must outlive the page, because the cards and the title bar's close action keep using them.
ImpostazioniScreen::ImpostazioniScreen(ServiziImpostazioni servizi, QWidget* parent)
    : QWidget(parent), _servizi(std::move(servizi)) {
    setObjectName(QStringLiteral("impostazioni_screen"));
    setAutoFillBackground(true);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitolo(
        QStringLiteral("Impostazioni"), [this] { chiudiPagina(_servizi.navigatore, this); }, this));

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("area_impostazioni"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the content follow the viewport's width, so texts wrap instead of running past the
    // edge, where no horizontal scroll bar would reach them.
    area->setWidgetResizable(true);
    auto* tela = tinta([] { return QColor::fromRgba(C.fondo); });
    auto* centro = new QHBoxLayout(tela);
    centro->setContentsMargins(margini::uguali(kMargine));
    auto* colonna = new QWidget;
    colonna->setObjectName(QStringLiteral("colonna_impostazioni"));
    colonna->setMaximumWidth(kLarghezzaMassima);
    _colonna = new QVBoxLayout(colonna);
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    // Centred, at most 720 wide, on every window size.
    centro->addStretch(1);
    // The large stretch gives the column nearly all the width until its maximum stops it; the side
    // stretches then share the rest. With 1002 pixels inside the margins the column stops at 720,
    // leaving 141 on each side.
    centro->addWidget(colonna, 1000);
    centro->addStretch(1);
    area->setWidget(tela);
    scorrimentoTouch(area);
    pagina->addWidget(area, 1);

    for (const TestiSezione& t : kSezioni) {
        // The first section gets no gap above it. The test names the section rather than its
        // position, so it must change if another row is put first.
        if (t.sezione != SezioneImpostazioni::aggiornamenti) _colonna->addSpacing(kTraSezioni);
        auto* blocco = _creaSezione(t.sezione, QString::fromUtf8(t.titolo),
                                    t.spiegazione ? QString::fromUtf8(t.spiegazione) : QString());
        _colonna->addWidget(blocco);
        // This adds to the usual gap before the next section, so Preconto stands further off than
        // the others.
        if (t.sezione == SezioneImpostazioni::stampantiComande) _colonna->addSpacing(spazio::largo);
    }
    // Takes up the spare height when the sections are shorter than the window, keeping them at the
    // top.
    _colonna->addStretch(1);

    // The cards of each section, in the section's order. Sections without a
    // card yet show their title only.
    ContoRepo& conto = _servizi.conto;
    Navigatore& navigatore = _servizi.navigatore;
    // The optional is dereferenced only when it is filled; the card is not created otherwise.
    if (_servizi.aggiornamento) {
        aggiungi(SezioneImpostazioni::aggiornamenti,
                 new _Riquadro(new SchedaAggiornamenti(*_servizi.aggiornamento, navigatore)));
    }
    aggiungi(SezioneImpostazioni::datiLocale, new _DatiLocale(conto));
    aggiungi(SezioneImpostazioni::operatori,
             new _Riquadro(
                 new OperatoriImpostazioni(_servizi.operatori, _servizi.sessione, navigatore)));
    // The three calls for this section set the order of its cards from top to bottom: printer,
    // date and time, out of service.
    aggiungi(SezioneImpostazioni::stampanteFiscale,
             new _StampanteFiscale(conto, _servizi.stampaFiscale));
    aggiungi(SezioneImpostazioni::stampanteFiscale,
             new _Riquadro(new _DataOraRt(_servizi.stampaFiscale, _servizi.clock, navigatore)));
    aggiungi(SezioneImpostazioni::stampanteFiscale,
             new _Riquadro(new _FuoriServizioRt(_servizi.stampaFiscale, navigatore)));
    aggiungi(SezioneImpostazioni::stampantiComande,
             new _StampantiComande(conto, _servizi.stampaCucina));
    aggiungi(SezioneImpostazioni::preconto, new _Preconto(conto));
    aggiungi(SezioneImpostazioni::pagamenti, new _Riquadro(new _Pagamenti(conto, navigatore)));
    aggiungi(SezioneImpostazioni::coperto,
             new _Riquadro(new _Coperto(_servizi.zelto, conto, navigatore)));
    // Added last, yet shown in the fourth section: the place comes from the map lookup, not from
    // the order of calls between sections.
    if (_servizi.backup) {
        aggiungi(SezioneImpostazioni::backup, new BackupImpostazioni(*_servizi.backup));
    }
}

// The block is returned without a parent, and the caller must put it in the column. The card
// layout starts empty and without margins, so a section that gets no card leaves no blank strip
// under its title.
QWidget* ImpostazioniScreen::_creaSezione(SezioneImpostazioni sezione, const QString& titolo,
                                          const QString& spiegazione) {
    auto* blocco = new QWidget;
    // The name follows the enum's position counted from 1, so backup, the fourth value, becomes
    // "sezione_4". Inserting or moving an enum value renames the blocks after it.
    blocco->setObjectName(QStringLiteral("sezione_") + QString::number(int(sezione) + 1));
    auto* colonna = new QVBoxLayout(blocco);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    auto* nome = etichettaTitolo(titolo, Testo::titoloSezione);
    nome->setWordWrap(true);
    colonna->addWidget(nome);
    if (!spiegazione.isEmpty()) {
        auto* riga = etichetta(spiegazione, Testo::secondario, colori::kTestoSecondario);
        riga->setWordWrap(true);
        colonna->addSpacing(spazio::stretto);
        colonna->addWidget(riga);
    }
    auto* schede = new QVBoxLayout;
    schede->setContentsMargins(0, 0, 0, 0);
    schede->setSpacing(kTraSchede);
    colonna->addLayout(schede);
    _sezioni.insert(sezione, blocco);
    _schede.insert(sezione, schede);
    return blocco;
}

// An unknown section or a null card leaves the page unchanged. Otherwise the card becomes a child
// of the section's block and is deleted with it. The top margin is set while the layout is still
// empty, so only a section with at least one card has it.
void ImpostazioniScreen::aggiungi(SezioneImpostazioni sezione, QWidget* scheda) {
    QVBoxLayout* schede = _schede.value(sezione);
    if (schede == nullptr || scheda == nullptr) return;
    // The title block and the first card are 10 pixels apart.
    if (schede->count() == 0) schede->setContentsMargins(0, kSottoTitolo, 0, 0);
    schede->addWidget(scheda);
}

// Null for a section that was not built. The block still belongs to the page.
QWidget* ImpostazioniScreen::sezione(SezioneImpostazioni sezione) const {
    return _sezioni.value(sezione);
}

}  // namespace tavolex::ui
