#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFuture>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/theme.h"

class QTimer;

// Small pieces many screens share. They hold no data and paint with the
// colours of C read at each paint, so they follow a palette change.
namespace tavolex::ui {

class Navigatore;

// The filled accent button of a screen's own actions ("Nuovo conto",
// "Vendita al banco"): a height and an optional icon of the caller's, and the
// action given at construction. Without an action it is disabled. Dialogs'
// answer buttons use PulsanteAccento instead (ui/pulsante_accento.h).
class BottonePieno : public QAbstractButton {
    Q_OBJECT

public:
    BottonePieno(const QString& testo, std::optional<Icona> icona, std::function<void()> azione,
                 int altezza, QWidget* parent = nullptr);

    // A button whose label follows live data changes in place, so a tap in
    // progress is never lost to a new button.
    void setTesto(const QString& testo);
    void setIcona(std::optional<Icona> icona);
    // The label as painted: in a smaller font when the full one does not
    // fit, cut with an ellipsis only below that.
    QString etichettaMostrata() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Another fill than the accent (the error colour of an irreversible
    // action), read at each paint.
    void setRiempimento(std::function<QColor()> colore) { _riempimento = std::move(colore); }
    // While its job runs: a small turning ring in place of the icon.
    void setAttesa(bool attesa);
    bool inAttesa() const { return _giro != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Icona> _icona;
    int _altezza;
    std::function<QColor()> _riempimento;
    QTimer* _giro = nullptr;
    int _angolo = 0;
};

// The outlined button on white; a disabled one has its border in C.linea.
class BottoneBordo : public QAbstractButton {
    Q_OBJECT

public:
    // The neutral look most callers want.
    static constexpr QRgb kTestoNeutro = coloreTesto;
    static constexpr QRgb kBordoNeutro = colori::kBordoNeutro;

    BottoneBordo(const QString& testo, std::function<void()> azione, int altezza,
                 QRgb coloreTesto = kTestoNeutro, QRgb coloreBordo = kBordoNeutro,
                 QWidget* parent = nullptr);
    // With an icon before the label, in the label's colour.
    BottoneBordo(const QString& testo, std::optional<Icona> icona, std::function<void()> azione,
                 int altezza, QRgb coloreTesto = kTestoNeutro, QRgb coloreBordo = kBordoNeutro,
                 QWidget* parent = nullptr);

    // Label and colours changed in place (see BottonePieno::setTesto).
    void setTesto(const QString& testo);
    void setColori(QRgb coloreTesto, QRgb coloreBordo);
    QRgb coloreBordo() const { return _bordo; }
    // Whether the label shows whole, in the smaller font at most, on the
    // button at that width.
    bool entraIn(int larghezza) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Icona> _icona;
    int _altezza;
    QRgb _testo;
    QRgb _bordo;
};

// The segmented pill selector. It keeps no selection of its own: a tap
// reports the segment's position (the selected one too) and the caller sets
// the new index. An index that matches no segment selects none.
class Segmenti : public QWidget {
    Q_OBJECT

public:
    Segmenti(const QStringList& etichette, int selezionato, std::function<void(int)> suCambio,
             bool larghezzaUguale = false, bool chiaro = false, QWidget* parent = nullptr);

    void setSelezionato(int indice);
    int selezionato() const { return _selezionato; }
    QAbstractButton* segmento(int indice) const { return _segmenti.value(indice); }
    int conteggio() const { return static_cast<int>(_segmenti.size()); }
    bool chiaro() const { return _chiaro; }
    bool larghezzaUguale() const { return _larghezzaUguale; }
    QStringList etichette() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> _segmenti;
    std::function<void(int)> _suCambio;
    int _selezionato;
    bool _chiaro;
    bool _larghezzaUguale;
};

// A drop-down for fingers: a field at least 48 high whose list has rows 48
// high too (a plain combo box's are about 25). Its list is a popup window,
// like any combo box's: the layers close it when the lock or the update
// gate covers the window.
class SceltaTendina : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kAltezzaRiga = 48;

    explicit SceltaTendina(QWidget* parent = nullptr);
};

// The covers dialog: 1 to 12 on a grid, the proposed number highlighted
// (none outside 1–12). Answers the number, 0 for "Senza coperti", or none
// when cancelled or closed any other way.
QFuture<std::optional<int>> chiediCoperti(Navigatore& navigatore, int proposti,
                                          const QString& titolo);

}  // namespace tavolex::ui
