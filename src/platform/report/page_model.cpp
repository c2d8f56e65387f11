/*
 * Searches a page's display list for its text items, skipping shapes and images, either collecting
 * each text in paint order or returning the first exact match.
 */
#include "platform/report/page_model.h"

namespace costrel::report {

QStringList ReportPage::texts() const
{
    QStringList out;
    for (const PageItem& item : items) {
        if (const auto* text = std::get_if<TextItem>(&item))
            out << text->text;
    }
    return out;
}

const TextItem* ReportPage::findText(const QString& text) const
{
    for (const PageItem& item : items) {
        if (const auto* t = std::get_if<TextItem>(&item); t && t->text == text)
            return t;
    }
    return nullptr;
}

} // namespace costrel::report
