#pragma once

#include <QString>

namespace costrel::dbf {

// What is wrong with the first memo reference of a table's stored records that its memo file cannot
// hold: a block past the end of the file, or a value whose length runs past it ("bid.dbt: record 127's
// TERMS points to block 130, past the end of the file (30,000 bytes)"); empty when every reference
// lies inside the file, and for a table without memo fields. A memo file whose header already says
// it was cut, and a table or memo file that cannot be read, are left to the open, which reports them.
//
// Reads the whole table without opening it (no lock, as readRecordsUnlocked) and a few bytes of its
// memo file for each reference: for another thread, beside the program's own opens.
QString findMemoReferencePastEnd(const QString& tablePath);

} // namespace costrel::dbf
