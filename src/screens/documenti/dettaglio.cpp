/*
 * Shows one archived document and keeps it current while the cashier reads it or acts on it. The
 * followed data arrives in _seguito; _applica decides whether it means a redraw, a note, or the
 * end of the detail through _sparito. _disegna then rebuilds the whole page from the stored
 * fields, and _azioni supplies the buttons, reading the same _vista by reference. Data that
 * arrives during an action, or while its failure message is open, stays in _seguito and is applied
 * when that ends. Notes that need a further read are filled in later, without a redraw.
 */
#include "screens/documenti/dettaglio.h"

#include "fiscale/stampa_fiscale.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "data/codici.h"
#include "esiti/da_annullare.h"
#include "esiti/testi_chiusura.h"
#include "fiscale/sostituite_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "screens/documenti/azioni_documento.h"
#include "screens/documenti/calcoli_documenti.h"
#include "screens/documenti/elenco_documenti.h"
#include "ui/asincrono.h"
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
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

using namespace documenti;

namespace {

// The open/closed arrow of the dishes box.
constexpr int kFreccia = 24;

// A line of the detail: a label at the left, an amount at the right in
// figures of equal width.
QHBoxLayout* rigaImporto(const QString& testo, const QString& importo, QWidget* parent,
                         Testo dimensione = Testo::corpo, QRgb colore = coloreTesto,
                         QFont::Weight peso = QFont::Normal) {
    // The label takes the spare width and wraps, while the amount keeps its own width and stays at
    // the top, level with the label's first line.
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::medio);
    auto* sinistra = etichetta(testo, dimensione, colore, peso, parent);
    sinistra->setWordWrap(true);
    riga->addWidget(sinistra, 1);
    auto* destra = new EtichettaCifre(importo, parent);
    destra->setFont(fontDa(destra->font(), dimensione, peso));
    colora(destra, [colore] { return QColor::fromRgba(colore); });
    destra->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    destra->setAccessibleName(importo);
    riga->addWidget(destra, 0, Qt::AlignTop);
    return riga;
}

QWidget* divisore(QWidget* parent) {
    auto* linea = tinta([] { return QColor::fromRgba(C.linea); }, parent);
    linea->setFixedHeight(1);
    return linea;
}

QLabel* rossa(const QString& testo, QWidget* parent) {
    auto* l = etichetta(testo, Testo::secondario, colori::kErrore, QFont::Bold, parent);
    l->setWordWrap(true);
    return l;
}

QString dataDi(const QString& timestamp) {
    // Only the date part is parsed, so either separator before the time will do; midnight merely
    // completes the QDateTime that formatoData is given.
    return formatoData(QDateTime(
        QDate::fromString(timestamp.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0)));
}

// The header of the dishes' box: its labels on a button that shows the arrow.
class BottoneTesta : public QAbstractButton {
public:
    // Asks for the open state through a callback at each paint instead of keeping a copy, so the
    // arrow can't disagree with the box. Whoever changes the state must call update().
    BottoneTesta(std::function<bool()> aperto, QWidget* parent)
        : QAbstractButton(parent), _aperto(std::move(aperto)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) p.fillRect(rect(), colori::premuto());
        disegnaIcona(p,
                     QRectF(width() - kFreccia - spazio::stretto, (height() - kFreccia) / 2.0,
                            kFreccia, kFreccia),
                     _aperto() ? Icona::expandLess : Icona::expandMore, colori::testoSecondario());
    }

private:
    std::function<bool()> _aperto;
};

}  // namespace

// ---- _PiattiConto

