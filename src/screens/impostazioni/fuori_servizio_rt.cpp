/*
 * Builds the card that sends an out-of-service notice to the fiscal printer and takes it through
 * choice, confirmation, sending and outcome. The card's state is the type, the code, the sending
 * flag and the two outcome texts, and _aggiorna redraws the controls from it. The code's drop-down
 * only stores its value, while a new type, the start of a send and its end also call _aggiorna.
 * _invia asks first and raises the flag only after a yes, and the flag then blocks further changes
 * until the answer or an error arrives. A small helper widget places the code beside the note or
 * above it, depending on the width.
 */
#include "screens/impostazioni/fuori_servizio_rt.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <algorithm>

#include "fiscale/stampa_fiscale.h"
#include "screens/impostazioni/manutenzione_rt.h"
#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/chip_scelta.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/riga_a_capo.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// This is also the order of the drop-down. The first code equals the starting value of _codice in
// the header, so index 0, the fallback in _aggiorna, shows the default.
const QString kCodici[] = {QStringLiteral("00601"), QStringLiteral("00600")};
// Below this width the code and the note go one under the other, so the
// code's label is never cut.
constexpr int kLarghezzaRiga = 520;
constexpr int kSpazio = spazio::comodo;

// The code (one third) and the note (two thirds) side by side, or one under
// the other on a narrow card; its height follows its width.
class CodiceENota : public QWidget {
public:
    // Both widgets become children, so they are deleted with this one. No layout manages them:
    // disponi sets their geometry and heightForWidth must report the matching height.
    CodiceENota(QWidget* codice, QWidget* nota) : _codice(codice), _nota(nota) {
        codice->setParent(this);
        nota->setParent(this);
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Fixed);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }
    bool hasHeightForWidth() const override { return true; }
    // Must switch at the same width as disponi, or the height reserved by the parent's layout
    // would not fit the arrangement. With hints of 60 and 50, a width of 519 gives 60 + kSpazio +
    // 50, while 520 gives 60, the taller of the two.
    int heightForWidth(int larghezza) const override {
        const int a = _codice->sizeHint().height();
        const int b = _nota->sizeHint().height();
        return larghezza < kLarghezzaRiga ? a + kSpazio + b : std::max(a, b);
    }
    QSize sizeHint() const override { return {kLarghezzaRiga, heightForWidth(kLarghezzaRiga)}; }
    // The zero width lets the card shrink below kLarghezzaRiga, where the stacked arrangement
    // takes over; the height is the stacked one.
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

protected:
    bool event(QEvent* event) override {
        // Without a layout here, a child whose size hint changes is announced by this event.
        // updateGeometry passes the new height to the parent's layout, and disponi places the
        // children at once, since no resize event follows if this widget's own size stays the
        // same.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            disponi();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        disponi();
    }

private:
    void disponi() {
        const int larghezza = width();
        if (larghezza < kLarghezzaRiga) {
            const int a = _codice->sizeHint().height();
            _codice->setGeometry(0, 0, larghezza, a);
            _nota->setGeometry(0, a + kSpazio, larghezza, _nota->sizeHint().height());
            return;
        }
        // The gap is taken off before dividing, and the note gets whatever the division leaves
        // over. With a gap of 10, a width of 520 gives the code 170 and the note 340, starting at
        // 180.
        const int terzo = (larghezza - kSpazio) / 3;
        _codice->setGeometry(0, 0, terzo, _codice->sizeHint().height());
        _nota->setGeometry(terzo + kSpazio, 0, larghezza - terzo - kSpazio,
                           _nota->sizeHint().height());
    }

    QWidget* _codice;
    QWidget* _nota;
};

}  // namespace

