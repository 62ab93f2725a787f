#include "screens/sala/sala_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "screens/banco/banco.h"
#include "ui/bottone_icona.h"
#include "screens/sala/menu_sala.h"
#include "screens/sala/piantina_sala.h"
#include "screens/sala/schede.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/widgets.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// A destructive confirmation: "Annulla" answers false, the red "Elimina"
// true, and closing it any other way false.
QFuture<bool> confermaElimina(Navigatore& navigatore, const QString& titolo, const QString& testo) {
    return chiediConferma(navigatore, {titolo, testo, QStringLiteral("Elimina"), true});
}

// The edit mode's last tile of the phone grid.
class NuovoTavolo : public QAbstractButton {
public:
    explicit NuovoTavolo(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Nuovo tavolo"));
        setAccessibleName(QStringLiteral("Nuovo tavolo"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(5, 5, -5, -5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(C.fondoScuro));
        p.drawRoundedRect(r, 16, 16);
        if (isDown()) {
            p.setBrush(colori::premuto());
            p.drawRoundedRect(r, 16, 16);
        }
        const QColor accento = QColor::fromRgba(C.petrolio);
        disegnaIcona(p, QRectF(r.center().x() - 16, r.center().y() - 26, 32, 32), Icona::add,
                     accento);
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(accento);
        p.drawText(QRectF(r.left(), r.center().y() + 8, r.width(), 22), Qt::AlignCenter, text());
    }
};

}  // namespace

// The phone grid: 3 columns of compact tiles, 1.05 times as wide as high.
class GrigliaTavoli : public QScrollArea {
public:
    GrigliaTavoli(std::function<void(const TavoloStato&)> tocca, std::function<void()> nuovo,
                  QWidget* parent = nullptr)
        : QScrollArea(parent), _tocca(std::move(tocca)), _nuovo(std::move(nuovo)) {
        setObjectName(QStringLiteral("griglia"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        _tela = tinta([] { return QColor::fromRgba(C.fondo); });
        setWidget(_tela);
        viewport()->setAutoFillBackground(false);
        scorrimentoTouch(this);
    }

    void imposta(const QList<TavoloStato>& stati, bool modifica) {
        _stati = stati;
        _modifica = modifica;
        // The tiles are reused by position; a tile reports its position.
        const TavoloTile::Vista vista{false, true, modifica, false, {}};
        while (_tessere.size() > _stati.size()) delete _tessere.takeLast();
        for (int i = 0; i < _stati.size(); ++i) {
            if (i < _tessere.size()) {
                _tessere[i]->imposta(_stati[i], vista);
                continue;
            }
            auto* t = new TavoloTile(
                _stati[i],
                [this, i] {
                    if (i < _stati.size() && _tocca) _tocca(_stati[i]);
                },
                vista, _tela);
            t->show();
            _tessere.append(t);
        }
        if (modifica && _nuovoTavolo == nullptr) {
            _nuovoTavolo = new NuovoTavolo(_tela);
            connect(_nuovoTavolo, &QAbstractButton::clicked, this, [this] {
                if (_nuovo) _nuovo();
            });
            _nuovoTavolo->show();
        } else if (!modifica && _nuovoTavolo != nullptr) {
            delete _nuovoTavolo;
            _nuovoTavolo = nullptr;
        }
        const bool vuota = _stati.isEmpty() && !modifica;
        if (vuota && _vuota == nullptr) {
            _vuota = new SalaVuota(
                QStringLiteral("Nessun tavolo in questa sala.\nTocca la matita per aggiungerne."),
                this);
            _vuota->setGeometry(rect());
            _vuota->show();
        } else if (!vuota && _vuota != nullptr) {
            delete _vuota;
            _vuota = nullptr;
        }
        disponi();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (_vuota != nullptr) _vuota->setGeometry(rect());
        disponi();
    }

private:
    void disponi() {
        constexpr int kColonne = 3;
        constexpr int kSpazio = 10;
        constexpr int kMargine = 16;
        const int larghezza = viewport()->width();
        const double cella = (larghezza - 2 * kMargine - (kColonne - 1) * kSpazio) / 3.0;
        const int alta = static_cast<int>(cella / 1.05);
        QList<QWidget*> celle;
        for (TavoloTile* t : _tessere) celle << t;
        if (_nuovoTavolo != nullptr) celle << _nuovoTavolo;
        int fondo = kMargine;
        for (int i = 0; i < celle.size(); ++i) {
            const int colonna = i % kColonne;
            const int riga = i / kColonne;
            const int x = kMargine + qRound(colonna * (cella + kSpazio));
            const int y = kMargine + riga * (alta + kSpazio);
            // The tile's shadow margin sits in the spacing around the cell.
            QRect g(x, y, qRound(cella), alta);
            g.adjust(-5, -5, 5, 5);
            celle[i]->setGeometry(g);
            fondo = y + alta + kMargine;
        }
        _tela->resize(larghezza, std::max(fondo, viewport()->height()));
    }

    std::function<void(const TavoloStato&)> _tocca;
    std::function<void()> _nuovo;
    QWidget* _tela;
    QList<TavoloStato> _stati;
    QList<TavoloTile*> _tessere;
    NuovoTavolo* _nuovoTavolo = nullptr;
    SalaVuota* _vuota = nullptr;
    bool _modifica = false;
};

SalaScreen::SalaScreen(ServiziSala servizi, Rotte& rotte, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _repo(_servizi.repo),
      _saleTavoli(_servizi.saleTavoli),
      _navigatore(_servizi.navigatore),
      _rotte(rotte),
      _sale(new Osservazione<QList<Sala>>(this)),
      _tablet(new SegueTablet(this)),
      _colonna(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("sala_screen"));
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    connect(_sale, &OsservazioneBase::arrivata, this, &SalaScreen::_suSale);
    connect(_tablet, &SegueTablet::cambiato, this, &SalaScreen::_ricostruisci);
    _repo.sale(_sale, _sale->suValore(), _sale->suErrore());
    _ricostruisci();
}

SalaScreen::~SalaScreen() = default;

void SalaScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

std::optional<qint64> SalaScreen::salaScelta() const {
    const Sala* s = _sala();
    return s != nullptr ? std::optional<qint64>(s->id) : std::nullopt;
}

const Sala* SalaScreen::_sala() const {
    if (!_sale->valore() || _sale->valore()->isEmpty()) return nullptr;
    const QList<Sala>& sale = *_sale->valore();
    for (const Sala& s : sale) {
        if (_salaScelta && s.id == *_salaScelta) return &s;
    }
    return &sale.first();
}

void SalaScreen::_suSale() {
    const Sala* sala = _sala();
    if (sala != nullptr && (_tavoli == nullptr || _tavoliDi != sala->id)) {
        _osservaTavoli(sala->id);
    }
    _ricostruisci();
}

void SalaScreen::_osservaTavoli(qint64 salaId) {
    // Deleting the old observation ends its watch.
    delete _tavoli;
    _tavoliDi = salaId;
    _tavoli = new Osservazione<QList<TavoloStato>>(this);
    connect(_tavoli, &OsservazioneBase::arrivata, this, &SalaScreen::_suTavoli);
    _repo.tavoli(_tavoli, salaId, _tavoli->suValore(), _tavoli->suErrore());
}

void SalaScreen::_suTavoli() {
    _aggiornaTavoli();
}

void SalaScreen::_suConti() {
    _aggiornaConti();
}

void SalaScreen::_ricostruisci() {
    // Later: the tap that asked for the rebuild may come from inside it.
    if (_corpo) {
        _colonna->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    // _schede stays: the new header takes the same tabs when they match.
    _conteggi = nullptr;
    _somma = nullptr;
    _piantina = nullptr;
    _griglia = nullptr;
    _elencoConti = nullptr;
    _totaleConti = nullptr;
    _riepilogoSala = nullptr;
    auto* corpo = new QWidget(this);
    _corpo = corpo;
    _colonna->addWidget(corpo);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    const Sala* sala = _sala();
    if (sala == nullptr) {
        colonna->addStretch(1);
        colonna->addWidget(new Progresso(corpo), 0, Qt::AlignCenter);
        colonna->addStretch(1);
        return;
    }
    const bool tablet = _tablet->tablet();
    colonna->addWidget(_testata(tablet));
    if (tablet) {
        auto* riga = new QHBoxLayout;
        riga->setContentsMargins(0, 0, 0, 0);
        riga->setSpacing(0);
        auto* piano = new QWidget(corpo);
        auto* pianoLayout = new QVBoxLayout(piano);
        pianoLayout->setContentsMargins(16, 16, 16, 16);
        SaleTavoliRepo* st = &_saleTavoli;
        _piantina = new PiantinaSala(
            [this](const TavoloStato& s) { _tocca(s); },
            [st](const Tavolo& t, QPointF posizione) { return st->spostaTavolo(t.id, posizione); },
            piano);
        pianoLayout->addWidget(_piantina);
        riga->addWidget(piano, 1);
        riga->addWidget(_modifica ? _pannelloModifica() : _contiAperti());
        colonna->addLayout(riga, 1);
        colonna->addWidget(_legenda());
    } else {
        _griglia = new GrigliaTavoli([this](const TavoloStato& s) { _tocca(s); },
                                     [this] { _nuovoTavolo(); }, corpo);
        colonna->addWidget(_griglia, 1);
    }
    _aggiornaTavoli();
    _aggiornaConti();
}

QWidget* SalaScreen::_testata(bool tablet) {
    auto* barra = new Barra(true, _corpo);
    barra->setObjectName(QStringLiteral("testata"));
    const QList<Sala>& sale = *_sale->valore();
    QStringList nomi;
    int scelta = -1;
    const Sala* sala = _sala();
    for (int i = 0; i < sale.size(); ++i) {
        nomi << sale[i].descrizione;
        if (sale[i].id == sala->id) scelta = i;
    }
    if (_schede && _schede->etichette() == nomi && _schede->larghezzaUguale() == !tablet) {
        // The same tabs move into the new header, so the chosen one fades
        // across once the header shows.
        if (auto* area = qobject_cast<QScrollArea*>(
                _schede->parentWidget() ? _schede->parentWidget()->parentWidget() : nullptr)) {
            area->takeWidget();
        }
        _schede->setParent(barra);
        _schede->show();
        QTimer::singleShot(0, _schede.data(),
                           [schede = _schede.data(), scelta] { schede->setSelezionato(scelta); });
    } else {
        _schede = new Segmenti(
            nomi, scelta, [this](int i) { _scegli(i); }, !tablet);
        _schede->setObjectName(QStringLiteral("schede_sale"));
    }
    _conteggi = etichetta({}, 14, coloreTestoSecondario, QFont::DemiBold);
    _conteggi->setObjectName(QStringLiteral("conteggi"));

    if (tablet) {
        auto* riga = new QHBoxLayout(barra);
        riga->setContentsMargins(16, 10, 16, 10);
        riga->setSpacing(16);
        // The tabs scroll sideways when they do not fit.
        auto* area = new QScrollArea(barra);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(_schede);
        area->setFixedHeight(_schede->sizeHint().height());
        area->viewport()->setAutoFillBackground(false);
        scorrimentoTouch(area);
        riga->addWidget(area, 1);
        if (_modifica) {
            riga->addWidget(new BottonePieno(
                QStringLiteral("Fine"), Icona::check, [this] { _esciModifica(); }, 48));
        } else {
            riga->addWidget(_conteggi);
            riga->addWidget(new BottoneBordo(
                QStringLiteral("Modifica sala"), Icona::edit, [this] { _entraModifica(); }, 48,
                coloreTesto, C.linea));
        }
        return barra;
    }

    auto* colonna = new QVBoxLayout(barra);
    colonna->setContentsMargins(12, 8, 12, 8);
    colonna->setSpacing(6);
    colonna->addWidget(_schede);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(8);
    if (_modifica) {
        riga->addWidget(etichettaTitolo(QStringLiteral("Modifica sala"), 18), 1);
        auto* menuSala = new MenuSala(
            sala->descrizione,
            {[this] { _nuovaSala(); }, [this] { _rinominaSala(); }, [this] { _eliminaSala(); }},
            barra);
        riga->addWidget(menuSala);
        riga->addWidget(new BottonePieno(
            QStringLiteral("Fine"), Icona::check, [this] { _esciModifica(); }, 44));
    } else {
        riga->addWidget(_conteggi, 1);
        _somma = etichetta({}, 15, coloreTesto, QFont::DemiBold);
        _somma->setObjectName(QStringLiteral("somma"));
        riga->addWidget(_somma);
        auto* matita = new BottoneIcona(
            Icona::edit, QStringLiteral("Modifica sala"),
            [] { return QColor::fromRgba(coloreTesto); }, barra);
        connect(matita, &QAbstractButton::clicked, this, [this] { _entraModifica(); });
        riga->addWidget(matita);
    }
    colonna->addLayout(riga);
    return barra;
}

QWidget* SalaScreen::_contiAperti() {
    if (_aperti == nullptr) {
        _aperti = new Osservazione<QList<TavoloStato>>(this);
        connect(_aperti, &OsservazioneBase::arrivata, this, &SalaScreen::_suConti);
        _repo.tavoliAperti(_aperti, _aperti->suValore(), _aperti->suErrore());
        _banco = new Osservazione<QList<ContoBanco>>(this);
        connect(_banco, &OsservazioneBase::arrivata, this, &SalaScreen::_suConti);
        _repo.contiBancoAperti(_banco, _banco->suValore(), _banco->suErrore());
    }
    auto* pannello = new Pannello(_corpo);
    pannello->setObjectName(QStringLiteral("conti_aperti"));
    pannello->setFixedWidth(300);
    auto* colonna = new QVBoxLayout(pannello);
    colonna->setContentsMargins(17, 16, 16, 16);
    colonna->setSpacing(12);
    auto* testa = new QHBoxLayout;
    testa->addWidget(etichettaTitolo(QStringLiteral("Conti aperti"), 20), 1);
    _totaleConti = etichetta({}, 16, coloreTesto, QFont::DemiBold);
    _totaleConti->setObjectName(QStringLiteral("totale_conti"));
    testa->addWidget(_totaleConti);
    colonna->addLayout(testa);

    auto* area = new QScrollArea(pannello);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(area);
    _elencoConti = tinta([] { return colori::bianco(); });
    _elencoConti->setObjectName(QStringLiteral("elenco_conti"));
    auto* righe = new QVBoxLayout(_elencoConti);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setSpacing(8);
    area->setWidget(_elencoConti);
    colonna->addWidget(area, 1);

    colonna->addWidget(new BottonePieno(
        QStringLiteral("Vendita al banco"), Icona::shoppingBag,
        [this] { dopo(this, _rotte.apriBanco(this), [] {}); },
        56));
    return pannello;
}

QWidget* SalaScreen::_pannelloModifica() {
    auto* pannello = new Pannello(_corpo);
    pannello->setObjectName(QStringLiteral("pannello_modifica"));
    pannello->setFixedWidth(300);
    auto* colonna = new QVBoxLayout(pannello);
    colonna->setContentsMargins(17, 16, 16, 16);
    colonna->setSpacing(12);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Modifica sala"), 20));
    auto* spiega = etichetta(
        QStringLiteral(
            "Trascina un tavolo per spostarlo. Toccalo per cambiare nome, coperti, forma o sala."),
        14, coloreTestoSecondario);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    colonna->addWidget(new BottonePieno(
        QStringLiteral("Nuovo tavolo"), Icona::add, [this] { _nuovoTavolo(); }, 56));
    auto* linea = new QFrame(pannello);
    linea->setFrameShape(QFrame::HLine);
    linea->setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgba(C.linea).name()));
    colonna->addWidget(linea);
    auto* nome = etichettaTitolo(_sala()->descrizione, 18);
    nome->setObjectName(QStringLiteral("nome_sala"));
    colonna->addWidget(nome);
    _riepilogoSala = etichetta({}, 14, coloreTestoSecondario);
    _riepilogoSala->setObjectName(QStringLiteral("riepilogo_sala"));
    colonna->addWidget(_riepilogoSala);
    auto* coppia = new QHBoxLayout;
    coppia->setSpacing(8);
    coppia->addWidget(new BottoneBordo(
        QStringLiteral("Rinomina"), [this] { _rinominaSala(); }, 48, coloreTesto,
        BottoneBordo::kBordoNeutro));
    coppia->addWidget(new BottoneBordo(
        QStringLiteral("Elimina"), [this] { _eliminaSala(); }, 48, colori::kErrore, colori::kBordoElimina));
    colonna->addLayout(coppia);
    colonna->addWidget(new BottoneBordo(
        QStringLiteral("Nuova sala"), [this] { _nuovaSala(); }, 48, coloreTesto,
        BottoneBordo::kBordoNeutro));
    colonna->addStretch(1);
    auto* nota =
        etichetta(QStringLiteral("Le modifiche si salvano subito."), 13, coloreTestoSecondario);
    nota->setAlignment(Qt::AlignCenter);
    colonna->addWidget(nota);
    return pannello;
}

QWidget* SalaScreen::_legenda() {
    auto* barra = new Barra(false, _corpo);
    barra->setObjectName(QStringLiteral("legenda"));
    barra->setFixedHeight(56);
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(16, 0, 16, 0);
    riga->setSpacing(20);
    // One swatch with its label.
    class Campione : public QWidget {
    public:
        Campione(std::function<QColor()> colore, bool bordo, QWidget* parent)
            : QWidget(parent), _colore(std::move(colore)), _bordo(bordo) {
            setFixedSize(18, 18);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(_colore());
            if (_bordo) {
                p.setPen(QPen(QColor::fromRgba(colori::kBordoLibero), 2));
                p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
            } else {
                p.setPen(Qt::NoPen);
                p.drawRoundedRect(rect(), 5, 5);
            }
        }

    private:
        std::function<QColor()> _colore;
        bool _bordo;
    };
    const auto voce = [&](std::function<QColor()> colore, const QString& testo, bool bordo) {
        auto* coppia = new QHBoxLayout;
        coppia->setSpacing(8);
        coppia->addWidget(new Campione(std::move(colore), bordo, barra));
        coppia->addWidget(etichetta(testo, 13, coloreTesto, QFont::DemiBold));
        riga->addLayout(coppia);
    };
    voce([] { return colori::bianco(); }, QStringLiteral("Libero"), true);
    voce([] { return QColor::fromRgba(C.petrolio); }, QStringLiteral("Occupato"), false);
    voce([] { return QColor::fromRgba(colori::kAmbra); }, QStringLiteral("Preconto stampato"), false);
    riga->addStretch(1);
    riga->addWidget(etichetta(
        _modifica ? QStringLiteral("Trascina un tavolo per spostarlo · toccalo per modificarlo")
                  : QStringLiteral("Tocca un tavolo per aprire la comanda"),
        13, coloreTestoSecondario));
    return barra;
}

void SalaScreen::_aggiornaTavoli() {
    const QList<TavoloStato> stati =
        _tavoli != nullptr && _tavoli->valore() ? *_tavoli->valore() : QList<TavoloStato>{};
    int liberi = 0;
    int occupati = 0;
    int alConto = 0;
    qint64 somma = 0;
    qint64 coperti = 0;
    for (const TavoloStato& s : stati) {
        if (!s.comandaId) {
            ++liberi;
        } else if (s.preconto()) {
            ++alConto;
        } else {
            ++occupati;
        }
        somma += s.totaleCent;
        coperti += s.tavolo.coperti.value_or(0);
    }
    if (_conteggi) {
        _conteggi->setText(QStringLiteral("%1 liberi · %2 occupati · %3 al conto")
                               .arg(liberi)
                               .arg(occupati)
                               .arg(alConto));
    }
    if (_somma) _somma->setText(euro(somma) + QStringLiteral(" €"));
    if (_riepilogoSala) {
        _riepilogoSala->setText(
            QStringLiteral("%1 %2 · %3 coperti")
                .arg(stati.size())
                .arg(stati.size() == 1 ? QStringLiteral("tavolo") : QStringLiteral("tavoli"))
                .arg(coperti));
    }
    if (_piantina) _piantina->imposta(stati, _modifica);
    if (_griglia) _griglia->imposta(stati, _modifica);
}

void SalaScreen::_aggiornaConti() {
    if (!_elencoConti || _aperti == nullptr) return;
    const QList<TavoloStato> tavoli = _aperti->valore().value_or(QList<TavoloStato>{});
    const QList<ContoBanco> banco = _banco->valore().value_or(QList<ContoBanco>{});
    const bool piuSale = _sale->valore() && _sale->valore()->size() > 1;
    if (_contiDi == _elencoConti && tavoli == _contiTavoli && banco == _contiBanco &&
        piuSale == _contiConSale) {
        return;
    }
    _contiDi = _elencoConti;
    _contiTavoli = tavoli;
    _contiBanco = banco;
    _contiConSale = piuSale;
    auto* righe = static_cast<QVBoxLayout*>(_elencoConti->layout());
    while (QLayoutItem* item = righe->takeAt(0)) {
        delete item->widget();
        delete item;
    }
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
                dopo(this,
                     eliminaConto(this, _serviziBanco(), id,
                                  QStringLiteral("Il conto del tavolo ") + nome, cent),
                     [](bool) {});
            },
            _elencoConti);
        righe->addWidget(riga);
    }
    for (const ContoBanco& b : banco) {
        totale += b.totaleCent;
        const qint64 id = b.comandaId;
        const qint64 cent = b.totaleCent;
        auto* riga = new RigaContoBanco(
            b,
            [this, id] { dopo(this, apriContoBanco(this, _rotte, id), [] {}); },
            [this, id, cent] {
                dopo(this,
                     eliminaConto(this, _serviziBanco(), id, QStringLiteral("Il conto al banco"),
                                  cent),
                     [](bool) {});
            },
            _elencoConti);
        righe->addWidget(riga);
    }
    if (tavoli.isEmpty() && banco.isEmpty()) {
        auto* nessuno = etichetta(QStringLiteral("Nessun conto aperto."), 14, coloreTestoSecondario,
                                  QFont::Normal, _elencoConti);
        righe->addWidget(nessuno);
    }
    righe->addStretch(1);
    if (_totaleConti) _totaleConti->setText(euro(totale) + QStringLiteral(" €"));
}