_PiattiConto::_PiattiConto(const ComandaVista& vista, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("piatti_conto"));
    // Covers are charged apart from the dishes: 3 covers at 200 cents add 600, so dishes worth
    // 4500 give a whole order of 5100 cents. The same sum serves the subtitle and the closing
    // line.
    const qint64 copertoTotale = vista.comanda.coperti * vista.comanda.costoCopertoCent;
    const qint64 intero = vista.righeCent() + copertoTotale;
    const int n = static_cast<int>(vista.righe.size());
    _sottotitolo = conteggio(n, QStringLiteral("voce"), QStringLiteral("voci")) +
                   QStringLiteral(" · conto intero ") + euro(intero) + QStringLiteral(" €");

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(spazio::largo, spazio::ridotto, spazio::largo, spazio::comodo);
    colonna->setSpacing(spazio::ridotto);

    // The header is one button: title, subtitle and the arrow.
    auto* testa = new BottoneTesta([this] { return aperto(); }, this);
    _testa = testa;
    testa->setObjectName(QStringLiteral("piatti_testa"));
    // The button has no text of its own, its words being child labels, so assistive tools need the
    // name set here.
    testa->setAccessibleName(QStringLiteral("Piatti del conto"));
    auto* rigaTesta = new QHBoxLayout(testa);
    // Room for the arrow on the right.
    rigaTesta->setContentsMargins(0, spazio::stretto, kFreccia + 2 * spazio::stretto,
                                  spazio::stretto);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    testi->addWidget(
        etichetta(QStringLiteral("Piatti del conto"), Testo::corpo, QFont::Bold, testa));
    auto* sotto =
        etichetta(_sottotitolo, Testo::didascalia, colori::kTestoSecondario, QFont::Normal, testa);
    sotto->setObjectName(QStringLiteral("piatti_sottotitolo"));
    testi->addWidget(sotto);
    rigaTesta->addLayout(testi, 1);
    // Without this the labels would take the presses that land on them, and only the bare parts of
    // the header would open the box.
    for (QLabel* l : testa->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    testa->setMinimumHeight(kBersaglioMinimo);
    colonna->addWidget(testa);

    _corpo = new QWidget(this);
    auto* righe = new QVBoxLayout(_corpo);
    righe->setContentsMargins(0, 0, 0, spazio::stretto);
    righe->setSpacing(spazio::stretto);
    for (const RigaVista& r : vista.righe) {
        // A free dish keeps its line but shows the word in place of its price.
        const QString importo =
            r.riga.omaggio != 0 ? QStringLiteral("omaggio") : euro(r.importoPienoCent());
        righe->addLayout(
            rigaImporto(qta(r.riga.quantita) + QStringLiteral(" × ") + r.riga.descrizione, importo,
                        _corpo, Testo::secondario));
    }
    if (copertoTotale > 0) {
        righe->addLayout(
            rigaImporto(QString::number(vista.comanda.coperti) + QStringLiteral(" × Coperto"),
                        euro(copertoTotale), _corpo, Testo::secondario));
    }
    righe->addWidget(divisore(_corpo));
    righe->addLayout(rigaImporto(QStringLiteral("Conto intero"),
                                 euro(intero) + QStringLiteral(" €"), _corpo, Testo::secondario,
                                 coloreTesto, QFont::Bold));
    colonna->addWidget(_corpo);
    // The box starts closed; _disegna opens it again when it was open before a redraw.
    _corpo->hide();
    connect(testa, &QAbstractButton::clicked, this, [this] { setAperto(!aperto()); });
}

// isHidden tells whether the body itself was hidden. isVisible would also be false while a parent
// is not shown, as when _disegna fills a page not yet in the scroll area.
bool _PiattiConto::aperto() const {
    return !_corpo->isHidden();
}

void _PiattiConto::setAperto(bool aperto) {
    _corpo->setVisible(aperto);
    // The arrow is drawn from aperto(), so the header must be repainted whenever the body is shown
    // or hidden.
    _testa->update();
}

void _PiattiConto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline inside the widget: a width of 100 is drawn from 0.5
    // to 99.5.
    disegnaRiquadro(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, QColor::fromRgba(C.fondo),
                    QColor::fromRgba(C.linea));
}

// ---- _Dettaglio

