// SPDX-License-Identifier: MIT
// UI benchmarks over the real palette and full window, drawn by the offscreen platform
// (bench/ui/run sets QT_QPA_PLATFORM=offscreen), driven by bench/ui/run:
//   ui_bench stream PAUSE_MS   a 200 KB AI answer in 20-character deltas streamed into the
//                              palette's preview, one delta per write, PAUSE_MS between
//                              writes; renders against pieces, longest event-loop gap
//   ui_bench typing            typing queries into the palette with 500 custom presets and
//                              29 translation languages; time per keystroke until the list
//                              is painted
//   ui_bench capture MB        a capture of MB megabytes: the palette opens, then grows into
//                              the full window; time of each step, longest event-loop gap
//   ui_bench settings PRESETS  Settings over the full window with PRESETS custom transforms:
//                              from the gear's click (or the command's request) to the page
//                              painted, 20 openings per page after the first; then switching
//                              pages from the sidebar, the longest event-loop gap
//
// The window is composed as the program composes it: one MainWindow holding PaletteView
// and FullWindowView, the real window service over WidgetWindowControl, the theme's style
// sheet applied. Only the host's channels, keystrokes and hotkeys are fakes. Each mode
// prints rows for the table bench/ui/run shows, and a few indented detail lines.
//
// The event loop is watched two ways: a 1 ms precise timer records the interval between
// its timeouts (the gap: how long the loop could not run anything else), and the
// application's notify() times every event dispatched from the loop, so the longest
// dispatches can be named (receiver class, object name, event type). Work the driver calls
// directly (as a hotkey handler would) shows up as a gap too, and is timed by the driver.
// Signal brackets time the views' render slots: one connection made before the view
// connects its slot, one after, so the difference is the view's own work.
#include "app/core/settings/app_settings.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/widget_window_control.h"
#include "app/services/platform/window_service.h"
#include "app/services/transform_engine/language_catalog.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_list_model.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/preferences/preferences_dialog.h"
#include "app/ui/preferences/preferences_presenter.h"
#include "app/ui/preferences/preferences_sidebar.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/screens/text_formats.h"
#include "app/ui/shell/main_window.h"
#include "halvark_core/ai/agent/ai_agent.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_theme/inter_font.h"
#include "halvark_theme/theme_controller.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_provider.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/memory_key_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QElapsedTimer g_clock; // started in main; every timestamp below is on it

double nowMs()
{
    return double(g_clock.nsecsElapsed()) / 1e6;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype at = std::min(values.size() - 1, qsizetype(p * double(values.size())));
    return values.at(at);
}

double largest(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

QByteArray text(const QString& s)
{
    return s.toUtf8();
}

// One event dispatched from the loop and how long it took.
struct Dispatch {
    double atMs = 0; // when it ended
    double ms = 0;
    QString what;
};

// Times every outermost event dispatch of the main thread and keeps those over a
// threshold.
class ProfilingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Only the loop being measured; the fake provider serves from its own thread.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const QEvent::Type type = event->type();
        const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        const QString receiverName =
            QString::fromLatin1(receiver->metaObject()->className()) +
            (receiver->objectName().isEmpty() ? QString()
                                              : u" \""_s + receiver->objectName() + u"\""_s);
        const double start = nowMs();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double end = nowMs();
        if (end - start >= kKeepOverMs) {
            m_slow.append(
                {end, end - start,
                 receiverName + u" / "_s +
                     (typeName ? QString::fromLatin1(typeName) : QString::number(int(type)))});
        }
        return handled;
    }

    // The slowest dispatches that ended within [fromMs, toMs], longest first.
    QList<Dispatch> slowest(double fromMs, double toMs, int count) const
    {
        QList<Dispatch> within;
        for (const Dispatch& d : m_slow) {
            if (d.atMs >= fromMs && d.atMs <= toMs && d.ms >= kSlowMs)
                within.append(d);
        }
        std::sort(within.begin(), within.end(),
                  [](const Dispatch& a, const Dispatch& b) { return a.ms > b.ms; });
        return within.mid(0, count);
    }

    // Every kept dispatch within the window, summed by receiver and event type.
    QList<Dispatch> summed(double fromMs, double toMs) const
    {
        QHash<QString, Dispatch> byWhat;
        QHash<QString, int> counts;
        for (const Dispatch& d : m_slow) {
            if (d.atMs < fromMs || d.atMs > toMs)
                continue;
            Dispatch& total = byWhat[d.what];
            total.what = d.what;
            total.ms += d.ms;
            ++counts[d.what];
        }
        QList<Dispatch> out;
        for (auto it = byWhat.begin(); it != byWhat.end(); ++it) {
            Dispatch d = *it;
            d.what = QString::number(counts.value(it.key())) + u" x "_s + d.what;
            out.append(d);
        }
        std::sort(out.begin(), out.end(),
                  [](const Dispatch& a, const Dispatch& b) { return a.ms > b.ms; });
        return out;
    }

    static constexpr double kSlowMs = 2.0;

private:
    static constexpr double kKeepOverMs = 0.02;
    int m_depth = 0;
    QList<Dispatch> m_slow;
};

ProfilingApplication* profiler()
{
    return static_cast<ProfilingApplication*>(qApp);
}

