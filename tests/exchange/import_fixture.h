#pragma once

// A fresh data database and source rows made from text, for the import tests.
#include "../data/store_fixture.h"

#include "exchange/source_reader.h"
#include "platform/dbf/table.h"
#include "support/test_clock.h"

#include <QStringList>

#include <map>

namespace costrel::exchange::test {

class ImportFixture : public data::test::StoreFixture {
protected:
    ImportFixture() { state.OrganizationId = 4242; }

    // Comma-delimited with "Include blank fields" on, as a spreadsheet's empty cells need.
    static SourceRows rowsOf(const QString& text, QChar delimiter = u',', bool blankFields = true)
    {
        SourceReadResult result = ReadSourceText(text, SourceFormat{delimiter, blankFields});
        EXPECT_EQ(result.error, SourceError::None);
        return result.rows;
    }

    // The records of a table file, each as field name -> value (null when blank), deleted ones left out.
    std::vector<std::map<std::string, QVariant>> records(const char* table)
    {
        dbf::Table file;
        file.open(folder.path(), QString::fromLatin1(table));
        std::vector<std::map<std::string, QVariant>> out;
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (file.isDeleted())
                continue;
            std::map<std::string, QVariant> record;
            for (int f = 0; f < file.fieldCount(); ++f)
                record[file.fields().at(static_cast<size_t>(f)).name] = file.value(f);
            out.push_back(record);
        }
        return out;
    }

    costrel::test::TestClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
};

} // namespace costrel::exchange::test
