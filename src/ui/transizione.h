#pragma once

#include <QColor>
#include <QObject>
#include <functional>

class QVariantAnimation;
class QWidget;

namespace tavolex::ui {

// The short change of look of a widget (colours, shape, shadow): a progress
// from 0 to 1 over 200 ms, driven by one animation per widget, made at the
// first change and running only while a change runs. A widget keeps the look
// it had when the change started and paints the blend of it and the new one
// at progresso(). Nothing runs when a widget is first shown.
// Thread-safety: UI thread only.
class Transizione : public QObject {
    Q_OBJECT

public:
    static constexpr int kDurata = 200;

    // `aggiorna` repaints what shows the change (by default the widget).
    explicit Transizione(QWidget* widget, std::function<void()> aggiorna = {});

    // Starts a change from 0; one already running starts again.
    void avvia();
    // 1 when no change runs.
    double progresso() const;
    bool inCorso() const;

    // The duration of every change from now on; 0 makes them instant.
    static void setDurata(int ms);
    static int durata();

private:
    QWidget* _widget;
    std::function<void()> _aggiorna;
    QVariantAnimation* _animazione = nullptr;
};

// A selected look (0 off, 1 on) that moves over the duration when the
// selection changes, from wherever it stood.
class Livello {
public:
    Livello(QWidget* widget, bool acceso, std::function<void()> aggiorna = {});

    void verso(bool acceso);
    double valore() const;
    bool acceso() const { return _acceso; }
    bool inCorso() const { return _transizione.inCorso(); }

private:
    Transizione _transizione;
    bool _acceso;
    double _da;
};

// The blend of two values at t (0 gives `da`, 1 gives `a`).
QColor mescola(const QColor& da, const QColor& a, double t);
double mescola(double da, double a, double t);

}  // namespace tavolex::ui