_Dettaglio::_Dettaglio(qint64 documentoId, ServiziDocumenti servizi, QWidget* pagina,
                       Sparito sparito, QWidget* parent)
    : QWidget(parent),
      _id(documentoId),
      _servizi(std::move(servizi)),
      _sparito(std::move(sparito)),
      _seguito(new Osservazione<DocumentoSeguito>(this)),
      _azioni(new AzioniDocumento(
          documentoId, _vista, _servizi, [this] { _ricarica(); }, pagina, this)),
      _area(new QScrollArea(this)) {
    setObjectName(QStringLiteral("dettaglio_documento"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    _area->setFrameShape(QFrame::NoFrame);
    _area->setWidgetResizable(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(_area);
    colonna->addWidget(_area);
    // No document is loaded yet, so this first drawing shows the progress indicator.
    _disegna();
    // An action's outcome comes first: what changed while it ran shows once it ends.
    for (Occupato* o : {_azioni->occupazione(), _azioni->esitoInLettura()})
        connect(o, &Occupato::cambiato, this, [this](bool attivo) {
            if (!attivo) _applica(false);
        });
    // Connected before seguiDocumento starts, so that even the first reply finds its listener.
    connect(_seguito, &OsservazioneBase::arrivata, this, [this] { _applica(false); });
    seguiDocumento(_servizi.conto, _seguito, _id, _seguito->suValore(), _seguito->suErrore());
}

bool _Dettaglio::occupato() const {
    return _azioni->occupato();
}

QAbstractButton* _Dettaglio::bottoneCopia() const {
    return _azioni->bottoneCopia();
}

QAbstractButton* _Dettaglio::bottoneRiemetti() const {
    return _azioni->bottoneRiemetti();
}

QAbstractButton* _Dettaglio::bottoneAnnulla() const {
    return _azioni->bottoneAnnulla();
}

// The text is stored before the label is touched: a note that comes before the document is drawn,
// or that must outlive a redraw, is put back by _disegna. An empty text hides the note.
void _Dettaglio::setAccaduto(const QString& accaduto) {
    _accaduto = accaduto;
    if (!_notaAccaduto) return;
    _notaAccaduto->setText(accaduto);
    _notaAccaduto->setVisible(!accaduto.isEmpty());
}

void _Dettaglio::_ricarica() {
    // Forced because an action may have changed the journal while the document stayed equal, and
    // the comparison in _applica would then skip the redraw.
    _applica(true);
}

void _Dettaglio::_applica(bool forza) {
    // Nothing is lost by leaving here: _seguito keeps its latest value, and the end of an action
    // or of its message calls this method again. After _finito the detail has handed over and
    // ignores further data.
    if (_finito || _azioni->occupato() || _azioni->esitoInLettura()->attivo() ||
        !_seguito->pronta() || !_seguito->valore())
        return;
    const DocumentoSeguito& s = *_seguito->valore();
    if (!s.vista) {
        // Gone is an outcome, not a failure: what stands for its sale shows
        // instead, or nothing when the document was never shown.
        _finito = true;
        if (!_sparito) return;
        if (!_vista) return _sparito(std::nullopt, {});
        const Documento prima = _vista->documento;
        // The heir comes from the order's documents as they are now, while _delConto still holds
        // the previous list. The two must differ in age for registratoNellErede to tell a new
        // record from an old one.
        const std::optional<Documento> dopoDi = erede(prima, s.delConto);
        // A kept document that gave way: named with what its order still
        // owes, which the next detail shows.
        if (documentoTenuto(prima) && prima.comandaId && !registratoNellErede(dopoDi, _delConto)) {
            const DocumentoVista tenuta = *_vista;
            const QString breve = testoSparito(prima, dopoDi, _delConto);
            // _sparito is called once, from whichever reply comes: with the amount still owed, or
            // with the short text if that can't be read.
            return dopo(
                this, _servizi.conto.residuo(*prima.comandaId),
                [this, tenuta, dopoDi](const Residuo& r) {
                    _sparito(dopoDi,
                             testoTenutaSaldata(tenuta, std::nullopt, false, r.totaleCent()));
                },
                [this, dopoDi, breve](const Errore&) { _sparito(dopoDi, breve); });
        }
        return _sparito(dopoDi, testoSparito(prima, dopoDi, _delConto));
    }
    // A kept document just recorded as printed: said here, with what its
    // order still owes.
    if (_vista && documentoTenuto(_vista->documento) &&
        s.vista->documento.statoFiscale == kStampato && s.vista->documento.comandaId) {
        // A copy, because _vista will already hold the printed document by the time the reply uses
        // it.
        const DocumentoVista tenuta = *_vista;
        const std::optional<qint64> numero = s.vista->documento.rtNumeroDoc;
        dopo(
            this, _servizi.conto.residuo(*s.vista->documento.comandaId),
            [this, tenuta, numero](const Residuo& r) {
                setAccaduto(testoTenutaSaldata(tenuta, numero, true, r.totaleCent()));
            },
            [](const Errore&) {});
    }
    // Updated even when no redraw follows, and only after the branch for a vanished document has
    // used the earlier list.
    _delConto = s.delConto;
    const QString nonDovuto =
        s.gia.stanno.isEmpty() ? QString() : StampaFiscale::testoNonDovuto(s.gia);
    // The journal is not followed: an action's end reads it again.
    if (!forza && _vista == s.vista && _nonDovuto == nonDovuto && _senzaChiusura == s.senzaChiusura)
        return;
    // Has to come before _disegna, which asks _azioni for its buttons and the reason shown in
    // place of "Riemetti".
    _azioni->nonDovuto(nonDovuto);
    // Assigned in place because _azioni holds a reference to this member: from here on the actions
    // see the new document too.
    _vista = s.vista;
    _senzaChiusura = s.senzaChiusura;
    _nonDovuto = nonDovuto;
    // The old note is dropped before drawing, and the higher count makes replies to earlier reads
    // stale.
    _daAnnullare.clear();
    ++_caricamento;
    _disegna();
    // Comes after _disegna, which creates the label the reply fills. Documents that can't be
    // issued again don't read the journal.
    if (_daRiemettere(_vista->documento)) _caricaDaAnnullare();
}

void _Dettaglio::_caricaDaAnnullare() {
    const int caricamento = _caricamento;
    // Read once the document shows: a journal unreadable leaves it unnamed,
    // as the re-issue's confirmation does.
    dopo(
        this, esiti::scontriniDaAnnullare(_servizi.conto, this),
        [this, caricamento](const QList<registro::Voce>& voci) {
            // If two loads follow closely, say 4 and then 5, a reply started under 4 finds 5 here
            // and is dropped, so it can't write an older journal's text on the newer page.
            if (caricamento != _caricamento) return;
            _daAnnullare = esiti::testoDaAnnullare(voci);
            if (!_notaDaAnnullare) return;
            _notaDaAnnullare->setText(_daAnnullare);
            _notaDaAnnullare->setVisible(!_daAnnullare.isEmpty());
        },
        [](const Errore&) {});
}

void _Dettaglio::_disegna() {
    // A redraw keeps where the cashier was: the scroll and the dishes' box.
    const int scorso = _area->verticalScrollBar()->value();
    const bool piattiAperti = _piatti && _piatti->aperto();
    auto* tela = tinta([] { return colori::bianco(); });
    tela->setObjectName(QStringLiteral("tela_dettaglio"));
    auto* colonna = new QVBoxLayout(tela);
    colonna->setContentsMargins(margini::foglio);
    colonna->setSpacing(spazio::normale);
    // Happens only before the first load: _applica never puts an empty view back into _vista.
    if (!_vista) {
        colonna->addStretch(1);
        colonna->addWidget(new Progresso(tela), 0, Qt::AlignCenter);
        colonna->addStretch(1);
        _area->setWidget(tela);
        return;
    }
    const DocumentoVista& v = *_vista;
    const Documento& d = v.documento;

    // 2. Name, number and badge.
    auto* testa = new QHBoxLayout;
    auto* nome = etichettaTitolo(_RigaDocumento::nomeDi(d), Testo::titoloScheda, tela);
    nome->setObjectName(QStringLiteral("nome_documento"));
    nome->setWordWrap(true);
    testa->addWidget(nome, 1);
    testa->addWidget(new _Stato(_statoVisibile(d), tela), 0, Qt::AlignVCenter);
    colonna->addLayout(testa);
    // What became of the kept document this detail showed, or followed here.
    _notaAccaduto = notaAvviso(_accaduto, Testo::secondario, QFont::Normal, tela);
    _notaAccaduto->setObjectName(QStringLiteral("accaduto"));
    _notaAccaduto->setVisible(!_accaduto.isEmpty());
    colonna->addWidget(_notaAccaduto);

    // 3. Date, time and closure.
    QString quando = dataDi(d.emessoIl) + QLatin1Char(' ') + _ora(d.emessoIl);
    // The closure number is added only when the record has one.
    if (d.rtNumeroZ) quando += QStringLiteral(" · chiusura n. ") + QString::number(*d.rtNumeroZ);
    auto* lineaQuando =
        etichetta(quando, Testo::secondario, colori::kTestoSecondario, QFont::Normal, tela);
    lineaQuando->setObjectName(QStringLiteral("quando"));
    colonna->addWidget(lineaQuando);
    // Printed, yet no record holds it: said here as the close's record says it.
    if (_senzaChiusura) {
        auto* senza =
            notaAvviso(esiti::dettaglioSenzaChiusura(d.tipo == kFattura, _senzaChiusura->first,
                                                     _senzaChiusura->second),
                       Testo::secondario, QFont::Normal, tela);
        senza->setObjectName(QStringLiteral("senza_chiusura"));
        colonna->addWidget(senza);
    }

    // 4. Table, covers, operator.
    QStringList dove{v.tavoloNome ? QStringLiteral("Tavolo ") + *v.tavoloNome
                                  : QStringLiteral("Banco")};
    if (d.coperti > 0) dove << testoCoperti(d.coperti);
    // A document that never reached the printer was made, not issued, by them.
    if (d.operatore && !d.operatore->isEmpty()) {
        // A document still to issue or being verified reads "creato da"; any other state reads
        // "emesso da".
        const bool creato = _daRiemettere(d) || documentoTenuto(d);
        dove << (creato ? QStringLiteral("creato da ") : QStringLiteral("emesso da ")) +
                    *d.operatore;
    }
    auto* lineaDove = etichetta(dove.join(QStringLiteral(" · ")), Testo::secondario,
                                colori::kTestoSecondario, QFont::Normal, tela);
    lineaDove->setObjectName(QStringLiteral("dove"));
    lineaDove->setWordWrap(true);
    colonna->addWidget(lineaDove);

    // A receipt an earlier attempt left on the printer, voided before this
    // document prints.
    _notaDaAnnullare = notaAvviso(_daAnnullare, Testo::secondario, QFont::Normal, tela);
    _notaDaAnnullare->setObjectName(QStringLiteral("da_annullare"));
    _notaDaAnnullare->setVisible(!_daAnnullare.isEmpty());
    colonna->addWidget(_notaDaAnnullare);

    // 5. The receipt a void annuls.
    if (v.rif) {
        QString testo = QStringLiteral("Annulla lo scontrino");
        if (v.rif->rtNumeroDoc)
            testo += QStringLiteral(" n. ") + QString::number(*v.rif->rtNumeroDoc);
        testo += QStringLiteral(" del ") + dataDi(v.rif->emessoIl) + QLatin1Char(' ') +
                 _ora(v.rif->emessoIl);
        colonna->addWidget(rossa(testo, tela));
    }
    // 6. The void that annuls this one.
    if (v.annullo) {
        colonna->addWidget(rossa(QStringLiteral("Annullato sulla RT il ") +
                                     dataDi(v.annullo->emessoIl) + QStringLiteral(" alle ") +
                                     _ora(v.annullo->emessoIl),
                                 tela));
    }
    // 7. The invoice's customer; an unreadable snapshot shows nothing.
    if (d.clienteJson) {
        const QJsonDocument json = QJsonDocument::fromJson(d.clienteJson->toUtf8());
        // Text that doesn't parse gives a null QJsonDocument, which is not an object, so the
        // customer lines are skipped and the rest of the page still shows.
        if (json.isObject()) {
            const QJsonObject cliente = json.object();
            const QJsonValue nomeCliente = cliente.value(QStringLiteral("ragione_sociale"));
            // A missing key gives an undefined value, which is not a string: each customer line
            // appears only when its own field is there.
            if (nomeCliente.isString())
                colonna->addWidget(
                    etichetta(nomeCliente.toString(), Testo::corpo, QFont::Bold, tela));
            const QJsonValue piva = cliente.value(QStringLiteral("partita_iva"));
            if (piva.isString()) {
                colonna->addWidget(etichetta(QStringLiteral("P.IVA ") + piva.toString(),
                                             Testo::secondario, colori::kTestoSecondario,
                                             QFont::Normal, tela));
            }
        }
    }

    // 8–9. The lines.
    colonna->addWidget(divisore(tela));
    if (v.aQuota()) {
        // A share has one line in place of the dishes, with the discount added back because it is
        // subtracted on its own line: a total of 900 with a discount of 100 shows 10,00, then
        // -1,00, then the total 9,00.
        colonna->addLayout(rigaImporto(v.nomeQuota(), euro(d.totaleCent + d.scontoCent), tela));
    } else {
        for (const RigaDocumento& r : v.righe) {
            // A zero amount counts as a gift only when the dish has a price; a dish priced at zero
            // shows its zero amount.
            const QString importo = r.importoCent == 0 && r.prezzoCent != 0
                                        ? QStringLiteral("omaggio")
                                        : euro(r.importoCent);
            colonna->addLayout(rigaImporto(qta(r.quantita) + QStringLiteral(" × ") + r.descrizione,
                                           importo, tela));
        }
        if (d.totaleCopertoCent > 0) {
            colonna->addLayout(
                rigaImporto(QString::number(d.coperti) + QStringLiteral(" × Coperto"),
                            euro(d.totaleCopertoCent), tela));
        }
    }
    if (d.scontoCent > 0)
        colonna->addLayout(
            rigaImporto(QStringLiteral("Sconto"), QStringLiteral("-") + euro(d.scontoCent), tela));

    // 10. Total.
    colonna->addWidget(divisore(tela));
    auto* totale = new QHBoxLayout;
    totale->addWidget(etichettaTitolo(QStringLiteral("Totale"), Testo::titoloScheda, tela), 1);
    auto* importo =
        etichettaTitolo(euro(d.totaleCent) + QStringLiteral(" €"), Testo::titoloScheda, tela);
    importo->setObjectName(QStringLiteral("totale_documento"));
    totale->addWidget(importo);
    colonna->addLayout(totale);

    // 11. Payments.
    for (const auto& [pagamento, modalita] : v.pagamenti) {
        colonna->addLayout(rigaImporto(modalita.descrizione, euro(pagamento.importoCent), tela,
                                       Testo::secondario, colori::kTestoSecondario));
        // The change follows the payment it belongs to, and is left out when there is none.
        if (pagamento.restoCent > 0) {
            colonna->addLayout(rigaImporto(QStringLiteral("Resto"), euro(pagamento.restoCent), tela,
                                           Testo::secondario, colori::kTestoSecondario));
        }
    }

    // 12. The whole order behind a share.
    if (v.aQuota() && v.comanda && !v.comanda->righe.isEmpty()) {
        colonna->addSpacing(spazio::stretto);
        _piatti = new _PiattiConto(*v.comanda, tela);
        _piatti->setAperto(piattiAperti);
        colonna->addWidget(_piatti);
    }

    // 13. The actions.
    colonna->addSpacing(spazio::medio);
    // The buttons are made anew on the page's own canvas at each redraw, so they match the
    // document just loaded and go away with that canvas.
    colonna->addWidget(_azioni->bottoni(tela));
    colonna->addStretch(1);
    _area->setWidget(tela);
    // Restored only once the new content is in place. The scroll bar limits the value to its
    // range, so a shorter page can't be scrolled past its end.
    if (scorso > 0) _area->verticalScrollBar()->setValue(scorso);
}

}  // namespace tavolex::ui
