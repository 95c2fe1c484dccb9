// SPDX-License-Identifier: MIT
// The X11 clipboard against a real X server: snapshots from owners that answer slowly, in
// INCR pieces or never; which reads of a pasted result count as the paste; and an empty
// clipboard that stays empty.

#include "app/services/platform/clipboard_manager.h"
#include "host/x11/x11_clipboard_access.h"
#include "host/x11/x11_clipboard_reader.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_desktop.h"
#include "tests/x11/x11_clipboard_peers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

QMap<QString, QByteArray> formatsOf(const ClipboardSnapshot& snapshot)
{
    QMap<QString, QByteArray> result;
    for (const auto& [format, bytes] : snapshot.formats)
        result.insert(format, bytes);
    return result;
}

// The clipboard as another program reads it now.
ClipboardSnapshot readFromOutside()
{
    return awaitFuture(QtConcurrent::run(
        [] { return readX11Clipboard(qgetenv("DISPLAY"), ClipboardAccess::kSnapshotDeadlineMs); }));
}

// A program with a window of its own on its own connection: the one the user pastes into.
struct PastingProgram {
    PastingProgram()
        : c(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = x11::rootWindow(c);
        for (xcb_window_t* window : {&topLevel, &requestor}) {
            *window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, *window, root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        xcb_flush(c);
    }
    ~PastingProgram() { xcb_disconnect(c); }
    // Reads the plain text from a hidden window, as toolkits do; off the UI thread.
    QFuture<QByteArray> paste()
    {
        return QtConcurrent::run([this] { return readClipboardAs(c, requestor, "UTF8_STRING"); });
    }

    xcb_connection_t* c;
    xcb_window_t topLevel = 0;
    xcb_window_t requestor = 0;
};

// The paste chord makes the pasting program read the clipboard.
class PastingKeystrokes : public KeystrokeSimulator {
public:
    explicit PastingKeystrokes(PastingProgram& program)
        : m_program(program)
    {
    }
    std::function<void()> onCopy;
    QByteArray pasted;

    QFuture<void> simulateCopy() override
    {
        if (onCopy)
            onCopy();
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> simulatePaste() override
    {
        return m_program.paste().then([this](const QByteArray& bytes) {
            pasted = bytes;
            return true;
        });
    }

private:
    PastingProgram& m_program;
};

} // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void slowOwnersKeepEveryFormatThatArrivesWhole();
};

void TestX11Clipboard::initTestCase()
{
    QVERIFY2(x11::connection(), "these tests need the xcb platform (run them in with_x11.sh)");
}

void TestX11Clipboard::slowOwnersKeepEveryFormatThatArrivesWhole()
{
    QByteArray image(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(image.data()), image.size() / 4);
    // Slower than one read used to be allowed, well inside the deadline for all.
    const int late = ClipboardAccess::kSnapshotDeadlineMs / 2 + 200;
    const TestClipboardOwner owner({
        {"UTF8_STRING", "plain wörds", late},
        {"text/html", "<b>plain</b> wörds"},
        {"image/png", image},
        {"application/x-stalled", "never sent", 0, true},
    });
    PastingProgram program;
    X11ClipboardAccess access([] { return 0u; });
    CountingClipboardSequence sequence;
    PastingKeystrokes keys(program);
    keys.onCopy = [] {
        QGuiApplication::clipboard()->setText(u"the selection"_s);
    };
    ClipboardManager manager(keys, &sequence, &access, nullptr);

    // Only the name of the format that never came is logged.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"cannot be put back: application/x-stalled$"_s));
    QFuture<QString> capture = manager.captureSelectedText();
    // The owner is still answering, and the UI thread is free.
    QVERIFY(!capture.isFinished());
    QCOMPARE(awaitFuture(capture), u"the selection"_s);

    const ClipboardSnapshot after = readFromOutside();
    QVERIFY(after.notKept.isEmpty());
    const QMap<QString, QByteArray> expected{
        {u"text/plain"_s, "plain wörds"},
        {u"text/html"_s, "<b>plain</b> wörds"},
        {u"image/png"_s, image},
    };
    QCOMPARE(formatsOf(after), expected);
}

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11_clipboard.moc"
