#pragma once

#include <QString>

namespace costrel::exchange {

// The stop text of a row whose cell holds a character that the tables cannot store; empty when every
// character can be stored. row counts the source rows from 1.
QString UnstorableText(const QString& value, int row, const QString& column);

// The stop text of a row whose cell is not a number where one is needed.
QString NotANumberText(const QString& value, int row, const QString& column);

} // namespace costrel::exchange

namespace costrel::exchange {

struct ImportOutcome;

// Ends an outcome at a row: the reason, then what was imported before it.
void StopAtRow(ImportOutcome& outcome, const QString& reason, bool catalog);

} // namespace costrel::exchange
