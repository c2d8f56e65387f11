#pragma once

#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <QStringList>

namespace costrel::test {

// A folder with parts.dbf: PARTID 1..n, CODE "P<id>", VENDOR by id, ASSYID id/10, PRICE id/4.
// Tags "CODE" (descending codes are not needed here) and "ASSYID".
class PartsFolder {
public:
    explicit PartsFolder(int parts = 20)
    {
        dbf::TableDef def;
        def.fields = {
            {"PARTID", dbf::FieldType::Numeric, 12, 0},   {"CODE", dbf::FieldType::Character, 20, 0},
            {"VENDOR", dbf::FieldType::Character, 30, 0}, {"PRICE", dbf::FieldType::Numeric, 12, 2},
            {"ASSYID", dbf::FieldType::Numeric, 12, 0},   {"DELETEDX", dbf::FieldType::Logical, 1, 0},
            {"S3", dbf::FieldType::Logical, 1, 0},        {"DATE", dbf::FieldType::Date, 8, 0},
            {"NOTES", dbf::FieldType::Memo, 10, 0}};
        def.tags = {{"CODE", "CODE", false}, {"ASSYID", "ASSYID", false}};
        dbf::createTable(folder.path(), "parts.DBF", def);
        dbf::Table table;
        table.open(folder.path(), "parts.dbf", dbf::OpenMode::Exclusive);
        static const QStringList vendors = {"Acme", "acme", "Bolt & Co", "O'Brien"};
        for (int id = 1; id <= parts; ++id) {
            table.clearBuffer();
            table.setInteger("PARTID", id);
            // Codes run backwards so that the CODE order differs from the natural one.
            table.setText("CODE", QStringLiteral("P%1").arg(1000 - id));
            table.setText("VENDOR", vendors[id % vendors.size()]);
            table.setNumber("PRICE", id / 4.0);
            table.setInteger("ASSYID", id / 10);
            table.setBoolean("DELETEDX", id % 7 == 0);
            table.setDate("DATE", QDate(2020, 1, 1).addDays(id * 20));
            table.append();
        }
        table.close();
        database.setFolder(folder.path());
    }

    // A component over parts.dbf of this folder, not yet open.
    void setUp(dataset::TableComponent& component, const QString& tableName = "parts.dbf")
    {
        component.setDatabase(&database);
        component.setTableName(tableName);
    }

    TempFolder folder;
    dataset::Database database{"costrel"};
};

} // namespace costrel::test
