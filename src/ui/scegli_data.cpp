/*
 * Two pickers, one for a day and one for a time, each a plain widget that holds the value being
 * chosen and reports by signal, and the functions that show them in a dialog. In the date picker a
 * tap changes the chosen day or the month shown, and _ridisegna then derives the texts and states
 * of a fixed set of day cells from those two. In the time picker the last valid hour and minute
 * are the truth; the fields are text over them, read by _scritto and rewritten by _mostra.
 */
#include "ui/scegli_data.h"
#include "ui/misure.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// The hours and minutes of the time picker.
constexpr Testo kCifreOra{36};

// Side of a day cell and height of a year cell; a cell wider than this is drawn as a pill.
constexpr int kLatoGiorno = 44;

// A day or a year of the grids: its number, in a filled accent circle when
// it is the one chosen, faded when it cannot be chosen.
class Casella : public QAbstractButton {
public:
    Casella(const QString& testo, int larghezza, QWidget* parent = nullptr)
        : QAbstractButton(parent), _larghezza(larghezza) {
        setText(testo);
        setAccessibleName(testo);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(larghezza, kLatoGiorno);
        QFont f = font();
        f.setPixelSize(Testo::corpo.px);
        setFont(f);
    }
    QSize sizeHint() const override { return {_larghezza, kLatoGiorno}; }

protected:
    // A checkable button would toggle itself when clicked. Here the mark is set only from code, so
    // a second tap on the chosen day does not clear it.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A circle for a day, a pill for a year.
        const qreal lato = std::min(width(), height()) - 4;
        // A day cell of 44 by 44 gets a circle of 40; a year cell of 88 by 44 gets a pill of 80 by
        // 40. The test uses the width asked for, not the current one, so a day cell stretched by
        // the grid still shows a circle.
        const qreal largo = _larghezza > kLatoGiorno ? width() - 8 : lato;
        const QRectF r((width() - largo) / 2, (height() - lato) / 2, largo, lato);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(C.petrolio));
            p.drawRoundedRect(r, lato / 2, lato / 2);
        } else if (isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(C.petrolioVelo));
            p.drawRoundedRect(r, lato / 2, lato / 2);
        }
        QColor scritta = isChecked() ? colori::bianco() : colori::testo();
        if (!isEnabled()) scritta.setAlphaF(0.3f);
        QFont f = font();
        f.setBold(isChecked());
        p.setFont(f);
        p.setPen(scritta);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int _larghezza;
};

// The answer buttons of both pickers: "Annulla" and "OK".
QHBoxLayout* rigaRisposte(QWidget* contenuto, QObject* ricevente, std::function<void()> annulla,
                          std::function<void()> conferma) {
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::normale);
    riga->addStretch(1);
    auto* no =
        new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, contenuto);
    auto* si = new PulsanteAccento(QStringLiteral("OK"), PulsanteAccento::Tipo::pieno, contenuto);
    // `ricevente` is the context of both connections, so neither function runs after it is
    // destroyed.
    QObject::connect(no, &QAbstractButton::clicked, ricevente, std::move(annulla));
    QObject::connect(si, &QAbstractButton::clicked, ricevente, std::move(conferma));
    riga->addWidget(no);
    riga->addWidget(si);
    return riga;
}

// Months are compared and stored by their first day, so 14 March 2026 stands as 1 March 2026.
QDate primoDelMese(const QDate& d) {
    return QDate(d.year(), d.month(), 1);
}

// Pads with a zero: 7 becomes "07".
QString dueCifre(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar('0'));
}

}  // namespace

// Months count from 1 and the table from 0; a number outside 1 to 12 gives an empty string.
QString nomeMese(int mese) {
    static const char* const nomi[] = {"gennaio",   "febbraio", "marzo",    "aprile",
                                       "maggio",    "giugno",   "luglio",   "agosto",
                                       "settembre", "ottobre",  "novembre", "dicembre"};
    return mese >= 1 && mese <= 12 ? QString::fromUtf8(nomi[mese - 1]) : QString();
}

// Takes the numbering of QDate::dayOfWeek, Monday 1 to Sunday 7; any other number gives an empty
// string.
QString nomeGiorno(int giorno) {
    static const char* const nomi[] = {"lunedì",  "martedì", "mercoledì", "giovedì",
                                       "venerdì", "sabato",  "domenica"};
    return giorno >= 1 && giorno <= 7 ? QString::fromUtf8(nomi[giorno - 1]) : QString();
}

