// SPDX-License-Identifier: MIT
// Update checking against a real HTTP server on the loopback network: versions, the
// release manifest, the check with its bounds, and the daily schedule over the real
// settings store.

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/settings_update_preferences.h"
#include "halvark_updates/latest_release.h"
#include "halvark_updates/semantic_version.h"
#include "halvark_updates/update_scheduler.h"
#include "halvark_updates/update_service.h"
#include "tests/support/await_future.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refused_port.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The path below the base URL at which the service looks for the manifest. It is a view, so it is
// converted wherever a QByteArray is needed.
constexpr QByteArrayView kManifestPath = "/quellor-text/latest.json";
// One hour in milliseconds, 3,600,000, the unit of the fixture's clock and of the stored check
// time.
constexpr qint64 kHour = 60LL * 60 * 1000;

// Flattens the status variant into one line of text, so a data row can state the whole outcome as
// a string, such as "ahead 1.2.0 of 1.1.5". The last line takes whatever is left to be a failure;
// a new alternative in the variant would make std::get throw there until it gets a branch of its
// own.
QString describe(const UpdateStatus& status)
{
    if (const auto* s = std::get_if<UpdateAvailable>(&status))
        return u"available "_s + s->release.version;
    if (const auto* s = std::get_if<UpdateUpToDate>(&status))
        return u"up to date "_s + s->currentVersion;
    if (const auto* s = std::get_if<UpdateAheadOfLatest>(&status))
        return u"ahead "_s + s->currentVersion + u" of "_s + s->latest.version;
    return u"failed: "_s + std::get<UpdateCheckFailed>(status).message;
}

// Builds a manifest with every member the tests look at. Of the two downloads, "bad" is a number
// on purpose: readsTheManifest expects it to be dropped and the other kept. The version is pasted
// in unescaped, so it must not contain quotes or backslashes.
QByteArray manifest(const QByteArray& version)
{
    return R"({"version":")" + version +
           R"(","released":"2025-01-01","min_supported":null,"notes_url":null,)"
           R"("downloads":{"deb":"https://example.invalid/q.deb","bad":3}})";
}

// Wraps the body as a single piece; tests that need several pieces, chunking or a stall change the
// returned response.
LoopbackHttpServer::Response json(const QByteArray& body, int status = 200)
{
    return {status, {{"content-type", "application/json"}}, {body}};
}

// The channel defaults to direct because the scheduler makes no requests on a managed one.
UpdateConfig configFor(const QString& baseUrl, const QString& currentVersion,
                       UpdateChannel channel = UpdateChannel::direct)
{
    UpdateConfig config;
    config.currentVersion = currentVersion;
    config.releasesBaseUrl = baseUrl;
    config.channel = channel;
    return config;
}

} // namespace

// The tests climb from parsing and ordering versions, through the manifest and a single check by
// UpdateService, to the schedule that UpdateScheduler keeps. Each test builds its own server,
// service or SchedulerFixture, so no state passes from one to the next and a single test can be
// run alone.
class TestUpdates : public QObject {
    Q_OBJECT

private slots:
    void parsesVersions_data();
    void parsesVersions();
    void ordersVersions_data();
    void ordersVersions();
    void skippedVersionsHoldBackOnlyOlderReleases_data();
    void skippedVersionsHoldBackOnlyOlderReleases();
    void readsTheManifest_data();
    void readsTheManifest();
    void checksAgainstTheReleasesSite_data();
    void checksAgainstTheReleasesSite();
    void answersThatNeverEndGiveUpInBoundedTime_data();
    void answersThatNeverEndGiveUpInBoundedTime();
    void aRefusedConnectionFails();
    void configurationFollowsTheBuildAndTheEnvironment();

    void aCheckIsDueOnlyAfterADay_data();
    void aCheckIsDueOnlyAfterADay();
    void announcesNewerReleasesUntilDismissedOrSkipped();
    void failedChecksAreSilentAndStayDue();
    void aCheckStillRunningWhenTheProgramEndsIsDropped();
    void theSettingSwitchesChecksOffAndOn();
    void otherChannelsNeverCheck();
};

