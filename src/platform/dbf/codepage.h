#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace costrel::dbf {

// A single-byte code page of table text: 0x00..0x7F are ASCII, 0x80..0xFF come from a table.
// Windows-1252 (language driver 0x57) is the one tables are created in; tables marked for the
// common DOS and Windows code pages are read and written in theirs.
class CodePage {
public:
    // The code page a table's language driver byte names (0 meaning none: cp1252); nullptr when the
    // engine cannot decode it.
    static const CodePage* forDriver(unsigned char driver);
    static const CodePage& cp1252();
    // The Windows or DOS number of the code page a driver byte names (0 when unknown), for messages.
    static int numberOfDriver(unsigned char driver);

    int number() const { return number_; }
    // Decodes into an existing string, reusing its storage (no allocation once it is large enough).
    void decode(std::string_view bytes, QString& into) const;
    QString decode(std::string_view bytes) const;
    // The character a byte stands for.
    char16_t character(unsigned char byte) const { return byte < 0x80 ? char16_t(byte) : high_[byte - 0x80]; }
    // Characters without a byte in the code page become '?'.
    QByteArray encode(const QString& text) const;
    // Upper case of a byte, for UPPER() keys and case-insensitive sorting.
    unsigned char upper(unsigned char byte) const { return upper_[byte]; }

    CodePage(int number, const char16_t* high);

private:
    int number_;
    const char16_t* high_;                                      // characters of 0x80..0xFF
    std::array<std::pair<char16_t, unsigned char>, 128> bytes_; // by character, for encode()
    std::array<unsigned char, 256> upper_;
};

// Windows-1252, the code page of language driver 0x57.
inline QString fromCp1252(std::string_view bytes)
{
    return CodePage::cp1252().decode(bytes);
}
inline QByteArray toCp1252(const QString& text)
{
    return CodePage::cp1252().encode(text);
}
inline unsigned char upperCp1252(unsigned char byte)
{
    return CodePage::cp1252().upper(byte);
}

} // namespace costrel::dbf