// All in lower case, ready for the middle of a sentence; _ridisegna raises the first letter for
// the heading. An invalid date gives an empty string.
QString dataPerEsteso(const QDate& data) {
    if (!data.isValid()) return {};
    return nomeGiorno(data.dayOfWeek()) + QStringLiteral(" ") + QString::number(data.day()) +
           QStringLiteral(" ") + nomeMese(data.month()) + QStringLiteral(" ") +
           QString::number(data.year());
}

// ---- SceltaData

SceltaData::SceltaData(const QString& titolo, const QDate& primo, const QDate& ultimo,
                       const QDate& iniziale, QWidget* parent)
    : QWidget(parent), _primo(primo), _ultimo(std::max(primo, ultimo)) {
    setObjectName(QStringLiteral("scelta_data"));
    // std::clamp needs its bounds in order, which the std::max in the initializer list ensures: a
    // reversed range shrinks to the single day `primo`. An invalid `iniziale` starts at `primo` as
    // well.
    _scelta = std::clamp(iniziale.isValid() ? iniziale : _primo, _primo, _ultimo);
    _mese = primoDelMese(_scelta);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    auto* nome = etichetta(titolo, Testo::secondario, colori::kTestoSecondario, QFont::DemiBold);
    nome->setWordWrap(true);
    colonna->addWidget(nome);
    _intestazione = etichettaTitolo({}, Testo::titoloScheda);
    _intestazione->setObjectName(QStringLiteral("data_scelta"));
    colonna->addWidget(_intestazione);

    auto* navigazione = new QHBoxLayout;
    navigazione->setSpacing(spazio::stretto);
    auto* meseAnno = new BottoneBordo(
        {}, Icona::expandMore,
        [this] {
            // Page 0 of the stack is the month and page 1 the years, in the order they are added
            // below; the same button goes there and back.
            if (anniMostrati()) {
                _pagine->setCurrentIndex(0);
            } else {
                _mostraAnni();
            }
        },
        kLatoGiorno);
    meseAnno->setObjectName(QStringLiteral("mese_anno"));
    _meseAnno = meseAnno;
    navigazione->addWidget(_meseAnno);
    navigazione->addStretch(1);
    // Takes the address of the member rather than its value, because the function is made before
    // the button it asks about exists. Until the assignment the member is null, hence the check
    // and the null initial values in the class.
    const auto sfumata = [](QAbstractButton* const* b) {
        return [b] {
            QColor c = colori::testo();
            if (*b != nullptr && !(*b)->isEnabled()) c.setAlphaF(0.3f);
            return c;
        };
    };
    _prima =
        new BottoneIcona(Icona::chevronLeft, QStringLiteral("Mese precedente"), sfumata(&_prima));
    _dopo =
        new BottoneIcona(Icona::chevronRight, QStringLiteral("Mese successivo"), sfumata(&_dopo));
    // _mese is always a first of the month, so adding months never has to shorten the day.
    connect(_prima, &QAbstractButton::clicked, this, [this] { mostraMese(_mese.addMonths(-1)); });
    connect(_dopo, &QAbstractButton::clicked, this, [this] { mostraMese(_mese.addMonths(1)); });
    navigazione->addWidget(_prima);
    navigazione->addWidget(_dopo);
    colonna->addLayout(navigazione);

    _pagine = new QStackedWidget;
    // The days: a header of initials and six weeks of seven.
    auto* giorni = new QWidget;
    auto* griglia = new QGridLayout(giorni);
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setSpacing(0);
    const char* const iniziali[] = {"L", "M", "M", "G", "V", "S", "D"};
    for (int c = 0; c < 7; ++c) {
        auto* l = etichetta(QString::fromUtf8(iniziali[c]), Testo::didascalia,
                            colori::kTestoSecondario, QFont::DemiBold);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(28);
        griglia->addWidget(l, 0, c);
    }
    // Six weeks are needed for a long month that starts late: 31 days from a Sunday take 6 empty
    // cells and 31 full ones, 37 in all, more than five weeks hold.
    for (int i = 0; i < 42; ++i) {
        auto* g = new Casella({}, kLatoGiorno);
        connect(g, &QAbstractButton::clicked, this, [this, g] {
            // The cells are reused for every month, so the day is read at the time of the tap from
            // the property _ridisegna last wrote, not captured here.
            const int giorno = g->property("giorno").toInt();
            const QDate d(_mese.year(), _mese.month(), giorno);
            // The 0 of a cell without a day makes an invalid date and stops here too.
            if (!d.isValid() || d < _primo || d > _ultimo) return;
            _scelta = d;
            _ridisegna();
        });
        // Row 0 holds the initials, so cell 9 goes to row 2, column 2.
        griglia->addWidget(g, 1 + i / 7, i % 7);
        _giorni.append(g);
    }
    _pagine->addWidget(giorni);

    // The years, three to a row, in a list that scrolls.
    auto* areaAnni = new QScrollArea;
    areaAnni->setObjectName(QStringLiteral("anni"));
    areaAnni->setFrameShape(QFrame::NoFrame);
    areaAnni->setWidgetResizable(true);
    areaAnni->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* anni = new QWidget;
    auto* grigliaAnni = new QGridLayout(anni);
    grigliaAnni->setContentsMargins(0, 0, 0, 0);
    grigliaAnni->setSpacing(spazio::stretto);
    // One cell for each year without gaps, so a year's place in _anni is its distance from the
    // first year; _mostraAnni counts on that.
    for (int anno = _primo.year(); anno <= _ultimo.year(); ++anno) {
        const int i = anno - _primo.year();
        auto* a = new Casella(QString::number(anno), 88);
        connect(a, &QAbstractButton::clicked, this, [this, anno] {
            // The same month of that year, brought into the range.
            QDate d(anno, _mese.month(), 1);
            // Without these two limits mostraMese would refuse the month and the tap would seem to
            // do nothing. With a range ending on 10 February 2026 and September shown, a tap on
            // 2026 gives 1 September 2026, past the end, and so becomes 1 February 2026.
            if (d < primoDelMese(_primo)) d = primoDelMese(_primo);
            if (d > _ultimo) d = primoDelMese(_ultimo);
            // Only the month shown changes; the chosen day stays until a day is tapped.
            _pagine->setCurrentIndex(0);
            mostraMese(d);
        });
        grigliaAnni->addWidget(a, i / 3, i % 3);
        _anni.append(a);
    }
    areaAnni->setWidget(anni);
    // As high as the month it stands in for, so switching moves nothing.
    const int alto = giorni->sizeHint().height();
    _pagine->setFixedHeight(alto);
    areaAnni->setFixedHeight(alto);
    areaAnni->viewport()->setAutoFillBackground(false);
    anni->setAutoFillBackground(false);
    scorrimentoTouch(areaAnni);
    _pagine->addWidget(areaAnni);
    colonna->addWidget(_pagine);
    colonna->addSpacing(spazio::stretto);
    // _scelta is read when "OK" is tapped, so the signal carries the day chosen last, even if
    // another month is on show.
    colonna->addLayout(rigaRisposte(
        this, this, [this] { Q_EMIT annullata(); }, [this] { Q_EMIT confermata(_scelta); }));
    _ridisegna();
}