void TestUpdates::parsesVersions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: not a version
    QTest::newRow("three numbers") << u"1.2.3"_s << u"1.2.3"_s;
    QTest::newRow("a pre-release with dotted identifiers")
        << u"1.3.0-beta.1"_s << u"1.3.0-beta.1"_s;
    // The first hyphen after the three numbers opens the pre-release and the plus sign opens the
    // build; later hyphens are ordinary characters of an identifier.
    QTest::newRow("hyphens inside identifiers") << u"1.0.0-x-y.7+b-1"_s << u"1.0.0-x-y.7+b-1"_s;
    QTest::newRow("build identifiers alone") << u"2.0.0+20250101"_s << u"2.0.0+20250101"_s;
    QTest::newRow("a leading v is not a version") << u"v1.2.3"_s << QString();
    QTest::newRow("two numbers are not a version") << u"1.2"_s << QString();
    QTest::newRow("four numbers are not a version") << u"1.2.3.4"_s << QString();
    QTest::newRow("an empty pre-release") << u"1.2.3-"_s << QString();
    QTest::newRow("an empty identifier") << u"1.2.3-a..b"_s << QString();
    QTest::newRow("an empty build") << u"1.2.3+"_s << QString();
    // The parser does not trim, so a caller with padded text has to do that first.
    QTest::newRow("white space around it") << u" 1.2.3"_s << QString();
    QTest::newRow("a character outside the grammar") << u"1.2.3-beta_1"_s << QString();
    QTest::newRow("a sign") << u"1.-2.3"_s << QString();
    // This is 2 to the power of 64, one more than the largest unsigned 64-bit value. It has to be
    // rejected rather than wrap round to 0.0.0.
    QTest::newRow("a number too large for 64 bits") << u"18446744073709551616.0.0"_s << QString();
    QTest::newRow("the empty text") << QString() << QString();
}

void TestUpdates::parsesVersions()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const auto version = SemanticVersion::parse(text);
    // Accepted text must come back unchanged through toString, which shows that no part was lost.
    // A rejected one compares as the empty string.
    QCOMPARE(version ? version->toString() : QString(), parsed);
}

void TestUpdates::ordersVersions_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::newRow("patch") << u"1.2.3"_s << u"1.2.4"_s;
    // As text "1.10.0" would sort before "1.9.0", because the character 1 comes before 9.
    QTest::newRow("numbers compare as numbers") << u"1.9.0"_s << u"1.10.0"_s;
    QTest::newRow("major before minor") << u"1.99.99"_s << u"2.0.0"_s;
    QTest::newRow("a pre-release before its release") << u"1.3.0-beta.1"_s << u"1.3.0"_s;
    // 2 is less than 11 as a number, though "11" sorts before "2" as text.
    QTest::newRow("numeric identifiers numerically") << u"1.0.0-beta.2"_s << u"1.0.0-beta.11"_s;
    QTest::newRow("numbers before words") << u"1.0.0-1"_s << u"1.0.0-alpha"_s;
    QTest::newRow("words as text") << u"1.0.0-alpha"_s << u"1.0.0-beta"_s;
    // When all shared identifiers are equal, the list with more of them is the newer.
    QTest::newRow("a shorter list first") << u"1.0.0-alpha"_s << u"1.0.0-alpha.1"_s;
    // Semantic Versioning leaves build identifiers out of precedence. This ordering includes them,
    // so two versions that differ only in their build are neither equal nor interchangeable.
    QTest::newRow("no build before a build") << u"1.0.0"_s << u"1.0.0+1"_s;
    QTest::newRow("build lists like pre-release lists") << u"1.0.0+2"_s << u"1.0.0+10"_s;
    // The newer number does not fit in 64 bits, and compared as text its leading 1 would put it
    // first. The comparison has to work on digit strings of any length.
    QTest::newRow("long numeric identifiers")
        << u"1.0.0-99999999999999999999"_s << u"1.0.0-100000000000000000000"_s;
}

void TestUpdates::ordersVersions()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    const auto a = SemanticVersion::parse(older);
    const auto b = SemanticVersion::parse(newer);
    // Both must have parsed before they are dereferenced below.
    QVERIFY(a && b);
    QVERIFY(*a < *b);
    QVERIFY(*b > *a);
    // Equality has to agree with the order: a pair that differs only in its build, such as 1.0.0
    // and 1.0.0+1, must not compare equal.
    QVERIFY(!(*a == *b));
    QVERIFY(*a == *SemanticVersion::parse(older));
}

