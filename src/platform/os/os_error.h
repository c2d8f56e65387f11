#pragma once

#include "platform/os/exception_text.h"

#include <QString>
#include <stdexcept>

namespace costrel::os {

// A failure of the operating-system layer: a file that cannot be read or written, a damaged key file,
// a secret too long for its field.
class OsError : public std::runtime_error {
public:
    enum class Code { ReadFailed, WriteFailed, KeyFileDamaged, SecretTooLong, CryptoFailed, BadArgument };

    OsError(Code code, const QString& text);

    Code code() const { return code_; }
    QString text() const { return exceptionText(*this); }

private:
    Code code_;
};

} // namespace costrel::os