bool SceltaData::anniMostrati() const {
    return _pagine->currentIndex() == 1;
}

// Accepts any day of the month wanted. An invalid date or a month wholly outside the range changes
// nothing.
void SceltaData::mostraMese(const QDate& giorno) {
    if (!giorno.isValid()) return;
    const QDate mese = primoDelMese(giorno);
    // Compared by first days because a range starting on 15 May must still show May, whose first
    // day comes before it.
    if (mese < primoDelMese(_primo) || mese > primoDelMese(_ultimo)) return;
    _mese = mese;
    _ridisegna();
}

void SceltaData::_mostraAnni() {
    // Marks the year of the month on show, which may differ from that of the chosen day.
    for (QAbstractButton* a : _anni) a->setChecked(a->text().toInt() == _mese.year());
    _pagine->setCurrentIndex(1);
    // The cast holds because the constructor adds the scroll area as the second page.
    auto* area = static_cast<QScrollArea*>(_pagine->widget(1));
    const int indice = _mese.year() - _primo.year();
    // The vertical margin of 60 keeps some of the neighbouring rows in sight around the year.
    if (indice >= 0 && indice < _anni.size()) area->ensureWidgetVisible(_anni[indice], 0, 60);
}

// Brings the whole date page in line with _scelta and _mese. Code that changes either must call it
// afterwards, as the constructor does once all the widgets exist.
void SceltaData::_ridisegna() {
    const QString intestazione = dataPerEsteso(_scelta);
    _intestazione->setText(intestazione.left(1).toUpper() + intestazione.mid(1));
    const QString meseAnno =
        nomeMese(_mese.month()) + QStringLiteral(" ") + QString::number(_mese.year());
    _meseAnno->setText(meseAnno.left(1).toUpper() + meseAnno.mid(1));
    _meseAnno->setAccessibleName(_meseAnno->text());
    // Month names differ in length, so the layout has to ask for the button's size again.
    _meseAnno->updateGeometry();
    // The arrows stop at the months that hold the ends of the range, the same limits mostraMese
    // applies.
    _prima->setEnabled(_mese > primoDelMese(_primo));
    _dopo->setEnabled(_mese < primoDelMese(_ultimo));
    _prima->update();
    _dopo->update();
    // Monday first; the days of other months stay empty.
    const int vuoti = _mese.dayOfWeek() - 1;
    for (int i = 0; i < _giorni.size(); ++i) {
        QAbstractButton* g = _giorni[i];
        const int giorno = i - vuoti + 1;
        // Invalid for cells outside the month, so each use below tests nelMese first.
        const QDate d(_mese.year(), _mese.month(), giorno);
        const bool nelMese = giorno >= 1 && giorno <= _mese.daysInMonth();
        // Read back by the tap handler of the cell.
        g->setProperty("giorno", nelMese ? giorno : 0);
        g->setText(nelMese ? QString::number(giorno) : QString());
        g->setAccessibleName(nelMese ? QString::number(giorno) : QString());
        g->setVisible(nelMese);
        g->setEnabled(nelMese && d >= _primo && d <= _ultimo);
        // The chosen day is marked only while its own month is on show.
        g->setChecked(nelMese && d == _scelta);
        g->update();
    }
}

