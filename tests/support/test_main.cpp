// Shared main for every test program: an offscreen Qt application and a private COSTREL_HOME,
// so no test reads or writes the user's real settings or databases.
#include "platform/widgets/failure_guard.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("COSTREL_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/xdg-config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/xdg-data").toLocal8Bit());
    // Font and other caches that Qt's libraries keep stay out of the user's folders too.
    qputenv("XDG_CACHE_HOME", (home.path() + "/xdg-cache").toLocal8Bit());

    costrel::widgets::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The application's event dispatch is the last net under the handlers: a failure a handler lets
    // out to it fails the test it happened in.
    costrel::widgets::watchDispatchFailures([](const QString& reason) {
        ADD_FAILURE() << "a failure got past its handler to the event dispatch: " << reason.toStdString();
    });
    return RUN_ALL_TESTS();
}
