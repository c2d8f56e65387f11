#pragma once

#include <QString>

#include <vector>

namespace costrel::exchange {

// One table that Smart restore merges: its file, key field, whether it holds a single record, and the
// data module's component on the live table (whose reference component the structure check uses).
struct RestoreTableEntry {
    QString file;
    QString keyField;
    bool singleRecord = false;
    QString liveComponent;
};

// The 23 restored tables in merge order. The tax and markup mirrors and the parameters database are
// not restored.
const std::vector<RestoreTableEntry>& RestoreTableList();

} // namespace costrel::exchange