void printSlowest(double fromMs, double toMs, int count = 5)
{
    const QList<Dispatch> slow = profiler()->slowest(fromMs, toMs, count);
    if (slow.isEmpty()) {
        std::printf("    no event dispatch took %.0f ms or more\n", ProfilingApplication::kSlowMs);
        return;
    }
    std::printf("    longest event dispatches:\n");
    for (const Dispatch& d : slow)
        std::printf("      %8.1f ms  %s\n", d.ms, text(d.what).constData());
}

// What the loop dispatched during one gap (from its end back), summed by receiver and type.
void printGap(double gapMs, double endMs)
{
    const QList<Dispatch> parts = profiler()->summed(endMs - gapMs, endMs);
    double accounted = 0;
    for (const Dispatch& d : parts)
        accounted += d.ms;
    std::printf("    the longest gap, %.1f ms: event dispatches account for %.1f ms (the rest is "
                "what the driver called itself, as a hotkey handler would)\n",
                gapMs, accounted);
    for (const Dispatch& d : parts.mid(0, 6))
        std::printf("      %8.1f ms  %s\n", d.ms, text(d.what).constData());
}

// The interval between the timeouts of a 1 ms timer: the loop's longest stalls.
class GapSampler : public QObject {
public:
    GapSampler()
    {
        m_timer.setObjectName(u"gap sampler"_s);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        m_last = nowMs();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }

    // Gaps that ended within [fromMs, toMs].
    QList<double> gaps(double fromMs, double toMs) const
    {
        QList<double> out;
        for (const auto& [at, gap] : m_gaps) {
            if (at >= fromMs && at <= toMs)
                out.append(gap);
        }
        return out;
    }
    // The longest gap within the window and when it ended.
    std::pair<double, double> longest(double fromMs, double toMs) const
    {
        std::pair<double, double> best{0, 0};
        for (const auto& [at, gap] : m_gaps) {
            if (at >= fromMs && at <= toMs && gap > best.first)
                best = {gap, at};
        }
        return best;
    }

private:
    void tick()
    {
        const double now = nowMs();
        m_gaps.append({now, now - m_last});
        m_last = now;
    }

    QTimer m_timer;
    double m_last = 0;
    QList<std::pair<double, double>> m_gaps;
};

// Times the slots a view connected to a signal: connect before() before the view is
// made and after() once it is.
class Bracket {
public:
    template <typename Sender, typename Signal>
    void before(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this] { m_started = nowMs(); });
    }
    template <typename Sender, typename Signal>
    void after(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this] {
            if (m_started < 0)
                return;
            const double end = nowMs();
            m_calls.append({end, end - m_started});
            m_started = -1;
        });
    }
    QList<double> durations(double fromMs = 0, double toMs = 1e300) const
    {
        QList<double> out;
        for (const auto& [at, ms] : m_calls) {
            if (at >= fromMs && at <= toMs)
                out.append(ms);
        }
        return out;
    }
    QList<double> endTimes(double fromMs = 0, double toMs = 1e300) const
    {
        QList<double> out;
        for (const auto& [at, ms] : m_calls) {
            if (at >= fromMs && at <= toMs)
                out.append(at);
        }
        return out;
    }

private:
    double m_started = -1;
    QList<std::pair<double, double>> m_calls;
};

