#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include "platform/dbf/background_close.h"
#include "platform/dbf/file_handle.h"
#include "platform/os/published_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace costrel::dbf;
namespace os = costrel::os;
using costrel::test::TempFolder;

namespace {

struct SimulatedCrash {
    std::string step;
};

// Installs a hook that "crashes" (throws past the engine's clean-up) at one step.
class CrashAt {
public:
    explicit CrashAt(std::string step)
    {
        setMaintenanceStepHook([step](std::string_view s) {
            if (s == step)
                throw SimulatedCrash{step};
        });
    }
    ~CrashAt() { setMaintenanceStepHook(nullptr); }
};

TableDef notesDef()
{
    return TableDef{{{"ID", FieldType::Numeric, 5, 0},
                     {"NAME", FieldType::Character, 10, 0},
                     {"NOTE", FieldType::Memo, 10, 0}},
                    {{"ID", "ID", false}}};
}

// Ten records "n1".."n10" with memo "memo n" each; the even ones deleted.
void fillNotes(const QString& folder)
{
    createTable(folder, "notes", notesDef());
    Table t;
    t.open(folder, "notes");
    for (int i = 1; i <= 10; ++i) {
        t.clearBuffer();
        t.setInteger("ID", i);
        t.setText("NAME", QStringLiteral("n%1").arg(i));
        t.setText("NOTE", QStringLiteral("memo %1").arg(i));
        t.append();
    }
    for (int i = 2; i <= 10; i += 2)
        t.markDeleted(i);
}

std::vector<int> ids(const QString& folder, const QString& name)
{
    Table t;
    t.open(folder, name);
    std::vector<int> out;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        out.push_back(static_cast<int>(t.integer("ID")));
        EXPECT_EQ(t.text("NOTE"), QStringLiteral("memo %1").arg(out.back()));
    }
    return out;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(DbfMaintenance, PackRemovesDeletedRecordsAndTheirMemos)
{
    TempFolder dir;
    fillNotes(dir.path());
    const qint64 memoBefore = QFile(dir.file("notes.dbt")).size();
    packTable(dir.path(), "notes");
    EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_LT(QFile(dir.file("notes.dbt")).size(), memoBefore);
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
    Table t;
    t.open(dir.path(), "notes");
    EXPECT_EQ(t.order("ID"), (std::vector<int>{1, 2, 3, 4, 5}));
}

// The file a pack replaced is closed on another thread; once that is done no handle of this process
// is left on it (or on anything else of the folder that no name leads to), so its space is free.
TEST(DbfMaintenance, TheFileAPackReplacedIsClosedInTheBackground)
{
    TempFolder dir;
    fillNotes(dir.path());
    packTable(dir.path(), "notes");
    waitForBackgroundCloses();
    QStringList unnamed;
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(folder) && target.endsWith(QStringLiteral(" (deleted)")))
            unnamed << target;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u' ').toStdString();
    EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST(DbfMaintenance, CrashDuringPackLeavesOriginalOrFinishedTable)
{
    // Before the commit marker the original stays; after it the next open finishes the pack.
    const struct {
        const char* step;
        bool packed;
    } cases[] = {{"begin", false},
                 {"written", false},
                 {"before commit", false},
                 {"committed", true},
                 {"files replaced", true}};
    for (const auto& c : cases) {
        TempFolder dir;
        fillNotes(dir.path());
        {
            CrashAt crash(c.step);
            EXPECT_THROW(packTable(dir.path(), "notes"), SimulatedCrash) << c.step;
        }
        const std::vector<int> expected =
            c.packed ? std::vector<int>{1, 3, 5, 7, 9} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(ids(dir.path(), "notes"), expected) << c.step;
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"})) << c.step;
    }
}

// Runs `change` in a child process that is killed the `nth` time it reaches `step` of a file's
// publishing, as a power cut would stop it there; false when it ran through (and then ended well).
static bool KilledAtStep(os::PublishedFile::Step step, int nth, const std::function<void()>& change)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int reached = 0;
        os::PublishedFile::setStepHookForTests([&](os::PublishedFile::Step now) {
            if (now == step && ++reached == nth)
                ::kill(::getpid(), SIGKILL);
        });
        try {
            change();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return true;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return false;
}

