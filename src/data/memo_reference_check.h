#pragma once

#include <QString>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

struct MainState;

// Refuses an open table with memo fields whose records refer to what its memo file does not hold
// (dbf::findMemoReferencePastEnd): throws DbfError(MemoDamaged) naming the memo file and what is
// wrong, so that the open's caller closes the table and shows the "may be damaged" box before
// anything reads or writes it. The whole table is read on another thread while the window paints
// (the running LongWork's step), once for each state of the table's files: the other instances of
// the table opened after it take the same answer.
void CheckMemoReferences(MainState& state, dataset::TableComponent& table);

} // namespace costrel::data
