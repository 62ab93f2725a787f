#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>
#include <utility>

namespace tavolex {

template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

// One field of a write record: absent (not written at all), given NULL, or
// given a value. A given NULL exists for every column type so that the
// integrity check can refuse it where the column may not hold NULL.
//
//   Value<qint64> a;                   // absent
//   Value<qint64> b = 5;               // given 5
//   Value<QString> c = std::nullopt;   // given NULL
//   Value<QString> d = maybeText;      // std::optional: empty gives NULL
//
// Thread-safety: a value; copy it freely across threads.
template <class T>
class Value {
public:
    Value() = default;
    Value(std::nullopt_t) : _given(true) {}
    Value(const std::optional<T>& v) : _given(true), _value(v) {}
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Value> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !IsStdOptional<std::remove_cvref_t<U>>::value && std::is_constructible_v<T, U&&>)
        Value(U&& v)
        : _given(true), _value(T(std::forward<U>(v))) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool isAbsent() const { return !_given; }
    bool isGiven() const { return _given; }
    bool isNull() const { return _given && !_value.has_value(); }
    // The given value; empty when absent or given NULL.
    const std::optional<T>& optional() const { return _value; }
    // The given value; only when isGiven() and !isNull().
    const T& value() const { return *_value; }
    // The value to bind: an invalid QVariant for NULL.
    QVariant toSql() const { return _value ? QVariant::fromValue(*_value) : QVariant(); }

    bool operator==(const Value& o) const = default;

private:
    bool _given = false;
    std::optional<T> _value;
};

// A field passed to copyWith: "not passed" (keep the old field), or the
// field's replacement, which may itself be absent.
//
//   rec.copyWith({.ordine = 3});                        // given 3
//   rec.copyWith({.nota = std::nullopt});               // given NULL
//   rec.copyWith({.nota = Value<QString>::absent()});   // absent
template <class T>
class Patch {
public:
    Patch() = default;
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Patch> &&
             std::is_constructible_v<Value<T>, U&&>) Patch(U&& v)
        : _passed(true), _value(std::forward<U>(v)) {}

    bool isPassed() const { return _passed; }
    const Value<T>& value() const { return _value; }
    // The old field when not passed, else the replacement.
    Value<T> over(const Value<T>& old) const { return _passed ? _value : old; }

private:
    bool _passed = false;
    Value<T> _value;
};

}  // namespace tavolex
