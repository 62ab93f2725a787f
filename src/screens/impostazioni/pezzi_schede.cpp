/*
 * Holds the pieces that the settings cards and lists are built from: the card's frame, the list
 * row and the row with a check mark. A card fills the frame's form first, then calls chiudiModulo
 * so that the error text lands below the fields, and then adds the buttons. The rows are buttons
 * made of labels that let the mouse through, and they leave the meaning of a click to their owner.
 */
#include "screens/impostazioni/pezzi_schede.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/area_modulo.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/pulsante_accento.h"
#include "ui/pulsante_annulla.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// Side of the square the check mark is painted in. kRientroTesto counts it in, so a larger mark
// moves the text along with it.
constexpr int kMarca = 22;
// The text of a check row starts past its mark.
constexpr int kRientroTesto = spazio::normale + kMarca + spazio::comodo;

}  // namespace

// ---- _CorpoScheda

_CorpoScheda::_CorpoScheda(const QString& titolo, int larghezza, bool erroreInGrassetto,
                           QWidget* parent)
    : QWidget(parent) {
    setMaximumWidth(larghezza);
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->setSpacing(spazio::normale);
    auto* testa = etichettaTitolo(titolo, Testo::titoloScheda);
    testa->setObjectName(QStringLiteral("titolo_scheda"));
    _aCapo(testa);
    esterno->addWidget(testa);
    esterno->addSpacing(spazio::normale);

    auto* modulo = new QWidget;
    _modulo = new QVBoxLayout(modulo);
    _modulo->setContentsMargins(0, 0, 0, 0);
    _modulo->setSpacing(spazio::normale);
    // Created here without a parent and placed only by chiudiModulo. Until then showing it would
    // open it as a window of its own, so that call must come before any error.
    _errore = etichetta({}, Testo::secondario, colori::kErrore,
                        erroreInGrassetto ? QFont::Bold : QFont::Normal);
    _errore->setObjectName(QStringLiteral("errore_scheda"));
    _aCapo(_errore);
    _errore->hide();
    _area = new AreaModulo(modulo, larghezza);
    // The stretch gives the spare height to the form's area, while the title and the buttons stay
    // outside it and do not scroll away.
    esterno->addWidget(_area, 1);

    esterno->addSpacing(spazio::normale);
    _pulsanti = new QHBoxLayout;
    _pulsanti->setSpacing(spazio::normale);
    esterno->addLayout(_pulsanti);
}

void _CorpoScheda::chiudiModulo() {
    _modulo->addWidget(_errore);
}

void _CorpoScheda::pulsantiSalva(std::function<void()> salva, std::function<void()> elimina) {
    // An empty function means no delete button. When present it comes first, and the stretch after
    // it pushes cancel and save to the other side.
    if (elimina) _pulsanti->addWidget(_bottoneElimina(std::move(elimina)));
    _pulsanti->addStretch(1);
    _pulsanti->addWidget(pulsanteAnnulla(this));
    auto* bottone = new PulsanteAccento(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno);
    bottone->setObjectName(QStringLiteral("salva"));
    connect(bottone, &QAbstractButton::clicked, this, std::move(salva));
    _pulsanti->addWidget(bottone);
}

RigaInterruttore* _CorpoScheda::rigaAttivo(const QString& sottotitolo,
                                           std::function<void()> tocco) {
    auto* riga = new RigaInterruttore(QStringLiteral("Attivo"), sottotitolo);
    riga->setObjectName(QStringLiteral("attivo"));
    connect(riga, &QAbstractButton::clicked, this, std::move(tocco));
    _modulo->addWidget(riga);
    // The layout owns the row. The caller keeps the pointer to set the switch, since the click
    // only runs tocco.
    return riga;
}

void _CorpoScheda::mostraErrore(const QString& messaggio) {
    _errore->setText(messaggio);
    _errore->setVisible(!messaggio.isEmpty());
    // An empty message only clears and hides the label; there is nothing to scroll to.
    if (messaggio.isEmpty()) return;
    // The label has just been shown and has no valid place until the layout runs. Without forcing
    // that now, the scroll would aim at its old position.
    _area->widget()->layout()->activate();
    _area->ensureWidgetVisible(_errore);
}

QString _CorpoScheda::errore() const {
    // isVisible also needs the ancestors to be visible, so a card that is not on screen reports no
    // error even if a text is set.
    return _errore->isVisible() ? _errore->text() : QString();
}

// ---- _RigaElenco