// ---- SceltaOra

SceltaOra::SceltaOra(const QString& didascalia, const QTime& iniziale, QWidget* parent)
    : QWidget(parent),
      _ore(iniziale.isValid() ? iniziale.hour() : 0),
      _minuti(iniziale.isValid() ? iniziale.minute() : 0) {
    // An invalid `iniziale` has left both numbers at 0, so the picker opens at 00:00.
    setObjectName(QStringLiteral("scelta_ora"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* nome =
        etichetta(didascalia, Testo::secondario, colori::kTestoSecondario, QFont::DemiBold);
    nome->setWordWrap(true);
    colonna->addWidget(nome);

    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::normale);
    riga->addStretch(1);
    // Builds one column, arrow, field, arrow. The flag `ore` is captured by its connections and
    // tells _passo and _scritto which of the two numbers to change.
    const auto colonnaNumero = [this](bool ore) {
        auto* c = new QVBoxLayout;
        c->setSpacing(spazio::stretto);
        const QString unita = ore ? QStringLiteral("ore") : QStringLiteral("minuti");
        auto* su = new BottoneIcona(Icona::expandLess, QStringLiteral("Più ") + unita,
                                    [] { return colori::testo(); });
        auto* giu = new BottoneIcona(Icona::expandMore, QStringLiteral("Meno ") + unita,
                                     [] { return colori::testo(); });
        connect(su, &QAbstractButton::clicked, this, [this, ore] { _passo(ore, 1); });
        connect(giu, &QAbstractButton::clicked, this, [this, ore] { _passo(ore, -1); });
        auto* campo = new QLineEdit;
        campo->setObjectName(ore ? QStringLiteral("ore") : QStringLiteral("minuti"));
        campo->setAccessibleName(unita);
        campo->setAlignment(Qt::AlignCenter);
        campo->setInputMethodHints(Qt::ImhDigitsOnly);
        // Limits the text to two digits but not to the range: 99 can be typed, and _scritto turns
        // it down. Empty text is accepted, so a field can be cleared before typing.
        campo->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]{0,2}$")), campo));
        QFont f = titolo(kCifreOra).font;
        campo->setFont(f);
        campo->setFixedSize(96, 72);
        // textEdited comes from the user's typing and not from setText, so _mostra can rewrite the
        // fields without calling _scritto again.
        connect(campo, &QLineEdit::textEdited, this, [this, ore] { _scritto(ore); });
        // On Enter or when the focus leaves, a typed "7" becomes "07" and a refused "99" gives way
        // to the last valid number.
        connect(campo, &QLineEdit::editingFinished, this, &SceltaOra::_mostra);
        c->addWidget(su, 0, Qt::AlignHCenter);
        c->addWidget(campo);
        c->addWidget(giu, 0, Qt::AlignHCenter);
        return std::pair{c, campo};
    };
    auto [ore, campoOre] = colonnaNumero(true);
    auto [minuti, campoMinuti] = colonnaNumero(false);
    _campoOre = campoOre;
    _campoMinuti = campoMinuti;
    riga->addLayout(ore);
    auto* due = etichettaTitolo(QStringLiteral(":"), kCifreOra);
    riga->addWidget(due, 0, Qt::AlignVCenter);
    riga->addLayout(minuti);
    riga->addStretch(1);
    colonna->addLayout(riga);
    colonna->addSpacing(spazio::stretto);
    colonna->addLayout(rigaRisposte(
        this, this, [this] { Q_EMIT annullata(); },
        [this] {
            // Both fields are read again before the answer, which also counts text placed by
            // setText, for which no textEdited was sent. A field that is empty or out of range
            // leaves its last valid number in the answer.
            _scritto(true);
            _scritto(false);
            Q_EMIT confermata(scelta());
        }));
    _mostra();
}