void TestUpdates::skippedVersionsHoldBackOnlyOlderReleases_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<std::optional<QString>>("skipped");
    QTest::addColumn<bool>("after");
    // With nothing skipped, any readable candidate passes.
    QTest::newRow("nothing skipped") << u"1.4.0"_s << std::optional<QString>() << true;
    QTest::newRow("the skipped version itself") << u"1.4.0"_s << std::optional(u"1.4.0"_s) << false;
    QTest::newRow("a newer one than the skipped")
        << u"1.4.1"_s << std::optional(u"1.4.0"_s) << true;
    // Skipping holds back everything up to and including the skipped version, so a site that goes
    // back from 1.4.0 to 1.3.9 does not bring the announcement back.
    QTest::newRow("an older one than the skipped")
        << u"1.3.9"_s << std::optional(u"1.4.0"_s) << false;
    QTest::newRow("an empty skipped version counts as none")
        << u"1.4.0"_s << std::optional(QString()) << true;
    // A damaged stored value must not silence updates for good, so it is treated as if nothing had
    // been skipped.
    QTest::newRow("an unreadable skipped version counts as none")
        << u"1.4.0"_s << std::optional(u"garbage"_s) << true;
    // The candidate is judged more strictly than the skipped version: if it cannot be read it is
    // refused even when nothing was skipped.
    QTest::newRow("an unreadable candidate is never after")
        << u"v1.4.0"_s << std::optional<QString>() << false;
}

void TestUpdates::skippedVersionsHoldBackOnlyOlderReleases()
{
    QFETCH(QString, candidate);
    QFETCH(std::optional<QString>, skipped);
    QFETCH(bool, after);
    QCOMPARE(isVersionAfter(candidate, skipped), after);
}

void TestUpdates::readsTheManifest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome"); // the version, or the error's kind and message
    QTest::newRow("every member") << manifest("1.4.0") << u"1.4.0"_s;
    QTest::newRow("only the version") << QByteArray(R"({"version":"1.4.0"})") << u"1.4.0"_s;
    // Downloads are read leniently, unlike released and notes_url, where a wrong type is an error.
    QTest::newRow("a downloads member of another shape is ignored")
        << QByteArray(R"({"version":"1.4.0","downloads":[1]})") << u"1.4.0"_s;
    QTest::newRow("an array") << QByteArray(R"([{"version":"1.4.0"}])")
                              << u"format: latest.json is not a JSON object."_s;
    QTest::newRow("not JSON") << QByteArray("<html>Not found</html>")
                              << u"format: latest.json is not a JSON object."_s;
    QTest::newRow("empty") << QByteArray() << u"format: latest.json is not a JSON object."_s;
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it.
    // The whole document is refused, not just the one string.
    QTest::newRow("invalid UTF-8 inside a string")
        << QByteArray("{\"version\":\"1.4.0\",\"notes_url\":\"\xc3\x28\"}")
        << u"format: latest.json is not a JSON object."_s;
    // The depth sits in a member that is not otherwise read. The parser still has to walk it, and
    // must report an error instead of running out of stack.
    QTest::newRow("nesting deeper than any manifest")
        << (QByteArray(R"({"version":"1.4.0","x":)") + QByteArray(100000, '[') +
            QByteArray(100000, ']') + "}")
        << u"format: latest.json is not a JSON object."_s;
    QTest::newRow("no version") << QByteArray(R"({"released":null})")
                                << u"format: latest.json is missing a \"version\" string."_s;
    // An empty string is no more use than a missing member and gets the same message.
    QTest::newRow("an empty version") << QByteArray(R"({"version":""})")
                                      << u"format: latest.json is missing a \"version\" string."_s;
    QTest::newRow("a numeric version") << QByteArray(R"({"version":1.4})")
                                       << u"format: latest.json is missing a \"version\" string."_s;
    // A wrong type has its own error kind. The service turns the two kinds into different
    // messages, as checksAgainstTheReleasesSite shows.
    QTest::newRow("a released date that is a number")
        << QByteArray(R"({"version":"1.4.0","released":20250101})")
        << u"type: latest.json has a \"released\" that is neither a string nor null."_s;
    QTest::newRow("notes that are an object")
        << QByteArray(R"({"version":"1.4.0","notes_url":{}})")
        << u"type: latest.json has a \"notes_url\" that is neither a string nor null."_s;
}

