/*
 * Checks, at most once for each state of a table file and its memo companion, whether any record
 * refers past the end of the memo file. The finding is kept in MainState under the table's path.
 * The check throws DbfError(MemoDamaged) with that finding whenever it is not empty. A file's
 * state is its device, inode, size and two nanosecond times, and the two files' states are joined
 * by '|'.
 */
#include "data/memo_reference_check.h"

#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/memo_references.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/work_aside.h"
#include "platform/widgets/long_work.h"

#include <algorithm>

namespace costrel::data {

namespace {

// The state of a file as the check saw it: another write, a copy or a replacement changes it.
QString stateOf(const QString& path)
{
    const dbf::FileStamp s = dbf::fileStamp(path);
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(s.device)
        .arg(s.inode)
        .arg(s.size)
        .arg(s.modifiedNs)
        .arg(s.changedNs);
}

} // namespace

void CheckMemoReferences(MainState& state, dataset::TableComponent& table)
{
    dbf::Table& file = table.engineTable();
    const std::vector<dbf::FieldDef>& fields = file.fields();
    // A table without memo fields returns here, before any file is stamped or read.
    if (std::none_of(fields.begin(), fields.end(),
                     [](const dbf::FieldDef& f) { return dbf::isMemoType(f.type); }))
        return;
    const QString path = file.filePath();
    // A write, copy or replacement of either the table or its memo file changes this string and
    // forces a new scan.
    const QString filesState = stateOf(path) + u'|' + stateOf(dbf::companionPath(path, dbf::memoExtension));
    MemoCheckResult& known = state.MemoReferencesChecked[path];
    if (known.filesState != filesState) {
        QString finding;
        // The scan runs aside, while the current LongWork, if any, is stepped so that the window
        // paints.
        os::runAside([&] { finding = dbf::findMemoReferencePastEnd(path); },
                     [] {
                         if (widgets::LongWork* work = widgets::LongWork::current())
                             work->step();
                     });
        // The result is stored even when nothing was found, so a table whose files are unchanged
        // is not read again.
        known = {filesState, finding};
    }
    // While the files keep the stamped state, every later open of the table throws the same
    // finding again.
    if (!known.finding.isEmpty())
        throw dbf::DbfError(dbf::ErrorCode::MemoDamaged, known.finding);
}

} // namespace costrel::data
