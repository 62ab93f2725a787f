#include "screens/listino/elenco_prodotti.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "screens/listino/regole_listino.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

constexpr int kSpazio = spazio::normale;

// Sets a label's colour now (its state changed, not the palette).
void tingi(QLabel* etichetta, const QColor& colore) {
    // Inside a button a label would paint in the button's text role.
    etichetta->setForegroundRole(QPalette::WindowText);
    QPalette p = etichetta->palette();
    if (p.color(QPalette::WindowText) == colore) return;
    p.setColor(QPalette::WindowText, colore);
    etichetta->setPalette(p);
}

// The wine glass before a wine's name.
class Bicchiere : public QWidget {
public:
    explicit Bicchiere(QWidget* parent) : QWidget(parent) {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        disegnaIcona(p, rect(), Icona::wineBar, QColor::fromRgba(C.petrolio));
    }
};

}  // namespace

// ---- RigaProdotto

RigaProdotto::RigaProdotto(std::shared_ptr<const AzioniRigaListino> azioni, QWidget* parent)
    : QAbstractButton(parent),
      _azioni(std::move(azioni)),
      _stella(new BottoneIcona(
          Icona::starBorder, QStringLiteral("Metti nei preferiti"),
          [this] {
              return QColor::fromRgba(_scheda.prodotto.preferito == 1 ? colori::kPreferito
                                                                      : colori::kPreferitoSpento);
          },
          this)),
      _bicchiere(new Bicchiere(this)),
      _descrizione(new EtichettaUnaRiga(this)),
      _dettagli(new EtichettaUnaRiga(this)),
      _prezzo(new QLabel(this)),
      _prezzoSotto(new QLabel(this)),
      _interruttore(new Interruttore(this)) {
    setObjectName(QStringLiteral("riga_prodotto"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kAltezza);

    QFont f = font();
    f.setPixelSize(Testo::evidenza.px);
    f.setWeight(QFont::Bold);
    _descrizione->setFont(f);
    _prezzo->setFont(f);
    _prezzo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The price keeps its width; all the room left goes to the name.
    _prezzo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    _descrizione->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    f.setPixelSize(Testo::secondario.px);
    _prezzoSotto->setFont(f);
    _prezzoSotto->hide();
    f.setPixelSize(Testo::didascalia.px);
    f.setWeight(QFont::Normal);
    _dettagli->setFont(f);
    tingi(_dettagli, colori::testoSecondario());
    for (QWidget* w : {static_cast<QWidget*>(_descrizione), static_cast<QWidget*>(_dettagli),
                       static_cast<QWidget*>(_prezzo), static_cast<QWidget*>(_prezzoSotto)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _interruttore->setAccessibleName(QStringLiteral("Attivo"));

    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(spazio::ridotto, 0, spazio::medio, 0);
    fila->setSpacing(spazio::normale);
    fila->addWidget(_stella);
    fila->addWidget(_bicchiere);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    testi->addStretch(1);
    testi->addWidget(_descrizione);
    auto* sotto = new QHBoxLayout;
    sotto->setSpacing(spazio::normale);
    sotto->addWidget(_prezzoSotto);
    sotto->addWidget(_dettagli, 1);
    testi->addLayout(sotto);
    testi->addStretch(1);
    fila->addLayout(testi, 1);
    fila->addWidget(_prezzo);
    fila->addWidget(_interruttore);

    // Star and switch write through the screen; the row shows what the
    // watched list then delivers. A tap on either never reaches the row.
    connect(_stella, &QAbstractButton::clicked, this, [this] {
        if (!_vuota && _azioni->preferito) _azioni->preferito(_scheda);
    });
    connect(_interruttore, &QAbstractButton::clicked, this, [this] {
        if (!_vuota && _azioni->attivo) _azioni->attivo(_scheda);
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!_vuota && _azioni->tocca) _azioni->tocca(_scheda);
    });
}

void RigaProdotto::imposta(const ProdottoScheda& scheda) {
    if (!_vuota && scheda == _scheda) return;
    _vuota = false;
    _scheda = scheda;
    const Prodotto& p = scheda.prodotto;
    const bool attivo = p.attivo == 1;
    const bool preferito = p.preferito == 1;
    _stella->setIcona(
        preferito ? Icona::star : Icona::starBorder,
        preferito ? QStringLiteral("Togli dai preferiti") : QStringLiteral("Metti nei preferiti"));
    _bicchiere->setVisible(scheda.vino.has_value());
    _descrizione->setText(p.descrizione);
    tingi(_descrizione, attivo ? colori::testo() : colori::testoSecondario());
    _dettagli->setText(listino::rigaProdotto(scheda));
    _prezzo->setText(euro(p.prezzoCent) + QStringLiteral(" €"));
    _prezzo->setMinimumWidth(_prezzo->fontMetrics().horizontalAdvance(_prezzo->text()) + 4);
    _prezzoSotto->setText(_prezzo->text());
    const QColor colorePrezzo = attivo ? QColor::fromRgba(C.petrolio) : colori::testoSecondario();
    tingi(_prezzo, colorePrezzo);
    tingi(_prezzoSotto, colorePrezzo);
    _interruttore->setChecked(attivo);
    setAccessibleName(p.descrizione);
    disponiPrezzo();
}

void RigaProdotto::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const bool stretta = width() < kStretta;
    if (stretta == _stretta) return;
    _stretta = stretta;
    disponiPrezzo();
}

void RigaProdotto::disponiPrezzo() {
    _prezzo->setVisible(!_stretta);
    _prezzoSotto->setVisible(_stretta);
    _dettagli->setVisible(!_dettagli->text().isEmpty());
}

QString RigaProdotto::descrizione() const {
    return _descrizione->text();
}

QString RigaProdotto::dettagli() const {
    return _dettagli->isVisibleTo(this) ? _dettagli->text() : QString();
}

QString RigaProdotto::prezzo() const {
    return _prezzo->text();
}

bool RigaProdotto::calice() const {
    return _bicchiere->isVisibleTo(this);
}

void RigaProdotto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    disegnaRiquadro(p, r, 14, colori::bianco(), QColor::fromRgba(C.linea));
    if (isDown()) disegnaRiquadro(p, r, 14, colori::premuto());
}

