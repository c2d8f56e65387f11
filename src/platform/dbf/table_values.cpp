// Table::readValues: a whole record's fields decoded in one call, for scans.

#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"

namespace costrel::dbf {

// Decodes each listed field of one raw record into out[i], in the order of fields. out must hold
// fields.size() entries and every index must already be in range, because nothing here checks
// them. Memo and Binary values are left as they were, for the caller to fill.
void decodeFields(const TableHeader& header, const CodePage& codePage, const char* record,
                  const std::vector<int>& fields, FieldValue* out)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = header.fields[static_cast<size_t>(fields[i])];
        const char* p = record + header.offsets[static_cast<size_t>(fields[i])];
        FieldValue& v = out[i];
        switch (f.type) {
        case FieldType::Character:
            codePage.decode(trimmedFieldRight(p, f.width), v.text);
            v.blank = v.text.isEmpty();
            break;
        case FieldType::Numeric:
            // The numeric decoder takes the whole record plus the field's offset rather than p.
            v.blank = !decodeNumericIn(record, header.offsets[static_cast<size_t>(fields[i])], f.width,
                                       f.decimals, v.number, v.integer);
            break;
        case FieldType::Logical:
            v.blank = logicalIsBlank(p[0]);
            v.boolean = logicalIsTrue(p[0]);
            break;
        case FieldType::Date:
            v.blank = dateIsBlank(p);
            v.date = decodeDate(p);
            break;
        case FieldType::Memo:
        case FieldType::Binary:
            break;
        }
    }
}

// Every index is checked before values is resized, so a bad field throws before any value changes.
// Memo and Binary fields are filled afterwards through isBlank, text and bytes.
void Table::readValues(const std::vector<int>& fields, std::vector<FieldValue>& values) const
{
    d->requireOpen();
    const int count = fieldCount();
    for (int field : fields)
        if (field < 0 || field >= count)
            d->throwBadField(field);
    values.resize(fields.size());
    decodeFields(d->header, *d->codePage, d->bytes(), fields, values.data());
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldType type = d->header.fields[static_cast<size_t>(fields[i])].type;
        if (type == FieldType::Memo) {
            values[i].blank = isBlank(fields[i]);
            values[i].text = text(fields[i]);
        } else if (type == FieldType::Binary) {
            values[i].blank = isBlank(fields[i]);
            values[i].bytes = bytes(fields[i]);
        }
    }
}

// values is indexed by field number and covers every field of the header. resize keeps existing
// elements, so an entry changes only when one of the slot lists below names its field.
void Table::readValues(std::vector<FieldValue>& values) const
{
    d->requireOpen();
    const Impl& t = *d;
    values.resize(t.header.fields.size());
    FieldValue* out = values.data();
    // One tight loop per kind rather than a switch per field.
    const char* record = t.bytes();
    for (const Impl::FieldSlot& f : t.textFields) {
        FieldValue& v = out[f.field];
        t.codePage->decode(trimmedFieldRight(record + f.offset, f.width), v.text);
        v.blank = v.text.isEmpty();
    }
    for (const Impl::NumericSlot& f : t.numericFields) {
        FieldValue& v = out[f.field];
        // The plan is given the whole record, not an offset into it.
        v.blank = !f.plan.decode(record, v.number, v.integer);
    }
    for (const Impl::FieldSlot& f : t.logicalFields) {
        const char c = record[f.offset];
        out[f.field].blank = logicalIsBlank(c);
        out[f.field].boolean = logicalIsTrue(c);
    }
    for (const Impl::FieldSlot& f : t.otherFields) {
        FieldValue& v = out[f.field];
        // otherFields holds Dates, Memos and any other kind. Anything that is neither Date nor
        // Memo is read as bytes.
        if (t.header.fields[f.field].type == FieldType::Date) {
            v.blank = dateIsBlank(record + f.offset);
            v.date = decodeDate(record + f.offset);
        } else if (t.header.fields[f.field].type == FieldType::Memo) {
            v.blank = isBlank(f.field);
            v.text = text(f.field);
        } else {
            v.blank = isBlank(f.field);
            v.bytes = bytes(f.field);
        }
    }
}

} // namespace costrel::dbf