double sum(const QList<double>& values)
{
    double total = 0;
    for (double v : values)
        total += v;
    return total;
}

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Runs the loop until `done` holds or the time is up; true when it held.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    const double end = nowMs() + timeoutMs;
    while (!done()) {
        if (nowMs() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinFor(int ms)
{
    const double end = nowMs() + ms;
    spinUntil([end] { return nowMs() >= end; }, ms + 1000);
}

// Runs the loop until the widget has painted again; the time it took, or -1.
double untilPainted(PaintCounter& counter, double startMs, int timeoutMs = 10000)
{
    const int before = counter.count;
    if (!spinUntil([&] { return counter.count > before; }, timeoutMs))
        return -1;
    return nowMs() - startMs;
}

// Prose with line breaks, the same every run: sentences of common words, lines of at most
// 72 characters, a blank line between paragraphs.
QString prose(qsizetype size)
{
    static const char* const words[] = {
        "the",      "report",  "shows",     "that",     "our",       "team",     "delivered",
        "every",    "project", "on",        "time",     "and",       "within",   "budget",
        "however",  "several", "customers", "asked",    "for",       "clearer",  "updates",
        "about",    "delays",  "in",        "shipping", "we",        "will",     "review",
        "process",  "next",    "quarter",   "with",     "finance",   "a",        "new",
        "schedule", "is",      "attached",  "please",   "send",      "comments", "by",
        "friday",   "meeting", "notes",     "from",     "yesterday", "include",  "action",
        "items",    "owners",  "dates",     "it",       "was",       "agreed",   "to",
        "move",     "launch",  "after",     "testing",  "completes", "this",     "week"};
    constexpr int kWords = int(sizeof(words) / sizeof(words[0]));
    quint32 seed = 12345;
    auto next = [&seed](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(bound));
    };
    QString out;
    out.reserve(size + 100);
    qsizetype lineLength = 0;
    int lines = 0;
    bool sentenceStart = true;
    int wordsLeft = 8 + next(12);
    while (out.size() < size) {
        QString word = QString::fromLatin1(words[next(kWords)]);
        if (sentenceStart)
            word[0] = word[0].toUpper();
        sentenceStart = false;
        if (--wordsLeft == 0) {
            word += (next(5) == 0 ? u"?"_s : u"."_s);
            sentenceStart = true;
            wordsLeft = 8 + next(12);
        } else if (next(9) == 0) {
            word += u","_s;
        }
        if (lineLength > 0 && lineLength + 1 + word.size() > 72) {
            out += u'\n';
            lineLength = 0;
            if (++lines % 6 == 0)
                out += u'\n';
        } else if (lineLength > 0) {
            out += u' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    out.truncate(size);
    return out;
}

// The program's window and screens over a state in a temporary directory, composed the
// way the desktop composition root does it.
class Harness {
public:
    explicit Harness(const std::function<void(StateContainer&)>& prepare = {})
        : m_store(m_dir.filePath(u"prefs.conf"_s))
        , m_host(&m_channelOwner)
        , m_theme(ThemeSettings{}, InterFont::family())
    {
        state.overridePreferencesStore(&m_store);
        state.overrideDatabaseDirectory(m_dir.filePath(u"data"_s));
        state.overridePricingCatalog(&m_pricing);
        state.overrideApiKeyStore(std::make_unique<MemoryKeyStore>());
        state.overrideLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        m_theme.applyTo(*qApp, ThemeMode::light, false);
        if (prepare)
            prepare(state);

        window = std::make_unique<MainWindow>(state);
        m_windowControl = std::make_unique<WidgetWindowControl>(*window);
        m_windowControl->setPaletteForm(false);
        m_windowControl->setSize(WindowService::kFullWindowSize);
        m_facilities.channels = m_host.library;
        m_facilities.keystrokes = &m_keystrokes;
        m_facilities.hotkeys = &m_hotkeys;
        m_facilities.window = m_windowControl.get();
        m_facilities.screens = m_windowControl.get();
        state.overrideDesktopFacilities(&m_facilities);

        palette = std::make_unique<PaletteController>(state);
        paletteRender.before(palette.get(), &PaletteController::changed);
        paletteView = new PaletteView(*palette);
        paletteRender.after(palette.get(), &PaletteController::changed);
        window->setPaletteScreen(paletteView);

        m_actions = std::make_unique<AppActions>(state, [](const QUrl&) { return true; });
        m_sidebar = std::make_unique<FullWindowSidebar>(state);
        fullWindow = std::make_unique<FullWindowController>(state, *m_sidebar);
        fullRender.before(fullWindow.get(), &FullWindowController::changed);
        inputReplace.before(fullWindow.get(), &FullWindowController::inputReplaced);
        fullView = new FullWindowView(state, *fullWindow, *m_sidebar, *m_actions);
        fullRender.after(fullWindow.get(), &FullWindowController::changed);
        inputReplace.after(fullWindow.get(), &FullWindowController::inputReplaced);
        window->setFullWindowScreen(fullView);

        // Settings as the composition root registers it.
        PreferencesServices services;
        services.state = &state;
        services.probeHotkey = [](const KeyChord&) {
            return QtFuture::makeReadyFuture();
        };
        preferences = std::make_unique<PreferencesPresenter>(
            window.get(), state.appModeProvider(),
            [services] { return makePreferencesPages(services); });
        m_actions->setDialogPresenter(
            AppActions::Dialog::preferences,
            [this](const QVariant& request) { return preferences->present(request); },
            [this](const QVariant& request) { preferences->retarget(request); });
    }

    AppActions& actions() { return *m_actions; }

    ~Harness()
    {
        preferences.reset();
        window.reset(); // the views go first: they refer to the controllers
    }

    // What the controller does once a capture returned.
    void openPalette(const QString& captured)
    {
        state.capturedTextProvider().replace(captured);
        state.appModeProvider().replace(AppMode::palette);
        const AppSettings& settings = state.appSettingsProvider().value();
        state.windowServiceProvider().showPalette(
            settings.palettePosition,
            QSize(qRound(settings.paletteSize.width), qRound(settings.paletteSize.height)));
        state.paletteShowRequestProvider().request();
    }

    int indexOf(const QString& id) const
    {
        const QList<TransformDefinition>& list = palette->transforms();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).id == id)
                return i;
        }
        return -1;
    }

private:
    QTemporaryDir m_dir;
    PreferencesStore m_store;
    PricingCatalog m_pricing;
    QObject m_channelOwner;
    FakeHost m_host;
    ScriptedKeystrokes m_keystrokes;
    FakeHotkeyFacility m_hotkeys;
    ThemeController m_theme;
    DesktopFacilities m_facilities;

public:
    StateContainer state;
    Bracket paletteRender; // PaletteView::render, once per PaletteController::changed
    Bracket fullRender;    // FullWindowView::render, once per FullWindowController::changed
    Bracket inputReplace;  // the input pane taking the text (setPlainText)
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PaletteController> palette;
    PaletteView* paletteView = nullptr;
    std::unique_ptr<FullWindowController> fullWindow;
    FullWindowView* fullView = nullptr;
    std::unique_ptr<PreferencesPresenter> preferences;

private:
    std::unique_ptr<WidgetWindowControl> m_windowControl;
    std::unique_ptr<AppActions> m_actions;
    std::unique_ptr<FullWindowSidebar> m_sidebar;
};

