#pragma once

#include <QEvent>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "db/conn.h"

namespace tavolex {

// A write of one kind on one table also counts as a write on another table
// (delete rules and triggers that SQLite applies on its own). A rule without
// a kind matches any kind.
struct PropagationRule {
    QString table;
    std::optional<WriteKind> kind;
    QString alsoTable;
    std::optional<WriteKind> alsoKind;
};

// The writes reported, closed under the rules (transitively).
WriteSet propagateWrites(const WriteSet& writes, const QList<PropagationRule>& rules);

// The tables named by a set of writes.
QSet<QString> tablesOf(const WriteSet& writes);

namespace detail {

// Shared between the worker, which posts results, and the subscription on its
// own thread, which may be destroyed at any time: posting holds the lock, and
// the subscription's destructor takes it, so no event is posted to a dying object.
struct WatchChannel {
    std::mutex mutex;
    QObject* receiver = nullptr;  // null once the subscription is gone
};

class ResultEvent : public QEvent {
public:
    static QEvent::Type eventType();
    explicit ResultEvent(std::function<void()> deliver)
        : QEvent(eventType()), deliver(std::move(deliver)) {}
    std::function<void()> deliver;
};

}  // namespace detail

// The owner-side end of a watched query. Its parent is the owner (a widget or
// a service): destroying the owner (or the handle) ends the watch, and no
// result is ever delivered to it afterwards. Results arrive on the handle's
// thread, in the order of the writes.
// Thread-safety: lives on its owner's thread, like any child QObject.
class WatchHandle : public QObject {
public:
    WatchHandle(QObject* owner, std::shared_ptr<detail::WatchChannel> channel);
    ~WatchHandle() override;

protected:
    bool event(QEvent* e) override;

private:
    std::shared_ptr<detail::WatchChannel> _channel;
};

}  // namespace tavolex
