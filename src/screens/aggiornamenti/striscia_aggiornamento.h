#pragma once

#include <QWidget>
#include <optional>

#include "screens/aggiornamenti/servizi_aggiornamento.h"

class QBoxLayout;
class QLabel;

namespace tavolex::ui {

class BottonePieno;
class Navigatore;

// The update banner above the access screen's content, while a newer version
// exists: what is new or ready, and a button that opens the update page (it
// never installs by itself) in `navigatore`, where the banner is shown. It
// takes no room otherwise, nor without the update service. It follows every
// notice of the service.
// Thread-safety: UI thread only.
class StrisciaAggiornamento : public QWidget {
    Q_OBJECT

public:
    StrisciaAggiornamento(std::optional<ServiziAggiornamento> servizi, Navigatore& navigatore,
                          QWidget* parent = nullptr);

    QString titolo() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _segui();
    // Side by side when both fit, else the button under the texts.
    void _disponi();

    std::optional<ServiziAggiornamento> _servizi;
    Navigatore& _navigatore;
    QBoxLayout* _riga = nullptr;
    QWidget* _testi = nullptr;
    QLabel* _titolo = nullptr;
    BottonePieno* _tasto = nullptr;
};

}  // namespace tavolex::ui
