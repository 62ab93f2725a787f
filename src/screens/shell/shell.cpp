/*
 * Frames the application: one section screen at a time beside a side rail or above a bottom bar,
 * chosen by the window's size. A tap on a section goes through _vai, which asks for the section's
 * permission where there is one, and then _mostra swaps the screen and moves the selection.
 * _costruisciNavigazione replaces the whole rail or bar when the size class or the session
 * changes; _rail and _barra fill it from the same table of items. _sezione, _tablet and _voci tie
 * these steps together, so they must be up to date before items are built or selected.
 */
#include "screens/shell/shell.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPromise>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <array>
#include <memory>

#include "data/operatori_repo.h"
#include "screens/shell/voce_menu.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {

struct Voce {
    Icona icona;
    std::optional<Sezione> sezione;  // none: the counter sale
};

// The order here is the order on screen, in the rail and in the bar alike. The array size must
// match the entries: a larger number still compiles and adds value-initialised items without a
// section, which would act as further counter sale items.
constexpr std::array<Voce, 6> kVoci{{
    {Icona::gridView, Sezione::sala},
    {Icona::shoppingBag, std::nullopt},
    {Icona::restaurantMenu, Sezione::listino},
    {Icona::wineBar, Sezione::cantina},
    {Icona::barChart, Sezione::analisi},
    {Icona::receiptLong, Sezione::documenti},
}};

const QString kBanco = QStringLiteral("Banco");

// Used where an item is narrow; the operator's sheet has room for the full word.
const QString kImpostazioniBreve = QStringLiteral("Impost.");

const QString kChiusuraInCorso =
    QStringLiteral("Chiusura giornaliera in corso: cambia operatore quando è finita.");

QPixmap pixmapIcona(Icona icona, int lato, QColor colore) {
    QPixmap pm(lato, lato);
    // A new QPixmap has undefined content, so it is cleared before the icon is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    disegnaIcona(p, QRectF(0, 0, lato, lato), icona, colore);
    return pm;
}

// A flat, left-aligned row for the operator's sheet. The parent owns the button; the caller places
// it in a layout and connects its click.
QPushButton* rigaMenu(Icona icona, const QString& testo, QWidget* parent) {
    auto* b = new QPushButton(testo, parent);
    b->setFlat(true);
    b->setIcon(QIcon(pixmapIcona(icona, 24, QColor::fromRgba(coloreTesto))));
    b->setIconSize(QSize(24, 24));
    b->setMinimumHeight(52);
    b->setStyleSheet(QStringLiteral("text-align: left; padding-left: %1px; font-size: %2px;")
                         .arg(spazio::normale)
                         .arg(Testo::evidenza.px));
    return b;
}

}  // namespace

// There is no default case, so a compiler with switch warnings can point at a new section left out
// here. Such a section would end at nullopt, which _vai and nuovoOperatore take as open to
// everyone.
std::optional<Permesso> permessoDi(Sezione sezione) {
    switch (sezione) {
        case Sezione::listino:
        case Sezione::cantina:
            return Permesso::gestione;
        case Sezione::analisi:
            return Permesso::chiusura;
        case Sezione::sala:
        case Sezione::documenti:
            break;
    }
    return std::nullopt;
}

// Trimming comes before counting, so outer spaces never cause a cut. "Cameriere" has 9 characters
// and stays whole; "Cameriere 1" has 11 and becomes "Camerier…". No name gives an empty string.
QString breve(const std::optional<QString>& nome) {
    const QString pulito = nome.value_or(QString()).trimmed();
    if (pulito.size() < 10) return pulito;
    return pulito.left(8) + QStringLiteral("…");
}

