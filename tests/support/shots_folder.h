#pragma once

#include <QDir>
#include <QString>

namespace costrel::test {

// Where a test writes its pictures and documents for a look by eye: the folder COSTREL_SHOTS_DIR
// names, or else one in the run's own temporary folder. The test that draws them thus runs on every
// machine, and a drawing that fails or a picture that cannot be saved fails it there too.
inline QString shotsFolder()
{
    QString folder = qEnvironmentVariable("COSTREL_SHOTS_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("shots"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace costrel::test