void TestUpdates::readsTheManifest()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    // Both ways out compare against the same column: a parsed release gives its version, an error
    // gives its kind and message. A row that expects an error therefore fails if parsing succeeds,
    // and the other way round.
    try {
        const LatestRelease release = LatestRelease::parse(body);
        QCOMPARE(release.version, outcome);
        // Only the full manifest has these members; the row with nothing but a version expects the
        // same outcome and must not be checked for them.
        if (body == manifest("1.4.0")) {
            QCOMPARE(release.downloads.size(), 1); // the entry that is not text is dropped
            QCOMPARE(release.released, std::optional(u"2025-01-01"_s));
            // An explicit null reads the same as an absent member.
            QCOMPARE(release.minSupported, std::nullopt);
        }
    } catch (const ReleaseManifestError& error) {
        const QString kind =
            error.kind() == ReleaseManifestError::Kind::format ? u"format"_s : u"type"_s;
        QCOMPARE(kind + u": "_s + error.message(), outcome);
    }
}

void TestUpdates::checksAgainstTheReleasesSite_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("result");
    // These two texts come from the program's own messages, so rewording them there does not break
    // the rows. The other failure texts are spelled out below.
    const QString connection = update_messages::connectionFailed.toString();
    const QString malformed = update_messages::malformed.toString();
    auto one = [](const QByteArray& body) {
        return QList<QByteArray>{body};
    };

    QTest::newRow("the same version is up to date")
        << u"1.2.0"_s << 200 << one(manifest("1.2.0")) << false << u"up to date 1.2.0"_s;
    QTest::newRow("a newer release is available")
        << u"1.2.0"_s << 200 << one(manifest("1.4.0")) << false << u"available 1.4.0"_s;
    QTest::newRow("an older release means we are ahead")
        << u"1.2.0"_s << 200 << one(manifest("1.1.5")) << false << u"ahead 1.2.0 of 1.1.5"_s;
    // The running program is a pre-release of the very version on offer, so its final release has
    // to be offered.
    QTest::newRow("a beta is older than its release")
        << u"1.3.0-beta.1"_s << 200 << one(manifest("1.3.0")) << false << u"available 1.3.0"_s;
    // The manifest itself is accepted, since its version is a string that is not empty. The
    // failure comes later, when the two versions are compared.
    QTest::newRow("a leading v cannot be compared")
        << u"1.2.0"_s << 200 << one(manifest("v1.4.0")) << false
        << u"failed: Couldn't compare versions."_s;
    QTest::newRow("our own version unreadable cannot be compared")
        << u"dev"_s << 200 << one(manifest("1.4.0")) << false
        << u"failed: Couldn't compare versions."_s;
    QTest::newRow("a JSON array is malformed")
        << u"1.2.0"_s << 200 << one(R"([{"version":"1.4.0"}])") << false
        << u"failed: "_s + malformed;
    QTest::newRow("404 is a failed request") << u"1.2.0"_s << 404 << one(R"({"error":"missing"})")
                                             << false << u"failed: "_s + connection;
    // The body alone would give "available 1.4.0", so this row shows that the status decides
    // before the body is looked at.
    QTest::newRow("500 is a failed request even with a manifest")
        << u"1.2.0"_s << 500 << one(manifest("1.4.0")) << false << u"failed: "_s + connection;
    // A network's sign-in page can answer with status 200 and HTML, so the status alone does not
    // prove that a manifest arrived.
    QTest::newRow("an HTML page is malformed")
        << u"1.2.0"_s << 200 << one("<!doctype html><html><body>Sign in</body></html>") << false
        << u"failed: "_s + malformed;
    // The byte FF cannot occur anywhere in UTF-8.
    QTest::newRow("invalid UTF-8 is malformed")
        << u"1.2.0"_s << 200 << one("{\"version\":\"1.4.0\xff\"}") << false
        << u"failed: "_s + malformed;
    QTest::newRow("deep nesting is malformed")
        << u"1.2.0"_s << 200 << one(QByteArray(5000, '[') + QByteArray(5000, ']')) << false
        << u"failed: "_s + malformed;
    // The JSON is sound and only a member's type is wrong, so the message is the general one and
    // not the one for a malformed answer.
    QTest::newRow("a wrongly typed member is another failure")
        << u"1.2.0"_s << 200 << one(R"({"version":"1.4.0","released":true})") << false
        << u"failed: Couldn't check for updates right now."_s;
    // Leading spaces are legal in JSON, so without a size bound this body would parse and report
    // 1.4.0. Only the bound can produce the failure.
    QTest::newRow("50 MB announced by its length is refused")
        << u"1.2.0"_s << 200 << one(QByteArray(50 * 1024 * 1024, ' ') + manifest("1.4.0")) << false
        << u"failed: "_s + malformed;
    // The same 50 MB in pieces of 1 MB. A chunked answer announces no length, so the bound has to
    // be applied while the bytes arrive.
    QList<QByteArray> chunks(50, QByteArray(1024 * 1024, ' '));
    chunks.append(manifest("1.4.0"));
    QTest::newRow("50 MB without a length is cut off")
        << u"1.2.0"_s << 200 << chunks << true << u"failed: "_s + malformed;
}

