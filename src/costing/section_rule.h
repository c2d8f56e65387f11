#pragma once

#include <QString>

namespace costrel::estimates {

// Setup choice "How Section field is filled in", stored as a number; unknown numbers copy from
// the code like CopyFromCode.
enum SectionFill : int {
    FixedTextSect = 0, // "Fixed text = SECT"
    CopyFromCode = 1,  // "Copy characters from Code field"
    LeaveBlank = 2,    // "Leave blank"
};

// The main form's copy of the section setting: the fill mode and how many characters of the code
// to copy (`SectionCopyCount`).
struct SectionFillMode {
    int mode = FixedTextSect;
    int SectionCopyCount = 4;
};

// Longest prefix of a code that becomes a section.
inline constexpr int MaxSectionCopyCount = 20;

// SECTION of a new row (kept text empty) or of a refreshed row (kept text its own section), from
// the item's code. "Fixed text = SECT" also sets the copy count back to 4, as the setting itself
// does; that is why the setting is taken by reference.
QString DefaultSectionFor(SectionFillMode& setting, const QString& keptText, const QString& code);

} // namespace costrel::estimates
