/*
 * Reads a table's file through a second open on another thread, with `between` run meanwhile, but
 * only when that open reaches the same device and inode the table had and holds enough records.
 */
#include "platform/dataset/same_file_aside.h"

#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "platform/os/work_aside.h"

#include <QFileInfo>

namespace costrel::dataset {

bool readSameFileAside(const dbf::Table& table, int count, const std::function<void(dbf::Table&)>& read,
                       const std::function<void()>& between)
{
    // Taken here: the window may close `table` while the other thread reads.
    const QFileInfo path(table.filePath());
    // Taken before the thread starts, like the path, so the check needs nothing of `table`.
    const dbf::FileStamp reading = table.openFileStamp();
    bool ran = false;
    os::runAside(
        [&] {
            dbf::Table file;
            file.open(path.path(), path.fileName());
            const dbf::FileStamp opened = file.openFileStamp();
            // Any of these leaves `ran` false, and the caller reads in place: another device or
            // inode means the path now leads to another file, and fewer records means the file was
            // cut short.
            if (reading.size < 0 || opened.device != reading.device || opened.inode != reading.inode ||
                file.recordsInFile() < count)
                return;
            read(file);
            ran = true;
        },
        between);
    return ran;
}

} // namespace costrel::dataset
