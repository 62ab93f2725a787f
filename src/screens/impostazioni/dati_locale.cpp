#include "screens/impostazioni/dati_locale.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

QLineEdit* campoTesto(const QString& nome, Qt::InputMethodHints suggerimenti = Qt::ImhNone) {
    auto* campo = new QLineEdit;
    campo->setObjectName(nome);
    campo->setInputMethodHints(suggerimenti);
    return campo;
}

}  // namespace

// ---- _RigheInPiu

_RigheInPiu::_RigheInPiu(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("righe_preconto"));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &_RigheInPiu::_adatta);
    _adatta();
}

int _RigheInPiu::righeMostrate() const {
    // The plain-text layout measures its document in lines.
    const int righe = qRound(document()->documentLayout()->documentSize().height());
    return std::clamp(righe, 1, 3);
}

void _RigheInPiu::_adatta() {
    const int margini = contentsMargins().top() + contentsMargins().bottom() +
                        2 * int(document()->documentMargin()) + 2 * frameWidth();
    const int alta = righeMostrate() * fontMetrics().lineSpacing() + margini + 12;
    setFixedHeight(std::max(48, alta));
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
    colonna->setSpacing(12);
    colonna->addWidget(_campo(QStringLiteral("Nome del locale *"), _nome));
    colonna->addWidget(_campo(QStringLiteral("Indirizzo"), _indirizzo));
    auto* luogo = new QHBoxLayout;
    luogo->setSpacing(10);
    auto* cap = _campo(QStringLiteral("CAP"), _cap);
    cap->setFixedWidth(110);
    luogo->addWidget(cap);
    luogo->addWidget(_campo(QStringLiteral("Città"), _citta), 1);
    auto* provincia = _campo(QStringLiteral("Prov."), _provincia);
    provincia->setFixedWidth(90);
    luogo->addWidget(provincia);
    colonna->addLayout(luogo);
    colonna->addWidget(_campo(QStringLiteral("Partita IVA"), _partitaIva));
    colonna->addWidget(_campo(QStringLiteral("Righe in più sul preconto"), _righe,
                              QStringLiteral("es. telefono, sito, \"Grazie e arrivederci\"")));
    auto* salva = new BottonePieno(
        QStringLiteral("Salva"), std::nullopt, [this] { _salva(); }, 48);
    salva->setObjectName(QStringLiteral("salva_dati"));
    colonna->addWidget(new _RigaAzione(_stato, salva));
    _riquadro = new _Riquadro(modulo);
    _riquadro->hide();
    esterno->addWidget(_riquadro);

    dopo(
        this, _conto.azienda(), [this](const std::optional<Azienda>& a) { _carica(a); },
        [this](const Errore& e) { _attesa->fallita(e); });
}

void _DatiLocale::_carica(const std::optional<Azienda>& azienda) {
    const auto testo = [](const std::optional<QString>& t) { return t.value_or(QString()); };
    _nome->setText(azienda ? azienda->ragioneSociale : QString());
    _indirizzo->setText(azienda ? testo(azienda->indirizzo) : QString());
    _cap->setText(azienda ? testo(azienda->cap) : QString());
    _citta->setText(azienda ? testo(azienda->citta) : QString());
    _provincia->setText(azienda ? testo(azienda->provincia) : QString());
    _partitaIva->setText(azienda ? testo(azienda->partitaIva) : QString());
    _righe->setPlainText(azienda ? testo(azienda->intestazioneExtra) : QString());
    _caricato = true;
    _attesa->hide();
    _riquadro->show();
}

DatiAzienda _DatiLocale::dati() const {
    return {.cap = _cap->text(),
            .citta = _citta->text(),
            .indirizzo = _indirizzo->text(),
            .intestazioneExtra = _righe->toPlainText(),
            .partitaIva = _partitaIva->text(),
            .provincia = _provincia->text(),
            .ragioneSociale = _nome->text()};
}

void _DatiLocale::_salva() {
    dopo(
        this, _conto.salvaAzienda(dati()),
        [this] { _stato->mostra(QStringLiteral("Dati salvati."), false); },
        [this](const Errore& e) { _stato->mostraErrore(e); });
}

}  // namespace tavolex::ui
