#pragma once

#include <QObject>
#include <concepts>
#include <functional>
#include <optional>

#include "db/errors.h"

namespace tavolex::ui {

// The widget-owned end of a watched query: a child of the widget that keeps
// the last value and signals each new one. Hand `suValore` and `suErrore` to
// a repository's watch with the observation itself as owner, so destroying
// the widget ends the watch:
//   auto* sale = new Osservazione<QList<Sala>>(this);
//   repo.sale(sale, sale->suValore(), sale->suErrore());
// Until `pronta` the screen shows its progress indicator. A value equal to
// the last one signals nothing (nothing to redraw); a failed emission makes
// the observation stale (`pronta` false, the last value kept) until the next
// good value, so the screen hides data it can no longer vouch for.
// Thread-safety: UI thread only.
class OsservazioneBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // A value has arrived and no emission failed since.
    bool pronta() const { return _pronta; }
    // The last emission's failure, cleared by the next value.
    const std::optional<Errore>& errore() const { return _errore; }

Q_SIGNALS:
    void arrivata();
    void fallita();

protected:
    void segnaValore();
    void segnaErrore(const Errore& errore);

private:
    bool _pronta = false;
    std::optional<Errore> _errore;
};

template <class T>
class Osservazione : public OsservazioneBase {
public:
    explicit Osservazione(QObject* proprietario) : OsservazioneBase(proprietario) {}

    const std::optional<T>& valore() const { return _valore; }

    std::function<void(const T&)> suValore() {
        return [this](const T& valore) {
            if constexpr (std::equality_comparable<T>) {
                if (pronta() && _valore && *_valore == valore) return;
            }
            _valore = valore;
            segnaValore();
        };
    }
    SuErrore suErrore() {
        return [this](const Errore& errore) { segnaErrore(errore); };
    }

private:
    std::optional<T> _valore;
};

}  // namespace tavolex::ui