// ---- ElencoListino

ElencoListino::ElencoListino(AzioniRigaListino azioni, QWidget* parent)
    : QScrollArea(parent),
      _azioni(std::make_shared<const AzioniRigaListino>(std::move(azioni))),
      _tela(new QWidget),
      _vuoto(etichetta({}, Testo::corpo, colori::kTestoSecondario, QFont::Normal, this)) {
    setObjectName(QStringLiteral("elenco_prodotti"));
    listaAMano(this, _tela);
    _vuoto->setObjectName(QStringLiteral("prodotti_vuoto"));
    _vuoto->setAlignment(Qt::AlignCenter);
    aCapo(_vuoto);
    _vuoto->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { disponi(); });
}

void ElencoListino::setMargini(const QMargins& margini) {
    _margini = margini;
    disponi();
}

void ElencoListino::svuota() {
    // The rows stay where they are, out of sight: the next list, often the
    // same products again, finds them ready.
    _prodotti.clear();
    _vuoto->hide();
    _tela->hide();
}

void ElencoListino::imposta(const QList<ProdottoScheda>& prodotti, const QString& testoVuoto) {
    _prodotti = prodotti;
    const int n = static_cast<int>(_prodotti.size());
    // Rows past the new end wait; the others show their index's product.
    for (auto it = _attive.begin(); it != _attive.end();) {
        if (it.key() >= n) {
            it.value()->hide();
            _libere.append(it.value());
            it = _attive.erase(it);
        } else {
            it.value()->imposta(_prodotti.at(it.key()));
            ++it;
        }
    }
    _vuoto->setText(testoVuoto);
    _vuoto->setVisible(n == 0 && !testoVuoto.isEmpty());
    _tela->show();
    disponi();
}

QList<RigaProdotto*> ElencoListino::righe() const {
    if (_tela->isHidden()) return {};
    QList<int> indici = _attive.keys();
    std::sort(indici.begin(), indici.end());
    QList<RigaProdotto*> out;
    for (int i : indici) out.append(_attive.value(i));
    return out;
}

QString ElencoListino::testoVuoto() const {
    return _vuoto->isVisibleTo(this) ? _vuoto->text() : QString();
}

void ElencoListino::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    disponi();
}

int ElencoListino::passo() const {
    return RigaProdotto::kAltezza + kSpazio;
}

void ElencoListino::disponi() {
    const int n = static_cast<int>(_prodotti.size());
    const int larghezza = viewport()->width();
    const int alta = n == 0 ? 0 : _margini.top() + n * passo() - kSpazio + _margini.bottom();
    _tela->resize(larghezza, std::max(alta, viewport()->height()));
    _vuoto->setGeometry(viewport()->geometry().adjusted(24, 0, -24, 0));

    // The rows in sight, and two more each side so a scroll step finds them ready.
    const int cima = verticalScrollBar()->value() - _margini.top();
    const int primo = std::max(0, cima / passo() - 2);
    const int ultimo = std::min(n - 1, (cima + viewport()->height()) / passo() + 2);
    for (auto it = _attive.begin(); it != _attive.end();) {
        if (it.key() < primo || it.key() > ultimo) {
            it.value()->hide();
            _libere.append(it.value());
            it = _attive.erase(it);
        } else {
            ++it;
        }
    }
    const int larghezzaRiga = std::max(0, larghezza - _margini.left() - _margini.right());
    for (int i = primo; i <= ultimo; ++i) {
        RigaProdotto* riga = _attive.value(i);
        if (riga == nullptr) {
            riga = _libere.isEmpty() ? new RigaProdotto(_azioni, _tela) : _libere.takeLast();
            riga->imposta(_prodotti.at(i));
            _attive.insert(i, riga);
        }
        riga->setGeometry(_margini.left(), _margini.top() + i * passo(), larghezzaRiga,
                          RigaProdotto::kAltezza);
        riga->show();
    }
}

}  // namespace tavolex::ui