void SalaScreen::_tocca(const TavoloStato& stato) {
    if (_modifica) {
        _schedaTavolo(stato);
    } else {
        _apri(stato);
    }
}

void SalaScreen::_apri(const TavoloStato& stato) {
    // The routes cancel the order, once its page has closed, if it was left empty.
    const auto apriPagina = [this](qint64 id) { dopo(this, _rotte.apriComanda(id), [] {}); };
    if (stato.comandaId) {
        apriPagina(*stato.comandaId);
        return;
    }
    const qint64 tavoloId = stato.tavolo.id;
    dopo(this,
         chiediCoperti(_navigatore, static_cast<int>(stato.tavolo.coperti.value_or(2)),
                       QStringLiteral("Tavolo ") + stato.tavolo.descrizione),
         [this, tavoloId, apriPagina](const std::optional<int>& coperti) {
             if (!coperti) return;
             dopo(this, _repo.apriComanda(*coperti, tavoloId), apriPagina);
         });
}

ServiziBanco SalaScreen::_serviziBanco() const {
    return {_repo, _servizi.navigatore, _servizi.permesso, _servizi.pendenti};
}

void SalaScreen::_entraModifica() {
    dopo(this, _servizi.permesso(Permesso::gestione), [this](bool concesso) {
        if (!concesso) return;
        _modifica = true;
        _ricostruisci();
    });
}

