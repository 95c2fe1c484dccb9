// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class StateContainer;

// What one command is given: its operands and options, and the user's state, which is
// opened only when the command first asks for it.
class CliSession {
public:
    // `options` maps each given option to its value (empty for a switch).
    CliSession(QStringList operands, QMap<QString, QString> options);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    const QStringList& operands() const { return m_operands; }
    QString operand(qsizetype index) const { return m_operands.value(index); }
    bool has(const QString& option) const { return m_options.contains(option); }
    std::optional<QString> value(const QString& option) const;

    // The user's settings, custom presets, model configuration, history and usage, with
    // prices from the built-in catalogue and the last downloaded feed.
    StateContainer& state();

private:
    struct UserState;

    QStringList m_operands;
    QMap<QString, QString> m_options;
    std::unique_ptr<UserState> m_state;
};
