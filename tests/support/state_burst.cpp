// SPDX-License-Identifier: MIT
// Writes without end so a test can kill the process mid-burst: "prefs FILE" rewrites
// preference keys, "history DIR" inserts history rows. After each write has completed
// it prints its sequence number, so the test knows what was committed.

#include "app/core/database/app_database.h"
#include "app/core/database/history_dao.h"
#include "app/core/settings/preferences_store.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    if (args[1] == u"prefs") {
        PreferencesStore store(args[2]);
        for (qint64 i = 1;; ++i) {
            store.set(prefs::launchAtLoginPromptCount, i);
            store.set(prefs::pinnedTransformIds, QStringList{u"case.upper"_s, QString::number(i)});
            store
                .set(prefs::customPresets,
                     std::optional<QString>(u"[{\"id\":\"p\",\"name\":\"n\",\"instruction\":\""_s +
                                            QString(int(i % 500), u'x') + u"\"}]"_s))
                .waitForFinished();
            std::printf("%lld\n", i);
            std::fflush(stdout);
        }
    }
    if (args[1] == u"history") {
        AppDatabase database(args[2]);
        for (qint64 i = 1;; ++i) {
            const qint64 id = database.history()
                                  .insertRecord(u"input "_s + QString::number(i), u"output"_s,
                                                u"case.upper"_s, u"UPPERCASE"_s)
                                  .result();
            std::printf("%lld\n", id);
            std::fflush(stdout);
        }
    }
    return 2;
}
