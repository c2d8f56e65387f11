/*
 * Opens its own dbf::Table on the file's folder and name inside os::runAside, and hands it to
 * `read` only when nothing changed since.
 */
#include "platform/dataset/unchanged_file_aside.h"

#include "platform/dbf/table.h"
#include "platform/os/work_aside.h"

#include <QFileInfo>

namespace costrel::dataset {

bool readUnchangedFileAside(const QString& filePath, std::uint32_t counter, int count,
                            const std::function<void(dbf::Table&)>& read,
                            const std::function<void()>& between)
{
    const QFileInfo path(filePath);
    bool ran = false;
    os::runAside(
        [&] {
            dbf::Table file;
            file.open(path.path(), path.fileName());
            // A moved counter or record count leaves `ran` false, so the caller reads in place
            // instead.
            if (file.changeCounter() != counter || file.recordCount() != count)
                return;
            read(file);
            ran = true;
        },
        between);
    return ran;
}

} // namespace costrel::dataset