void TestUpdates::checksAgainstTheReleasesSite()
{
    QFETCH(QString, current);
    QFETCH(int, status);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, chunked);
    QFETCH(QString, result);
    LoopbackHttpServer server;
    // The handler reads the fetched columns by reference. They are declared before the server and
    // so outlive it.
    server.route("GET", kManifestPath.toByteArray(), [&](const LoopbackHttpServer::Request&) {
        // The empty body is only a start; the row's pieces replace it on the next line.
        LoopbackHttpServer::Response response = json({}, status);
        response.pieces = pieces;
        response.chunked = chunked;
        return response;
    });
    // The service is declared after the server, whose address it needs, and is therefore destroyed
    // before it.
    UpdateService service(configFor(server.baseUrl(), current));
    QCOMPARE(describe(awaitFuture(service.checkForUpdate())), result);
    // One check makes exactly one request: neither a failed status nor a refused body is tried
    // again.
    QCOMPARE(server.requests().size(), 1);
    const LoopbackHttpServer::Request& request = server.requests().first();
    QCOMPARE(request.path, kManifestPath.toByteArray());
    // A cached manifest could hide a new release, so the request asks caches to go back to the
    // site.
    QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
}

void TestUpdates::answersThatNeverEndGiveUpInBoundedTime_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("a body that stops arriving") << false;
    QTest::newRow("a body that trickles for ever") << true;
}

