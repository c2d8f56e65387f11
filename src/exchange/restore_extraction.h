#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace costrel::exchange {

// A folder a restore extracts an archive into: made fresh inside the restore folder and held while the
// restore uses it (a lock file inside tells other copies of the program, and this one, that it is in
// use). Letting go of it removes it in the background: a finished restore leaves nothing extracted,
// and the window does not wait for the removal.
class RestoreExtraction {
public:
    // The prefix of the folders' names.
    static const QString Prefix;

    // Makes and holds a fresh folder in restoreFolder (made when missing). Throws std::runtime_error
    // with the reason when it cannot.
    explicit RestoreExtraction(const QString& restoreFolder);
    ~RestoreExtraction();
    RestoreExtraction(const RestoreExtraction&) = delete;
    RestoreExtraction& operator=(const RestoreExtraction&) = delete;

    QString path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// Removes, in the background, the extraction folders in restoreFolder that no running restore holds:
// those a restore that was killed part-way left, or that an earlier version of the program kept.
void ClearLeftExtractions(const QString& restoreFolder);

// Waits until the removals asked for so far are done.
void WaitForExtractionRemovals();

} // namespace costrel::exchange