// The fake provider on its own thread, so that serving does not take turns with the
// event loop being measured.
class ServerThread {
public:
    explicit ServerThread(const FakeProvider::Answer& answer)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, answer] {
                m_server = new LoopbackHttpServer;
                m_provider = new FakeProvider(*m_server, FakeProvider::Protocol::openAi);
                m_provider->answer(answer);
                m_url = m_provider->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                delete m_provider;
                delete m_server;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url() const { return m_url; }

private:
    QThread m_thread;
    QObject m_context;
    LoopbackHttpServer* m_server = nullptr;
    FakeProvider* m_provider = nullptr;
    QString m_url;
};

// Connects to the agent a run creates (its parent is the state container) as soon as it
// is there, before the provider's first byte can arrive.
class AgentWatch : public QObject {
public:
    explicit AgentWatch(QObject* parent)
        : m_parent(parent)
    {
        parent->installEventFilter(this);
    }
    int pieces = 0;
    qsizetype characters = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // The child is not fully made yet: look once the loop runs again.
            QTimer::singleShot(0, this, [this] {
                for (AiAgent* agent :
                     m_parent->findChildren<AiAgent*>(Qt::FindDirectChildrenOnly)) {
                    if (m_seen.contains(agent))
                        continue;
                    m_seen.append(agent);
                    connect(agent, &AiAgent::piece, this, [this](const QString& piece) {
                        ++pieces;
                        characters += piece.size();
                    });
                }
            });
        }
        return false;
    }

private:
    QObject* m_parent;
    QList<QObject*> m_seen;
};

constexpr qsizetype kAnswerBytes = 200 * 1024;
constexpr int kDeltaSize = 20;

int stream(int pauseMs)
{
    // 10 240 deltas of 20 characters of prose (ASCII, so 200 KB in UTF-8 and in UTF-16
    // code units), each sent in its own write.
    const QString answerText = prose(kAnswerBytes);
    QStringList deltas;
    for (qsizetype at = 0; at < answerText.size(); at += kDeltaSize)
        deltas.append(answerText.mid(at, kDeltaSize));
    const qsizetype eventBytes =
        FakeProvider::wireBody(FakeProvider::Protocol::openAi, {QString(kDeltaSize, u'x')},
                               std::nullopt, false)
            .size() -
        FakeProvider::wireBody(FakeProvider::Protocol::openAi, {}, std::nullopt, false).size();
    FakeProvider::Answer answer;
    answer.deltas = deltas;
    answer.usage = FakeProvider::Usage{1000, 51200};
    answer.pieceBytes = int(eventBytes);
    answer.pauseMs = pauseMs;
    ServerThread server(answer);

    Harness h;
    h.state.modelConfigProvider().replaceForSession(ModelConfig::forProvider(AiProvider::lmstudio)
                                                        .withModel(ModelTier::light, u"m"_s)
                                                        .withModel(ModelTier::standard, u"m"_s)
                                                        .withModel(ModelTier::advanced, u"m"_s)
                                                        .withBaseUrl(server.url()));
    AgentWatch agents(&h.state);
    GapSampler sampler;
    sampler.start();
    PaintCounter previewPaints(h.paletteView->previewBody()->viewport());
    PaintCounter stripPaints(h.paletteView->sourceStrip());

    h.openPalette(u"Hi team, the launch moves to next week because testing is not done."_s);
    untilPainted(stripPaints, nowMs());
    spinFor(200);
    const int index = h.indexOf(u"tone.formal"_s);
    if (index < 0) {
        std::fprintf(stderr, "tone.formal is not in the palette\n");
        return 1;
    }

    // Each render: its end time and the preview's length then.
    QList<std::pair<double, qsizetype>> renders;
    bool ended = false;
    QString failure;
    int values = 0;
    QObject scope; // ends the connections below before what they touch
    QObject::connect(h.palette.get(), &PaletteController::changed, &scope, [&] {
        renders.append({nowMs(), h.palette->previewText().value_or(QString()).size()});
    });
    const double started = nowMs();
    h.palette->onSelect(index);
    auto* run = h.palette->findChild<TransformResultStream*>();
    if (!run) {
        std::fprintf(stderr, "the palette started no run\n");
        return 1;
    }
    QObject::connect(run, &TransformResultStream::valueReady, &scope, [&] { ++values; });
    QObject::connect(run, &TransformResultStream::finished, &scope, [&] { ended = true; });
    QObject::connect(run, &TransformResultStream::failed, &scope, [&](const TransformError& error) {
        ended = true;
        failure = error.text();
    });
    const int rendersBefore = int(renders.size());
    if (!spinUntil([&] { return ended; }, 300000))
        failure = u"the stream did not end in 5 minutes"_s;
    const double finished = nowMs();
    spinFor(100); // the last paint
    const double settled = nowMs();
    sampler.stop();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "the run failed: %s\n", text(failure).constData());
        return 1;
    }

    // Renders while the text is over the size up to which every piece is delivered.
    constexpr qsizetype kEveryPieceUpTo = 16 * 1024;
    int rendersStreaming = 0;
    int rendersUnder = 0;
    double lastUnderAt = started;
    int rendersOver = 0;
    double firstOverAt = -1;
    double lastOverAt = -1;
    QList<double> intervalsOver;
    for (qsizetype i = rendersBefore; i < renders.size(); ++i) {
        const auto& [at, length] = renders.at(i);
        if (at > finished)
            break;
        ++rendersStreaming;
        if (length <= kEveryPieceUpTo) {
            ++rendersUnder;
            lastUnderAt = at;
        } else {
            if (lastOverAt >= 0)
                intervalsOver.append(at - lastOverAt);
            if (firstOverAt < 0)
                firstOverAt = at;
            lastOverAt = at;
            ++rendersOver;
        }
    }
    const QList<double> gaps = sampler.gaps(started, settled);
    const auto [worstGap, worstAt] = sampler.longest(started, settled);
    const QList<double> renderMs = h.paletteRender.durations(started, finished);
    const qsizetype shown = h.paletteView->previewBody()->document()->characterCount() - 1;
    const double frames = (lastOverAt - firstOverAt) / 16.0;

    std::printf("%-44s %9.0f ms %9d %9d %9d %9.1f ms %9.1f ms\n",
                text(u"stream 200 KB, 20-char deltas, pause %1 ms"_s.arg(pauseMs)).constData(),
                finished - started, int(deltas.size()), agents.pieces, rendersStreaming,
                percentile(gaps, 0.99), worstGap);
    std::printf("    pieces received %d (%lld characters), values delivered %d, "
                "PaletteController::changed %d\n",
                agents.pieces, qlonglong(agents.characters), values, rendersStreaming);
    std::printf("    up to 16 KB (every piece is delivered): %d renders in %.0f ms\n", rendersUnder,
                lastUnderAt - started);
    std::printf("    past 16 KB: %d renders in %.0f ms (%.0f frames of 16 ms), shortest interval "
                "%.1f ms, median %.1f ms\n",
                rendersOver, lastOverAt - firstOverAt, frames,
                intervalsOver.isEmpty()
                    ? 0.0
                    : *std::min_element(intervalsOver.begin(), intervalsOver.end()),
                percentile(intervalsOver, 0.5));
    std::printf("    PaletteView::render: %lld calls, %.0f ms in all, longest %.1f ms, "
                "median %.2f ms; preview paints %d\n",
                qlonglong(renderMs.size()), sum(renderMs), largest(renderMs),
                percentile(renderMs, 0.5), previewPaints.count);
    std::printf("    preview shows %lld of %lld characters (%s); longest gap ended at +%.0f ms\n",
                qlonglong(shown), qlonglong(answerText.size()),
                shown == answerText.size() ? "complete" : "INCOMPLETE", worstAt - started);
    printGap(worstGap, worstAt);
    printSlowest(started, settled);
    return 0;
}

