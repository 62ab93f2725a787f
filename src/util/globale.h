#pragma once

#include <atomic>
#include <stdexcept>

namespace tavolex {

// A process-wide name that is given its object once. Setting it twice, or
// reading it before it was set or after its owner withdrew it, is a
// programming error: std::logic_error whose what() is the name.
// T may be incomplete where the holder is only declared.
// Thread-safety: any thread; set and withdrawn by the owner on the UI thread.
template <class T>
class Globale {
public:
    explicit constexpr Globale(const char* nome) : _nome(nome) {}
    Globale(const Globale&) = delete;
    Globale& operator=(const Globale&) = delete;

    const char* nome() const { return _nome; }

    void imposta(T& valore) {
        bool atteso = false;
        if (!_usata.compare_exchange_strong(atteso, true)) throw std::logic_error(_nome);
        _valore.store(&valore);
    }

    // The owner is going away: later reads fail, and the name is never set again.
    void ritira() { _valore.store(nullptr); }

    bool impostata() const { return _valore.load() != nullptr; }

    T& get() const {
        T* valore = _valore.load();
        if (valore == nullptr) throw std::logic_error(_nome);
        return *valore;
    }
    T& operator*() const { return get(); }
    T* operator->() const { return &get(); }

private:
    const char* _nome;
    std::atomic<bool> _usata{false};
    std::atomic<T*> _valore{nullptr};
};

}  // namespace tavolex
