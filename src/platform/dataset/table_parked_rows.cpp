// A view's rows kept while its file is closed. A pack start closes every table and reopens it, most
// of them left as they were: each view would otherwise read its file again for the same rows.

#include "platform/dataset/table_component.h"

#include <utility>

namespace costrel::dataset {

namespace {

// A filter text without the parentheses that only enclose the whole of it: "(NOT DELETEDX)" passes the
// rows "NOT DELETEDX" passes, and a view switched from one to the other keeps its rows.
QString withoutEnclosingParentheses(QString text)
{
    for (text = text.trimmed(); text.startsWith(u'(') && text.endsWith(u')');
         text = text.mid(1).chopped(1).trimmed()) {
        int depth = 0;
        QChar quote;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0 && i + 1 < text.size()) {
                return text; // the first parenthesis closes before the end: "(A) AND (B)"
            }
        }
    }
    return text;
}

} // namespace

RowSettings TableComponent::rowSettings(const std::optional<QVariant>& key) const
{
    return {.path = table_.filePath(),
            .tags = table_.tags(),
            .indexName = indexName_,
            .orderField = orderField_,
            .filtered = filtered_,
            .filterText = withoutEnclosingParentheses(filterText_),
            .master = masterSource_,
            .masterField = masterField_,
            .masterKey = key,
            .calculated = calculatedDefs_};
}

bool TableComponent::reuseParkedRows(const RowSettings& now)
{
    // Whatever is parked is used once at most: the rows built now replace it.
    std::optional<ParkedRows> parked = std::exchange(parked_, std::nullopt);
    if (!parked || !parked->fits(now, table_.changeCounter()))
        return false;
    rows_ = std::move(parked->rows);
    return true;
}

std::optional<std::vector<int>> TableComponent::takeParkedPicks(const RowSettings& now)
{
    if (!parked_ ||
        (parked_->settings.indexName == now.indexName && parked_->settings.orderField == now.orderField))
        return std::nullopt; // nothing parked, or the same rows in the same order
    RowSettings orderedAsParked = now;
    orderedAsParked.indexName = parked_->settings.indexName;
    orderedAsParked.orderField = parked_->settings.orderField;
    if (!parked_->fits(orderedAsParked, table_.changeCounter()))
        return std::nullopt;
    std::vector<int> picked = std::move(parked_->rows);
    parked_.reset();
    return picked;
}

void TableComponent::parkRows()
{
    // Rows never read at this open, or rows that cannot be kept, leave what was kept before (at an
    // earlier close, or before a find's rows replaced them): it is checked when used.
    if (rowsDeferred_)
        return;
    // Rows with a posted record out of its place, or built from records a find named, are not the
    // rows a rebuild would give.
    if (!rowsParkable_ || stale_ || sourceChanged_ || !builtWith_ ||
        (table_.isOpen() && table_.outsideWrites() != builtOutside_))
        return;
    parked_.reset();
    // Taken once the file is closed, so that it holds this table's own last writes.
    const dbf::FileStamp stamp = dbf::fileStamp(builtWith_->path);
    if (stamp.size < 0)
        return;
    parked_ = ParkedRows{*builtWith_, stamp, builtCounter_, std::move(rows_)};
}

} // namespace costrel::dataset
