// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <exception>

// The words of a failure that a future carried: what() of a standard exception (ours put
// their message there), or a plain fallback.
inline QString exceptionText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