_RigaElenco::_RigaElenco(QWidget* inizio, const QString& titolo, QRgb coloreTitolo,
                         const QString& riga, bool tocca, QWidget* parent)
    : QAbstractButton(parent), _tocca(tocca) {
    // The labels below show the title; the button's own text is never painted here, but callers
    // can still read it through text().
    setText(titolo);
    setAccessibleName(titolo);
    // Without tocca the row takes no focus, shows no arrow and paints no pressed state, yet as a
    // button it still emits clicked. The owner decides by connecting the signal or not.
    setFocusPolicy(tocca ? Qt::StrongFocus : Qt::NoFocus);
    if (tocca) setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(spazio::stretto, spazio::ridotto, spazio::stretto, spazio::ridotto);
    fila->setSpacing(spazio::medio);
    // The row takes over the widget it is given, which is destroyed along with it.
    inizio->setParent(this);
    // Lets presses fall through to the button; otherwise the child would receive them first. The
    // labels and the arrow are set the same way.
    inizio->setAttribute(Qt::WA_TransparentForMouseEvents);
    fila->addWidget(inizio, 0, Qt::AlignVCenter);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    auto* nome = etichetta(titolo, Testo::evidenza, coloreTitolo, QFont::Bold, this);
    _aCapo(nome);
    nome->setAttribute(Qt::WA_TransparentForMouseEvents);
    testi->addWidget(nome);
    _riga = etichetta(riga, Testo::didascalia, colori::kTestoSecondario, QFont::Normal, this);
    _riga->setObjectName(QStringLiteral("riga_elenco"));
    _aCapo(_riga);
    _riga->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty second line is hidden, so that it takes up no height and the title stays centred.
    _riga->setVisible(!riga.isEmpty());
    testi->addWidget(_riga);
    fila->addLayout(testi, 1);
    if (tocca) {
        auto* freccia = new QLabel(testoIcona(Icona::chevronRight), this);
        freccia->setObjectName(QStringLiteral("chevron"));
        freccia->setFont(fontIcone(24));
        colora(freccia, [] { return colori::testoSecondario(); });
        freccia->setAttribute(Qt::WA_TransparentForMouseEvents);
        fila->addWidget(freccia, 0, Qt::AlignVCenter);
    }
}

QString _RigaElenco::riga() const {
    return _riga->text();
}

void _RigaElenco::paintEvent(QPaintEvent*) {
    if (!_tocca || !isDown()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colori::premuto(10));
    p.drawRoundedRect(rect(), 10, 10);
}

// ---- _RigaSpunta

_RigaSpunta::_RigaSpunta(Forma forma, const QString& titolo, const QString& spiegazione,
                         QWidget* parent)
    : QAbstractButton(parent), _forma(forma) {
    // A click flips the mark before clicked is emitted. Owners that keep the state elsewhere have
    // to set it again with setChecked.
    setCheckable(true);
    setText(titolo);
    setAccessibleName(titolo);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kBersaglioMinimo);
    auto* testi = new QVBoxLayout(this);
    testi->setContentsMargins(kRientroTesto, spazio::ridotto, spazio::stretto, spazio::ridotto);
    testi->setSpacing(spazio::fine);
    auto* nome = etichetta(titolo, Testo::corpo, QFont::Bold, this);
    _aCapo(nome);
    nome->setAttribute(Qt::WA_TransparentForMouseEvents);
    testi->addWidget(nome);
    auto* riga =
        etichetta(spiegazione, Testo::didascalia, colori::kTestoSecondario, QFont::Normal, this);
    _aCapo(riga);
    riga->setAttribute(Qt::WA_TransparentForMouseEvents);
    testi->addWidget(riga);
}

void _RigaSpunta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(10));
        p.drawRoundedRect(rect(), 10, 10);
    }
    // Set after the pressed background, so it fades only the mark drawn from here on.
    if (!isEnabled()) p.setOpacity(0.45);
    // Starts at the same spazio::normale that kRientroTesto begins with; changing one without the
    // other would shift the mark against the text.
    const QRectF marca(spazio::normale, 10, kMarca, kMarca);
    const bool scelta = isChecked();
    const QColor colore = scelta ? QColor::fromRgba(C.petrolio) : colori::testoSecondario();
    if (_forma == Forma::cerchio) {
        p.setPen(QPen(colore, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline. Pulling the 22 square in by 1 gives a
        // circle of 20 whose stroke ends exactly at the edge of the square.
        p.drawEllipse(marca.adjusted(1, 1, -1, -1));
        if (scelta) {
            p.setPen(Qt::NoPen);
            p.setBrush(colore);
            // Pulled in by 6 on each side, 22 leaves a dot of 10 in the middle of the ring.
            p.drawEllipse(marca.adjusted(6, 6, -6, -6));
        }
        return;
    }
    p.setPen(QPen(colore, 2));
    if (scelta) {
        p.setBrush(colore);
    } else {
        p.setBrush(Qt::NoBrush);
    }
    // Pulled in by 2, the box is 18 wide, or 20 with its stroke, which is also the size of the
    // area the tick is drawn in.
    p.drawRoundedRect(marca.adjusted(2, 2, -2, -2), 3, 3);
    if (scelta) disegnaIcona(p, marca.adjusted(1, 1, -1, -1), Icona::check, colori::bianco());
}

void _aCapo(QLabel* etichetta) {
    etichetta->setWordWrap(true);
    // An explicit minimum replaces the one the label would ask for, so a long word cannot keep the
    // layout from becoming narrower.
    etichetta->setMinimumWidth(1);
}

QAbstractButton* _bottoneElimina(std::function<void()> azione) {
    // Returned without a parent; the layout of the caller takes it over.
    auto* elimina = new BottoneBordo(QStringLiteral("Elimina"), std::move(azione), 48,
                                     colori::kErrore, colori::kBordoElimina);
    elimina->setObjectName(QStringLiteral("elimina"));
    return elimina;
}

}  // namespace tavolex::ui
