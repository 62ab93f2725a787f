#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavolex {

// Runs `lavoro` on `pool` and answers its outcome: the value it returns, or
// the exception it throws, which must not leave the pool's thread.
template <class R, class F>
QFuture<R> sulPool(QThreadPool& pool, F lavoro) {
    auto promessa = std::make_shared<QPromise<R>>();
    QFuture<R> futuro = promessa->future();
    promessa->start();
    pool.start([promessa, lavoro = std::move(lavoro)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                lavoro();
            } else {
                promessa->addResult(lavoro());
            }
        } catch (...) {
            promessa->setException(std::current_exception());
        }
        promessa->finish();
    });
    return futuro;
}

}  // namespace tavolex
