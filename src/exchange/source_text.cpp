/*
 * Turns a source file's bytes into text and checks text against Windows-1252. Decoding goes by
 * byte order mark first, then strict UTF-8, and falls back to the dbf Windows-1252 conversion.
 * FirstUnstorableCharacter passes each non-ASCII character through that same conversion and back.
 */
#include "exchange/source_text.h"

#include "platform/dbf/codepage.h"

#include <QStringDecoder>

namespace costrel::exchange {

QString DecodeSourceText(const QByteArray& bytes)
{
    // Spreadsheets' "Unicode text" is UTF-16 with a byte order mark.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Stateless, so a sequence cut off at the end of the bytes counts as an error rather than
    // being held for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return dbf::fromCp1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QChar FirstUnstorableCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        const QString one(c);
        // A character that does not come back unchanged from its first converted byte cannot be
        // stored; ASCII is skipped as always storable.
        if (dbf::fromCp1252(std::string_view(dbf::toCp1252(one).constData(), 1)) != one)
            return c;
    }
    return {};
}

} // namespace costrel::exchange
