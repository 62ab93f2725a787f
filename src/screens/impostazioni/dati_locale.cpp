/*
 * Form for the venue's details printed or stored with the company record, with two widgets that
 * lay themselves out: a row for postcode, city and province that folds on narrow cards, and a text
 * box that grows from one to three lines. The form stays hidden until the company has been read,
 * then _carica fills the fields. On saving, dati() collects the fields as they stand and the
 * outcome goes to the status line. Both custom widgets react to resizing by recomputing their
 * height, and ask for a new layout only when it really changes.
 */
#include "screens/impostazioni/dati_locale.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/misure.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr int kCap = 110;
constexpr int kProvincia = 90;
constexpr int kSpazioLuogo = spazio::comodo;
// As between the other fields of the card.
constexpr int kSpazioRighe = spazio::medio;
// Below this the city would be too narrow for its name beside the other two.
constexpr int kLuogoInUnaRiga = kCap + kProvincia + 2 * kSpazioLuogo + 160;

// The object name identifies the field; the hints only suggest a keyboard and do not restrict what
// can be typed.
QLineEdit* campoTesto(const QString& nome, Qt::InputMethodHints suggerimenti = Qt::ImhNone) {
    auto* campo = new QLineEdit;
    campo->setObjectName(nome);
    campo->setInputMethodHints(suggerimenti);
    return campo;
}

// Postcode, city and province on one line; on a narrow card the city takes a
// line of its own above the other two, so no label is cut.
class RigaLuogo : public QWidget {
public:
    RigaLuogo(QWidget* cap, QWidget* citta, QWidget* provincia)
        : _cap(cap), _citta(citta), _provincia(provincia) {
        setObjectName(QStringLiteral("luogo"));
        // The fields become children but go into no layout, so resizeEvent alone places them.
        for (QWidget* w : {_cap, _citta, _provincia}) w->setParent(this);
        // With a fixed vertical policy the row gets exactly the height of sizeHint, which depends
        // on whether it is folded.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {kLuogoInUnaRiga, altezza()}; }
    // Narrower than the preferred width on purpose: it needs room only for postcode and province
    // side by side. Asking for the one-line width here would keep the card from ever becoming
    // narrow enough to fold.
    QSize minimumSizeHint() const override { return {kCap + kSpazioLuogo + kProvincia, altezza()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool stretta = width() < kLuogoInUnaRiga;
        if (stretta != _stretta) {
            // The card gives the second line its room at its next layout.
            _stretta = stretta;
            // Tells the parent layout that the height hint has changed. Called only when the fold
            // flips, so an ordinary resize does not set off another layout.
            updateGeometry();
        }
        const int h = riga();
        if (_stretta) {
            // City across the full width, the other two on a second line that starts one row
            // height and one gap lower.
            _citta->setGeometry(0, 0, width(), h);
            _cap->setGeometry(0, h + kSpazioRighe, kCap, h);
            _provincia->setGeometry(kCap + kSpazioLuogo, h + kSpazioRighe, kProvincia, h);
        } else {
            _cap->setGeometry(0, 0, kCap, h);
            // The city takes what the fixed columns and two gaps leave. Exactly at the threshold
            // this is 160, the least it gets on a single line.
            _citta->setGeometry(kCap + kSpazioLuogo, 0,
                                width() - kCap - kProvincia - 2 * kSpazioLuogo, h);
            _provincia->setGeometry(width() - kProvincia, 0, kProvincia, h);
        }
    }

private:
    // The tallest of the three sets the height of a line, so a field that needs more room is not
    // cut.
    int riga() const {
        int h = 0;
        for (const QWidget* w : {_cap, _citta, _provincia}) {
            h = std::max({h, w->sizeHint().height(), w->minimumSizeHint().height()});
        }
        return h;
    }
    // Folded, it is two lines plus the gap between them, matching the offsets used in resizeEvent.
    int altezza() const { return _stretta ? 2 * riga() + kSpazioRighe : riga(); }

    QWidget* _cap;
    QWidget* _citta;
    QWidget* _provincia;
    bool _stretta = false;
};

}  // namespace

// ---- _RigheInPiu

_RigheInPiu::_RigheInPiu(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("righe_preconto"));
    // Tab moves on to the next widget instead of typing a tab into the text.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document size changes with typing, with text set by code and with wrapping, so this one
    // signal covers them all.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &_RigheInPiu::_adatta);
    _adatta();
}

int _RigheInPiu::righeMostrate() const {
    // The plain-text layout measures its document in lines.
    const int righe = qRound(document()->documentLayout()->documentSize().height());
    // An empty text still counts as one line, and a fourth line is reached by scrolling.
    return std::clamp(righe, 1, 3);
}

void _RigheInPiu::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // The frame is known once the viewport has its place.
    _adatta();
}