void TestUpdates::answersThatNeverEndGiveUpInBoundedTime()
{
    QFETCH(bool, trickle);
    LoopbackHttpServer server;
    server.route("GET", kManifestPath.toByteArray(), [&](const LoopbackHttpServer::Request&) {
        // The JSON breaks off in the middle, so no amount of waiting turns it into an answer that
        // could be parsed.
        LoopbackHttpServer::Response response = json(R"({"version":)");
        response.chunked = true;
        if (trickle) {
            // A space arrives every 20 ms, far more often than the 800 ms limit. A timeout that
            // restarts with each byte would never fire here, so the limit has to cover the request
            // as a whole.
            response.pieces.append(" ");
            response.pauseMs = 20;
            response.endless = true;
        } else {
            // After the one piece the connection stays open and silent.
            response.stallAfterPieces = true;
        }
        return response;
    });
    UpdateService::Limits limits;
    // Shortened for the test; it leaves a wide margin below the 10 seconds checked at the end.
    limits.timeoutMs = 800;
    UpdateService service(configFor(server.baseUrl(), u"1.2.0"_s), limits);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(describe(awaitFuture(service.checkForUpdate())),
             u"failed: "_s + update_messages::connectionFailed.toString());
    // Bounded by the limit, not by the server: the awaiting itself gives up at 30 s.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestUpdates::aRefusedConnectionFails()
{
    const RefusedPort refusing;
    // Port 0 means that no refusing port could be found, and the check below would then prove
    // nothing.
    QVERIFY(refusing.port() != 0);
    UpdateService service(configFor(u"http://127.0.0.1:%1"_s.arg(refusing.port()), u"1.2.0"_s));
    QCOMPARE(describe(awaitFuture(service.checkForUpdate())),
             u"failed: "_s + update_messages::connectionFailed.toString());
    // A base URL without a scheme has to end in the same failed status, not in an exception or a
    // future that stays pending.
    UpdateService notAnAddress(configFor(u"releases.example"_s, u"1.2.0"_s));
    QCOMPARE(describe(awaitFuture(notAnAddress.checkForUpdate())),
             u"failed: "_s + update_messages::connectionFailed.toString());
}

void TestUpdates::configurationFollowsTheBuildAndTheEnvironment()
{
    qputenv("QUELLOR_RELEASES_URL", "http://127.0.0.1:1/mirror/");
    UpdateConfig config = buildQuellorUpdateConfig(u"1.2.0"_s);
    // Removed before the first comparison, because a failing QCOMPARE leaves the function at once
    // and later tests would inherit the variable. The configuration has already taken its value.
    qunsetenv("QUELLOR_RELEASES_URL");
    // The base URL ends in a slash, and joining the path must not double it.
    QCOMPARE(config.latestJsonUrl(), QUrl(u"http://127.0.0.1:1/mirror/quellor-text/latest.json"_s));
    QCOMPARE(config.currentVersion, u"1.2.0"_s);
    // Stated as an equivalence so that it holds whichever channel this build was made for.
    QCOMPARE(config.isDirect(), config.channelName == u"direct");
    // With the variable gone, the built-in site is used again.
    QCOMPARE(buildQuellorUpdateConfig(u"1.2.0"_s).latestJsonUrl().host(),
             u"releases.quellor.app"_s);
    QCOMPARE(updateChannelNamed(u"direct"_s), UpdateChannel::direct);
    // A distribution's package maps to the managed channel, for which otherChannelsNeverCheck
    // expects no request at all.
    QCOMPARE(updateChannelNamed(u"debian"_s), UpdateChannel::managed);
}

namespace {

// The scheduler over the real settings file, a clock the test moves and a releases site
// that counts requests.
struct SchedulerFixture {
    // The order of the members matters. Each one uses those above it, and destruction runs
    // backwards: the scheduler goes before the service, the service before the server and the
    // preferences, and the directory last, after the store that writes into it.
    QTemporaryDir dir;
    PreferencesStore store{dir.filePath(u"prefs.conf"_s)};
    AppSettingsNotifier settings{store, QLocale(u"en_US"_s)};
    SettingsUpdatePreferences preferences{settings, store};
    LoopbackHttpServer server;
    // The route and the clock read latest, status and now on each call, so a test can change them
    // between two checks without building anything anew.
    QByteArray latest = "1.4.0";
    int status = 200;
    // Milliseconds since the epoch. The value stands still unless a test moves it, which makes
    // stored check times exact.
    qint64 now = 1'750'000'000'000;
    std::unique_ptr<UpdateService> service;
    std::unique_ptr<UpdateScheduler> scheduler;

    // Builds what depends on the running server. The lambdas hold this, so the fixture has to stay
    // where it was created.
    explicit SchedulerFixture(UpdateChannel channel = UpdateChannel::direct)
    {
        server.route(
            "GET", QByteArray(kManifestPath.data(), kManifestPath.size()),
            [this](const LoopbackHttpServer::Request&) { return json(manifest(latest), status); });
        service = std::make_unique<UpdateService>(configFor(server.baseUrl(), u"1.2.0"_s, channel));
        // The injected clock replaces the system time, so a day can pass without waiting.
        scheduler =
            std::make_unique<UpdateScheduler>(*service, preferences, [this] { return now; });
        // Without this connection the scheduler would not hear of a setting being switched. It
        // ends by itself when the scheduler is destroyed.
        QObject::connect(&settings, &StateHolder::changed, scheduler.get(),
                         &UpdateScheduler::onSettingsChanged);
    }

    qsizetype requests() const { return server.requests().size(); }
    // Reduces the announced release to its version. It dereferences the scheduler, so it must not
    // be called once a test has reset that.
    std::optional<QString> announced() const
    {
        const auto& release = scheduler->value();
        return release ? std::optional(release->version) : std::nullopt;
    }
    // Reads the store directly, and is empty as long as no check has succeeded.
    std::optional<qint64> lastCheck() const { return store.value(prefs::lastUpdateCheckAt); }
};

} // namespace

void TestUpdates::aCheckIsDueOnlyAfterADay_data()
{
    QTest::addColumn<std::optional<qint64>>("lastCheckAgo"); // none: never checked
    QTest::addColumn<bool>("requested");
    QTest::newRow("never checked") << std::optional<qint64>() << true;
    QTest::newRow("23 hours ago makes no request") << std::optional(23 * kHour) << false;
    // The bound is inclusive: at exactly 24 hours the check is due, which the tests below rely on
    // when they move the clock by one day.
    QTest::newRow("exactly a day ago") << std::optional(24 * kHour) << true;
    // A negative age puts the last check at five hours from now. Waiting for that moment to pass
    // could hold checks back for a long time, so a time in the future counts as due.
    QTest::newRow("a check in the future means the clock went back")
        << std::optional(-5 * kHour) << true;
}

void TestUpdates::aCheckIsDueOnlyAfterADay()
{
    QFETCH(std::optional<qint64>, lastCheckAgo);
    QFETCH(bool, requested);
    SchedulerFixture f;
    if (lastCheckAgo)
        awaitFuture(f.store.set(prefs::lastUpdateCheckAt, std::optional(f.now - *lastCheckAgo)));
    f.scheduler->start();
    // The timer runs even when no check is due yet; it is what brings up the next one.
    QVERIFY(f.scheduler->timerActive());
    // Awaiting this call also waits for the check that start began, since the two share one
    // request.
    awaitFuture(f.scheduler->runCheck());
    // Starting checks too; a second, immediate call never asks again.
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.requests(), requested ? 1 : 0);
    QCOMPARE(f.announced(), requested ? std::optional(u"1.4.0"_s) : std::nullopt);
    // The stored time is the injected clock's, not the system's.
    if (requested)
        QCOMPARE(f.lastCheck(), std::optional(f.now));
}

