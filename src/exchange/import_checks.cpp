/*
 * Builds the texts an import shows: excerpts of outside values, the stop texts of rejected cells,
 * and the final status. StopAtRow and StopOnWriteError put a reason and the counts so far into the
 * outcome's error. NoteCutValue counts truncated cells. CutValuesText and ImportStatus read the
 * outcome back for the closing messages.
 */
#include "exchange/import_checks.h"

#include "exchange/source_text.h"

namespace costrel::exchange {

namespace {
constexpr int ExcerptLength = 40;
}

QString ValueExcerpt(const QString& value)
{
    if (value.size() <= ExcerptLength)
        return value;
    // Never half a character outside the Basic Multilingual Plane.
    const int kept = value.at(ExcerptLength - 1).isHighSurrogate() ? ExcerptLength - 1 : ExcerptLength;
    return value.left(kept) + QStringLiteral("...");
}

QString QuotedValue(const QString& value)
{
    const QString quoted = u'"' + ValueExcerpt(value) + u'"';
    // The length note appears only when the excerpt was cut, and gives the full length.
    if (value.size() <= ExcerptLength)
        return quoted;
    return quoted + QStringLiteral(" (%1 characters)").arg(value.size());
}

QString UnstorableText(const QString& value, int row, const QString& column)
{
    const QChar c = FirstUnstorableCharacter(value);
    // A null character from FirstUnstorableCharacter means every character can be stored.
    if (c.isNull())
        return {};
    // Hex code unit, upper case, padded to four digits: é gives 00E9.
    const QString code = QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    // A lone surrogate cannot be shown by itself, so the text shows "?" but still gives its code.
    return QStringLiteral("Row %1, column %2: the character \"%3\" (U+%4) cannot be stored in the "
                          "database.")
        .arg(row)
        .arg(QuotedValue(column.trimmed()), c.isSurrogate() ? QStringLiteral("?") : QString(c), code);
}

QString KeyTooLongText(const QString& value, int row, const QString& column, int width)
{
    // One pass, so that nothing in the value is taken for a place holder.
    return QStringLiteral("Row %1, column %2: \"%3\" has %4 characters, and its field holds %5. Cut to "
                          "its field's width it could match another record, so nothing was imported.")
        .arg(QString::number(row), QuotedValue(column.trimmed()), ValueExcerpt(value),
             QString::number(value.size()), QString::number(width));
}

QString NotANumberText(const QString& value, int row, const QString& column)
{
    // The column name is trimmed before quoting, as in the other stop texts.
    return QStringLiteral("Row %1, column %2: %3 is not a number.")
        .arg(row)
        .arg(QuotedValue(column.trimmed()), QuotedValue(value));
}

} // namespace costrel::exchange

#include "exchange/import_mapping.h"

namespace costrel::exchange {

namespace {

// At most ten cut locations are listed; the count covers all of them.
constexpr int CutsListed = 10;

QString importedCounts(const ImportOutcome& outcome, bool catalog)
{
    // Catalog imports report parts and labor; the others report customers.
    return catalog ? QStringLiteral("%1 parts and materials items, %2 labor items.")
                         .arg(outcome.PartsAdded)
                         .arg(outcome.LaborAdded)
                   : QStringLiteral("%1 customers.").arg(outcome.CustomersAdded);
}

} // namespace

void StopOnWriteError(ImportOutcome& outcome, const QString& reason, bool catalog)
{
    // The reason comes first, and a blank line separates it from the counts; ImportStatus cuts
    // there to show only the reason.
    outcome.error = reason + QStringLiteral("\n\nThe import stopped on this error. Written before it: ") +
                    importedCounts(outcome, catalog);
}

void NoteCutValue(ImportOutcome& outcome, int row, const QString& column)
{
    // Only the first ten locations are kept, but every cut is counted.
    if (outcome.firstCuts.size() < CutsListed)
        outcome.firstCuts.append(QStringLiteral("Row %1, column \"%2\"").arg(row).arg(column.trimmed()));
    ++outcome.valuesCut;
}

QString CutValuesText(const ImportOutcome& outcome)
{
    if (outcome.valuesCut == 0)
        return {};
    QString text = QStringLiteral("%1 values were cut to their field's width").arg(outcome.valuesCut);
    text += u':';
    for (const QString& cut : outcome.firstCuts)
        text += u'\n' + cut;
    // With 13 cuts the text lists ten locations and ends "(and 3 more)".
    if (outcome.valuesCut > outcome.firstCuts.size())
        text += QStringLiteral("\n(and %1 more)").arg(outcome.valuesCut - outcome.firstCuts.size());
    return text;
}

ImportStatusTexts ImportStatus(const ImportOutcome& outcome, bool catalog)
{
    const int added = outcome.PartsAdded + outcome.LaborAdded + outcome.CustomersAdded;
    if (!outcome.error.isEmpty()) {
        // Takes the text before the first blank line and turns its line breaks into spaces: "Bad
        // date\nin row\n\nThe import stopped..." gives "Bad date in row".
        const QString reason = outcome.error.section(QStringLiteral("\n\n"), 0, 0).replace(u'\n', u' ');
        // Nothing stored and nothing added counts as nothing imported, so no counts follow.
        if (outcome.RowsStored == 0 && added == 0)
            return {QStringLiteral("Nothing was imported: ") + reason, {}};
        return {QStringLiteral("The import stopped: ") + reason,
                QStringLiteral("Imported before it: ") + importedCounts(outcome, catalog)};
    }
    // A run that ended without error but stored no rows gets an explanation that depends on the
    // kind of import.
    if (outcome.RowsStored == 0)
        return {QStringLiteral("Nothing was imported: ") +
                    (catalog ? QStringLiteral("no row has a price or labor hours above zero.")
                             : QStringLiteral("no row has a value in the columns the lists name.")),
                {}};
    if (catalog)
        return {QString::number(outcome.PartsAdded) + QStringLiteral(" Parts and materials items imported"),
                QString::number(outcome.LaborAdded) + QStringLiteral(" Labor items imported")};
    return {QString::number(outcome.CustomersAdded) + QStringLiteral(" Customers imported"), {}};
}

void StopAtRow(ImportOutcome& outcome, const QString& reason, bool catalog)
{
    outcome.error = reason +
                    QStringLiteral("\n\nThe import stopped at this row; the rows before it are "
                                   "imported. Imported before this row: ") +
                    importedCounts(outcome, catalog);
}

} // namespace costrel::exchange
