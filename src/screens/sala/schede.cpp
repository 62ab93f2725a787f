/*
 * Provides the two cards of the edit mode, one for a table and one for a room, with the seat
 * counter and the shape buttons the table card is made of. An opening function puts a card in a
 * dialog and returns a future with its result. The table card holds seats, shape and room as its
 * own values; the controls report a tap, the card changes its value and hands it back to them
 * through aggiorna. Before a write a card asks whether it is still allowed, then calls the
 * repository. Success closes the card, while a refusal keeps it open with the reason in its red
 * line.
 */
#include "screens/sala/schede.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "data/piantina.h"
#include "screens/sala/sala_screen.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/area_modulo.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/modulo.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// A missing function counts as consent. It is asked right before a write and not when the card
// opens, because the operator may change in between.
bool puoScrivere(const std::function<bool()>& consentito) {
    return !consentito || consentito();
}

constexpr int kNomeTavolo = 6;
constexpr int kNomeSala = 20;
constexpr int kLarghezzaScheda = 460;

// The field keeps a text longer than the limit whole (a proposed name may
// be), so it is never cut without a word; typing stays within the limit.
void limita(QLineEdit* campo, int massimo) {
    // Call it after the text is set: setMaxLength cuts what is already there. A proposed name of 9
    // characters with a limit of 6 gets a maximum of 9, and the table card's salva then refuses it
    // until it is down to 6.
    campo->setMaxLength(std::max(massimo, static_cast<int>(campo->text().size())));
}

// An outlined round-cornered icon button, disabled in C.linea.
class BottoneContatore : public QAbstractButton {
public:
    BottoneContatore(Icona icona, const QString& suggerimento, QWidget* parent)
        : QAbstractButton(parent), _icona(icona) {
        // The button has no text, so the hint also serves as its name for screen readers.
        setToolTip(suggerimento);
        setAccessibleName(suggerimento);
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor bordo = QColor::fromRgba(isEnabled() ? colori::kBordoNeutro : C.linea);
        p.setPen(QPen(bordo, 2));
        p.setBrush(isDown() ? QColor::fromRgba(C.fondoScuro) : colori::bianco());
        // Inset by half the 2 pixel pen, so the border is not cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        QColor icona = QColor::fromRgba(coloreTesto);
        if (!isEnabled()) icona.setAlphaF(0.38f);
        // The inset of 12 on each side leaves 24 of the 48 pixels for the icon.
        disegnaIcona(p, QRectF(rect()).adjusted(12, 12, -12, -12), _icona, icona);
    }

private:
    Icona _icona;
};

// "Annulla" (closes with nothing) and the filled "Salva", at the right.
void annullaSalva(QHBoxLayout* pulsanti, QWidget* scheda, std::function<void()> salva) {
    // The stretch comes first, so a button the caller added earlier, such as the table card's
    // delete button, stays at the left.
    pulsanti->addStretch(1);
    pulsanti->addWidget(new BottoneBordo(
        QStringLiteral("Annulla"), [scheda] { Sovrapposizione::chiudiDi(scheda); }, 48));
    pulsanti->addWidget(
        new BottonePieno(QStringLiteral("Salva"), std::nullopt, std::move(salva), 48));
}

// A refusal stays in the card's red line; anything else is not the card's to show.
SuErrore rifiutoIn(QWidget* scheda, QLabel* riga) {
    // The answer may come after the card is gone, or when it is closed but not yet deleted; both
    // are tested. The line is a plain pointer because it belongs to the card and is touched only
    // after the guard has passed.
    QPointer<QWidget> guardia(scheda);
    return [guardia, riga](const Errore& e) {
        if (!guardia || !ancoraMostrata(guardia)) return;
        // Errors meant for the user go in the line; others go to mostraErrore, and the line keeps
        // what it had.
        if (e.perUtente()) {
            mostraRiga(riga, e.testo());
        } else {
            mostraErrore(guardia, e);
        }
    };
}

}  // namespace

// ---- Contatore