// Preset names a person might keep: a few hundred, each different.
QStringList presetNames(int count)
{
    static const char* const kinds[] = {"Formal tone for",
                                        "Friendly reply to",
                                        "Summarise",
                                        "Translate",
                                        "Fix grammar in",
                                        "JSON from",
                                        "Bullet points for",
                                        "Shorten",
                                        "Explain",
                                        "Rewrite",
                                        "Polite decline to",
                                        "Status update on",
                                        "Meeting notes from",
                                        "Release notes for",
                                        "Commit message for",
                                        "Tweet about",
                                        "SQL query for",
                                        "Regex for",
                                        "Email subject for",
                                        "Apology for"};
    static const char* const topics[] = {
        "customer email", "support ticket", "sales pitch",  "bug report",   "legal memo",
        "press release",  "job posting",    "product spec", "team update",  "invoice note",
        "landing page",   "API response",   "log excerpt",  "chat message", "board summary",
        "survey answers", "school letter",  "landlord",     "recruiter",    "vendor quote",
        "design review",  "postmortem",     "travel plan",  "recipe",       "cover letter"};
    QStringList names;
    int n = 0;
    for (const char* kind : kinds) {
        for (const char* topic : topics) {
            if (n == count)
                return names;
            names.append(QString::fromLatin1(kind) + u' ' + QString::fromLatin1(topic));
            ++n;
        }
    }
    return names;
}

