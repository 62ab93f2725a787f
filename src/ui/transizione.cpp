/*
 * Runs short timed changes of a widget's look and blends old and new values along them. A start
 * drives one animation, made when first needed; each step asks for a repaint, and the paint code
 * reads the progress back. Livello builds an on/off level on top of this. All changes share one
 * duration, read when a change starts.
 */
#include "ui/transizione.h"

#include <QVariantAnimation>
#include <QWidget>
#include <cmath>
#include <utility>

namespace tavolex::ui {

namespace {

int durataCorrente = Transizione::kDurata;

}  // namespace

Transizione::Transizione(QWidget* widget, std::function<void()> aggiorna)
    : QObject(widget), _widget(widget), _aggiorna(std::move(aggiorna)) {}

void Transizione::avvia() {
    if (durataCorrente <= 0 || !_widget->isVisible()) {
        // Hidden or instant: nothing to see, so nothing runs.
        if (_animazione != nullptr) _animazione->stop();
        return;
    }
    if (_animazione == nullptr) {
        _animazione = new QVariantAnimation(this);
        _animazione->setStartValue(0.0);
        _animazione->setEndValue(1.0);
        _animazione->setEasingCurve(QEasingCurve::InOutQuad);
        connect(_animazione, &QVariantAnimation::valueChanged, this, [this] {
            if (_aggiorna) {
                _aggiorna();
            } else {
                _widget->update();
            }
        });
    }
    // start() does nothing on a running animation, so this stop is what sends a repeated change
    // back to 0.
    _animazione->stop();
    _animazione->setDuration(durataCorrente);
    _animazione->start();
}

double Transizione::progresso() const {
    // An animation that is finished, stopped or not made yet counts as done, so callers get the
    // final look.
    if (!inCorso()) return 1.0;
    return _animazione->currentValue().toDouble();
}

bool Transizione::inCorso() const {
    return _animazione != nullptr && _animazione->state() == QAbstractAnimation::Running;
}

void Transizione::setDurata(int ms) {
    durataCorrente = ms;
}

int Transizione::durata() {
    return durataCorrente;
}

Livello::Livello(QWidget* widget, bool acceso, std::function<void()> aggiorna)
    : _transizione(widget, std::move(aggiorna)), _acceso(acceso), _da(acceso ? 1.0 : 0.0) {}

void Livello::verso(bool acceso) {
    if (acceso == _acceso) return;
    // Read before _acceso flips and the progress restarts, since valore() depends on both. Turned
    // off halfway, at 0.5, the level sets out from 0.5 towards 0 without a jump.
    _da = valore();
    _acceso = acceso;
    _transizione.avvia();
}

double Livello::valore() const {
    return mescola(_da, _acceso ? 1.0 : 0.0, _transizione.progresso());
}

QColor mescola(const QColor& da, const QColor& a, double t) {
    if (t <= 0) return da;
    if (t >= 1) return a;
    // Rounds to the nearest step: a channel going from 100 to 200 gives 125 at 0.25.
    const auto canale = [t](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * t));
    };
    return QColor(canale(da.red(), a.red()), canale(da.green(), a.green()),
                  canale(da.blue(), a.blue()), canale(da.alpha(), a.alpha()));
}

double mescola(double da, double a, double t) {
    if (t <= 0) return da;
    if (t >= 1) return a;
    return da + (a - da) * t;
}

}  // namespace tavolex::ui
