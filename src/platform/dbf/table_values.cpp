// Table::readValues: a whole record's fields decoded in one call, for scans.

#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"

namespace costrel::dbf {

namespace {

void decodeInto(const Table& table, const FieldDef& f, const char* p, int field, FieldValue& v)
{
    switch (f.type) {
    case FieldType::Character: {
        const std::string_view s = trimmedFieldRight(p, f.width);
        v.blank = s.empty();
        fromCp1252(s, v.text);
        return;
    }
    case FieldType::Numeric:
        v.blank = !decodeNumeric(p, f.width, f.decimals, v.number, v.integer);
        return;
    case FieldType::Logical:
        v.blank = logicalIsBlank(p[0]);
        v.boolean = logicalIsTrue(p[0]);
        return;
    case FieldType::Date:
        v.blank = trimmedField(p, f.width).empty();
        v.date = decodeDate(p);
        return;
    case FieldType::Memo:
        v.blank = table.isBlank(field);
        v.text = table.text(field);
        return;
    case FieldType::Binary:
        v.blank = table.isBlank(field);
        v.bytes = table.bytes(field);
        return;
    }
}

} // namespace

void Table::readValues(const std::vector<int>& fields, std::vector<FieldValue>& values) const
{
    d->requireOpen();
    const int count = fieldCount();
    for (int field : fields)
        if (field < 0 || field >= count)
            d->throwBadField(field);
    values.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        decodeInto(*this, d->header.fields[static_cast<size_t>(fields[i])], d->fieldBytes(fields[i]),
                   fields[i], values[i]);
}

void Table::readValues(std::vector<FieldValue>& values) const
{
    d->requireOpen();
    const Impl& t = *d;
    values.resize(t.header.fields.size());
    FieldValue* out = values.data();
    for (int i : t.textFields) {
        const std::string_view s = trimmedFieldRight(t.fieldBytes(i), t.header.fields[i].width);
        out[i].blank = s.empty();
        fromCp1252(s, out[i].text);
    }
    for (int i : t.numericFields)
        out[i].blank = !decodeNumeric(t.fieldBytes(i), t.header.fields[i].width, t.header.fields[i].decimals,
                                      out[i].number, out[i].integer);
    for (int i : t.logicalFields) {
        const char c = t.fieldBytes(i)[0];
        out[i].blank = logicalIsBlank(c);
        out[i].boolean = logicalIsTrue(c);
    }
    for (int i : t.otherFields)
        decodeInto(*this, t.header.fields[i], t.fieldBytes(i), i, out[i]);
}

} // namespace costrel::dbf