QStringList listTexts(const QListView* list)
{
    QStringList texts;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

int typing()
{
    QFuture<void> written;
    int presets = 0;
    double prepareMs = 0;
    Harness h([&](StateContainer& state) {
        const double start = nowMs();
        CustomPresetsNotifier& notifier = state.customPresetsProvider();
        for (const QString& name : presetNames(500)) {
            notifier.add(name, u"Rewrite the text as asked: "_s + name + u'.', std::nullopt,
                         ModelTier::standard, &written);
            ++presets;
        }
        QStringList codes;
        for (const Language& language : LanguageCatalog::all())
            codes.append(language.code);
        written = state.appSettingsProvider().setTranslationLanguages(codes);
        prepareMs = nowMs() - start;
    });
    written.waitForFinished(); // the writer thread is idle before anything is timed
    const int languages = int(h.state.appSettingsProvider().value().translationLanguages.size());

    GapSampler sampler;
    sampler.start();
    PaintCounter listPaints(h.paletteView->list()->viewport());
    PaintCounter stripPaints(h.paletteView->sourceStrip());
    h.openPalette(u"Thanks for the quick reply, we will send the files tomorrow."_s);
    untilPainted(stripPaints, nowMs());
    spinFor(300);
    const int everything = int(h.palette->transforms().size());

    const QStringList queries{u"transl"_s, u"formal tone"_s, u"json"_s, u"summarise"_s};
    QList<double> totals, syncs, paints, paletteRenders, fullRenders, holders;
    struct Row {
        QString prefix;
        double sync, total, palette, full;
        int rows, listRows;
        bool listedAtReturn;
    };
    QList<Row> rows;
    int unchanged = 0;
    const double started = nowMs();
    for (const QString& query : queries) {
        // An empty field between queries, as after Ctrl+A and Backspace.
        h.paletteView->searchField()->clear();
        h.palette->onSearchChanged(QString());
        spinFor(100);
        for (qsizetype length = 1; length <= query.size(); ++length) {
            const QString prefix = query.left(length);
            const QStringList shownBefore = listTexts(h.paletteView->list());
            const double t0 = nowMs();
            h.paletteView->searchField()->setText(prefix); // what the key put in the field
            h.palette->onSearchChanged(prefix);
            const double t1 = nowMs();
            const int listedAtReturn = h.paletteView->list()->model()->rowCount();
            double total = 0;
            if (listTexts(h.paletteView->list()) == shownBefore) {
                // The same rows: nothing of the list is painted again; the keystroke is
                // done once the events it posted (the field's paint) are handled.
                QCoreApplication::processEvents();
                total = nowMs() - t0;
                ++unchanged;
            } else {
                total = untilPainted(listPaints, t0);
            }
            const double t2 = nowMs();
            const double palette = sum(h.paletteRender.durations(t0, t1));
            const double full = sum(h.fullRender.durations(t0, t1));
            rows.append({prefix, t1 - t0, total, palette, full, int(h.palette->transforms().size()),
                         h.paletteView->list()->model()->rowCount(),
                         listedAtReturn == h.paletteView->list()->model()->rowCount()});
            totals.append(total);
            syncs.append(t1 - t0);
            paints.append(t2 - t1);
            paletteRenders.append(palette);
            fullRenders.append(full);
            holders.append(t1 - t0 - palette - full);
            spinFor(120); // a typist's pace
        }
    }
    const double ended = nowMs();

    // What a full rebuild of the palette's list costs by itself: the rows of the empty
    // query emptied and added again, as the view does when the rows change.
    h.paletteView->searchField()->clear();
    h.palette->onSearchChanged(QString());
    spinFor(100);
    QListView* list = h.paletteView->list();
    const double clearAt = nowMs();
    // A reset of the list model with every row, as a new query causes.
    h.paletteView->listModel()->setList(
        PaletteTransformList(h.palette->transforms(), h.palette->pinnedCount(), 1, {}), true);
    const double addAt = nowMs();
    list->setCurrentIndex(list->model()->index(1, 0));
    list->scrollTo(list->currentIndex());
    list->viewport()->repaint();
    const double addedAt = nowMs();
    sampler.stop();

    std::printf(
        "%-44s %9.1f ms %9.1f ms %9.1f ms %9lld\n",
        text(u"keystroke -> list painted (%1 presets, %2 lang)"_s.arg(presets).arg(languages))
            .constData(),
        percentile(totals, 0.5), percentile(totals, 0.9), largest(totals),
        qlonglong(totals.size()));
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", "  of which onSearchChanged (synchronous)",
                percentile(syncs, 0.5), percentile(syncs, 0.9), largest(syncs));
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", "    holders and search (the rest)",
                percentile(holders, 0.5), percentile(holders, 0.9), largest(holders));
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", "    PaletteView::render",
                percentile(paletteRenders, 0.5), percentile(paletteRenders, 0.9),
                largest(paletteRenders));
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", "    FullWindowView::render (hidden page)",
                percentile(fullRenders, 0.5), percentile(fullRenders, 0.9), largest(fullRenders));
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", "  then events until the list painted",
                percentile(paints, 0.5), percentile(paints, 0.9), largest(paints));
    std::printf("    %d transforms listed with an empty query; presets written in %.0f ms; "
                "%d keystrokes left the rows as they were (no list paint due)\n",
                everything, prepareMs, unchanged);
    std::printf("    per keystroke: prefix, matches, list rows, list rows already at return, "
                "sync ms (palette render + full window render), until painted ms\n");
    for (const Row& row : rows) {
        std::printf("      %-13s %4d %4d %-3s %6.1f (%5.1f + %5.1f) %6.1f\n",
                    text(u'"' + row.prefix + u'"').constData(), row.rows, row.listRows,
                    row.listedAtReturn ? "yes" : "no", row.sync, row.palette, row.full, row.total);
    }
    std::printf("    the list's %d rows by themselves: model reset %.1f ms, select, scroll and "
                "paint %.1f ms\n",
                list->model()->rowCount(), addAt - clearAt, addedAt - addAt);
    const auto [worstGap, worstAt] = sampler.longest(started, ended);
    std::printf("    longest event-loop gap while typing %.1f ms (at +%.0f ms)\n", worstGap,
                worstAt - started);
    printSlowest(started, ended);
    return 0;
}

