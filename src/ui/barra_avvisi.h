#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace tavolex::ui {

// The snack bar of one navigator: one short message at a time at the bottom
// centre, a new one replacing the one shown; it goes by itself after
// `durata` ms (4,000 unless a test sets it). Object name "snackbar".
// Thread-safety: UI thread only.
class BarraAvvisi : public QWidget {
    Q_OBJECT

public:
    enum class Tipo { normale, errore };
    static constexpr int kDurata = 4000;

    explicit BarraAvvisi(QWidget* parent);

    // Hides the message shown, if any, and shows this one.
    void mostra(const QString& testo, Tipo tipo = Tipo::normale);
    void errore(const QString& testo) { mostra(testo, Tipo::errore); }
    void nascondi();

    QString testo() const;
    Tipo tipo() const { return _tipo; }
    void setDurata(int ms) { _durata = ms; }
    int durata() const { return _durata; }
    // Milliseconds until the message goes; -1 when none is shown.
    int restante() const { return _timer.isActive() ? _timer.remainingTime() : -1; }

    // Places the bar inside its parent; the parent calls it on resize.
    void posiziona();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _testo;
    QTimer _timer;
    Tipo _tipo = Tipo::normale;
    int _durata = kDurata;
};

}  // namespace tavolex::ui
