#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

namespace tavolex::ui {

// A linear progress bar with fully rounded ends, in the accent on its light
// veil: the share done, or, without one, a segment running across for as
// long as it is shown. Object name "barra_progresso".
// Thread-safety: UI thread only.
class BarraProgresso : public QWidget {
    Q_OBJECT

public:
    explicit BarraProgresso(int altezza, QWidget* parent = nullptr);

    // From 0 to 1 (clamped); none: running without a value.
    void setValore(std::optional<double> valore);
    std::optional<double> valore() const { return _valore; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _aggiornaTimer();

    std::optional<double> _valore;
    QTimer _timer;
    int _passo = 0;
};

}  // namespace tavolex::ui