Shell::Shell(ServiziShell servizi, Rotte& rotte, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _rotte(rotte),
      _layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    setObjectName(QStringLiteral("shell"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _tablet = isTablet(this);
    // With no navigation yet, this first call also builds the rail or the bar.
    _mostra(Sezione::sala);
    // Operator item and the bar's last item follow every log-in, log-out and lock.
    connect(&_servizi.sessione, &Sessione::cambiato, this, &Shell::_costruisciNavigazione);
}

void Shell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizing within the same size class is left to the layout; the navigation is rebuilt only
    // when the window crosses between phone and tablet.
    if (isTablet(this) != _tablet) _costruisciNavigazione();
}

void Shell::_vai(Sezione destinazione) {
    // A tap on the current section keeps its screen and whatever state it holds, since _mostra
    // would build a new one.
    if (destinazione == _sezione) return;
    const std::optional<Permesso> permesso = permessoDi(destinazione);
    if (!permesso) {
        _mostra(destinazione);
        return;
    }
    dopo(this, _servizi.permesso(*permesso), [this, destinazione](bool concesso) {
        // On refusal nothing has to be undone: the section and the selected item change only in
        // _mostra.
        if (concesso) _mostra(destinazione);
    });
}

// Shows a section without asking for its permission, so callers check first. It replaces the
// screen even when the section is the same.
void Shell::_mostra(Sezione sezione) {
    if (_schermo) {
        _layout->removeWidget(_schermo);
        _schermo->hide();
        // Deletion waits for the event loop, so code of the old screen that is still running can
        // return; hiding it makes it vanish at once.
        _schermo->deleteLater();
    }
    // Set before any navigation is built, because _voce compares with it to decide which item
    // starts selected.
    _sezione = sezione;
    _schermo = _rotte.creaSezione(sezione);
    _schermo->setParent(this);
    // The navigation is kept only if it exists and still fits the size class; otherwise it is
    // built again, which also puts the new screen in the layout.
    if (_navigazione && isTablet(this) == _tablet) {
        // The same rail or bar: only the selection moves, and it can animate.
        for (const auto& [voce, s] : _voci) {
            if (voce) voce->setChecked(s == sezione);
        }
        // The rail sits at index 0, so the screen goes after it at 1; the bar comes last, so the
        // screen goes before it at 0.
        _layout->insertWidget(_tablet ? 1 : 0, _schermo, 1);
    } else {
        _costruisciNavigazione();
    }
    // setParent leaves a widget hidden, so the new screen needs an explicit show.
    _schermo->show();
}

// Keeps the current screen and builds only the navigation around it. _schermo must already exist,
// as it does once _mostra has set it.
void Shell::_costruisciNavigazione() {
    if (_navigazione) {
        // Deferred: the tap that got here may come from one of its items.
        _layout->removeWidget(_navigazione);
        // Deletion is deferred, so without this the old rail or bar would stay visible beside the
        // new one for a moment.
        _navigazione->hide();
        _navigazione->deleteLater();
    }
    // The screen leaves the layout too, because its place relative to the navigation differs
    // between rail and bar.
    _layout->removeWidget(_schermo);
    // Emptied before building, since _voce appends the new items; otherwise entries of the old
    // navigation would pile up.
    _voci.clear();
    _tablet = isTablet(this);
    _navigazione = _tablet ? _rail() : _barra();
    if (_tablet) {
        _layout->setDirection(QBoxLayout::LeftToRight);
        _layout->addWidget(_navigazione);
        _layout->addWidget(_schermo, 1);
    } else {
        _layout->setDirection(QBoxLayout::TopToBottom);
        _layout->addWidget(_schermo, 1);
        _layout->addWidget(_navigazione);
    }
    _navigazione->show();
}

QWidget* Shell::_rail() {
    auto* rail = tinta([] { return QColor::fromRgba(C.notte); }, this);
    rail->setObjectName(QStringLiteral("rail"));
    rail->setFixedWidth(96);
    auto* colonna = new QVBoxLayout(rail);
    colonna->setContentsMargins(margini::verticali(spazio::ampio));
    colonna->setSpacing(0);
    colonna->addWidget(new Logo(rail), 0, Qt::AlignHCenter);
    colonna->addSpacing(spazio::ampio);
    // The sections scroll where the window is too short for them all (a
    // 1024 × 600 tablet); the operator and the settings stay at the bottom.
    auto* scorre = new QScrollArea(rail);
    scorre->setFrameShape(QFrame::NoFrame);
    scorre->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorre->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content grows to fill the area, and the stretch at its end keeps the items at the top.
    scorre->setWidgetResizable(true);
    scorre->setStyleSheet(QStringLiteral("background: transparent;"));
    scorrimentoTouch(scorre);
    auto* sezioni = new QWidget;
    auto* elenco = new QVBoxLayout(sezioni);
    elenco->setContentsMargins(0, 0, 0, 0);
    elenco->setSpacing(0);
    // The layouts have no spacing of their own, so two neighbouring items are 2 × spazio::stretto
    // apart.
    auto aggiungiIn = [](QVBoxLayout* dove, VoceMenu* voce) {
        dove->addSpacing(spazio::stretto);
        dove->addWidget(voce, 0, Qt::AlignHCenter);
        dove->addSpacing(spazio::stretto);
    };
    for (const Voce& v : kVoci) {
        aggiungiIn(elenco, _voce(v.icona, v.sezione ? nomeSezione(*v.sezione) : kBanco, v.sezione,
                                 false, sezioni));
    }
    elenco->addStretch(1);
    scorre->setWidget(sezioni);
    // Taking all the spare height, the scroll area pushes what follows to the bottom of the rail.
    colonna->addWidget(scorre, 1);
    auto aggiungi = [&](VoceMenu* voce) { aggiungiIn(colonna, voce); };
    if (_servizi.sessione.ciSono()) {
        // With nobody logged in the name is nullopt and breve gives an empty label; the item
        // itself stays.
        const auto& op = _servizi.sessione.operatore();
        auto* voce = new VoceMenu(
            Icona::lock, breve(op ? std::optional(op->nome) : std::nullopt), false,
            [this] { cambiaOperatore(); }, false, rail);
        voce->setObjectName(QStringLiteral("operatore"));
        aggiungi(voce);
    }
    aggiungi(new VoceMenu(
        Icona::tune, kImpostazioniBreve, false, [this] { apriImpostazioni(); }, false, rail));
    return rail;
}

VoceMenu* Shell::_voce(Icona icona, const QString& etichetta, std::optional<Sezione> sezione,
                       bool compatta, QWidget* parent) {
    // The counter sale is not a section: it opens a flow over the current screen, never shows as
    // selected and is not added to _voci.
    if (!sezione) {
        return new VoceMenu(
            icona, etichetta, false,
            [this] {
                // The routes log and show a failure of the flow themselves,
                // even when this page has gone by then.
                dopo(this, _rotte.apriBanco(this), [] {});
            },
            compatta, parent);
    }
    const Sezione s = *sezione;
    auto* voce = new VoceMenu(
        icona, etichetta, s == _sezione, [this, s] { _vai(s); }, compatta, parent);
    // Registered so that _mostra can move the selection without building the navigation again.
    _voci.append({voce, s});
    return voce;
}

// Seven items share the width equally: the six of kVoci with their short names, and one last item.
// That leaves no place for both operator and settings, so with operators the last item opens a
// sheet offering both, and without them it opens the settings directly.
QWidget* Shell::_barra() {
    auto* barra = tinta([] { return QColor::fromRgba(C.notte); }, this);
    barra->setObjectName(QStringLiteral("barra"));
    fasciaAzioni(barra);
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(spazio::fine, spazio::normale, spazio::fine, spazio::normale);
    riga->setSpacing(spazio::stretto);
    for (const Voce& v : kVoci) {
        riga->addWidget(_voce(v.icona, v.sezione ? nomeBreveSezione(*v.sezione) : kBanco, v.sezione,
                              true, barra),
                        1);
    }
    VoceMenu* ultima;
    if (_servizi.sessione.ciSono()) {
        const auto& op = _servizi.sessione.operatore();
        ultima = new VoceMenu(
            Icona::accountCircle, breve(op ? std::optional(op->nome) : std::nullopt), false,
            [this] { _menuOperatore(); }, true, barra);
        ultima->setObjectName(QStringLiteral("operatore"));
    } else {
        ultima = new VoceMenu(
            Icona::tune, kImpostazioniBreve, false, [this] { apriImpostazioni(); }, true, barra);
    }
    riga->addWidget(ultima, 1);
    return barra;
}

// Builds the sheet's content, wraps it in a FoglioInferiore and hands that to the navigator.
// Reached from the bar's operator item; the rail has separate items for the same two actions.
void Shell::_menuOperatore() {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("menuOperatore"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(margini::uguali(spazio::normale));
    colonna->setSpacing(spazio::normale);

    const auto& op = _servizi.sessione.operatore();
    auto* testa = new QHBoxLayout;
    auto* icona = new QLabel(contenuto);
    icona->setPixmap(pixmapIcona(Icona::accountCircle, 40, QColor::fromRgba(C.petrolio)));
    testa->addWidget(icona);
    auto* nomi = new QVBoxLayout;
    nomi->setSpacing(spazio::fine);
    auto* nome = new QLabel(op ? op->nome : QString(), contenuto);
    nome->setObjectName(QStringLiteral("nomeOperatore"));
    nome->setFont(titolo(Testo::sottotitolo).font);
    // Where the session has no operators, the role shown is Responsabile, as for an operator whose
    // flag is 1.
    const bool responsabile = !_servizi.sessione.ciSono() || (op && op->responsabile == 1);
    auto* ruolo = new QLabel(
        responsabile ? QStringLiteral("Responsabile") : QStringLiteral("Operatore"), contenuto);
    ruolo->setObjectName(QStringLiteral("ruoloOperatore"));
    ruolo->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(coloreTestoSecondario).name()));
    nomi->addWidget(nome);
    nomi->addWidget(ruolo);
    testa->addLayout(nomi, 1);
    colonna->addLayout(testa);

    auto* linea = new QFrame(contenuto);
    linea->setFrameShape(QFrame::HLine);
    linea->setFixedHeight(1);
    linea->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(QColor::fromRgba(C.linea).name()));
    colonna->addWidget(linea);

    QPushButton* cambia = rigaMenu(Icona::lock, QStringLiteral("Cambia operatore"), contenuto);
    QPushButton* impostazioni = rigaMenu(Icona::tune, QStringLiteral("Impostazioni"), contenuto);
    colonna->addWidget(cambia);
    colonna->addWidget(impostazioni);

    auto* foglio = new FoglioInferiore(contenuto);
    connect(cambia, &QPushButton::clicked, this, [this, foglio] {
        // The sheet is closed first because logging out closes no page: it would otherwise still
        // be open after the next unlock.
        foglio->chiudi();
        cambiaOperatore();
    });
    connect(impostazioni, &QPushButton::clicked, this, [this, foglio] {
        foglio->chiudi();
        apriImpostazioni();
    });
    (void)_servizi.navigatore.apri(foglio);
}

