#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace costrel::dataset {

// How a field presents itself to filters, look-ups and controls.
enum class FieldKind { Text, Integer, Float, Logical, Date, Memo, Binary };

struct FieldInfo {
    QString name; // as the table spells it (upper case for dBASE tables)
    FieldKind kind = FieldKind::Text;
    int width = 0;
    int decimals = 0;
};

// The fields of one record layout, looked up by name without regard to case.
class FieldList {
public:
    FieldList() = default;
    explicit FieldList(std::vector<FieldInfo> fields);
    int count() const { return static_cast<int>(fields_.size()); }
    const FieldInfo& at(int index) const { return fields_[static_cast<size_t>(index)]; }
    // -1 when there is no such field.
    int indexOf(const QString& name) const;
    const std::vector<FieldInfo>& all() const { return fields_; }

private:
    int firstNamed(const QString& name) const;

    std::vector<FieldInfo> fields_;
    std::vector<int> spelt_; // for each field, what indexOf() gives for its name as spelt
};

// Read access to one record, field by field number. A text comes back without its trailing blanks.
class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    virtual bool isBlank(int field) const = 0;
    virtual QString text(int field) const = 0;
    virtual double number(int field) const = 0;
    virtual std::int64_t integer(int field) const = 0;
    virtual bool boolean(int field) const = 0;
    virtual QDate date(int field) const = 0;
};

} // namespace costrel::dataset