Contatore::Contatore(int valore, int minimo, int massimo, std::function<void(int)> cambia,
                     QWidget* parent)
    : QWidget(parent),
      _valore(valore),
      _minimo(minimo),
      _massimo(massimo),
      _cambia(std::move(cambia)),
      _meno(new BottoneContatore(Icona::remove, QStringLiteral("Un coperto in meno"), this)),
      _piu(new BottoneContatore(Icona::add, QStringLiteral("Un coperto in più"), this)),
      _etichetta(new QLabel(this)) {
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(spazio::stretto);
    _etichetta->setObjectName(QStringLiteral("valore_contatore"));
    // A fixed width keeps the two buttons in place when the number goes from one digit to two.
    _etichetta->setFixedWidth(48);
    _etichetta->setAlignment(Qt::AlignCenter);
    _etichetta->setFont(titolo(Testo::titoloTelefono).font);
    riga->addWidget(_meno);
    riga->addWidget(_etichetta);
    riga->addWidget(_piu);
    // A tap does not change the number here: it proposes the next value to the owner, who accepts
    // it by calling setValore. With no callback, or an owner that does nothing, the number stays
    // as it is.
    connect(_meno, &QAbstractButton::clicked, this, [this] {
        if (_valore > _minimo && _cambia) _cambia(_valore - 1);
    });
    connect(_piu, &QAbstractButton::clicked, this, [this] {
        if (_valore < _massimo && _cambia) _cambia(_valore + 1);
    });
    // Goes last, as it fills the label and sets both buttons, which must exist by then.
    setValore(valore);
}

// Does not call the callback, so an owner can use it from inside that callback without a loop. The
// value is shown as given, not clamped: with a maximum of 30, a 34 shows as 34, the plus is off
// and the minus proposes 33.
void Contatore::setValore(int valore) {
    _valore = valore;
    _etichetta->setText(QString::number(valore));
    _meno->setEnabled(valore > _minimo);
    _piu->setEnabled(valore < _massimo);
}

// ---- SceltaForma

SceltaForma::SceltaForma(qint64 forma, qint64 coperti, bool scelta, std::function<void()> tocca,
                         QWidget* parent)
    : QAbstractButton(parent), _forma(forma), _coperti(coperti) {
    // A checkable button flips its own state at a tap, so tapping the chosen shape would uncheck
    // it. The table card's callback ends in imposta, which puts the right state back.
    setCheckable(true);
    setChecked(scelta);
    setText(nome(forma));
    setAccessibleName(nome(forma));
    setFixedHeight(88);
    setMinimumWidth(kBersaglioMinimo);
    // The width hint is ignored, so the buttons share the row equally whatever the length of their
    // names; the minimum width keeps them large enough to tap.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (tocca) connect(this, &QAbstractButton::clicked, this, std::move(tocca));
}

// Zero and unknown numbers count as the square.
QString SceltaForma::nome(qint64 forma) {
    switch (forma) {
        case 1:
            return QStringLiteral("Rettangolo");
        case 2:
            return QStringLiteral("Verticale");
        case 3:
            return QStringLiteral("Tondo");
        default:
            return QStringLiteral("Quadrato");
    }
}

// The repaint is asked for by hand because the seats may change the preview while the checked
// state stays the same. setChecked does not emit clicked, so the tap callback is not run again.
void SceltaForma::imposta(qint64 coperti, bool scelta) {
    _coperti = coperti;
    setChecked(scelta);
    update();
}

// The table's own measure at one sixth, so the preview follows the seats as the table does: a
// measure of 120 by 90 would give 20 by 15.
QSizeF SceltaForma::anteprima() const {
    return misuraTavolo(_forma, _coperti) / 6.0;
}

