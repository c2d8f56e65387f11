#pragma once

#include <QString>

namespace costrel::exchange {

// A value from outside (a cell, a column name) as a message shows it: whole up to 40 characters,
// else its first 40 and "...", so that a huge value neither stalls the message nor widens its box
// past the screen.
QString ValueExcerpt(const QString& value);
// The excerpt in double quotes, followed by the value's length when it was cut.
QString QuotedValue(const QString& value);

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

// Ends an outcome on a failed write: the system's reason, then what was written before it.
void StopOnWriteError(ImportOutcome& outcome, const QString& reason, bool catalog);

// The stop text of a key longer than its field: cut, it could find or overwrite another record.
QString KeyTooLongText(const QString& value, int row, const QString& column, int width);

// Notes a value stored cut to its field's width; row counts from 1.
void NoteCutValue(ImportOutcome& outcome, int row, const QString& column);

// The final box's list of values stored cut; empty when there were none.
QString CutValuesText(const ImportOutcome& outcome);

// The wizard's two status panels after an import: the records added when it ran to its end and stored
// something; else what was not done and why (the reason's first paragraph), with what was imported
// before a stop.
struct ImportStatusTexts {
    QString first, second;
};
ImportStatusTexts ImportStatus(const ImportOutcome& outcome, bool catalog);

} // namespace costrel::exchange
