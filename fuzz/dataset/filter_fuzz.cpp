// Feeds arbitrary filter texts to the filter parser and compiler and tests the compiled filter on a
// few records. Any outcome but a FilterError is a fault; so is a parse that takes unbounded time.
#include "command_line.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/filter.h"

#include <QString>

#include <cstdint>

using namespace costrel::dataset;

namespace {

// One record with every kind of field; blank or not by the row number.
class Record : public RecordAccess {
public:
    explicit Record(int row) : row_(row) {}
    bool isBlank(int field) const override { return (row_ + field) % 3 == 0; }
    QString text(int) const override { return row_ % 2 ? QStringLiteral("O'Brien") : QString(); }
    double number(int) const override { return row_ * 1.25; }
    std::int64_t integer(int) const override { return row_ == 2 ? 9999999999LL : row_; }
    bool boolean(int) const override { return row_ % 2 == 1; }
    QDate date(int) const override { return QDate(2020, 1 + row_, 1); }

private:
    int row_;
};

const FieldList& fields()
{
    static const FieldList list(std::vector<FieldInfo>{{"PARTID", FieldKind::Integer, 10, 0},
                                                       {"PRICE", FieldKind::Float, 12, 4},
                                                       {"VENDOR", FieldKind::Text, 30, 0},
                                                       {"DELETEDX", FieldKind::Logical, 1, 0},
                                                       {"DATE", FieldKind::Date, 8, 0},
                                                       {"NOTES", FieldKind::Memo, 10, 0}});
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    costrel::fuzz::readCommandLine(*argc, *argv,
                                   "Feeds filter texts to the filter parser and compiler and tests the "
                                   "filter on a few records;\nany failure but a FilterError is a fault.");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Filter filter = Filter::compile(text, fields());
        for (int row = 0; row < 4; ++row)
            (void)filter.matches(Record(row));
    } catch (const FilterError&) {
    }
    return 0;
}
