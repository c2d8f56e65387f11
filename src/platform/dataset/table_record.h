#pragma once

#include "platform/dataset/record_access.h"
#include "platform/dbf/table.h"

namespace costrel::dataset {

// The record in an engine table's buffer, as filters read it.
class TableRecord : public RecordAccess {
public:
    explicit TableRecord(const dbf::Table& table) : table_(table) {}
    bool isBlank(int field) const override { return table_.isBlank(field); }
    QString text(int field) const override { return table_.text(field); }
    double number(int field) const override { return table_.number(field); }
    std::int64_t integer(int field) const override { return table_.integer(field); }
    bool boolean(int field) const override { return table_.boolean(field); }
    QDate date(int field) const override { return table_.date(field); }

private:
    const dbf::Table& table_;
};

// How an engine field presents itself: numbers without decimals are integers, so ids compare exactly.
FieldKind fieldKindOf(const dbf::FieldDef& field);

} // namespace costrel::dataset
