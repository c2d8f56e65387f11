#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace costrel::widgets {

// Reads pieces of files in the reads lane of the program's background tasks (os::runInBackground), so that
// the window's thread finds their bytes in memory afterwards rather than waiting for the disk for them (a
// list's rows whose records a busy disk dropped from memory). Pieces asked for while others are being read
// are read next, together; `read` comes on the owner's thread after each such batch. A piece that cannot be
// read is passed over: the reader in place then meets the fault itself.
class FileReadsAside : public QObject {
    Q_OBJECT
public:
    explicit FileReadsAside(QObject* parent = nullptr);
    ~FileReadsAside() override;

    // Returns the piece's number: pieces are numbered in the order asked, from 1, and read in it.
    quint64 ask(const QString& path, std::int64_t offset, std::int64_t length);

    // Runs on the reading thread before each batch is read, while set: a test holds the reads back on
    // it.
    static void setBeforeBatch(std::function<void()> hook);

signals:
    // Every piece numbered up to `upTo` has been read; those asked for since may still be waiting.
    void read(quint64 upTo);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace costrel::widgets