void TestUpdates::announcesNewerReleasesUntilDismissedOrSkipped()
{
    SchedulerFixture f;
    // The spy has to exist before start, or the first announcement could be missed.
    QSignalSpy changes(f.scheduler.get(), &UpdateScheduler::changed);
    f.scheduler->start();
    // The check begun by start finishes in the event loop, so the result is polled for instead of
    // read at once.
    QTRY_COMPARE(f.announced(), std::optional(u"1.4.0"_s));
    QCOMPARE(changes.count(), 1);

    // Dismissed: gone until the next due check finds it again.
    f.scheduler->dismiss();
    QCOMPARE(f.announced(), std::nullopt);
    // Exactly one day makes the next check due. Without the step, runCheck would return without
    // asking the site.
    f.now += 24 * kHour;
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.announced(), std::optional(u"1.4.0"_s));

    // Skipped: 1.4.0 is never announced again, 1.4.1 is.
    f.scheduler->skipCurrent();
    QCOMPARE(f.announced(), std::nullopt);
    // Skipping is remembered in the settings, whereas dismissing only clears what is shown.
    QCOMPARE(f.settings.value().skippedUpdateVersion, std::optional(u"1.4.0"_s));
    f.now += 24 * kHour;
    awaitFuture(f.scheduler->runCheck());
    // One request at the start, one after dismissing and one after skipping. A skipped version
    // does not stop the checks, it only filters their result.
    QCOMPARE(f.requests(), 3);
    QCOMPARE(f.announced(), std::nullopt);
    f.latest = "1.4.1";
    f.now += 24 * kHour;
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.announced(), std::optional(u"1.4.1"_s));

    // Skipping with nothing announced stores nothing.
    f.scheduler->dismiss();
    // The release 1.4.1 was just dismissed, so there is nothing to skip and the stored 1.4.0 must
    // stay.
    f.scheduler->skipCurrent();
    QCOMPARE(f.settings.value().skippedUpdateVersion, std::optional(u"1.4.0"_s));
    // The skipped version survives a restart.
    f.store.flush();
    // A second store on the same file stands for the next run of the program. The flush before it
    // makes sure that the value has reached the file.
    QCOMPARE(PreferencesStore(f.store.filePath()).value(prefs::skippedUpdateVersion),
             std::optional(u"1.4.0"_s));
}

void TestUpdates::failedChecksAreSilentAndStayDue()
{
    SchedulerFixture f;
    f.status = 503;
    f.scheduler->start();
    QTRY_COMPARE(f.requests(), 1);
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.requests(), 2); // still due: the failure stored no time
    QCOMPARE(f.lastCheck(), std::nullopt);
    QCOMPARE(f.announced(), std::nullopt);
    // The site recovers while the clock stands still. The check still goes through, because a
    // failure does not use up the day.
    f.status = 200;
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.announced(), std::optional(u"1.4.0"_s));
    QCOMPARE(f.lastCheck(), std::optional(f.now));
    // A later failure keeps what was announced.
    f.status = 404;
    // 25 hours are more than the day that has to pass after the success, so the failing check
    // really is made.
    f.now += 25 * kHour;
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.announced(), std::optional(u"1.4.0"_s));
}

