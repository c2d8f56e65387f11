#include "support/child_sanitizer_reports.h"
#include "support/temp_folder.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace costrel::test {
namespace {

// The options this test adds for its own child go again when it ends; its child's report lands in the
// test's own folder, not in the one the shared main checks at the end.
class KeptEnvironment {
public:
    KeptEnvironment() : asan_(qgetenv("ASAN_OPTIONS")), ubsan_(qgetenv("UBSAN_OPTIONS")) {}
    ~KeptEnvironment()
    {
        qputenv("ASAN_OPTIONS", asan_);
        qputenv("UBSAN_OPTIONS", ubsan_);
    }

private:
    QByteArray asan_;
    QByteArray ubsan_;
};

TEST(ChildSanitizerReportsTest, AStartedProgramsLeakIsFoundInTheFolderAndFailsTheRun)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only a sanitizer build reports leaks";
#endif
    TempFolder temp;
    KeptEnvironment kept;
    const ChildSanitizerReports reports(temp.file(QStringLiteral("reports")));
    EXPECT_TRUE(reports.reports().isEmpty());
    EXPECT_EQ(reports.failOnReports(0), 0);

    QProcess child;
    child.start(QStringLiteral(LEAKING_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    // The report went to the folder, not to the child's own output, where nobody might read it.
    EXPECT_FALSE(child.readAllStandardError().contains("LeakSanitizer"));

    const QStringList found = reports.reports();
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.front().contains(QStringLiteral("LeakSanitizer"))) << found.front().toStdString();
    EXPECT_EQ(reports.failOnReports(0), 1);
}

} // namespace
} // namespace costrel::test
