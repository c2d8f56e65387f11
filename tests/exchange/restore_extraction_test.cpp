#include "exchange/live_key_index.h"
#include "exchange/restore_extraction.h"

#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace costrel::exchange {
namespace {

QStringList Extractions(const QString& restoreFolder)
{
    return QDir(restoreFolder).entryList({RestoreExtraction::Prefix + "*"}, QDir::Dirs | QDir::Hidden);
}

// A process that makes and holds an extraction with a file in it, tells its path through a pipe, then
// is killed (kill) or waits for its pipe to close and ends without letting go (hold).
struct OtherCopy {
    pid_t pid = -1;
    int toChild = -1;
    QString path;

    OtherCopy(const QString& restoreFolder, bool kill)
    {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            auto* extraction = new RestoreExtraction(restoreFolder); // never let go
            QFile table(extraction->path() + "/estimate.dbf");
            table.open(QIODevice::WriteOnly);
            table.write(QByteArray(4096, 'x'));
            table.close();
            const QByteArray path = extraction->path().toLocal8Bit() + '\n';
            (void)!::write(up[1], path.constData(), size_t(path.size()));
            if (kill)
                std::raise(SIGKILL);
            char c;
            (void)!::read(down[0], &c, 1);
            std::_Exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild = down[1];
        QByteArray line;
        char c;
        while (::read(up[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(up[0]);
        path = QString::fromLocal8Bit(line);
        if (kill)
            end();
    }
    void end()
    {
        if (toChild >= 0)
            ::close(toChild);
        toChild = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OtherCopy() { end(); }
};

// What a start clears: folders that a killed restore or an earlier version left; never one a running
// restore holds, in this copy of the program or another.
TEST(RestoreExtraction, ClearingRemovesOnlyWhatNoRunningRestoreHolds)
{
    test::TempFolder folder;
    const QString restoreFolder = folder.file("restore");
    OtherCopy killed(restoreFolder, true);
    OtherCopy running(restoreFolder, false);
    folder.write("restore/" + RestoreExtraction::Prefix + "kept/parts.DBF", "an earlier version's");
    folder.write("restore/unrelated/parts.DBF", "the user's own");
    folder.write("restore/parts.DBF", "the user's own");
    auto mine = std::make_unique<RestoreExtraction>(restoreFolder);
    ASSERT_FALSE(killed.path.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(killed.path + "/estimate.dbf"));

    ClearLeftExtractions(restoreFolder);
    WaitForExtractionRemovals();

    EXPECT_FALSE(QFileInfo::exists(killed.path));
    EXPECT_FALSE(QFileInfo::exists(restoreFolder + "/" + RestoreExtraction::Prefix + "kept"));
    EXPECT_TRUE(QFileInfo::exists(running.path + "/estimate.dbf"));
    EXPECT_TRUE(QFileInfo::exists(mine->path()));
    EXPECT_TRUE(QFileInfo::exists(restoreFolder + "/unrelated/parts.DBF"));
    EXPECT_TRUE(QFileInfo::exists(restoreFolder + "/parts.DBF"));

    // Let go of, each goes: this copy's at once, the other's at the next clearing once it has ended.
    const QString minePath = mine->path();
    mine.reset();
    running.end();
    ClearLeftExtractions(restoreFolder);
    WaitForExtractionRemovals();
    EXPECT_FALSE(QFileInfo::exists(minePath));
    EXPECT_TRUE(Extractions(restoreFolder).isEmpty()) << Extractions(restoreFolder).join(",").toStdString();
}

TEST(RestoreExtraction, AFolderThatCannotBeMadeGivesTheReason)
{
    test::TempFolder folder;
    const QString blocked = folder.write("restore", "a file where the folder would be");
    try {
        RestoreExtraction extraction(blocked);
        FAIL() << "made in a file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(blocked), -1) << error.what();
    }
}

// Keys drawn at random (many sharing their hash's high bits at this size) and keys in runs, as the
// program's ids come, each found at its first record; keys never added are not found.
TEST(LiveKeyIndex, FindsTheFirstRecordOfEveryKeyAcrossGrowth)
{
    struct Case {
        const char* what;
        std::size_t expected; // the size the index is made for
        bool randomKeys;
    };
    const Case cases[] = {
        {"sized for its keys", 50'000, true}, {"grown from nothing", 0, true}, {"ids in runs", 1'000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937_64 draw(7);
        std::vector<std::int64_t> keyAt{0}; // record number -> key, from 1
        for (int i = 0; i < 50'000; ++i)
            keyAt.push_back(c.randomKeys ? std::int64_t(draw() >> 1) - (std::int64_t(1) << 61)
                                         : 86'000'000 + i);
        // Some keys again, later: the first record keeps them.
        for (int i = 1; i <= 1'000; ++i)
            keyAt.push_back(keyAt[size_t(i) * 7]);
        int reads = 0;
        LiveKeyIndex index(c.expected, [&](int recno) {
            ++reads;
            return keyAt.at(size_t(recno));
        });
        for (int r = 1; r < int(keyAt.size()); ++r)
            index.add(keyAt[size_t(r)], r);
        EXPECT_EQ(index.size(), 50'000u);
        std::map<std::int64_t, int> first;
        for (int r = int(keyAt.size()) - 1; r >= 1; --r)
            first[keyAt[size_t(r)]] = r;
        reads = 0;
        for (const auto& [key, recno] : first)
            ASSERT_EQ(index.find(key), recno) << key;
        // Each key is confirmed by a read of its record, and hardly ever by more.
        EXPECT_LT(reads, int(first.size()) * 11 / 10);
        for (std::int64_t absent :
             {std::int64_t(-1), std::int64_t(0), std::int64_t(123), std::int64_t(85'999'999)})
            if (!first.count(absent)) {
                EXPECT_EQ(index.find(absent), 0) << absent;
            }
    }
}

} // namespace
} // namespace costrel::exchange