void SceltaForma::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool scelta = isChecked();
    p.setPen(QPen(QColor::fromRgba(scelta ? C.petrolio : C.linea), 2));
    p.setBrush(scelta ? QColor::fromRgba(C.petrolioVelo) : colori::bianco());
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);

    const QSizeF misura = anteprima();
    // The preview is centred in a band from 6 to 54, above the name, which starts at 56. On a
    // button 100 wide, a 20 by 15 preview starts at x 40 and y 22.5.
    const QRectF area(0, 6, width(), 48);
    const QRectF forma(area.center().x() - misura.width() / 2,
                       area.center().y() - misura.height() / 2, misura.width(), misura.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(scelta ? C.petrolio : colori::kBordoLibero));
    if (_forma == 3) {
        p.drawEllipse(forma);
    } else {
        p.drawRoundedRect(forma, 4, 4);
    }
    QFont f = font();
    f.setBold(true);
    // The name shrinks a pixel at a time until it fits with 4 pixels free on each side. The
    // smallest size tried is 9, which is kept whether the name fits or not.
    for (int px = Testo::didascalia.px; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text()) <= width() - 8) break;
    }
    p.setFont(f);
    p.setPen(QColor::fromRgba(scelta ? C.petrolio : coloreTestoSecondario));
    p.drawText(QRectF(4, 56, width() - 8, 24), Qt::AlignCenter, text());
}

// ---- Table card