// A pack killed at any step of writing its new files and putting them in place (the marker's and each
// file's) leaves the old table or the packed one, every record with its own memo, and the next open
// leaves none of the change's files behind.
TEST(DbfMaintenance, APackKilledAtAnyStepOfItsFilesLeavesTheOldTableOrThePackedOne)
{
    using Step = os::PublishedFile::Step;
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<int> odd{1, 3, 5, 7, 9};
    for (const Step step :
         {Step::Create, Step::Lock, Step::Write, Step::Sync, Step::Rename, Step::Close, Step::SyncFolder}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE("step " + std::to_string(int(step)) + ", time " + std::to_string(nth));
            TempFolder dir;
            fillNotes(dir.path());
            if (!KilledAtStep(step, nth, [&] { packTable(dir.path(), "notes"); })) {
                EXPECT_GT(nth, 1); // every step is reached at least once
                break;
            }
            const std::vector<int> got = ids(dir.path(), "notes");
            EXPECT_TRUE(got == all || got == odd);
            EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
        }
    }
}

// A change that removes a companion (a create, or a copy of a table without memo fields, over a table
// with them) killed at any step leaves the old table with its memo file or the new one without it, and
// the next open leaves no marker behind: the removal is carried out with the new table file, never
// without it.
TEST(DbfMaintenance, AChangeThatRemovesTheMemoFileKilledAtAnyStepLeavesOneWholeTable)
{
    using Step = os::PublishedFile::Step;
    const TableDef plain{{{"ID", FieldType::Numeric, 5, 0}, {"NAME", FieldType::Character, 10, 0}}, {}};
    const struct {
        const char* what;
        std::function<void(const QString& folder, const QString& other)> change;
        int newRecords;
    } changes[] = {
        {"create", [&](const QString& folder, const QString&) { createTable(folder, "notes", plain); }, 0},
        {"copy",
         [&](const QString& folder, const QString& other) {
             createTable(other, "plain", plain);
             Table t;
             t.open(other, "plain");
             t.clearBuffer();
             t.setInteger("ID", 77);
             t.append();
             t.close();
             copyTable(other, "plain", folder, "notes");
         },
         1},
    };
    for (const auto& c : changes) {
        for (const Step step : {Step::Create, Step::Lock, Step::Write, Step::Sync, Step::Rename, Step::Close,
                                Step::SyncFolder}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(c.what) + ", step " + std::to_string(int(step)) + ", time " +
                             std::to_string(nth));
                TempFolder dir, other;
                fillNotes(dir.path());
                if (!KilledAtStep(step, nth, [&] { c.change(dir.path(), other.path()); }))
                    break;
                Table t;
                t.open(dir.path(), "notes");
                EXPECT_TRUE(t.refusedChange().isEmpty()) << t.refusedChange().toStdString();
                const bool old = t.fieldIndex("NOTE") >= 0;
                if (old) {
                    t.close();
                    EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
                } else {
                    EXPECT_EQ(t.recordCount(), c.newRecords);
                    t.close();
                }
                QStringList left = filesIn(dir.path());
                left.removeAll("notes.ctg");
                const QStringList expected =
                    old ? QStringList{"notes.dbf", "notes.dbt"} : QStringList{"notes.dbf"};
                EXPECT_EQ(left, expected);
            }
        }
    }
}

