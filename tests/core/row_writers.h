#pragma once

// Rows written straight into a started program's tables (through their second handles), and the
// deleted flags read back from the files.
#include "data/estimate_data.h"
#include "data/record_ids.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

namespace costrel::test {

struct CustomerFlags {
    bool inactive = false;
    bool deleted = false;
};

inline void appendCustomer(data::TEstimateData& data, data::RecordId cid, const QString& name,
                           CustomerFlags flags = {})
{
    dataset::TableComponent& t = data.CompanyTable2;
    t.append();
    t.setInteger("CID", cid);
    t.setText("NAME", name);
    t.setBoolean("S1", flags.inactive);
    t.setBoolean("DELETEDX", flags.deleted);
    t.setNumber("UPDATE", 1);
    t.post();
}

// A record appended through the component with the fields given, DELETEDX false and UPDATE 1 unless
// given.
inline void appendRecord(dataset::TableComponent& t,
                         const std::vector<std::pair<const char*, QVariant>>& fields)
{
    t.append();
    t.setBoolean("DELETEDX", false);
    t.setNumber("UPDATE", 1);
    for (const auto& [name, value] : fields)
        t.setValue(QLatin1String(name), value);
    t.post();
}

// An estimate of Ann's; a valid `date` is stored with the date text the lists show.
inline void appendEstimate(data::TEstimateData& data, data::RecordId pid, data::RecordId cid,
                           const QString& desc, const QDate& date = {}, bool deleted = false)
{
    dataset::TableComponent& t = data.ProjectsTable2;
    t.append();
    t.setInteger("PID", pid);
    t.setInteger("CID", cid);
    t.setText("DESC", desc);
    t.setText("ESTNAME", "Ann");
    if (date.isValid()) {
        t.setDate("DATE", date);
        t.setText("SDATE", QLocale::c().toString(date, QStringLiteral("MMM dd, yyyy")));
    }
    t.setBoolean("DELETEDX", deleted);
    t.setNumber("UPDATE", 1);
    t.post();
}

// Each record's DELETEDX by its `key`, as the file holds them.
inline std::map<data::RecordId, bool> deletedFlags(const QString& folder, const char* file, const char* key)
{
    dbf::Table t;
    t.open(folder, file);
    std::map<data::RecordId, bool> flags;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        flags[t.integer(key)] = t.boolean("DELETEDX");
    }
    return flags;
}

} // namespace costrel::test