_FuoriServizioRt::_FuoriServizioRt(StampaFiscale& stampaFiscale, Navigatore& navigatore,
                                   QWidget* parent)
    : QWidget(parent), _stampaFiscale(stampaFiscale), _navigatore(navigatore) {
    setObjectName(QStringLiteral("fuori_servizio_rt"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    colonna->addWidget(
        etichetta(QStringLiteral("Fuori servizio RT"), Testo::evidenza, QFont::Bold));
    auto* spiegazione = etichetta(
        QStringLiteral("Solo CUSTOM. Segnala all'Agenzia delle Entrate, tramite la RT, il fuori "
                       "servizio, la disattivazione o la dismissione della stampante fiscale; la "
                       "RT stampa la ricevuta. Operazione fiscale: non si annulla."),
        Testo::didascalia, colori::kTestoSecondario);
    spiegazione->setWordWrap(true);
    colonna->addWidget(spiegazione);

    auto* tipi = new QWidget;
    auto* righe = new RigaACapo(tipi);
    // Types count from 1 and chips are appended in that order, so the chip at index i stands for
    // type i + 1; _aggiorna relies on this. Each click handler captures its own copy of the
    // number.
    for (int tipo = 1; tipo <= 3; ++tipo) {
        auto* chip = new ChipScelta(etichettaTipoEvento(tipo));
        chip->setObjectName(QStringLiteral("tipo_%1").arg(tipo));
        connect(chip, &QAbstractButton::clicked, this, [this, tipo] { _scegliTipo(tipo); });
        righe->addWidget(chip);
        _chip.append(chip);
    }
    colonna->addWidget(tipi);

    _codici = new SceltaTendina;
    _codici->setObjectName(QStringLiteral("codice_evento"));
    for (const QString& c : kCodici) {
        // The item's text is for reading, such as "00601 · Altro"; its data holds the bare code,
        // which the handler stores and findData looks up.
        _codici->addItem(c + QStringLiteral(" · ") + etichettaCodiceEvento(c), c);
    }
    // The user's choice sets the code and leaves the messages.
    connect(_codici, &QComboBox::activated, this,
            [this](int i) { _codice = _codici->itemData(i).toString(); });
    _nota = new QLineEdit;
    _nota->setObjectName(QStringLiteral("nota_fuori_servizio"));
    _nota->setMaxLength(50);
    _nota->setPlaceholderText(QStringLiteral("es. guasto della stampante, in assistenza"));
    colonna->addWidget(new CodiceENota(_campo(QStringLiteral("Codice evento"), _codici),
                                       _campo(QStringLiteral("Note (facoltative)"), _nota)));

    _stato = new _RigaStato(QStringLiteral("stato_fuori_servizio"));
    _inviaBottone = new BottonePieno(
        QStringLiteral("Invia la segnalazione…"), std::nullopt, [this] { _invia(); }, 48);
    _inviaBottone->setObjectName(QStringLiteral("invia_fuori_servizio"));
    _inviaBottone->setRiempimento([] { return colori::errore(); });
    colonna->addWidget(new _RigaAzione(_stato, _inviaBottone));
    // Comes last because _aggiorna uses the chips, the drop-down, the status line and the button,
    // whose pointers are set only above.
    _aggiorna();
}

// The outcome shown belonged to the previous notice, so choosing a type clears it, even when the
// same type is clicked again. Nothing changes while a notice is being sent.
void _FuoriServizioRt::_scegliTipo(int tipo) {
    if (_inviando) return;
    _tipo = tipo;
    _successo.reset();
    _errore.reset();
    _aggiorna();
}

void _FuoriServizioRt::_aggiorna() {
    for (int i = 0; i < _chip.size(); ++i) {
        _chip[i]->setChecked(i + 1 == _tipo);
        _chip[i]->setEnabled(!_inviando);
    }
    // findData gives -1 for a code not in the list, which max turns into the first entry. Setting
    // the index from code does not emit activated, so _codice is not written back.
    _codici->setCurrentIndex(std::max(0, _codici->findData(_codice)));
    _codici->setEnabled(!_inviando);
    // At most one of the two texts is set, since each send and each choice of type clears both.
    // With neither, the line gets an empty text.
    if (_errore) {
        _stato->mostra(*_errore, true);
    } else {
        _stato->mostra(_successo.value_or(QString()), false);
    }
    _scrivi(_inviaBottone,
            _inviando ? QStringLiteral("Attendi…") : QStringLiteral("Invia la segnalazione…"));
    _inviaBottone->setEnabled(!_inviando);
}

void _FuoriServizioRt::_invia() {
    if (_inviando) return;
    // Note, type and code are copied before the question is asked, so what is sent is exactly what
    // the confirmation text showed, even if the fields change in the meantime.
    const QString nota = _nota->text().trimmed();
    const int tipo = _tipo;
    const QString codice = _codice;
    dopo(this,
         chiediConferma(_navigatore, {QStringLiteral("Inviare la segnalazione?"),
                                      testoConfermaFuoriServizio(tipo, codice, nota),
                                      QStringLiteral("Invia alla RT"), true}),
         [this, nota, tipo, codice](bool si) {
             // The flag is still down while the question is open, so the check at the top does not
             // stop a second question. If two are confirmed, the second yes ends here.
             if (!si || _inviando) return;
             _inviando = true;
             _successo.reset();
             _errore.reset();
             // Qt moves the focus on when the widget holding it is disabled, and this _aggiorna
             // disables the button, the chips and the drop-down.
             senzaSaltoDelFuoco([this] { _aggiorna(); });
             dopo(
                 this, _stampaFiscale.fuoriServizio(codice, nota, tipo),
                 [this, tipo](const std::optional<QString>& errore) {
                     // An empty optional means the notice went through; otherwise it holds the
                     // text to show. The note is cleared only on success, so after an error it can
                     // be sent again without retyping. Type and code stay in both cases.
                     _inviando = false;
                     _errore = errore;
                     if (!errore) {
                         _successo = testoFuoriServizioInviato(tipo);
                         _nota->clear();
                     }
                     _aggiorna();
                 },
                 [this](const Errore& e) {
                     // The flag has to come down on this path too, or the controls would stay
                     // disabled and _invia would keep returning at once.
                     _inviando = false;
                     _errore = testoPerUtente(QStringLiteral("segnalazione di fuori servizio"), e);
                     _aggiorna();
                 });
         });
}

}  // namespace tavolex::ui
