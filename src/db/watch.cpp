/*
 * Widens a set of table writes through the propagation rules, and runs watched query results as Qt
 * events on the handle's thread, with a mutex-guarded receiver pointer that the handle sets and
 * clears.
 */
#include "db/watch.h"

#include <QList>

namespace tavolex {

WriteSet propagateWrites(const WriteSet& writes, const QList<PropagationRule>& rules) {
    WriteSet result = writes;
    QList<TableWrite> work(writes.begin(), writes.end());
    while (!work.isEmpty()) {
        const TableWrite pair = work.takeFirst();
        for (const auto& rule : rules) {
            if (rule.table != pair.table) continue;
            // A kind missing on either side matches, so a write without a kind sets off its
            // table's rules for every kind.
            if (rule.kind && pair.kind && *rule.kind != *pair.kind) continue;
            const TableWrite also{rule.alsoTable, rule.alsoKind};
            // Only pairs new to the result are queued, so rules in a cycle (A to B, B to A) still
            // end.
            if (result.contains(also)) continue;
            result.insert(also);
            work.append(also);
        }
    }
    return result;
}

QSet<QString> tablesOf(const WriteSet& writes) {
    QSet<QString> tables;
    for (const auto& w : writes) tables.insert(w.table);
    return tables;
}

namespace detail {

QEvent::Type ResultEvent::eventType() {
    // Registered once, on first use: the constructor and event() must see the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace detail

WatchHandle::WatchHandle(QObject* owner, std::shared_ptr<detail::WatchChannel> channel)
    : QObject(owner), _channel(std::move(channel)) {
    // The parameter has been moved from; only the member still holds the channel.
    std::lock_guard lock(_channel->mutex);
    _channel->receiver = this;
}

WatchHandle::~WatchHandle() {
    // After this no result is posted; ~QObject drops the ones already queued.
    std::lock_guard lock(_channel->mutex);
    _channel->receiver = nullptr;
}

bool WatchHandle::event(QEvent* e) {
    if (e->type() == detail::ResultEvent::eventType()) {
        // Nothing may escape an event handler.
        try {
            static_cast<detail::ResultEvent*>(e)->deliver();
        } catch (const std::exception& ex) {
            qWarning("watched query result handler failed: %s", ex.what());
        } catch (...) {
            qWarning("watched query result handler failed");
        }
        // Counts as handled even when delivery threw.
        return true;
    }
    return QObject::event(e);
}

}  // namespace tavolex
