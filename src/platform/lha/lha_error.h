#pragma once

#include <QString>

#include <stdexcept>

namespace costrel::lha {

// Every failure of the archive library: a damaged, truncated or unsafe archive, or a file that cannot
// be read or written. The text names the archive entry or file concerned.
class LhaError : public std::runtime_error {
public:
    explicit LhaError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A file of the archive that cannot be written where it is extracted (no space, no right): the
// archive itself may be sound.
class LhaWriteError : public LhaError {
public:
    using LhaError::LhaError;
};

} // namespace costrel::lha
