/*
 * Fills the column of open bills from two watched lists, one of tables and one of counter bills.
 * pannello starts the watches on its first call and builds a column around a list widget and a
 * total; each arrival then runs aggiorna, which compares both lists with what is shown and
 * rebuilds the rows on a difference. The list and the total are held by QPointer, since the column
 * belongs to its parent and can go before this object does. A row's handlers use the data captured
 * when the row was built.
 */
#include "screens/sala/conti_aperti.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

ContiAperti::ContiAperti(ZeltoRepo& repo, ServiziBanco banco, Rotte& rotte,
                         std::function<void(const TavoloStato&)> apri, QWidget* schermata)
    : QObject(schermata),
      _repo(repo),
      _banco(std::move(banco)),
      _rotte(rotte),
      _apri(std::move(apri)),
      _schermata(schermata) {}

QWidget* ContiAperti::pannello(QWidget* parent, std::function<bool()> piuSale) {
    _piuSale = std::move(piuSale);
    // The watches start once and outlive the column, so a later call builds only new widgets and
    // must not subscribe again.
    if (_aperti == nullptr) {
        _aperti = new Osservazione<QList<TavoloStato>>(this);
        connect(_aperti, &OsservazioneBase::arrivata, this, &ContiAperti::aggiorna);
        _repo.tavoliAperti(_aperti, _aperti->suValore(), _aperti->suErrore());
        _contiBanco = new Osservazione<QList<ContoBanco>>(this);
        connect(_contiBanco, &OsservazioneBase::arrivata, this, &ContiAperti::aggiorna);
        _repo.contiBancoAperti(_contiBanco, _contiBanco->suValore(), _contiBanco->suErrore());
    }
    auto* pannello = new Pannello(parent);
    pannello->setObjectName(QStringLiteral("conti_aperti"));
    pannello->setFixedWidth(300);
    auto* colonna = new QVBoxLayout(pannello);
    // The panel draws its hairline on the left.
    colonna->setContentsMargins(spazio::largo + kLinea, spazio::largo, spazio::largo,
                                spazio::largo);
    colonna->setSpacing(spazio::medio);
    auto* testa = new QHBoxLayout;
    testa->addWidget(etichettaTitolo(QStringLiteral("Conti aperti"), Testo::titoloSezione), 1);
    _totale = etichetta({}, Testo::evidenza, coloreTesto, QFont::DemiBold);
    _totale->setObjectName(QStringLiteral("totale_conti"));
    testa->addWidget(_totale);
    colonna->addLayout(testa);

    auto* area = new QScrollArea(pannello);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(area);
    _elenco = tinta([] { return colori::bianco(); });
    _elenco->setObjectName(QStringLiteral("elenco_conti"));
    auto* righe = new QVBoxLayout(_elenco);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setSpacing(spazio::normale);
    area->setWidget(_elenco);
    colonna->addWidget(area, 1);

    colonna->addWidget(new BottonePieno(
        QStringLiteral("Vendita al banco"), Icona::shoppingBag,
        [this] { dopo(_schermata, _rotte.apriBanco(_schermata), [] {}); }, 56));
    return pannello;
}

void ContiAperti::aggiorna() {
    // No column, nothing to fill. On the first call to pannello this also turns away an arrival
    // that comes before _contiBanco is set, because _elenco is assigned after both watches.
    if (!_elenco || _aperti == nullptr) return;
    const QList<TavoloStato> tavoli = _aperti->valore().value_or(QList<TavoloStato>{});
    const QList<ContoBanco> banco = _contiBanco->valore().value_or(QList<ContoBanco>{});
    const bool piuSale = _piuSale && _piuSale();
    // The list widget is part of the comparison because a new column starts without rows even when
    // the data is the same. _elencoDi is a QPointer and turns null with its widget, so a new list
    // at a reused address is not taken for the old one.
    if (_elencoDi == _elenco && tavoli == _tavoliMostrati && banco == _bancoMostrato &&
        piuSale == _conSale) {
        return;
    }
    _elencoDi = _elenco;
    _tavoliMostrati = tavoli;
    _bancoMostrato = banco;
    _conSale = piuSale;
    auto* righe = static_cast<QVBoxLayout*>(_elenco->layout());
    // takeAt hands the item over, so both it and its widget are deleted here; the stretch has no
    // widget, and deleting null does nothing.
    while (QLayoutItem* item = righe->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Summed in whole cents over both loops: tables at 4250 and 1800 and a counter bill at 350
    // make 6400, shown as 64,00 €.
    qint64 totale = 0;
    for (const TavoloStato& t : tavoli) {
        totale += t.totaleCent;
        const QString nome = t.tavolo.descrizione;
        const qint64 id = *t.comandaId;
        const qint64 cent = t.totaleCent;
        auto* riga = new RigaConto(
            {t.preconto(), std::nullopt, nome, QStringLiteral("Tavolo ") + nome,
             piuSale ? t.salaNome : QString(), t.apertaIl, cent},
            [this, t] { _apri(t); },
            [this, id, nome, cent] {
                dopo(_schermata,
                     eliminaConto(_schermata, _banco, id,
                                  QStringLiteral("Il conto del tavolo ") + nome, cent),
                     [](bool) {});
            },
            _elenco);
        righe->addWidget(riga);
    }
    for (const ContoBanco& b : banco) {
        totale += b.totaleCent;
        const qint64 id = b.comandaId;
        const qint64 cent = b.totaleCent;
        auto* riga = new RigaContoBanco(
            b, [this, id] { dopo(_schermata, apriContoBanco(_schermata, _rotte, id), [] {}); },
            [this, id, cent] {
                dopo(
                    _schermata,
                    eliminaConto(_schermata, _banco, id, QStringLiteral("Il conto al banco"), cent),
                    [](bool) {});
            },
            _elenco);
        righe->addWidget(riga);
    }
    if (tavoli.isEmpty() && banco.isEmpty()) {
        righe->addWidget(etichetta(QStringLiteral("Nessun conto aperto."), Testo::secondario,
                                   coloreTestoSecondario, QFont::Normal, _elenco));
    }
    // Keeps the rows at the top; the clearing loop removes it with them on the next rebuild.
    righe->addStretch(1);
    if (_totale) _totale->setText(euro(totale) + QStringLiteral(" €"));
}

}  // namespace tavolex::ui