void TestUpdates::theSettingSwitchesChecksOffAndOn()
{
    SchedulerFixture f;
    f.scheduler->start();
    QTRY_COMPARE(f.announced(), std::optional(u"1.4.0"_s));
    awaitFuture(f.settings.setAutoUpdateCheckEnabled(false));
    // Switching off stops the timer and also withdraws the release already announced.
    QVERIFY(!f.scheduler->timerActive());
    QCOMPARE(f.announced(), std::nullopt);
    // A check would now be due by time, so the unchanged count below shows that the setting alone
    // holds it back, even for a direct call.
    f.now += 25 * kHour;
    awaitFuture(f.scheduler->runCheck());
    QCOMPARE(f.requests(), 1);

    // On again: due, so it checks at once and restarts the daily timer.
    awaitFuture(f.settings.setAutoUpdateCheckEnabled(true));
    QVERIFY(f.scheduler->timerActive());
    QTRY_COMPARE(f.requests(), 2);
    QTRY_COMPARE(f.announced(), std::optional(u"1.4.0"_s));
    // Other settings changing does not check again.
    awaitFuture(f.settings.setVimModeEnabled(true));
    f.now += 25 * kHour;
    QTest::qWait(50);
    QCOMPARE(f.requests(), 2);
}

void TestUpdates::aCheckStillRunningWhenTheProgramEndsIsDropped()
{
    // The program ends while the releases site is still answering: the scheduler goes
    // first, then the service with the request. Nothing may run on what is gone.
    SchedulerFixture f;
    // Takes the place of the fixture's normal answer. This one sends the start of a JSON object
    // and then stalls, so each check stays in flight.
    f.server.route("GET", kManifestPath.toByteArray(), [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = json(R"({"version":)");
        response.chunked = true;
        response.stallAfterPieces = true;
        return response;
    });
    f.scheduler->start();
    // Joins the check that start has begun and adds no request of its own.
    const QFuture<void> background = f.scheduler->runCheck();
    // An on-demand check continuing on the service, as the check dialog does.
    bool continued = false;
    // The service is the context of the continuation. Destroying it must cancel the continuation
    // instead of running it; the flag would show if it ran.
    const QFuture<void> onDemand = f.service->checkForUpdate().then(
        f.service.get(), [&continued](const UpdateStatus&) { continued = true; });
    // One request for the background check that start and runCheck share, and one for the
    // on-demand check.
    QTRY_COMPARE(f.requests(), 2);
    // Both must still be pending, or the teardown below would have nothing to interrupt.
    QVERIFY(!background.isFinished() && !onDemand.isFinished());

    // The scheduler holds a reference to the service, so it has to go first.
    f.scheduler.reset();
    f.service.reset();
    // The future has to be finished as well as canceled; one left pending would block whoever
    // waits for it.
    QVERIFY(background.isFinished() && background.isCanceled());
    QVERIFY(onDemand.isFinished() && onDemand.isCanceled());
    // Gives events already queued a chance to run, so that a late continuation would be noticed.
    QCoreApplication::processEvents();
    QVERIFY(!continued);
    // An interrupted check stores no time, so the next start of the program finds it due.
    QCOMPARE(f.lastCheck(), std::nullopt);
}

void TestUpdates::otherChannelsNeverCheck()
{
    // The same fixture in which a direct channel would check at once, since no earlier check is
    // stored.
    SchedulerFixture f(UpdateChannel::managed);
    f.scheduler->start();
    QVERIFY(!f.scheduler->timerActive());
    awaitFuture(f.scheduler->runCheck());
    // On a direct channel, switching off and on again starts a check at once. Here the change
    // reaches the scheduler too and must lead to nothing.
    awaitFuture(f.settings.setAutoUpdateCheckEnabled(false));
    awaitFuture(f.settings.setAutoUpdateCheckEnabled(true));
    // A request that should not happen cannot be polled for, so the event loop runs for a moment
    // before the count is read.
    QTest::qWait(50);
    QCOMPARE(f.requests(), 0);
    QCOMPARE(f.announced(), std::nullopt);
}

// Supplies the application object and with it the event loop on which the requests, timers and
// continuations depend.
QTEST_MAIN(TestUpdates)
#include "tst_updates.moc"