namespace {

// Edits a table or, when the data holds none, creates one. The three values _coperti, _forma and
// _salaId are what gets saved, and the controls only show them; the name alone is read from its
// field at saving time.
class SchedaTavolo : public QWidget {
public:
    SchedaTavolo(Navigatore& navigatore, SaleTavoliRepo& saleTavoli, const DatiSchedaTavolo& dati)
        : _navigatore(navigatore), _saleTavoli(saleTavoli), _dati(dati) {
        setObjectName(QStringLiteral("scheda_tavolo"));
        setMaximumWidth(kLarghezzaScheda);
        // A new table, or one without a seat count, starts at 4; a stored 0 is raised to 1, the
        // counter's minimum.
        _coperti = std::max<qint64>(1, dati.tavolo ? dati.tavolo->coperti.value_or(4) : 4);
        // Kept within 0 to 3 so that one of the four buttons is always chosen: a stored 7 would
        // show as 3.
        _forma = dati.tavolo ? std::clamp<qint64>(dati.tavolo->forma, 0, 3) : 0;
        _salaId = dati.salaId;

        // The title and the buttons stay; the form between them scrolls
        // when the window is too short for it.
        auto* esterno = new QVBoxLayout(this);
        esterno->setContentsMargins(0, 0, 0, 0);
        esterno->setSpacing(spazio::normale);
        esterno->addWidget(
            etichettaTitolo(dati.tavolo ? QStringLiteral("Tavolo ") + dati.tavolo->descrizione
                                        : QStringLiteral("Nuovo tavolo"),
                            Testo::titoloScheda));
        esterno->addSpacing(spazio::normale);
        auto* modulo = new QWidget;
        auto* colonna = new QVBoxLayout(modulo);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(spazio::normale);
        colonna->addWidget(etichetta(QStringLiteral("Nome o numero *"), Testo::didascalia,
                                     coloreTestoSecondario, QFont::DemiBold));
        _nome = new QLineEdit(dati.tavolo ? dati.tavolo->descrizione
                                          : dati.nomeProposto.value_or(QString()));
        _nome->setObjectName(QStringLiteral("nome_tavolo"));
        _nome->setMinimumHeight(48);
        limita(_nome, kNomeTavolo);
        connect(_nome, &QLineEdit::returnPressed, this, [this] { salva(); });
        colonna->addWidget(_nome);
        _erroreNome = rigaErrore(QStringLiteral("errore_nome"));
        colonna->addWidget(_erroreNome);

        colonna->addSpacing(spazio::normale);
        auto* righeCoperti = new QHBoxLayout;
        auto* parole = new QVBoxLayout;
        parole->setSpacing(0);
        parole->addWidget(
            etichetta(QStringLiteral("Coperti"), Testo::corpo, coloreTesto, QFont::DemiBold));
        // Wraps on a narrow phone rather than pushing the counter off the card.
        auto* proposti = etichetta(QStringLiteral("proposti quando apri il tavolo"),
                                   Testo::didascalia, coloreTestoSecondario);
        proposti->setWordWrap(true);
        parole->addWidget(proposti);
        righeCoperti->addLayout(parole, 1);
        // The callback stores the number and lets aggiorna pass it on, which also redraws the
        // shape previews for the new seats.
        _contatore = new Contatore(static_cast<int>(_coperti), 1, 30, [this](int v) {
            _coperti = v;
            aggiorna();
        });
        righeCoperti->addWidget(_contatore);
        colonna->addLayout(righeCoperti);

        colonna->addSpacing(spazio::normale);
        colonna->addWidget(
            etichetta(QStringLiteral("Forma"), Testo::corpo, coloreTesto, QFont::DemiBold));
        auto* forme = new QHBoxLayout;
        forme->setSpacing(spazio::normale);
        // The buttons are added in the order of their numbers, so the position in _forme is the
        // shape itself; aggiorna relies on this.
        for (qint64 f = 0; f <= 3; ++f) {
            auto* scelta = new SceltaForma(f, _coperti, f == _forma, [this, f] {
                _forma = f;
                aggiorna();
            });
            forme->addWidget(scelta, 1);
            _forme.append(scelta);
        }
        colonna->addLayout(forme);

        // With a single room there is nothing to choose: _sala stays null and the table keeps the
        // room the card was opened with.
        if (dati.sale.size() > 1) {
            colonna->addSpacing(spazio::normale);
            colonna->addWidget(etichetta(QStringLiteral("Sala"), Testo::didascalia,
                                         coloreTestoSecondario, QFont::DemiBold));
            _sala = new SceltaTendina;
            _sala->setObjectName(QStringLiteral("sala_tavolo"));
            _sala->setAccessibleName(QStringLiteral("Sala"));
            for (const Sala& s : dati.sale) _sala->addItem(s.descrizione, s.id);
            _sala->setCurrentIndex(std::max(0, _sala->findData(_salaId)));
            // activated comes from the user's choice and not from setCurrentIndex, so filling the
            // list does not touch _salaId.
            connect(_sala, &QComboBox::activated, this,
                    [this](int i) { _salaId = _sala->itemData(i).toLongLong(); });
            colonna->addWidget(_sala);
        }

        // The line sits inside the scrolling form and may be out of sight, which is why rifiuto
        // scrolls to it.
        _errore = rigaErrore(QStringLiteral("errore_scheda"));
        colonna->addWidget(_errore);
        _area = new AreaModulo(modulo, kLarghezzaScheda);
        esterno->addWidget(_area, 1);

        esterno->addSpacing(spazio::normale);
        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(spazio::normale);
        if (dati.tavolo) {
            pulsanti->addWidget(new BottoneBordo(
                QStringLiteral("Elimina"), [this] { elimina(); }, 48, colori::kErrore,
                colori::kBordoElimina));
        }
        annullaSalva(pulsanti, this, [this] { salva(); });
        esterno->addLayout(pulsanti);
        // Needs the counter and the four shapes in place, so it closes the constructor.
        aggiorna();
    }

    QLineEdit* campoNome() const { return _nome; }

private:
    // Run after a change of seats or shape. The seats go to all four buttons because their
    // previews depend on them, and the chosen state is set again on each, which undoes the flip a
    // tap causes.
    void aggiorna() {
        _contatore->setValore(static_cast<int>(_coperti));
        for (int f = 0; f < _forme.size(); ++f) _forme[f]->imposta(_coperti, f == _forma);
    }

    QString nomeSala(qint64 id) const {
        for (const Sala& s : _dati.sale) {
            if (s.id == id) return s.descrizione;
        }
        return {};
    }