void SalaScreen::_esciModifica() {
    _modifica = false;
    _ricostruisci();
}

void SalaScreen::_scegli(int indice) {
    if (!_sale->valore() || indice < 0 || indice >= _sale->valore()->size()) return;
    const qint64 id = _sale->valore()->at(indice).id;
    _salaScelta = id;
    if (_tavoliDi != id) _osservaTavoli(id);
    _ricostruisci();
}

void SalaScreen::_nuovaSala() {
    dopo(this, apriSchedaSala(_navigatore, _saleTavoli, std::nullopt),
         [this](const std::optional<qint64>& id) {
             if (!id) return;
             _salaScelta = *id;
             _suSale();
         });
}

void SalaScreen::_rinominaSala() {
    const Sala* sala = _sala();
    if (sala == nullptr) return;
    dopo(this, apriSchedaSala(_navigatore, _saleTavoli, *sala),
         [this](const std::optional<qint64>& id) {
             if (!id) return;
             _salaScelta = *id;
             _suSale();
         });
}

void SalaScreen::_eliminaSala() {
    const Sala* sala = _sala();
    if (sala == nullptr) return;
    const qint64 id = sala->id;
    const QString nome = sala->descrizione;
    const qsizetype n = _tavoli != nullptr && _tavoli->valore() ? _tavoli->valore()->size() : 0;
    const QString testo =
        n > 0 ? QStringLiteral(
                    "Con la sala si tolgono anche i suoi %1 tavoli. I conti già fatti "
                    "restano.")
                    .arg(n)
              : QStringLiteral("La sala non ha tavoli.");
    dopo(this,
         confermaElimina(_navigatore, QStringLiteral("Eliminare \"%1\"?").arg(nome), testo),
         [this, id, nome](bool si) {
             if (!si) return;
             // A refusal shows as the kit's rule says (the snack bar, error colour).
             dopo(this, _saleTavoli.eliminaSala(id), [this, nome] {
                 _messaggio(QStringLiteral("Sala \"%1\" eliminata.").arg(nome));
             });
         });
}

