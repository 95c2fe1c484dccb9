// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <utility>

// A shared, observable piece of state. Views connect to changed() and read the value
// again; the value is replaced whole, never changed in place.
class StateHolder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

template <typename T>
class ValueHolder : public StateHolder {
public:
    explicit ValueHolder(T initial = T(), QObject* parent = nullptr)
        : StateHolder(parent)
        , m_value(std::move(initial))
    {
    }

    const T& value() const { return m_value; }

    // Replaces the value and tells the observers.
    void replace(T value)
    {
        m_value = std::move(value);
        emit changed();
    }

private:
    T m_value;
};