    // The name is checked first, and a failed check leaves the card open. The trimmed name serves
    // the checks and the message; the repository is given the text as typed.
    void salva() {
        const QString nome = _nome->text();
        const QString pulito = nome.trimmed();
        if (pulito.isEmpty()) return mostraRiga(_erroreNome, QStringLiteral("Obbligatorio"));
        if (pulito.size() > kNomeTavolo) {
            return mostraRiga(_erroreNome,
                              QStringLiteral("Al massimo %1 caratteri").arg(kNomeTavolo));
        }
        // Clears the message of an earlier attempt now that the name has passed.
        mostraRiga(_erroreNome, {});
        const bool nuovo = !_dati.tavolo;
        const qint64 salaId = _salaId;
        // A message is made only if the table ends up in another room, where the user would not
        // see it appear: "Tavolo 12 spostato in Terrazza." for a move, with "aggiunto" for a new
        // one. In the same room it stays empty.
        const QString messaggio =
            salaId == _dati.salaId
                ? QString()
                : QStringLiteral("Tavolo ") + pulito + QStringLiteral(" ") +
                      (nuovo ? QStringLiteral("aggiunto") : QStringLiteral("spostato")) +
                      QStringLiteral(" in ") + nomeSala(salaId) + QStringLiteral(".");
        // No id tells the repository to create a table rather than change one.
        const std::optional<qint64> id =
            _dati.tavolo ? std::optional<qint64>(_dati.tavolo->id) : std::nullopt;
        if (!puoScrivere(_dati.consentito)) return chiudi({});
        dopo(
            this, _saleTavoli.salvaTavolo(id, salaId, nome, _coperti, _forma),
            [this, messaggio](qint64) { chiudi(messaggio); }, rifiuto());
    }

    void elimina() {
        if (!_dati.tavolo) return;
        const Tavolo tavolo = *_dati.tavolo;
        // Shared by the direct way and the confirmed one. The consent is asked in here, after the
        // question, because the operator may change while it is open. The table is captured by
        // value so its name is at hand for the closing message.
        const auto procedi = [this, tavolo] {
            if (!puoScrivere(_dati.consentito)) return chiudi({});
            dopo(
                this, _saleTavoli.eliminaTavolo(tavolo.id),
                [this, tavolo] {
                    chiudi(QStringLiteral("Tavolo ") + tavolo.descrizione +
                           QStringLiteral(" eliminato."));
                },
                rifiuto());
        };
        // With an open order the repository refuses: no question first.
        if (_dati.aperto) return procedi();
        dopo(this,
             chiediConferma(
                 _navigatore,
                 {QStringLiteral("Eliminare il tavolo ") + tavolo.descrizione + QStringLiteral("?"),
                  QStringLiteral("Il tavolo sparisce dalla sala. I conti già fatti restano."),
                  QStringLiteral("Elimina"), true}),
             [procedi](bool si) {
                 // A no leaves the card open with its values untouched.
                 if (si) procedi();
             });
    }

    // An empty message becomes an invalid QVariant instead of an empty string, so the card closes
    // without a result and there is no text to show.
    void chiudi(const QString& messaggio) {
        Sovrapposizione::chiudiDi(this, messaggio.isEmpty() ? QVariant() : QVariant(messaggio));
    }

    // The refusal in the card's red line, scrolled into sight.
    SuErrore rifiuto() {
        QPointer<SchedaTavolo> guardia(this);
        // Writes the refusal first, since the line must be visible before it can be scrolled to.
        // The guard is tested again because rifiutoIn returns quietly when the card is gone.
        return [guardia, mostra = rifiutoIn(this, _errore)](const Errore& e) {
            mostra(e);
            if (guardia && guardia->_errore->isVisible()) {
                // The line has only just been shown and the form has not been laid out again yet.
                // Without this, the scroll would aim at the place the line had before.
                guardia->_area->widget()->layout()->activate();
                guardia->_area->ensureWidgetVisible(guardia->_errore);
            }
        };
    }

