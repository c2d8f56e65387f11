/*
 * Defines the gtest printers for Qt texts declared in the header: a string is escaped byte by byte
 * and quoted, and a list prints as at most twenty of its texts.
 */
#include "support/qt_printers.h"

#include <cstdio>
#include <string>

QT_BEGIN_NAMESPACE

void PrintTo(const QString& text, std::ostream* out)
{
    std::string shown = "\"";
    // The bytes are UTF-8, so bytes of non-ASCII characters pass through unchanged and print as
    // the characters themselves.
    for (const char c : text.toStdString()) {
        switch (c) {
        case '"':
            shown += "\\\"";
            break;
        case '\\':
            shown += "\\\\";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        case '\t':
            shown += "\\t";
            break;
        default:
            // Other control bytes print as two hex digits, so 0x01 shows as \x01.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
                shown += escaped;
            } else {
                shown += c;
            }
        }
    }
    *out << shown << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out)
{
    constexpr qsizetype shownAtMost = 20;
    *out << '{';
    for (qsizetype i = 0; i < texts.size() && i < shownAtMost; ++i) {
        *out << (i ? ", " : "");
        PrintTo(texts[i], out);
    }
    // With 5000 texts, only the first twenty, "0" to "19", are shown, followed by ", ... (5000
    // texts)".
    if (texts.size() > shownAtMost)
        *out << ", ... (" << texts.size() << " texts)";
    *out << '}';
}

QT_END_NAMESPACE