TEST(DbfMaintenance, SortIsStableCaseInsensitiveWithMixedDirections)
{
    TempFolder dir;
    createTable(dir.path(), "cest",
                TableDef{{{"ID", FieldType::Numeric, 3, 0},
                          {"SECTION", FieldType::Character, 10, 0},
                          {"PRICE", FieldType::Numeric, 8, 2},
                          {"NOTE", FieldType::Memo, 10, 0}},
                         {}});
    const struct {
        const char* section;
        double price;
    } rows[] = {{"beta", 1}, {"Alpha", 5}, {"BETA", 3}, {"alpha", 5}, {"", 2}, {"Beta", 3}};
    {
        Table t;
        t.open(dir.path(), "cest");
        int id = 0;
        for (const auto& r : rows) {
            t.clearBuffer();
            t.setInteger("ID", ++id);
            t.setText("SECTION", r.section);
            t.setNumber("PRICE", r.price);
            t.setText("NOTE", QStringLiteral("memo %1").arg(id));
            t.append();
        }
    }
    sortTable(dir.path(), "cest", {{1, false}, {2, true}});
    Table t;
    t.open(dir.path(), "cest");
    std::vector<int> order;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        order.push_back(static_cast<int>(t.integer("ID")));
        EXPECT_EQ(t.text("NOTE"), QStringLiteral("memo %1").arg(order.back()));
    }
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 3, 6, 1}));
    // In memory, a list of records takes the same order; equal ones keep their order in the list.
    EXPECT_EQ(sortRecords(t, {6, 5, 4, 3, 2, 1}, {{1, true}}), (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(sortRecords(t, {1, 6, 3}, {{1, false}, {2, true}}), (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(sortRecords(t, {6, 5, 4, 3, 2, 1}, {{2, false}}), (std::vector<int>{6, 1, 5, 4, 3, 2}));
    EXPECT_EQ(sortRecords(t, {6, 1}, {}), (std::vector<int>{6, 1}));
    EXPECT_THROW(sortRecords(t, {1, 2}, {{3, false}}), DbfError);
    t.close();
    EXPECT_THROW(sortTable(dir.path(), "cest", {{3, false}}), DbfError);
    EXPECT_THROW(sortTable(dir.path(), "cest", {{0, false}, {0, false}, {0, false}, {0, false}, {0, false}}),
                 DbfError);
}

TEST(DbfMaintenance, CopyReplacesEveryFileOfTheTarget)
{
    TempFolder dir;
    fillNotes(dir.path());
    createTable(dir.path(), "OTHER.DBF",
                TableDef{{{"X", FieldType::Character, 1, 0}}, {{"X", "X", false}, {"Y", "X", true}}});
    dir.write("OTHER.MDX", "stale legacy index");
    copyTable(dir.path(), "notes", dir.path(), "other.dbf");
    EXPECT_EQ(ids(dir.path(), "OTHER"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(tagCount(dir.path(), "other"), 1);
    EXPECT_FALSE(QFile::exists(dir.file("OTHER.MDX")));
    // Copy into another folder under a new name.
    QDir(dir.path()).mkdir("sub");
    copyTable(dir.path(), "notes", dir.file("sub"), "rnotes");
    EXPECT_EQ(filesIn(dir.file("sub")), (QStringList{"rnotes.ctg", "rnotes.dbf", "rnotes.dbt"}));
}

TEST(DbfMaintenance, EmptyKeepsFieldsAndTags)
{
    TempFolder dir;
    fillNotes(dir.path());
    emptyTable(dir.path(), "notes");
    Table t;
    t.open(dir.path(), "notes");
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.tagCount(), 1);
    t.clearBuffer();
    t.setText("NOTE", "again");
    t.append();
    t.read(1);
    EXPECT_EQ(t.text("NOTE"), "again");
    EXPECT_EQ(QFile(dir.file("notes.dbt")).size(), 1024);
}

TEST(DbfMaintenance, CompareStructures)
{
    const TableDef reference{{{"ID", FieldType::Numeric, 9, 0}, {"NAME", FieldType::Character, 30, 0}},
                             {{"ID", "ID", false}}};
    struct Case {
        const char* what;
        TableDef table;
        StructureDifference expected;
        std::string field;
    } cases[] = {
        {"same, other order and widths",
         {{{"NAME", FieldType::Character, 10, 0}, {"ID", FieldType::Numeric, 6, 0}}, {{"X", "NAME", false}}},
         StructureDifference::Same,
         ""},
        {"extra field",
         {{{"ID", FieldType::Numeric, 9, 0},
           {"NAME", FieldType::Character, 30, 0},
           {"OLD", FieldType::Logical, 1, 0}},
          {{"ID", "ID", false}}},
         StructureDifference::MissingInReference,
         "OLD"},
        {"missing field",
         {{{"ID", FieldType::Numeric, 9, 0}}, {{"ID", "ID", false}}},
         StructureDifference::MissingInTable,
         "NAME"},
        {"integer became float",
         {{{"ID", FieldType::Numeric, 12, 2}, {"NAME", FieldType::Character, 30, 0}}, {{"ID", "ID", false}}},
         StructureDifference::MissingInReference,
         "ID"},
        {"name case differs",
         {{{"id", FieldType::Numeric, 9, 0}, {"NAME", FieldType::Character, 30, 0}}, {{"ID", "ID", false}}},
         StructureDifference::MissingInReference,
         "id"},
        {"extra tag",
         {reference.fields, {{"ID", "ID", false}, {"NAME", "NAME", false}}},
         StructureDifference::TagCount,
         ""},
    };
    for (const Case& c : cases) {
        const StructureComparison r = compareStructures(c.table, reference);
        EXPECT_EQ(r.difference, c.expected) << c.what;
        EXPECT_EQ(r.fieldName, c.field) << c.what;
    }
}

namespace {

// Makes renames fail as a full disk or an I/O error would: the nth from now on, or every one from
// the nth on.
class FailRename {
public:
    FailRename(int nth, bool persistent)
    {
        os::PublishedFile::setFailureHookForTests([this, nth, persistent](os::PublishedFile::Step step) {
            if (step != os::PublishedFile::Step::Rename)
                return false;
            ++seen;
            return seen == nth || (persistent && seen > nth);
        });
    }
    ~FailRename() { os::PublishedFile::setFailureHookForTests(nullptr); }
    int seen = 0;
};

// What dbfread makes of a table: "id:memo" for every live record, in file order (a blank memo as
// nothing after the colon).
QString dbfreadView(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import dbfread,sys\n"
                                 "for r in dbfread.DBF(sys.argv[1]):\n"
                                 // dbfread takes a dBASE IV value's length without its 8-byte head,
                                 // so it shows the NUL padding after it.
                                 "    print('%d:%s' % (r['ID'], (r['NOTE'] or '').rstrip('\\0')))\n",
                                 path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString expectedView(const std::vector<int>& ids, const std::vector<int>& deleted = {})
{
    QString out;
    for (int id : ids)
        if (std::find(deleted.begin(), deleted.end(), id) == deleted.end())
            out += QStringLiteral("%1:memo %1\n").arg(id);
    return out;
}

} // namespace

// Whichever rename of pack, sort or copy fails, the files on disk are the old table or the new one:
// every record with its own memo, read by the engine and by dbfread. A rename that fails once is
// tried again; while renames keep failing past the commit marker, the table does not open, and the
// first open after finishes the change.
TEST(DbfMaintenance, FailedRenameLeavesOldOrNewTable)
{
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<int> odd{1, 3, 5, 7, 9};
    const std::vector<int> even{2, 4, 6, 8, 10}; // deleted wherever they are
    struct Operation {
        const char* name;
        std::function<void(const QString&)> run;
        QString table; // the table whose files are replaced
        std::vector<int> before, after;
    };
    const std::vector<Operation> operations{
        {"pack", [](const QString& d) { packTable(d, "notes"); }, "notes", all, odd},
        {"sort",
         [](const QString& d) {
             sortTable(d, "notes", {{0, true}});
         },
         "notes",
         all,
         {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"copy", [](const QString& d) { copyTable(d, "notes", d, "target"); }, "target", odd, all},
    };
    for (const Operation& op : operations) {
        for (const bool persistent : {false, true}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(op.name) + ", rename " + std::to_string(nth) +
                             (persistent ? " and after" : ""));
                TempFolder dir;
                fillNotes(dir.path());
                if (op.table != "notes") {
                    copyTable(dir.path(), "notes", dir.path(), op.table);
                    packTable(dir.path(), op.table);
                }
                int renames = 0;
                {
                    FailRename fail(nth, persistent);
                    try {
                        op.run(dir.path());
                        EXPECT_FALSE(persistent && fail.seen >= nth);
                    } catch (const DbfError& e) {
                        EXPECT_EQ(e.code(), ErrorCode::WriteFailed);
                    }
                    renames = fail.seen;
                    if (QFile::exists(dir.file(op.table + ".dbf.commit"))) {
                        Table t;
                        EXPECT_THROW(t.open(dir.path(), op.table), DbfError);
                    }
                }
                if (renames < nth)
                    break; // every rename of the operation has had its turn
                const std::vector<int> got = ids(dir.path(), op.table);
                EXPECT_TRUE(got == op.before || got == op.after);
                EXPECT_EQ(dbfreadView(dir.file(op.table + ".dbf")), expectedView(got, even));
                EXPECT_EQ(filesIn(dir.path()).filter(".writing"), QStringList());
                EXPECT_EQ(filesIn(dir.path()).filter(".new"), QStringList());
                EXPECT_EQ(filesIn(dir.path()).filter(".commit"), QStringList());
            }
        }
    }
}

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Sets record r's memo as a user's edit does: the new value goes to the end of the memo file.
void setNote(const QString& folder, int r, const QString& note)
{
    Table t;
    t.open(folder, "notes");
    t.lockRecord(r);
    t.read(r);
    t.setText("NOTE", note);
    t.write();
    t.unlockRecord(r);
}

} // namespace

// A pack whose copy would hold the same records and memo values in the same places leaves the files
// as they are, byte for byte; any deleted record or memo block no record uses makes it rewrite them.
// Either way the second pack in a row has nothing left to change.
TEST(DbfMaintenance, PackLeavesPackedTablesAsTheyAre)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
        bool rewritten;
        QString notes; // what dbfread shows after the pack
    } cases[] = {
        {"packed", [](const QString&) {}, false, "1:memo 1\n3:memo 3\n5:memo 5\n"},
        {"a value replaced, its old block unused",
         [](const QString& d) { setNote(d, 1, QStringLiteral("new 1")); }, true,
         "1:new 1\n3:memo 3\n5:memo 5\n"},
        {"the last value cleared", [](const QString& d) { setNote(d, 3, QString()); }, true,
         "1:memo 1\n3:memo 3\n5:\n"},
        {"a middle value cleared, the rest unmoved", [](const QString& d) { setNote(d, 2, QString()); }, true,
         "1:memo 1\n3:\n5:memo 5\n"},
        {"a block past the last value",
         [](const QString& d) {
             QFile f(d + "/notes.dbt");
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(QByteArray(512, '\0'));
         },
         true, "1:memo 1\n3:memo 3\n5:memo 5\n"},
        {"a record deleted",
         [](const QString& d) {
             Table t;
             t.open(d, "notes");
             t.markDeleted(2);
         },
         true, "1:memo 1\n5:memo 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        createTable(dir.path(), "notes", notesDef());
        {
            Table t;
            t.open(dir.path(), "notes");
            for (int i : {1, 3, 5}) {
                t.clearBuffer();
                t.setInteger("ID", i);
                t.setText("NOTE", QStringLiteral("memo %1").arg(i));
                t.append();
            }
        }
        c.change(dir.path());
        const QByteArray table = contentsOf(dir.file("notes.dbf"));
        const QByteArray memo = contentsOf(dir.file("notes.dbt"));
        packTable(dir.path(), "notes");
        EXPECT_EQ(contentsOf(dir.file("notes.dbf")) != table, c.rewritten);
        EXPECT_EQ(contentsOf(dir.file("notes.dbt")) != memo, c.rewritten);
        if (c.rewritten) {
            EXPECT_LT(QFile(dir.file("notes.dbt")).size(), memo.size());
        }
        EXPECT_EQ(dbfreadView(dir.file("notes.dbf")), c.notes);
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));

        const QByteArray packedTable = contentsOf(dir.file("notes.dbf"));
        const QByteArray packedMemo = contentsOf(dir.file("notes.dbt"));
        packTable(dir.path(), "notes");
        EXPECT_EQ(contentsOf(dir.file("notes.dbf")), packedTable);
        EXPECT_EQ(contentsOf(dir.file("notes.dbt")), packedMemo);
    }
}