    Navigatore& _navigatore;
    SaleTavoliRepo& _saleTavoli;
    // A copy, because the card outlives the call that opened it.
    DatiSchedaTavolo _dati;
    qint64 _coperti = 4;
    qint64 _forma = 0;
    qint64 _salaId = 0;
    QLineEdit* _nome = nullptr;
    QLabel* _erroreNome = nullptr;
    Contatore* _contatore = nullptr;
    QList<SceltaForma*> _forme;
    QComboBox* _sala = nullptr;
    QLabel* _errore = nullptr;
    AreaModulo* _area = nullptr;
};

// Creates a room, or renames the one given. Its result is the id the repository returns, the same
// way in both cases.
class SchedaSala : public QWidget {
public:
    SchedaSala(SaleTavoliRepo& saleTavoli, const std::optional<Sala>& sala,
               std::function<bool()> consentito)
        : _saleTavoli(saleTavoli), _sala(sala), _consentito(std::move(consentito)) {
        setObjectName(QStringLiteral("scheda_sala"));
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(spazio::normale);
        colonna->addWidget(
            etichettaTitolo(sala ? QStringLiteral("Rinomina sala") : QStringLiteral("Nuova sala"),
                            Testo::titoloScheda));
        colonna->addSpacing(spazio::normale);
        colonna->addWidget(etichetta(QStringLiteral("Nome della sala"), Testo::didascalia,
                                     coloreTestoSecondario, QFont::DemiBold));
        _nome = new QLineEdit(sala ? sala->descrizione : QString());
        _nome->setObjectName(QStringLiteral("nome_sala"));
        _nome->setPlaceholderText(QStringLiteral("es. Terrazza"));
        _nome->setMinimumHeight(48);
        _nome->setMinimumWidth(280);
        _nome->setMaximumWidth(400);
        limita(_nome, kNomeSala);
        connect(_nome, &QLineEdit::returnPressed, this, [this] { salva(); });
        colonna->addWidget(_nome);
        _errore = rigaErrore(QStringLiteral("errore_sala"));
        colonna->addWidget(_errore);
        colonna->addSpacing(spazio::normale);
        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(spazio::normale);
        annullaSalva(pulsanti, this, [this] { salva(); });
        colonna->addLayout(pulsanti);
    }

private:
    // No check of its own: the repository answers for an empty or taken name.
    void salva() {
        // Without consent the card closes with no result and nothing is written.
        if (!puoScrivere(_consentito)) return Sovrapposizione::chiudiDi(this, QVariant());
        dopo(
            this,
            _saleTavoli.salvaSala(_nome->text(),
                                  _sala ? std::optional<qint64>(_sala->id) : std::nullopt),
            [this](qint64 id) { Sovrapposizione::chiudiDi(this, id); }, rifiutoIn(this, _errore));
    }

    SaleTavoliRepo& _saleTavoli;
    std::optional<Sala> _sala;
    std::function<bool()> _consentito;
    QLineEdit* _nome = nullptr;
    QLabel* _errore = nullptr;
};

}  // namespace

// The future gives the message to show after the card closes, or nothing when there is none: on
// cancel, on a save within the same room, or when the consent is gone.
QFuture<std::optional<QString>> apriSchedaTavolo(Navigatore& navigatore, SaleTavoliRepo& saleTavoli,
                                                 const DatiSchedaTavolo& dati) {
    auto* scheda = new SchedaTavolo(navigatore, saleTavoli, dati);
    auto* dialogo = new Dialogo(scheda);
    // A new table's name is typed at once; an existing table's card raises
    // no on-screen keyboard at every tap in edit mode.
    dialogo->setFuocoAlCampo(!dati.tavolo);
    QFuture<std::optional<QString>> chiusa = apriDialogo<QString>(navigatore, dialogo);
    if (!dati.tavolo) scheda->campoNome()->setFocus();
    return chiusa;
}

// The future gives the saved room's id, or nothing if the card was cancelled or the consent was
// gone. A refused name does not end it: the card stays open for another try.
QFuture<std::optional<qint64>> apriSchedaSala(Navigatore& navigatore, SaleTavoliRepo& saleTavoli,
                                              const std::optional<Sala>& sala,
                                              std::function<bool()> consentito) {
    return apriDialogo<qint64>(
        navigatore, new Dialogo(new SchedaSala(saleTavoli, sala, std::move(consentito))));
}

}  // namespace tavolex::ui