int capture(int megabytes)
{
    const QString captured = prose(qsizetype(megabytes) * 1024 * 1024);
    Harness h;
    GapSampler sampler;
    PaintCounter stripPaints(h.paletteView->sourceStrip());
    PaintCounter inputPaints(h.fullView->input()->viewport());
    sampler.start();
    spinFor(100);

    // The capture returned: the palette opens over it.
    const double openAt = nowMs();
    h.openPalette(captured);
    const double openReturned = nowMs();
    const double openPainted = untilPainted(stripPaints, openAt);
    const double openDone = nowMs();
    const QString strip = h.palette->sourceStripText();
    const QString label = h.paletteView->sourceStrip()->text();
    const bool stripRight =
        strip == captured.left(PaletteController::kSourcePreviewLength) + u"..."_s;
    // The label shows the strip with line breaks as spaces, elided to its width with "…":
    // what it shows must be the strip's first characters.
    QString expected = strip;
    expected.replace(u'\n', u' ');
    QString shownPrefix = label;
    if (shownPrefix.endsWith(QChar(0x2026)))
        shownPrefix.chop(1);
    const bool labelRight = !shownPrefix.isEmpty() && expected.startsWith(shownPrefix);
    spinFor(400);

    // The hotkey again (or the expand button): the palette grows into the full window.
    const double expandAt = nowMs();
    h.palette->expandToFullWindow();
    const double expandReturned = nowMs();
    const double expandPainted = untilPainted(inputPaints, expandAt);
    const double expandDone = nowMs();
    spinFor(400);
    const double settled = nowMs();
    sampler.stop();
    const qsizetype inInput = h.fullView->input()->document()->characterCount() - 1;
    const bool inputRight = h.fullWindow->inputText() == captured && inInput == captured.size();

    // The input pane's two steps apart, on the pane as shown: taking the text, then moving
    // the caret to its end (its own signals blocked, so the controller is not told).
    QPlainTextEdit* input = h.fullView->input();
    input->blockSignals(true);
    input->setPlainText(QString());
    QCoreApplication::processEvents();
    const double setAt = nowMs();
    input->setPlainText(captured);
    const double caretAt = nowMs();
    input->moveCursor(QTextCursor::End);
    const double caretDone = nowMs();
    QCoreApplication::processEvents();
    const double setPainted = nowMs();
    input->blockSignals(false);

    const auto [openGap, openGapAt] = sampler.longest(openAt, expandAt);
    const auto [expandGap, expandGapAt] = sampler.longest(expandAt, settled);
    const auto [worstGap, worstAt] = sampler.longest(openAt, settled);
    const QList<double> gaps = sampler.gaps(openAt, settled);
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms %9.1f ms %9.1f ms\n",
                text(u"capture %1 MB: open palette | expand"_s.arg(megabytes)).constData(),
                openReturned - openAt, openPainted, expandReturned - expandAt, expandPainted,
                worstGap);
    std::printf("    open: calls %.1f ms, painted after %.1f ms, longest gap %.1f ms; "
                "expand: calls %.1f ms, painted after %.1f ms, longest gap %.1f ms; p99 gap "
                "%.1f ms\n",
                openReturned - openAt, openPainted, openGap, expandReturned - expandAt,
                expandPainted, expandGap, percentile(gaps, 0.99));
    const QList<double> pOpen = h.paletteRender.durations(openAt, openDone);
    const QList<double> pExpand = h.paletteRender.durations(expandAt, expandDone);
    const QList<double> fOpen = h.fullRender.durations(openAt, openDone);
    const QList<double> fExpand = h.fullRender.durations(expandAt, expandDone);
    const QList<double> replaced = h.inputReplace.durations(expandAt, expandDone);
    std::printf("    open:   PaletteView::render %lld x, %.1f ms; FullWindowView::render %lld x, "
                "%.1f ms\n",
                qlonglong(pOpen.size()), sum(pOpen), qlonglong(fOpen.size()), sum(fOpen));
    std::printf("    expand: PaletteView::render %lld x, %.1f ms; FullWindowView::render %lld x, "
                "%.1f ms (longest %.1f); input pane setPlainText + caret to end %.1f ms\n",
                qlonglong(pExpand.size()), sum(pExpand), qlonglong(fExpand.size()), sum(fExpand),
                largest(fExpand), sum(replaced));
    std::printf("    apart: setPlainText %.1f ms, moveCursor(End) %.1f ms, then its events "
                "%.1f ms\n",
                caretAt - setAt, caretDone - caretAt, setPainted - caretDone);
    const double statsStart = nowMs();
    const QString stats = formatTextStats(captured);
    std::printf("    formatTextStats over the capture alone: %.1f ms (%s)\n", nowMs() - statsStart,
                text(stats).constData());
    std::printf("    source strip: sourceStripText() %lld characters (%s), label shows %lld "
                "(%s); input pane holds %lld characters (%s)\n",
                qlonglong(strip.size()), stripRight ? "first 80 + ..." : "WRONG",
                qlonglong(label.size()), labelRight ? "first characters" : "WRONG",
                qlonglong(inInput), inputRight ? "whole capture" : "WRONG");
    Q_UNUSED(openGapAt);
    Q_UNUSED(expandGapAt);
    printGap(worstGap, worstAt);
    printSlowest(openAt, settled);
    return 0;
}

// One opening of Settings: from the request to the page's first paint; when it ended.
std::pair<double, double> openSettings(Harness& h, const std::function<void()>& request,
                                       PreferencesCategory page)
{
    const double start = nowMs();
    request();
    PreferencesDialog* dialog = h.preferences->dialog();
    // The page's viewport exists once the request returned; its paint comes from the loop.
    PaintCounter painted(h.preferences->dialog()->pageContent(page));
    const double ms = untilPainted(painted, start, 3000);
    const double end = nowMs();
    dialog->reject();
    spinFor(30);
    return {ms, end};
}