void _RigheInPiu::_adatta() {
    // What the border and padding take around the text area, as laid out;
    // before the first layout, the frame's own width.
    const QRect area = viewport()->geometry();
    // The viewport is trusted only when it lies inside the widget and has a height. If the widget
    // is 50 high and the viewport 46, the frame takes 4.
    const int cornice =
        rect().contains(area) && area.height() > 0 ? height() - area.height() : 2 * frameWidth();
    // One line in a finger's height, with a little air so a border thickened
    // by the focus scrolls nothing; each further line adds its own height.
    const int riga = fontMetrics().lineSpacing();
    // With a line of 18, a document margin of 4 and a frame of 2, the sum is 18 + 8 + 2 + 6 = 34,
    // so the minimum of 48 applies. Three lines then make 48 + 2 * 18 = 84.
    const int una = std::max(48, riga + 2 * int(document()->documentMargin()) + cornice + 6);
    const int alta = una + (righeMostrate() - 1) * riga;
    // Set only when the value differs: a new height triggers resizeEvent, which calls this method
    // again, and the check lets that round end.
    if (alta != minimumHeight() || alta != maximumHeight()) setFixedHeight(alta);
}

// ---- _DatiLocale

_DatiLocale::_DatiLocale(ContoRepo& conto, QWidget* parent)
    : QWidget(parent),
      _conto(conto),
      _attesa(new _Attesa),
      _nome(campoTesto(QStringLiteral("nome_locale"))),
      _indirizzo(campoTesto(QStringLiteral("indirizzo"))),
      _cap(campoTesto(QStringLiteral("cap"), Qt::ImhDigitsOnly)),
      _citta(campoTesto(QStringLiteral("citta"))),
      _provincia(campoTesto(QStringLiteral("provincia"), Qt::ImhUppercaseOnly)),
      _partitaIva(campoTesto(QStringLiteral("partita_iva"), Qt::ImhDigitsOnly)),
      _righe(new _RigheInPiu),
      _stato(new _RigaStato(QStringLiteral("stato_dati"))) {
    setObjectName(QStringLiteral("dati_locale"));
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(_attesa);

    auto* modulo = new QWidget;
    auto* colonna = new QVBoxLayout(modulo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    colonna->addWidget(_campo(QStringLiteral("Nome del locale *"), _nome));
    colonna->addWidget(_campo(QStringLiteral("Indirizzo"), _indirizzo));
    auto* cap = _campo(QStringLiteral("CAP"), _cap);
    // The fixed widths equal the constants RigaLuogo calculates with, so label and field fill
    // their column exactly.
    cap->setFixedWidth(kCap);
    auto* provincia = _campo(QStringLiteral("Prov."), _provincia);
    provincia->setFixedWidth(kProvincia);
    colonna->addWidget(new RigaLuogo(cap, _campo(QStringLiteral("Città"), _citta), provincia));
    colonna->addWidget(_campo(QStringLiteral("Partita IVA"), _partitaIva));
    colonna->addWidget(_campo(QStringLiteral("Righe in più sul preconto"), _righe,
                              QStringLiteral("es. telefono, sito, \"Grazie e arrivederci\"")));
    auto* salva = new BottonePieno(
        QStringLiteral("Salva"), std::nullopt, [this] { _salva(); }, 48);
    salva->setObjectName(QStringLiteral("salva_dati"));
    colonna->addWidget(new _RigaAzione(_stato, salva));
    _riquadro = new _Riquadro(modulo);
    // Shown by _carica, so nobody can type into fields that the arriving data would overwrite.
    _riquadro->hide();
    esterno->addWidget(_riquadro);

    dopo(
        this, _conto.azienda(), [this](const std::optional<Azienda>& a) { _carica(a); },
        [this](const Errore& e) { _attesa->fallita(e); });
}

void _DatiLocale::_carica(const std::optional<Azienda>& azienda) {
    // An absent detail becomes an empty field.
    const auto testo = [](const std::optional<QString>& t) { return t.value_or(QString()); };
    _nome->setText(azienda ? azienda->ragioneSociale : QString());
    _indirizzo->setText(azienda ? testo(azienda->indirizzo) : QString());
    _cap->setText(azienda ? testo(azienda->cap) : QString());
    _citta->setText(azienda ? testo(azienda->citta) : QString());
    _provincia->setText(azienda ? testo(azienda->provincia) : QString());
    _partitaIva->setText(azienda ? testo(azienda->partitaIva) : QString());
    _righe->setPlainText(azienda ? testo(azienda->intestazioneExtra) : QString());
    // Set after the fields are filled and also when there is no company yet: the empty form is
    // then shown, ready for a first entry.
    _caricato = true;
    _attesa->hide();
    _riquadro->show();
}

DatiAzienda _DatiLocale::dati() const {
    // The text goes out as typed, without trimming, and an empty field is sent as an empty string.
    // Designated initialisers must follow the order in which DatiAzienda declares its members.
    return {.cap = _cap->text(),
            .citta = _citta->text(),
            .indirizzo = _indirizzo->text(),
            .intestazioneExtra = _righe->toPlainText(),
            .partitaIva = _partitaIva->text(),
            .provincia = _provincia->text(),
            .ragioneSociale = _nome->text()};
}

void _DatiLocale::_salva() {
    // Both outcomes are written to the status line, and the fields keep what was typed, so a
    // failed save can be tried again.
    dopo(
        this, _conto.salvaAzienda(dati()),
        [this] { _stato->mostra(QStringLiteral("Dati salvati."), false); },
        [this](const Errore& e) { _stato->mostraErrore(e); });
}

}  // namespace tavolex::ui
