#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "data/aggiornamenti_dispositivo.h"

namespace tavolex::test {

// Device actions that only record what they were asked; a test decides
// whether each fails. Safe to call from the update service's threads.
class AzioniDispositivoFinte final : public AzioniDispositivo {
public:
    void copiaDati() override {
        std::function<void()> prima;
        {
            std::lock_guard lock(_mutex);
            ++_copie;
            prima = _primaDellaCopia;
            if (_copiaFallisce) throw std::runtime_error("disco pieno");
        }
        if (prima) prima();
    }

    void installa(const QString& installatore) override {
        std::lock_guard lock(_mutex);
        _installati.append(installatore);
        if (_installaFallisce) throw std::runtime_error("installer not started");
    }

    void copiaFallisce(bool si) {
        std::lock_guard lock(_mutex);
        _copiaFallisce = si;
    }
    void installaFallisce(bool si) {
        std::lock_guard lock(_mutex);
        _installaFallisce = si;
    }
    // Runs during the copy, on the service's thread.
    void primaDellaCopia(std::function<void()> azione) {
        std::lock_guard lock(_mutex);
        _primaDellaCopia = std::move(azione);
    }

    int copie() const {
        std::lock_guard lock(_mutex);
        return _copie;
    }
    QStringList installati() const {
        std::lock_guard lock(_mutex);
        return _installati;
    }

private:
    mutable std::mutex _mutex;
    int _copie = 0;
    QStringList _installati;
    bool _copiaFallisce = false;
    bool _installaFallisce = false;
    std::function<void()> _primaDellaCopia;
};

}  // namespace tavolex::test