void SalaScreen::_nuovoTavolo() {
    const Sala* sala = _sala();
    if (sala == nullptr) return;
    const qint64 salaId = sala->id;
    dopo(this, _saleTavoli.prossimoNome(), [this, salaId](const QString& nome) {
        DatiSchedaTavolo dati;
        dati.salaId = salaId;
        dati.sale = _sale->valore().value_or(QList<Sala>{});
        dati.nomeProposto = nome;
        dopo(this, apriSchedaTavolo(_navigatore, _saleTavoli, dati),
             [this](const std::optional<QString>& messaggio) {
                 if (messaggio) _messaggio(*messaggio);
             });
    });
}

void SalaScreen::_schedaTavolo(const TavoloStato& stato) {
    const Sala* sala = _sala();
    if (sala == nullptr) return;
    DatiSchedaTavolo dati;
    dati.tavolo = stato.tavolo;
    dati.salaId = sala->id;
    dati.sale = _sale->valore().value_or(QList<Sala>{});
    dati.aperto = stato.comandaId.has_value();
    dopo(this, apriSchedaTavolo(_navigatore, _saleTavoli, dati),
         [this](const std::optional<QString>& messaggio) {
             if (messaggio) _messaggio(*messaggio);
         });
}

void SalaScreen::_messaggio(const QString& testo) {
    _navigatore.avvisi()->nascondi();
    _navigatore.avvisi()->mostra(testo);
}

}  // namespace tavolex::ui
