#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace costrel::widgets {

// Reads pieces of files on a thread of its own, so that the window's thread finds their bytes in
// memory afterwards rather than waiting for the disk for them (a list's rows whose records a busy
// disk dropped from memory). Pieces asked for while others are being read are read next, together;
// `read` comes on the owner's thread after each such batch. A piece that cannot be read is passed
// over: the reader in place then meets the fault itself.
class FileReadsAside : public QObject {
    Q_OBJECT
public:
    explicit FileReadsAside(QObject* parent = nullptr);
    ~FileReadsAside() override;

    void ask(const QString& path, std::int64_t offset, std::int64_t length);

signals:
    void read();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace costrel::widgets
