// SPDX-License-Identifier: MIT
#include "app/providers/system_status_notifiers.h"

#include "app/core/exception_text.h"
#include "app/services/platform/accessibility_service.h"
#include "app/services/platform/startup_service.h"

#include <exception>

namespace {

// Turns the asynchronous answers of the platform services into observable loading, value or
// failure states. Constructors start the first read and refresh() repeats it. The reads go through
// load(), whose continuations run in the holder's context.
template <typename Holder, typename T>
QFuture<void> load(Holder* holder, QFuture<T> answer)
{
    // Must come before the continuations are attached: a finished answer could be stored at once
    // and then be overwritten by the loading state.
    holder->replace(holder->value().reloading());
    return answer
        .then(holder, [holder](const T& value) { holder->replace(AsyncValue<T>::of(value)); })
        .onFailed(holder, [holder] {
            // The error ends up in the holder, so the returned future finishes normally.
            holder->replace(AsyncValue<T>::failure(exceptionText(std::current_exception())));
        });
}

} // namespace

AccessibilityStatusNotifier::AccessibilityStatusNotifier(AccessibilityService& service)
    : m_service(service)
{
    refresh();
}

QFuture<void> AccessibilityStatusNotifier::refresh()
{
    return load(this, m_service.captureAccess());
}

std::optional<bool> AccessibilityStatusNotifier::captureWorks() const
{
    const AsyncValue<CaptureAccess>& status = value();
    if (status.isLoading())
        return std::nullopt;
    // Without a value this is false, not none.
    return status.value && status.value->captureWorks();
}

StartupEnabledNotifier::StartupEnabledNotifier(StartupService& service)
    : m_service(service)
{
    refresh();
}

QFuture<void> StartupEnabledNotifier::refresh()
{
    return load(this, m_service.isEnabled());
}

QFuture<void> StartupEnabledNotifier::setEnabled(bool enabled)
{
    return m_service.setEnabled(enabled).then(this, [this] { return refresh(); }).unwrap();
}

StartupSupportedHolder::StartupSupportedHolder(StartupService& service)
{
    load(this, service.isSupported());
}