// Empty writes new files and renames them over the live ones, so a failure leaves the records.
TEST(DbfMaintenance, FailedEmptyLeavesTheRecords)
{
    TempFolder dir;
    fillNotes(dir.path());
    {
        FailRename fail(1, true);
        EXPECT_THROW(emptyTable(dir.path(), "notes"), DbfError);
    }
    EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
}

namespace {

mode_t permissionsOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

gid_t groupOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_gid;
}

// A group of this user's other than `besides`, or `besides` when there is none.
gid_t anotherGroup(gid_t besides)
{
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != besides)
            return groups[i];
    return besides;
}

} // namespace

namespace {

// The changes that replace the notes table's files: in its folder, or from the same table in another.
struct NotesChange {
    const char* what;
    std::function<void(const QString& folder, const QString& other)> change;
};

std::vector<NotesChange> notesChanges()
{
    return {
        {"pack", [](const QString& folder, const QString&) { packTable(folder, "notes"); }},
        {"sort",
         [](const QString& folder, const QString&) {
             sortTable(folder, "notes", {SortKey{1, true}});
         }},
        {"copy",
         [](const QString& folder, const QString& other) { copyTable(other, "notes", folder, "notes"); }},
        {"empty", [](const QString& folder, const QString&) { emptyTable(folder, "notes"); }},
        {"move, as a structure upgrade",
         [](const QString& folder, const QString& other) { moveTable(other, "notes", folder, "notes"); }},
        {"create over it",
         [](const QString& folder, const QString&) { createTable(folder, "notes", notesDef()); }},
    };
}

} // namespace