// Steps from the last valid number and wraps around; minutes going past 59 do not move the hour.
void SceltaOra::_passo(bool ore, int verso) {
    if (ore) {
        // Adding 24 keeps the left side from going negative, since % keeps the sign in C++: from 0
        // a step down gives 23, and from 23 a step up gives 48 % 24, which is 0.
        _ore = (_ore + verso + 24) % 24;
    } else {
        _minuti = (_minuti + verso + 60) % 60;
    }
    _mostra();
}

// A typed number counts once it is a valid hour or minute; anything else
// leaves the last valid one, shown again when the field is left.
void SceltaOra::_scritto(bool ore) {
    QLineEdit* campo = ore ? _campoOre : _campoMinuti;
    bool ok = false;
    const int n = campo->text().toInt(&ok);
    // Typing "25" as the hour passes here twice: "2" is taken, then "25" is refused, so the hour
    // stays 2. Empty text fails the conversion and changes nothing.
    if (!ok || n < 0 || n > (ore ? 23 : 59)) return;
    (ore ? _ore : _minuti) = n;
}

// Rewrites both fields, whichever number changed.
void SceltaOra::_mostra() {
    _campoOre->setText(dueCifre(_ore));
    _campoMinuti->setText(dueCifre(_minuti));
}

// ---- the dialogs

QFuture<std::optional<QDate>> scegliData(Navigatore& navigatore, const QString& titolo,
                                         const QDate& primo, const QDate& ultimo,
                                         const QDate& iniziale) {
    auto* contenuto = new SceltaData(titolo, primo, ultimo, iniziale);
    auto* dialogo = new Dialogo(contenuto);
    // The dialog is the context, so the connection ends with it. The value is wrapped as a QDate,
    // the type asked of apriDialogo below; the two must stay the same.
    QObject::connect(contenuto, &SceltaData::confermata, dialogo,
                     [dialogo](const QDate& d) { dialogo->chiudi(QVariant::fromValue(d)); });
    // Closed without a value, which the caller receives as no date.
    QObject::connect(contenuto, &SceltaData::annullata, dialogo, [dialogo] { dialogo->chiudi(); });
    return apriDialogo<QDate>(navigatore, dialogo);
}

QFuture<std::optional<QTime>> scegliOra(Navigatore& navigatore, const QString& didascalia,
                                        const QTime& iniziale) {
    auto* contenuto = new SceltaOra(didascalia, iniziale);
    auto* dialogo = new Dialogo(contenuto);
    // As in scegliData, with QTime as the type both sides must agree on.
    QObject::connect(contenuto, &SceltaOra::confermata, dialogo,
                     [dialogo](const QTime& t) { dialogo->chiudi(QVariant::fromValue(t)); });
    QObject::connect(contenuto, &SceltaOra::annullata, dialogo, [dialogo] { dialogo->chiudi(); });
    return apriDialogo<QTime>(navigatore, dialogo);
}

}  // namespace tavolex::ui