int settings(int presets)
{
    QTemporaryDir files;
    QFuture<void> written = QtFuture::makeReadyFuture();
    Harness h([&](StateContainer& state) {
        CustomPresetsNotifier& notifier = state.customPresetsProvider();
        // Every tenth links a file: some there, some gone.
        int n = 0;
        for (const QString& name : presetNames(presets)) {
            std::optional<QString> file;
            if (n % 10 == 0) {
                file = files.filePath(u"ref-%1.md"_s.arg(n));
                if (n % 20 == 0) {
                    QFile out(*file);
                    if (out.open(QIODevice::WriteOnly))
                        out.write(QByteArray(2000 + n, 'x'));
                }
            }
            notifier.add(name,
                         u"Rewrite the text as asked: "_s + name +
                             u". Keep the meaning, the lists and the names; change the tone "
                             u"only where the instruction asks for it."_s,
                         file, ModelTier::standard, &written);
            ++n;
        }
        QStringList codes;
        for (const Language& language : LanguageCatalog::all())
            codes.append(language.code);
        state.appSettingsProvider().setTranslationLanguages(codes);
        int key = Qt::Key_A;
        for (const QString& id : {u"case.upper"_s, u"case.lower"_s, u"case.title"_s,
                                  u"tone.formal"_s, u"tone.friendly"_s}) {
            written = state.transformHotkeysProvider().setFor(
                {id,
                 KeyChord::create(KeyboardKey::logical(std::uint32_t(key++)),
                                  QStringList{u"control"_s, u"alt"_s}),
                 false});
        }
    });
    written.waitForFinished();
    // Ticking all along: it keeps the loop awake between openings and measures its gaps.
    GapSampler sampler;
    sampler.start();
    h.state.windowServiceProvider().showFullWindow();
    spinFor(300);

    QToolButton* gear = nullptr;
    for (QToolButton* button : h.fullView->findChildren<QToolButton*>()) {
        if (button->toolTip() == u"Settings")
            gear = button;
    }
    if (!gear) {
        std::fprintf(stderr, "no Settings button in the full window\n");
        return 1;
    }

    struct Case {
        QString label;
        PreferencesCategory page;
        std::function<void()> request;
    };
    const QList<Case> cases{
        {u"gear click -> General painted"_s, PreferencesCategory::general,
         [gear] {
             gear->click();
         }},
        {u"command -> Hotkeys painted"_s, PreferencesCategory::hotkeys,
         [&h] {
             h.actions().openPreferences(PreferencesCategory::hotkeys);
         }},
        {u"command -> Transforms painted (%1 presets)"_s.arg(presets),
         PreferencesCategory::transforms,
         [&h] {
             h.actions().openPreferences(PreferencesCategory::transforms);
         }},
        {u"command -> AI Models painted"_s, PreferencesCategory::ai,
         [&h] {
             h.actions().openPreferences(PreferencesCategory::ai);
         }},
    };
    for (const Case& c : cases) {
        const double first = openSettings(h, c.request, c.page).first;
        QList<double> later;
        double worstEnd = 0;
        for (int i = 0; i < 20; ++i) {
            const auto [ms, end] = openSettings(h, c.request, c.page);
            if (later.isEmpty() || ms > largest(later))
                worstEnd = end;
            later.append(ms);
        }
        std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", text(c.label).constData(), first,
                    percentile(later, 0.5), largest(later));
        // What the slowest later opening spent its time on.
        for (const Dispatch& d : profiler()->summed(worstEnd - largest(later), worstEnd).mid(0, 3))
            std::printf("      %8.1f ms  %s\n", d.ms, text(d.what).constData());
    }

    // Switching pages from the sidebar, as clicks: each page once while it is still being
    // made, then five more rounds.
    h.actions().openPreferences(PreferencesCategory::general);
    PreferencesDialog* dialog = h.preferences->dialog();
    spinFor(300);
    const auto round = [&] {
        const double from = nowMs();
        for (int i = 0; i < 5; ++i) {
            const PreferencesCategory page = preferences_category::all().at(i);
            PaintCounter painted(dialog->pageContent(page));
            dialog->sidebar()->item(i)->click();
            untilPainted(painted, nowMs(), 3000);
            spinFor(250); // the highlight's slide
        }
        return sampler.longest(from, nowMs());
    };
    // A fresh window for the first round, so each page is made while switching.
    dialog->reject();
    h.preferences.reset();
    PreferencesServices services;
    services.state = &h.state;
    h.preferences = std::make_unique<PreferencesPresenter>(
        h.window.get(), h.state.appModeProvider(),
        [services] { return makePreferencesPages(services); });
    h.preferences->present(u"general"_s);
    dialog = h.preferences->dialog();
    spinFor(300);
    const auto [firstGap, firstAt] = round();
    double laterGap = 0;
    double laterAt = 0;
    for (int r = 0; r < 5; ++r) {
        const auto [gap, at] = round();
        if (gap > laterGap) {
            laterGap = gap;
            laterAt = at;
        }
    }
    sampler.stop();
    std::printf("%-44s %9.1f ms %22s %9.1f ms\n", "switching pages: longest gap, first round",
                firstGap, "later rounds", laterGap);
    printGap(firstGap, firstAt);
    printGap(laterGap, laterAt);
    dialog->reject();
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: ui_bench stream PAUSE_MS | typing | capture MB | settings "
                         "PRESETS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    g_clock.start();
    ProfilingApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString& mode = args.at(0);
    if (mode == u"stream" && args.size() == 2)
        return stream(args.at(1).toInt());
    if (mode == u"typing")
        return typing();
    if (mode == u"capture" && args.size() == 2)
        return capture(args.at(1).toInt());
    if (mode == u"settings" && args.size() == 2)
        return settings(args.at(1).toInt());
    return usage();
}
