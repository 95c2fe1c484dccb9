// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// A value that is read asynchronously: loading (possibly keeping the previous value),
// a value, or an error.
template <typename T>
struct AsyncValue {
    enum class State { loading, value, error };

    State state = State::loading;
    std::optional<T> value; // kept while reloading
    QString error;

    bool isLoading() const { return state == State::loading; }
    bool hasValue() const { return value.has_value(); }

    AsyncValue reloading() const { return {State::loading, value, {}}; }
    static AsyncValue of(T v) { return {State::value, std::move(v), {}}; }
    static AsyncValue failure(QString message)
    {
        return {State::error, std::nullopt, std::move(message)};
    }

    friend bool operator==(const AsyncValue&, const AsyncValue&) = default;
};
