#pragma once

#include <QList>
#include <QString>

namespace costrel::os {

// A small INI document of our own: QSettings would rewrite backslashes in section names and
// quote value names with spaces, and registry key paths and value names must come back exactly.
//
// Names and values are written as they are, except that '%', control characters, leading and
// trailing blanks and the characters that would end a name ('=', '[' and ']' where they matter)
// are written as %XX. Comment lines and lines that cannot be read are kept as they stand, so a
// file edited by hand loses nothing when the program saves it again, lines over MaxLineBytes apart.
struct IniEntry {
    QString name;
    QString value;
    bool verbatim = false; // a comment or unreadable line, kept in `value` as it stood
};

struct IniSection {
    QString name; // empty for the lines before the first section
    QList<IniEntry> entries;
};

class IniDocument {
public:
    // A missing file reads as an empty document; an unreadable one throws OsError. A file is parsed
    // once per change of it: while it stays as it was (the same file, size and times), the document
    // read last is given again. A document handed to a SettingsWriter and not yet on disk is given
    // in place of the file.
    static IniDocument load(const QString& path);
    // A line longer than MaxLineBytes is no setting: it is left out (named by ignoredLines()), and a
    // save writes the file without it.
    static IniDocument parse(const QByteArray& text);
    static constexpr qsizetype MaxLineBytes = 1 << 20;
    // The numbers (from 1) of the lines left out as too long, in file order.
    const QList<int>& ignoredLines() const { return ignoredLines_; }

    QByteArray serialize() const;
    // Writes the whole file through a temporary file and a rename, creating the folder if needed; while
    // a SettingsWriter lives, hands the document to it instead and returns at once.
    void save(const QString& path) const;
    // The same, always at once on the caller's thread (the writer's own save).
    void saveNow(const QString& path) const;

    // Sections and names compare without regard to case, as registry keys and alias names do.
    int sectionIndex(const QString& name) const;
    IniSection& section(int index) { return sections_[index]; }
    const IniSection& section(int index) const { return sections_[index]; }
    int sectionCount() const { return int(sections_.size()); }
    // The section's index, appending an empty one when it is missing.
    int ensureSection(const QString& name);
    void removeSection(int index) { sections_.removeAt(index); }

    static int entryIndex(const IniSection& section, const QString& name);

private:
    QList<IniSection> sections_;
    QList<int> ignoredLines_;
};

} // namespace costrel::os
