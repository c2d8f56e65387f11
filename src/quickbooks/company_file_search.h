#pragma once

// "Find all company files": every file with the extension QBW below a volume's root, breadth first.
// The walk keeps to the root's file system, never follows a symbolic link to a folder, and asks its
// caller after each folder whether to go on.

#include <QString>
#include <QStringList>

#include <functional>

namespace costrel::quickbooks {

// The characters after the last period in upper case; empty when the name ends with a period; the
// whole name in upper case when it has none.
QString FileExtension(const QString& fileName);

// Whether a file system type is one of the kernel's pseudo file systems (proc, sysfs, ...), which
// hold no company files and are neither offered nor searched.
bool IsPseudoFileSystem(const QString& type);

// The roots of the mounted volumes that can hold company files, in the system's order.
QStringList SearchableVolumes();

struct CompanyFileSearch {
    QStringList files;
    bool cancelled = false;
};

// goOn hears the number of folders read so far and the folder just read; false stops the walk.
CompanyFileSearch FindCompanyFiles(const QString& root,
                                   const std::function<bool(int folders, const QString& folder)>& goOn = {});

} // namespace costrel::quickbooks
