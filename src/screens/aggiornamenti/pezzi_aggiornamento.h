#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/misure.h"

class QLabel;

// The pieces the update page, card, banner and what's-new dialog share.
namespace tavolex::ui::aggiornamento {

// One row per line: "•  " and the line. An empty list gives an empty column.
QWidget* novita(const QStringList& righe, QWidget* parent = nullptr);

// A full-width box with rounded corners and one text, in one of three looks.
class Info : public QWidget {
    Q_OBJECT

public:
    enum class Aspetto { conferma, avviso, errore };

    explicit Info(const QString& testo, Aspetto aspetto = Aspetto::conferma,
                  QWidget* parent = nullptr);
    void setTesto(const QString& testo);
    QString testo() const;
    Aspetto aspetto() const { return _aspetto; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Aspetto _aspetto;
    QLabel* _testo;
};

// A grey secondary line that wraps.
QLabel* rigaGrigia(const QString& testo, ui::Testo dimensione = ui::Testo::corpo,
                   QWidget* parent = nullptr);

// Buttons in one row, right-aligned, 8 pixels apart, wrapping when narrow.
QWidget* tasti(const QList<QWidget*>& bottoni, QWidget* parent = nullptr);

}  // namespace tavolex::ui::aggiornamento