QFuture<void> Shell::apriImpostazioni() {
    // QPromise can only be moved, so the callbacks share it through a pointer. Each way out,
    // whether refusal, error or closed page, must call finish(): a promise destroyed unfinished
    // leaves its future cancelled.
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    QFuture<void> fatto = promessa->future();
    dopo(
        this, _servizi.permesso(Permesso::gestione),
        [this, promessa](bool concesso) {
            if (!concesso) {
                promessa->finish();
                return;
            }
            dopoSempre(this, _servizi.navigatore.push(_rotte.creaImpostazioni()),
                       [promessa](const QVariant&) { promessa->finish(); });
        },
        [this, promessa](const Errore& errore) {
            // The failure is shown here and the future then ends normally, so callers get no
            // exception from a failed request.
            mostraErrore(this, errore);
            promessa->finish();
        });
    return fatto;
}

void Shell::cambiaOperatore() {
    // The function may be empty, and calling an empty std::function throws, so it is tested before
    // the call.
    if (_servizi.chiusuraInCorso && _servizi.chiusuraInCorso()) {
        _servizi.navigatore.avvisi()->mostra(kChiusuraInCorso);
        return;
    }
    // The session's cambiato signal then rebuilds the navigation, through the connection made in
    // the constructor.
    _servizi.sessione.esci();
}

void Shell::nuovoOperatore() {
    // A permission granted by someone's PIN was for the operator before.
    const std::optional<Permesso> permesso = permessoDi(_sezione);
    // puo checks the operator without opening a request. For example, on analisi an operator
    // without Permesso::chiusura is moved to sala, while documenti asks for nothing and stays.
    if (permesso && !_servizi.sessione.puo(*permesso)) _mostra(Sezione::sala);
}

}  // namespace tavolex::ui
