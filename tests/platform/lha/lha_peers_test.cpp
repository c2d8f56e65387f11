// Our archives against the other LHA readers and writers on the machine: each must read what we
// write, and we must read what jlha writes at every header level.
#include "lha_fixtures.h"
#include "platform/lha/lha_reader.h"
#include "platform/lha/lha_writer.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace costrel;
using namespace costrel::lha;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun RunTool(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The files of a small data folder: tables, an index, a memo, an empty file and noise, and one large
// table compressed as several segments joined into one entry.
QList<QPair<QString, QByteArray>> SampleFiles()
{
    return {{"parts.DBF", test::MixedBytes(150000, 21)},
            {"estimate.dbf", test::MixedBytes(3500000, 25)},
            {"parts.MDX", test::MixedBytes(20000, 22)},
            {"estimate.dbt", QByteArray(70000, ' ') + test::MixedBytes(3000, 23)},
            {"empty.txt", QByteArray()},
            {"noise.bin", test::RandomBytes(50000, 24)}};
}

class LhaPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, bytes] : SampleFiles())
            folder_.write("data/" + name, bytes);
        archive_ = folder_.file("ours.lzh");
        LhaWriter writer(archive_);
        for (const auto& [name, bytes] : SampleFiles())
            writer.addFile(folder_.file("data/" + name), name);
        writer.finish();
    }

    void expectExtracted(const QString& outFolder)
    {
        for (const auto& [name, bytes] : SampleFiles())
            EXPECT_EQ(ReadFile(outFolder + "/" + name), bytes) << name.toStdString();
    }

    // Every peer is one of the packages tools/setup-debian.sh installs: a missing one fails the test
    // rather than leave it untried.
    static bool installed(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

    test::TempFolder folder_;
    QString archive_;
};

// lhasa and jlha each, by name: which of them answers to "lha" depends on the machine.
TEST_F(LhaPeers, LhasaAndJlhaListTestAndExtractOurArchive)
{
    for (const QString tool : {"lhasa", "jlha"}) {
        SCOPED_TRACE(tool.toStdString());
        ASSERT_TRUE(installed(tool)) << tool.toStdString()
                                     << " is not installed (tools/setup-debian.sh installs it)";
        const ToolRun test = RunTool(tool, {"t", archive_}, folder_.path());
        EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
        const ToolRun list = RunTool(tool, {"l", archive_}, folder_.path());
        for (const auto& [name, bytes] : SampleFiles())
            EXPECT_TRUE(list.output.contains(name)) << list.output.toStdString();
        const QString out = folder_.file(tool);
        QDir().mkpath(out);
        const ToolRun x = RunTool(tool, {"xw=" + out, archive_}, folder_.path());
        EXPECT_EQ(x.exitCode, 0) << x.output.toStdString();
        expectExtracted(out);
    }
}

TEST_F(LhaPeers, BsdtarListsAndExtractsOurArchive)
{
    ASSERT_TRUE(installed("bsdtar")) << "bsdtar is not installed (tools/setup-debian.sh installs it)";
    const ToolRun list = RunTool("bsdtar", {"-tf", archive_}, folder_.path());
    EXPECT_EQ(list.exitCode, 0) << list.output.toStdString();
    QStringList expected;
    for (const auto& [name, bytes] : SampleFiles())
        expected << name;
    EXPECT_EQ(list.output.split('\n', Qt::SkipEmptyParts), expected);
    QDir().mkpath(folder_.file("bsdtar"));
    const ToolRun x = RunTool("bsdtar", {"-xf", archive_, "-C", folder_.file("bsdtar")}, folder_.path());
    EXPECT_EQ(x.exitCode, 0) << x.output.toStdString();
    expectExtracted(folder_.file("bsdtar"));
}

TEST_F(LhaPeers, SevenZipTestsAndExtractsOurArchive)
{
    ASSERT_TRUE(installed("7z")) << "7z is not installed (tools/setup-debian.sh installs it)";
    const ToolRun test = RunTool("7z", {"t", archive_}, folder_.path());
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
    const ToolRun x = RunTool("7z", {"x", "-y", "-o" + folder_.file("7z"), archive_}, folder_.path());
    EXPECT_EQ(x.exitCode, 0) << x.output.toStdString();
    expectExtracted(folder_.file("7z"));
}

TEST_F(LhaPeers, WeReadWhatJlhaWritesAtEveryHeaderLevel)
{
    ASSERT_TRUE(installed("jlha")) << "jlha is not installed (tools/setup-debian.sh installs it)";
    for (const char* level : {"0", "1", "2"}) {
        const QString archive = folder_.file(QStringLiteral("jlha%1.lzh").arg(level));
        QStringList args{QStringLiteral("a%1").arg(level), archive};
        for (const auto& [name, bytes] : SampleFiles())
            args << name;
        const ToolRun add = RunTool("jlha", args, folder_.file("data"));
        ASSERT_EQ(add.exitCode, 0) << add.output.toStdString();
        LhaReader reader(archive);
        ASSERT_EQ(reader.entries().size(), SampleFiles().size()) << level;
        for (const LhaEntry& e : reader.entries())
            EXPECT_EQ(e.level, QByteArray(level).toInt()) << e.name.toStdString();
        const QString out = folder_.file(QStringLiteral("fromjlha%1").arg(level));
        QDir().mkpath(out);
        reader.extractAll(out);
        expectExtracted(out);
    }
}

} // namespace
