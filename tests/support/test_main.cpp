// Shared main for every test program: an offscreen Qt application and a private COSTREL_HOME, home
// folder and current folder, so no test reads or writes the user's real settings or databases, and
// nothing a test writes through a home-relative or relative path lands outside its temporary folder.
#include "platform/widgets/failure_guard.h"
#include "support/child_sanitizer_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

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
    // A relative COSTREL_SHOTS_DIR names a folder of the one the tests were started in.
    if (const QString shots = qEnvironmentVariable("COSTREL_SHOTS_DIR"); !shots.isEmpty())
        qputenv("COSTREL_SHOTS_DIR", QDir(shots).absolutePath().toLocal8Bit());
    for (const char* folder : {"home", "work", "tmp", "xdg-runtime"})
        QDir().mkpath(home.filePath(QString::fromLatin1(folder)));
    // Temporary folders and files, the tests' and those the program leaves for another program (mail
    // attachments), are made inside the run's own.
    qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    // Passable for other users, as the shared temporary folder is: a test that takes an ordinary
    // user's file rights still reaches the folders it opened to them.
    for (const QString& folder : {home.path(), home.filePath(QStringLiteral("tmp"))})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther);
    // Without one of its own Qt makes a runtime folder in the shared temporary folder.
    const QString runtime = home.filePath(QStringLiteral("xdg-runtime"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("HOME", home.filePath(QStringLiteral("home")).toLocal8Bit());
    QDir::setCurrent(home.filePath(QStringLiteral("work")));
    const costrel::test::ChildSanitizerReports childReports(
        home.filePath(QStringLiteral("sanitizer-reports")));

    costrel::widgets::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Qt and GoogleTest took their own options out (--help lists GoogleTest's); anything left is not
    // one, and a mistyped filter must not run every test instead.
    if (argc > 1) {
        std::fprintf(stderr, "%s: unknown option or argument '%s' (--help lists the options)\n", argv[0],
                     argv[1]);
        return 2;
    }
    // The application's event dispatch is the last net under the handlers: a failure a handler lets
    // out to it fails the test it happened in.
    costrel::widgets::watchDispatchFailures([](const QString& reason) {
        ADD_FAILURE() << "a failure got past its handler to the event dispatch: " << reason.toStdString();
    });
    const int result = RUN_ALL_TESTS();
    // A program that ran no test (its tests gone from the build, all disabled, or a filter that
    // matches none) would otherwise pass for a green one. Listing the tests runs none by design.
    if (!GTEST_FLAG_GET(list_tests) && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "%s ran no test\n", argc > 0 ? argv[0] : "this test program");
        return childReports.failOnReports(1);
    }
    return childReports.failOnReports(result);
}
