#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/conto/calcoli_conto.h"
#include "ui/icone.h"
#include "ui/tocco.h"

class QLabel;
class QVBoxLayout;

// The bill screen's payment entry: the method tiles, the keypad, the
// received-amount box, the quick amounts and the summary card. Each piece is
// updated in place by the screen at every redraw and reports taps only.
namespace tavolex::ui {

class BottoneBordo;
class FoglioInferiore;

namespace conto {

// The icon of a payment class: banknotes, a card, a voucher, else a clock.
Icona iconaPagamento(const QString& tipoRt);

// One method tile: its class icon and description, centred. Selected: a
// 3-wide accent border on the light tint, icon and text in the accent
// colour. Announced as a checkable button with its state.
class BottonePagamento : public BottoneSelezione {
    Q_OBJECT

public:
    BottonePagamento(const ModalitaPagamento& modalita, int altezza, QWidget* parent = nullptr);

    const ModalitaPagamento& modalita() const { return _modalita; }
    void imposta(const ModalitaPagamento& modalita);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModalitaPagamento _modalita;
};

// The method grid: two columns 10 apart, one tile per method in order.
class GrigliaPagamenti : public QWidget {
    Q_OBJECT

public:
    GrigliaPagamenti(int altezzaTile, std::function<void(const ModalitaPagamento&)> tocca,
                     QWidget* parent = nullptr);

    // Tiles are made again only when the list changes; the selection moves in place.
    void imposta(const QList<ModalitaPagamento>& modalita, std::optional<qint64> sceltaId);
    QList<BottonePagamento*> tessere() const { return _tessere; }

private:
    int _altezza;
    std::function<void(const ModalitaPagamento&)> _tocca;
    QList<ModalitaPagamento> _modalita;
    QList<BottonePagamento*> _tessere;
};

// The keypad: "7" "8" "9" / "4" "5" "6" / "1" "2" "3" / "," "0" and the
// backspace key ("Cancella", handed over as "⌫"), three columns 8 apart; the
// keys' height follows the room, 48 to 80.
class Tastierino : public QWidget {
    Q_OBJECT

public:
    explicit Tastierino(std::function<void(const QString&)> tasto, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int altezzaTasto() const { return _altezzaTasto; }
    QList<QAbstractButton*> tasti() const { return _tasti; }

    // The height of a key for a keypad of that height.
    static int altezzaPer(int altezza);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QAbstractButton*> _tasti;
    int _altezzaTasto = 64;
};

// The received-amount box, 72 high with an accent border: the typed text as
// typed in dark, or the amount received in grey. Object name "ricevuto".
class CasellaRicevuto : public QWidget {
    Q_OBJECT

public:
    explicit CasellaRicevuto(QWidget* parent = nullptr);
    void imposta(const QString& testo, bool digitato);
    QString testo() const { return _testo; }
    bool digitato() const { return _digitato; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _testo;
    bool _digitato = false;
};

// The quick amounts: "Esatto" and up to two amounts above what is still to
// collect, buttons of equal width 8 apart, 48 high.
class Rapidi : public QWidget {
    Q_OBJECT

public:
    Rapidi(std::function<void()> esatto, std::function<void(qint64)> importo,
           QWidget* parent = nullptr);
    void imposta(const QList<qint64>& importi);
    // "Esatto" and the quick amounts shown.
    QStringList etichette() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows as many quick amounts as show whole in the row.
    void mostraRapidi();

    QList<BottoneBordo*> _pulsanti;
    QList<qint64> _importi;
    qsizetype _mostrati = 0;
    std::function<void(qint64)> _importo;
};

// What the summary shows.
struct DatiRiassunto {
    QList<PagamentoConto> pagamenti;
    // The selected method's description, empty when none.
    QString modalita;
    bool contanti = false;
    Corrente corrente;
    qint64 rimanente = 0;
    bool operator==(const DatiRiassunto&) const = default;
};

// The summary card: the payments added (each with "Togli pagamento"), the
// current payment, "Ricevuto" for cash when it differs, then "Resta da
// pagare" in brown or "Resto" in large green figures.
class Riassunto : public QWidget {
    Q_OBJECT

public:
    explicit Riassunto(std::function<void(int)> togli, QWidget* parent = nullptr);
    void imposta(const DatiRiassunto& dati);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Brown while something is still to collect, green for the change.
    QColor coloreFinale() const;

    std::function<void(int)> _togli;
    bool _resto = false;
    std::optional<DatiRiassunto> _dati;
    QVBoxLayout* _righePagamenti;
    QLabel* _modalita;
    QLabel* _applicato;
    QWidget* _rigaRicevuto;
    QLabel* _ricevuto;
    QLabel* _finale;
    QLabel* _importoFinale;
};

// The phone's keypad sheet: the received box and, beside it, what is still
// to pay or the change, so the amount shows as it is typed; then the keypad
// and "Fatto", which closes the sheet. The screen updates it at each redraw.
class PannelloTastierino : public QWidget {
    Q_OBJECT

public:
    PannelloTastierino(std::function<void(const QString&)> tasto, std::function<void()> fatto,
                       QWidget* parent = nullptr);
    // The received box's text as CasellaRicevuto takes it; the summary's last line.
    void imposta(const QString& ricevuto, bool digitato, const Corrente& corrente,
                 qint64 rimanente);

    CasellaRicevuto* ricevuto() const { return _ricevuto; }
    Tastierino* tastierino() const { return _tastierino; }

private:
    CasellaRicevuto* _ricevuto;
    QLabel* _finale;
    QLabel* _importoFinale;
    bool _resto = false;
    Tastierino* _tastierino;
};

// The panel in a white bottom sheet 440 high, for the phone: each key acts
// at once. Open it with Navigatore::apri.
FoglioInferiore* foglioTastierino(PannelloTastierino* pannello);

}  // namespace conto
}  // namespace tavolex::ui
