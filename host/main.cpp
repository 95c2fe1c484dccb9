#include "app/cli/command_line.h"
#include "app_version.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // The command line needs no display, so only a core application is created.
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"halvark"_s);
    QCoreApplication::setApplicationName(u"quellor-text"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLOR_TEXT_VERSION));
    return runCommandLine(QCoreApplication::arguments());
}
