#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

#include "ui/colori_kit.h"
#include "ui/misure.h"
#include "ui/palette_zelto.h"

namespace tavolex::ui {

// The current palette. Widgets read it when they paint and never keep a copy:
// Aspetto::applica rewrites all seven fields at once.
extern PaletteZelto C;

// Fixed text colours, the same in every palette.
inline constexpr QRgb coloreTesto = colori::kTesto;
inline constexpr QRgb coloreTestoSecondario = colori::kTestoSecondario;

// Heading style: Bricolage Grotesque 700 at a pixel size. The line height is
// kept for layouts that stack headings; QLabel has no line height of its own.
struct StileTitolo {
    QFont font;
    QColor colore;
    double altezzaRiga;
};
StileTitolo titolo(Testo dimensione, QRgb color = coloreTesto);
// The same at a pixel size worked out at run time (a text that scales).
StileTitolo titolo(int dimensione, QRgb color = coloreTesto);

// The application look built from the current C.
struct Tema {
    QPalette palette;
    QString foglioStile;
};
Tema temaTavolex();

// Puts the current theme on the whole application (every window, open
// overlays and the lock layer included) and repaints every widget.
void applicaTema();

// Style, default font and theme for the application, re-applied at every
// palette change. Call once, after registraRisorse() and before any widget.
void installaTema();

// The palette switch: the chosen key and custom colour, and a version raised at
// every effective change.
class Aspetto : public QObject {
    Q_OBJECT
    Q_PROPERTY(int versione READ versione NOTIFY versioneChanged)

public:
    // The one switch of the application; others exist only in tests.
    static Aspetto& istanza();

    explicit Aspetto(QObject* parent = nullptr);

    static std::optional<QRgb> coloreDaHex(const std::optional<QString>& testo);
    static PaletteZelto paletteDa(const QString& chiave, const std::optional<QString>& colore);

    void applica(const std::optional<QString>& chiave, const std::optional<QString>& colore);

    int versione() const { return _versione; }
    QString chiave() const { return _chiave; }
    std::optional<QString> colorePersonalizzato() const { return _colore; }

Q_SIGNALS:
    void versioneChanged(int versione);

private:
    QString _chiave;
    std::optional<QString> _colore;
    int _versione = 0;
};

}  // namespace tavolex::ui
