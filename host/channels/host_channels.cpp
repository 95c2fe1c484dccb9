// SPDX-License-Identifier: MIT
#include "host/channels/host_channels.h"

#include "app/services/platform/app_actions.h"
#include "app_version.h"
#include "host/front_window.h"
#include "host/xdg/xdg_autostart.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QVariantMap>

using namespace Qt::StringLiterals;

// Answers method calls from the library on four channels by turning them into calls on the
// services the host passed in. The constructor makes a pair of ends for each channel, keeps the
// library's end in m_library and sets a handler on the host's end. Each handler picks its action
// by method name, answers with a future and throws notImplemented for a name it doesn't know.
// Service pointers and functions may be unset, so the handlers test them before use. The menu
// channel's host end is also kept, for calls in the other direction.
HostChannels::HostChannels(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Stores the library's end through `library` and returns the host's end, so each handler can
    // be set in the same expression.
    auto open = [this](const QString& name, MethodChannel** library) {
        auto [libraryEnd, hostEnd] = MethodChannel::createPair(name, this);
        *library = libraryEnd;
        return hostEnd;
    };
    open(channel_names::app, &m_library.app)
        ->setMethodCallHandler(
            [this](const QString& method, const QVariant&) { return handleApp(method); });
    open(channel_names::accessibility, &m_library.accessibility)
        ->setMethodCallHandler(
            [this](const QString& method, const QVariant&) { return handleAccessibility(method); });
    open(channel_names::startup, &m_library.startup)
        ->setMethodCallHandler([this](const QString& method, const QVariant& arguments) {
            return handleStartup(method, arguments);
        });
    m_hostMenu = open(channel_names::menu, &m_library.menu);
    m_hostMenu->setMethodCallHandler(
        [this](const QString& method, const QVariant&) { return handleMenu(method); });
}

HostChannels::~HostChannels()
{
    // The panel is created without a parent, so nothing else would delete it here. If the user has
    // closed it, the QPointer is null and the delete does nothing.
    delete m_about.data();
}

QFuture<QVariant> HostChannels::handleApp(const QString& method)
{
    FrontWindow* window = m_services.frontWindow;
    if (method == u"rememberFrontApp") {
        if (window)
            window->remember();
        return MethodChannel::answer();
    }
    // The caller learns nothing about the outcome: the bool from restore() is dropped, and a
    // missing window tracker gives the same empty answer. Passing `this` as context ties the
    // continuation to this object's lifetime and thread.
    if (method == u"restoreFrontApp") {
        if (!window)
            return MethodChannel::answer();
        // Whether the focus really arrived is checked again right before the paste.
        return window->restore().then(this, [](bool) { return QVariant(); });
    }
    throw ChannelException::notImplemented(method);
}

QFuture<QVariant> HostChannels::handleAccessibility(const QString& method)
{
    if (method == u"isTrusted" || method == u"requestAccess") {
        // An unset `trusted` function counts as false.
        const bool trusted = m_services.trusted && m_services.trusted();
        // X11 asks no consent; a request can only say what is missing.
        if (!trusted && method == u"requestAccess" && m_services.explainMissing)
            m_services.explainMissing();
        return MethodChannel::answer(trusted);
    }
    if (method == u"captureAccess") {
        // Without a probe the method is reported as not implemented, unlike isTrusted, which then
        // answers false.
        if (!m_services.captureAccess)
            throw ChannelException::notImplemented(method);
        return MethodChannel::answer(m_services.captureAccess().toChannelValue());
    }
    if (method == u"openSettings") {
        QUrl page = AppActions::documentationUrl();
        page.setFragment(u"permissions"_s);
        if (page.isValid() && m_services.openUrl)
            m_services.openUrl(page);
        return MethodChannel::answer();
    }
    throw ChannelException::notImplemented(method);
}

QFuture<QVariant> HostChannels::handleStartup(const QString& method, const QVariant& arguments)
{
    XdgAutostart* autostart = m_services.autostart;
    if (method == u"isSupported")
        return MethodChannel::answer(autostart != nullptr);
    // False also where there is no autostart object; isSupported tells the two cases apart.
    if (method == u"isEnabled")
        return MethodChannel::answer(autostart && autostart->isEnabled());
    if (method == u"wasLaunchedAtLogin")
        return MethodChannel::answer(m_services.launchedAtLogin);
    if (method == u"setEnabled") {
        const QVariantMap map = arguments.toMap();
        const QVariant value = map.value(u"value"_s);
        // The types are checked strictly because toBool() would convert other values: the number 1
        // or the string "true" is refused with bad_args. This comes before the autostart test, so
        // malformed arguments are an error even where autostart is unsupported.
        if (arguments.typeId() != QMetaType::QVariantMap || value.typeId() != QMetaType::Bool)
            return MethodChannel::answerError(
                ChannelException::error(u"bad_args"_s, u"Missing 'value'"_s));
        if (!autostart)
            return MethodChannel::answer();
        const bool wanted = value.toBool();
        // Asking for the state already in force succeeds without calling setEnabled().
        if (wanted == autostart->isEnabled())
            return MethodChannel::answer();
        // A returned value means failure, and its text becomes the error message.
        if (const auto failure = autostart->setEnabled(wanted))
            return MethodChannel::answerError(
                ChannelException::error(u"autostart_failed"_s, *failure));
        return MethodChannel::answer();
    }
    throw ChannelException::notImplemented(method);
}

QFuture<QVariant> HostChannels::handleMenu(const QString& method)
{
    if (method == u"showAboutPanel") {
        showAboutPanel();
        return MethodChannel::answer();
    }
    throw ChannelException::notImplemented(method);
}

void HostChannels::showAboutPanel()
{
    // At most one panel exists. Closing it deletes it and clears the QPointer, so the next call
    // builds a new one; while it is open, it is only brought forward.
    if (!m_about) {
        const QUrl docs = AppActions::documentationUrl();
        // The leading slash makes this replace the whole path of the website's address: a path of
        // /a/b becomes /quellor-text/.
        const QUrl site = AppActions::website().resolved(QUrl(u"/quellor-text/"_s));
        // An invalid address leaves the plain label without a link. Escaping keeps quotes and
        // ampersands in the address from breaking the href attribute.
        auto link = [](const QUrl& url, const QString& label) {
            return url.isValid() ? u"<a href=\""_s + url.toString().toHtmlEscaped() + u"\">"_s +
                                       label + u"</a>"_s
                                 : label;
        };
        const QString version = QStringLiteral(QUELLOR_TEXT_VERSION);
        m_about = new QMessageBox;
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setWindowTitle(u"About Quellor Text"_s);
        m_about->setIconPixmap(QPixmap(u":/assets/tray_icon.png"_s));
        m_about->setTextFormat(Qt::RichText);
        m_about->setText(u"<h3>Quellor Text</h3><p>"_s +
                         (version.isEmpty() ? QString() : u"v"_s + version) +
                         u"</p><p style=\"font-size:11px\">"_s + link(docs, u"Documentation"_s) +
                         u"&nbsp;&nbsp;&nbsp;&nbsp;\u2022&nbsp;&nbsp;&nbsp;&nbsp;"_s +
                         link(site, u"Website"_s) + u"</p>"_s);
        m_about->setStandardButtons(QMessageBox::Ok);
        m_about->setModal(false);
        m_about->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
