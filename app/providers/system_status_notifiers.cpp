// SPDX-License-Identifier: MIT
#include "app/providers/system_status_notifiers.h"

#include "app/core/exception_text.h"
#include "app/services/platform/accessibility_service.h"
#include "app/services/platform/startup_service.h"

#include <exception>

namespace {

template <typename Holder>
QFuture<void> load(Holder* holder, QFuture<bool> answer)
{
    holder->replace(holder->value().reloading());
    return answer
        .then(holder, [holder](bool value) { holder->replace(AsyncValue<bool>::of(value)); })
        .onFailed(holder, [holder] {
            holder->replace(AsyncValue<bool>::failure(exceptionText(std::current_exception())));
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
    return load(this, m_service.isTrusted());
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
