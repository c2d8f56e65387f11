#include "platform/os/file_replace.h"

#include "platform/os/published_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace costrel::os {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool ReplaceFileContents(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Through every link of a chain to the file at its end (which may not exist yet).
    QString final = path;
    for (int hop = 0; QFileInfo(final).isSymLink(); ++hop) {
        if (hop == 40) {
            if (reason)
                *reason = systemReason(ELOOP);
            return false;
        }
        final = QFileInfo(final).symLinkTarget();
    }
    PublishedFile file(final);
    PublishedFile::RemoveAbandoned(final);
    // Every byte written and on the disk before the old file goes: write() may take part of the
    // bytes, and a full disk may show only when the data is forced out.
    if (!file.create() || !file.keepModeOf(final) ||
        !file.write(bytes.constData(), std::size_t(bytes.size())) || !file.publish()) {
        const int error = errno;
        file.discard();
        if (reason)
            *reason = systemReason(error);
        return false;
    }
    return true;
}

} // namespace costrel::os
