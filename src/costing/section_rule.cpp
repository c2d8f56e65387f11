#include "costing/section_rule.h"

#include <algorithm>

namespace costrel::estimates {

QString DefaultSectionFor(SectionFillMode& setting, const QString& keptText, const QString& code)
{
    if (setting.mode == FixedTextSect) {
        setting.SectionCopyCount = 4;
        return QStringLiteral("SECT");
    }
    if (setting.mode == LeaveBlank)
        return keptText;

    // A count below 1 is an unset (or damaged) setting: copy the usual 4 characters rather than
    // the whole code, which could overflow the section field.
    const int count = setting.SectionCopyCount > 0 ? setting.SectionCopyCount : 4;
    qsizetype n = std::min<qsizetype>({count, code.size(), MaxSectionCopyCount});
    // Never cut a character in half.
    if (n > 0 && n < code.size() && code.at(n - 1).isHighSurrogate())
        --n;
    return code.left(n);
}

} // namespace costrel::estimates
