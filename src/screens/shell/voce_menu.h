#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/tocco.h"
#include "ui/transizione.h"

namespace tavolex::ui {

// One item of the rail or the bar: icon above label. Selected only when the
// caller says so (a tap never toggles it); announced as a checkable button.
class VoceMenu : public BottoneSelezione {
    Q_OBJECT

public:
    VoceMenu(Icona icona, const QString& etichetta, bool selezionata, std::function<void()> azione,
             bool compatta, QWidget* parent = nullptr);

    Icona icona() const { return _icona; }
    bool compatta() const { return _compatta; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icona _icona;
    bool _compatta;
    // The selected background fades in and out.
    Livello _livello;
};

// The mark at the top of the rail: "TAVOLEX" over the "ZELTO" pill.
class Logo : public QWidget {
    Q_OBJECT

public:
    explicit Logo(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The pill's colour, also the selected item's background.
inline constexpr QRgb kColoreSelezione = colori::kSelezioneNotte;

}  // namespace tavolex::ui
