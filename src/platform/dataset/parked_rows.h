#pragma once

#include "platform/dbf/field.h"
#include "platform/dbf/file_handle.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace costrel::dataset {

class DataSource;

// Everything a view's rows depend on besides the bytes of its file. A view whose rows also depend on
// something that can change unseen (a record source, records named with its filter) is not parked.
struct RowSettings {
    QString path;                  // the resolved table file
    std::vector<dbf::TagDef> tags; // as read with the file: an order follows its tag's definition
    QString indexName;
    QString orderField;
    bool filtered = false;
    QString filterText;
    const DataSource* master = nullptr;
    QString masterField;
    std::optional<QVariant> masterKey; // the master's key the range was read for
    std::vector<std::pair<QString, int>> calculated;

    bool operator==(const RowSettings&) const = default;
};

// The rows a view built, kept while its file is closed: a reopen of the same file left untouched
// (a pack start with nothing to remove in it) takes them instead of reading the file again.
struct ParkedRows {
    RowSettings settings;
    dbf::FileStamp stamp;      // the file as it was once closed
    std::uint32_t counter = 0; // the file's change counter the rows were built (or brought up) at
    std::vector<int> rows;

    // Whether the rows are those a view with these settings would build now from a file with this
    // change counter: any write by a table moves the counter, anything else that writes or replaces
    // the file moves its stamp.
    bool fits(const RowSettings& now, std::uint32_t counterNow) const
    {
        return now == settings && counterNow == counter && dbf::fileStamp(settings.path) == stamp;
    }
};

} // namespace costrel::dataset
