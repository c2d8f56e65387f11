// Shared main for every test program: an offscreen Qt application and a private COSTREL_HOME,
// so no test reads or writes the user's real settings or databases.
#include <QApplication>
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

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
