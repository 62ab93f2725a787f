// A time limit for each test of a test process. CTest runs one process per
// test suite, so its own time-out covers a whole suite: this one names the
// test that overran and ends the process, as a per-test time-out would.
// The limit is TAVOLEX_TEST_TIMEOUT seconds (300 when unset; 0 turns it off,
// e.g. under a debugger).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Orologio = std::chrono::steady_clock;

std::chrono::seconds limiteDaAmbiente() {
    const char* testo = std::getenv("TAVOLEX_TEST_TIMEOUT");
    if (testo == nullptr || *testo == '\0') return std::chrono::seconds(300);
    char* fine = nullptr;
    const long secondi = std::strtol(testo, &fine, 10);
    if (*fine != '\0' || secondi < 0) return std::chrono::seconds(300);
    return std::chrono::seconds(secondi);
}

class LimiteProva final : public ::testing::EmptyTestEventListener {
public:
    explicit LimiteProva(std::chrono::seconds limite) : _limite(limite) {}
    ~LimiteProva() override { ferma(); }

    void OnTestStart(const ::testing::TestInfo& prova) override {
        std::lock_guard blocco(_mutex);
        _prova = std::string(prova.test_suite_name()) + "." + prova.name();
        _scadenza = Orologio::now() + _limite;
        _inCorso = true;
        if (!_sorvegliante.joinable()) _sorvegliante = std::thread([this] { sorveglia(); });
        _segnale.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard blocco(_mutex);
        _inCorso = false;
        _segnale.notify_all();
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override { ferma(); }

private:
    void sorveglia() {
        std::unique_lock blocco(_mutex);
        while (!_fine) {
            if (!_inCorso) {
                _segnale.wait(blocco);
                continue;
            }
            if (_segnale.wait_until(blocco, _scadenza) == std::cv_status::timeout && _inCorso &&
                Orologio::now() >= _scadenza) {
                std::fflush(stdout);
                std::fprintf(stderr, "[  TIMEOUT ] %s: still running after %lld s\n",
                             _prova.c_str(), static_cast<long long>(_limite.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    void ferma() {
        {
            std::lock_guard blocco(_mutex);
            _fine = true;
            _segnale.notify_all();
        }
        if (_sorvegliante.joinable()) _sorvegliante.join();
    }

    const std::chrono::seconds _limite;
    std::mutex _mutex;
    std::condition_variable _segnale;
    std::thread _sorvegliante;
    std::string _prova;
    Orologio::time_point _scadenza{};
    bool _inCorso = false;
    bool _fine = false;
};

// Registered as the program starts, before main, so that every test
// executable gets it without a line in its own main.
[[maybe_unused]] const bool registrato = [] {
    const auto limite = limiteDaAmbiente();
    if (limite.count() > 0) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new LimiteProva(limite));
    }
    return true;
}();

}  // namespace
