#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace costrel::exchange {

// The text of a source file: UTF-16 when it starts with a UTF-16 byte order mark (either byte
// order), UTF-8 when it starts with a UTF-8 byte order mark or is valid UTF-8, else Windows-1252 (what
// spreadsheet programs write as "text"). Either way the same characters reach the tables.
QString DecodeSourceText(const QByteArray& bytes);

// The first character of text that a table (Windows-1252) cannot hold; a null QChar when all can be
// stored. A character outside the Basic Multilingual Plane is reported by its first half.
QChar FirstUnstorableCharacter(QStringView text);

} // namespace costrel::exchange
