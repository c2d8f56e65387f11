#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace costrel::dbf {

// Windows-1252, the code page of language driver 0x57. Bytes that cp1252 leaves undefined map to
// the C1 control of the same number, so every byte survives a round trip.
QString fromCp1252(std::string_view bytes);
// Decodes into an existing string, reusing its storage (no allocation once it is large enough).
void fromCp1252(std::string_view bytes, QString& into);
// Characters without a cp1252 byte become '?'.
QByteArray toCp1252(const QString& text);
// Upper case of a cp1252 byte, for UPPER() keys and case-insensitive sorting.
unsigned char upperCp1252(unsigned char byte);

} // namespace costrel::dbf