// A table shared by a group (0664) stays so through every change that replaces its files, whatever the
// user's umask, and keeps its group where the user belongs to it: the other users' opens still write.
TEST(DbfMaintenance, EveryChangeKeepsTheReplacedFilesPermissionsAndGroup)
{
    const mode_t umaskBefore = ::umask(022);
    const std::vector<NotesChange> cases = notesChanges();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir, other;
        fillNotes(dir.path());
        fillNotes(other.path());
        const gid_t group = anotherGroup(groupOf(dir.file("notes.dbf")));
        for (const QString& name : filesIn(dir.path())) {
            ASSERT_EQ(::chmod(QFile::encodeName(dir.file(name)).constData(), 0664), 0);
            ASSERT_EQ(::chown(QFile::encodeName(dir.file(name)).constData(), uid_t(-1), group), 0);
        }
        c.change(dir.path(), other.path());
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
        for (const QString& name : filesIn(dir.path())) {
            EXPECT_EQ(permissionsOf(dir.file(name)), mode_t(0664)) << name.toStdString();
            EXPECT_EQ(groupOf(dir.file(name)), group) << name.toStdString();
        }
    }
    ::umask(umaskBefore);
}

// A power cut may keep any write the disk was not made to finish. A change's new files are on the disk
// before the marker that says they are the table, the marker before any of them is put in place, and
// the folder's entries after each step: in the order seen here.
TEST(DbfMaintenance, AChangeForcesItsFilesToDiskBeforeTheMarkerAndTheFolderAfterEachStep)
{
    using Step = os::PublishedFile::Step;
    TempFolder dir;
    fillNotes(dir.path());
    QStringList trace;
    os::PublishedFile::setTraceHookForTests([&](Step step, const QString& path) {
        const QString name = QFileInfo(path).fileName();
        const QString file = name.startsWith("notes.dbf.commit.") ? QStringLiteral("marker") : name.left(9);
        if (step != Step::SyncFolder && file != "marker" && file != "notes.dbf" && file != "notes.dbt")
            return;
        if (step == Step::Sync)
            trace << "sync " + file;
        else if (step == Step::Rename)
            trace << "rename " + file;
        else if (step == Step::SyncFolder)
            trace << "sync folder";
    });
    packTable(dir.path(), "notes");
    os::PublishedFile::setTraceHookForTests(nullptr);
    // Each new file is forced out again just before its rename, which then finds little left to do.
    EXPECT_EQ(trace, (QStringList{"sync notes.dbt", "sync notes.dbf", "sync marker", "rename marker",
                                  "sync folder", "sync notes.dbt", "rename notes.dbt", "sync notes.dbf",
                                  "rename notes.dbf", "sync folder", "sync folder"}));
    EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 3, 5, 7, 9}));
}

