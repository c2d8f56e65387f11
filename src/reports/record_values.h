#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::reports {

// The values of one record, taken once so that a report prints the record it was laid out for
// whatever the windows' cursors do meanwhile. A missing record or field reads as blank.
class RecordValues {
public:
    // The current record of a component (nothing when it has none).
    void takeCurrent(const dataset::TableComponent& table);
    // The first record of folder/file whose keyField holds id that is not marked deleted.
    void takeFromFile(const QString& folder, const QString& file, const char* keyField, std::int64_t id);
    void clear() { values_.clear(); }
    bool isEmpty() const { return values_.isEmpty(); }

    QString text(const QString& field) const;
    double number(const QString& field) const;
    std::int64_t integer(const QString& field) const;
    bool boolean(const QString& field) const;

private:
    QHash<QString, QVariant> values_;
};

} // namespace costrel::reports
