// SPDX-License-Identifier: MIT
#include "app/cli/command_line.h"
#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "app/desktop_app.h"
#include "app/providers/state_container.h"
#include "app/services/platform/desktop_shortcuts.h"
#include "app/services/platform/method_channel.h"
#include "app_version.h"
#include "host/channels/host_channels.h"
#include "host/desktop_backend.h"
#include "host/front_window.h"
#include "host/hotkeys_command.h"
#include "host/single_instance.h"
#include "host/xdg/background_portal.h"
#include "host/xdg/xdg_autostart.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

void setIdentity()
{
    QCoreApplication::setOrganizationName(u"halvark"_s);
    QCoreApplication::setApplicationName(u"quellor-text"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLOR_TEXT_VERSION));
}

void complain(const char* text)
{
    std::fputs(text, stderr);
}

int runDesktop(int argc, char* argv[], const DesktopRequest& request)
{
    const bool hasX11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool hasWayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!hasX11 && !hasWayland) {
        complain("Quellor Text needs a desktop session: neither a Wayland (WAYLAND_DISPLAY) nor "
                 "an X11 display (DISPLAY) is set.\nThe command-line commands work without one; "
                 "see Quellor_Text --help.\n");
        return 1;
    }
    // The session's own protocol: Wayland where it runs (X11 grabs would fire only over X11
    // windows there), X11 otherwise. QT_QPA_PLATFORM=xcb still picks X11 under XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", hasWayland ? "wayland;xcb" : "xcb");

    QApplication application(argc, argv);
    setIdentity();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName(u"quellor-text"_s);
    if (QGuiApplication::platformName() == u"xcb" &&
        !qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        complain("Quellor Text could not open the X11 display.\n");
        return 1;
    }

    // A trigger that found no running copy starts one quietly (tray only) for the palette.
    const bool atLogin = request.launchedAtLogin || request.trigger;
    SingleInstance instance;
    switch (
        instance.start({!atLogin, request.settingsPage, request.trigger, request.transformId})) {
    case SingleInstance::Outcome::handedOver:
        qInfo().noquote() << (request.settingsPage
                                  ? "[Quellor Text] Already running; its Settings were opened."
                                  : "[Quellor Text] Already running; its window was brought up.");
        return 0;
    case SingleInstance::Outcome::unanswered:
        complain("Another copy of Quellor Text is running but does not answer; end it, then "
                 "start Quellor Text again.\n");
        return 1;
    case SingleInstance::Outcome::alone:
        qWarning().noquote() << "[Quellor Text] Could not listen for later starts; starting "
                                "again will run a second copy.";
        break;
    case SingleInstance::Outcome::serving:
        break;
    }

    PreferencesStore preferences(PreferencesStore::defaultFilePath());
    std::unique_ptr<DesktopBackend> backend =
        createDesktopBackend(QGuiApplication::platformName(), preferences);
    if (!backend) {
        complain(qPrintable(
            u"Quellor Text does not support the \"%1\" display platform; it "
            "runs on Wayland (wayland) and X11 (xcb).\n"_s.arg(QGuiApplication::platformName())));
        return 1;
    }

    XdgAutostart autostart;
    DesktopBackend& desktop = *backend;
    HostChannels::Services services;
    services.frontWindow = &desktop.frontWindow();
    services.trusted = [&desktop] {
        return desktop.captureWorks();
    };
    services.captureAccess = [&desktop] {
        return desktop.captureAccess();
    };
    services.explainMissing = [&desktop] {
        qInfo().noquote() << u"[Quellor Text] Capture needs: "_s + desktop.missing().join(u", "_s);
    };
    services.autostart = &autostart;
    services.launchedAtLogin = atLogin;
    services.openUrl = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    HostChannels channels(std::move(services));

    qInfo().noquote() << u"[Quellor Text] Desktop: "_s + desktop.summary();
    if (!desktop.captureWorks()) {
        qInfo().noquote() << u"[Quellor Text] Capture will not work on this display; missing: "_s +
                                 desktop.missing().join(u", "_s);
    }

    DesktopHost host = desktop.facilities();
    host.channels = channels.libraryEnds();
    // Where no portal binds the hotkeys, the desktop's own shortcuts can run `trigger`.
    std::unique_ptr<DesktopShortcuts> desktopShortcuts;
    if (desktop.captureAccess().gaps.contains(CaptureAccess::Gap::noGlobalShortcuts))
        desktopShortcuts = sessionDesktopShortcuts(QCoreApplication::applicationFilePath());
    host.desktopShortcuts = desktopShortcuts.get();
    host.trayAvailable = [] {
        return QSystemTrayIcon::isSystemTrayAvailable();
    };
    host.runInBackground = [&application] {
        background_portal::request(QDBusConnection::sessionBus(), &application);
    };

    DesktopApp app(std::move(host));
    QObject::connect(&instance, &SingleInstance::showRequested, &app, &DesktopApp::showWindow);
    QObject::connect(&instance, &SingleInstance::settingsRequested, &app,
                     &DesktopApp::openSettings);
    QObject::connect(&instance, &SingleInstance::triggerRequested, &app, &DesktopApp::trigger);
    QObject::connect(&app, &DesktopApp::quitRequested, &application,
                     [](int status) { QCoreApplication::exit(status); });
    app.start();
    if (request.settingsPage)
        app.openSettings(*request.settingsPage);
    if (request.trigger)
        QTimer::singleShot(0, &app, [&app] { app.trigger(QString()); });
    return QApplication::exec();
}

// `Quellor_Text trigger [--transform ID]` hands the request to the running copy. With none
// running, the palette's trigger starts one (the user asked to see it), while a transform's
// does not: applying it to whatever is selected once a fresh copy is up, a second or so
// later, could paste into a window the user has moved on to.
int runTrigger(int argc, char* argv[], const DesktopRequest& request)
{
    // Outside a desktop session nothing runs to be asked; the desktop path says so.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return runDesktop(argc, argv, request);
    {
        QCoreApplication application(argc, argv);
        setIdentity();
        SingleInstance instance;
        if (instance.handOver({false, std::nullopt, true, request.transformId}))
            return 0;
    }
    if (!request.transformId)
        return runDesktop(argc, argv, request);
    complain("Quellor Text is not running: start it (Quellor_Text), then press the key again.\n");
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    {
        // Decide from the raw arguments before any application object exists.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        if (const std::optional<DesktopRequest> request = desktopRequest(arguments))
            return request->trigger ? runTrigger(argc, argv, *request)
                                    : runDesktop(argc, argv, *request);
    }
    // The command line needs no display, so only a core application is created.
    QCoreApplication application(argc, argv);
    setIdentity();
    const QStringList arguments = QCoreApplication::arguments();
    // The desktop's own shortcuts are the host's to write; usage mistakes are the command
    // line's to answer.
    if (arguments.size() == 3 && arguments.at(1) == u"hotkeys" &&
        (arguments.at(2) == u"bind" || arguments.at(2) == u"unbind"))
        return runHotkeysCommand(arguments.mid(2));
    return runCommandLine(arguments);
}