// A folder that cannot be forced to disk fails the change, which says so; the table is then the old one
// or the packed one, whole, and the next open leaves nothing of the change behind.
TEST(DbfMaintenance, AChangeWhoseFolderCannotBeForcedToDiskFails)
{
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<int> odd{1, 3, 5, 7, 9};
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE("folder sync " + std::to_string(nth));
        TempFolder dir;
        fillNotes(dir.path());
        int seen = 0;
        os::PublishedFile::setFailureHookForTests([&](os::PublishedFile::Step step) {
            return step == os::PublishedFile::Step::SyncFolder && ++seen == nth;
        });
        try {
            packTable(dir.path(), "notes");
            ADD_FAILURE() << "the pack was told as done";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.code(), ErrorCode::WriteFailed);
            EXPECT_TRUE(e.detail().startsWith(dir.path())) << e.detail().toStdString();
        }
        os::PublishedFile::setFailureHookForTests(nullptr);
        const std::vector<int> got = ids(dir.path(), "notes");
        EXPECT_TRUE(got == all || got == odd);
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
    }
}

// A change that runs out of space (here a file size limit standing in for a full disk) names the
// table's file it was writing, never the new file's own name, and leaves the table as it was.
TEST(DbfMaintenance, AChangeThatRunsOutOfSpaceNamesTheTablesFile)
{
    std::vector<NotesChange> cases = notesChanges();
    cases.resize(3); // pack, sort and copy write the table anew
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir, other;
        fillNotes(dir.path());
        fillNotes(other.path());
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit capped = old;
        capped.rlim_cur = 200; // short of the header and the first records
        ::setrlimit(RLIMIT_FSIZE, &capped);
        try {
            c.change(dir.path(), other.path());
            ADD_FAILURE() << "the change was told as done";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.code(), ErrorCode::WriteFailed);
            EXPECT_TRUE(e.detail().startsWith(dir.file("notes.db"))) << e.detail().toStdString();
            EXPECT_FALSE(e.detail().contains(".writing")) << e.detail().toStdString();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
    }
    std::signal(SIGXFSZ, oldHandler);
}
