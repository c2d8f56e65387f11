/*
 * Tests note rules: counting a note's lines, keying a section name by its first twenty characters,
 * finding or creating the note record for an estimate and name, storing text, line count and stamp
 * when a note closes, and renaming or clearing a section name across estimate items and notes. The
 * fixture hands out note record ids from a running counter.
 */
#include "estimates/note_rules.h"

#include "estimate_fixture.h"

#include <gtest/gtest.h>

namespace costrel::estimates::test {
namespace {

TEST(NoteRules, LineCount)
{
    // A trailing line break adds no line, so "a\r\nb\r\nc\r\n" counts 3 like "a\nb\nc", while a
    // lone "\n" is one empty line and an empty middle line counts.
    const struct {
        const char* text;
        int lines;
    } cases[] = {{"", 0}, {"a", 1}, {"a\nb\nc", 3}, {"a\r\nb\r\nc\r\n", 3}, {"\n", 1}, {"a\n\nb", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(NoteLineCount(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(NoteRules, NameKeyIsTheFirstTwentyCharacters)
{
    // The twentieth character here is a space, and the key ends without it.
    EXPECT_EQ(NoteNameKey(QStringLiteral("Electrical rough-in ground floor")),
              QStringLiteral("Electrical rough-in"));
    EXPECT_EQ(NoteNameKey(QStringLiteral("Kitchen")), QStringLiteral("Kitchen"));
}

class NoteRulesTest : public EstimateFixture {
protected:
    dbf::Table& sections() { return data.WorkOrder1Table.engineTable(); }
    NewNoteStamps stamps(UpdateStamp s)
    {
        // The lambda reads nextWid through this, so each note created in one test gets the next id
        // from 500 up.
        return {[this] { return nextWid++; }, s, 3};
    }
    RecordId nextWid = 500;
};

TEST_F(NoteRulesTest, LongNameReopensTheSameNote)
{
    const NoteTarget target{true, 7, QStringLiteral("Twenty-five characters!!!")};
    const int first = FindOrCreateNote(sections(), target, stamps(10));
    // The 25-character name is stored cut to twenty characters, so this second lookup must match
    // on the cut key to reach the same record.
    EXPECT_EQ(FindOrCreateNote(sections(), target, stamps(11)), first);
    sections().read(first);
    EXPECT_EQ(sections().text("SECTION"), QStringLiteral("Twenty-five characte"));
    EXPECT_EQ(sections().number("NLINES"), 0);
    // Another estimate has its own note.
    EXPECT_NE(FindOrCreateNote(sections(), {true, 8, target.name}, stamps(12)), first);
}

TEST_F(NoteRulesTest, CloseStoresLinesAndStamp)
{
    const int n = FindOrCreateNote(sections(), {true, 7, QStringLiteral("A")}, stamps(10));
    // An empty text stores zero lines but still writes the close stamp.
    StoreNoteOnClose(sections(), n, QString(), 20);
    sections().read(n);
    EXPECT_EQ(sections().number("NLINES"), 0);
    EXPECT_EQ(sections().number("UPDATE"), 20);
    StoreNoteOnClose(sections(), n, QStringLiteral("one\ntwo\nthree"), 21);
    sections().read(n);
    EXPECT_EQ(sections().number("NLINES"), 3);
    EXPECT_EQ(sections().text("NOTES"), QStringLiteral("one\ntwo\nthree"));
    RemoveNote(sections(), n, 22);
    // FindNote gives 0 when no note matches, as after RemoveNote.
    EXPECT_EQ(FindNote(sections(), {true, 7, QStringLiteral("A")}), 0);
}

TEST_F(NoteRulesTest, RenameChangesExactMatchesInAllEstimatesAndTheNotes)
{
    const auto setSection = [&](RecordId estid, RecordId pid, const QString& name) {
        item(estid, pid, Row::Free);
        data.EstimateTable.edit();
        data.EstimateTable.setValue(QStringLiteral("SECTION"), name);
        data.EstimateTable.post();
    };
    // Rows 1 and 2 hold "A" under two estimates, row 3 a lower-case "a", row 4 "B"; matching is
    // exact, so only rows 1 and 2 are renamed.
    setSection(1, 7, QStringLiteral("A"));
    setSection(2, 8, QStringLiteral("A"));
    setSection(3, 8, QStringLiteral("a"));
    setSection(4, 8, QStringLiteral("B"));
    const int withText = FindOrCreateNote(sections(), {true, 7, QStringLiteral("A")}, stamps(10));
    StoreNoteOnClose(sections(), withText, QStringLiteral("x"), 10);
    const int empty = FindOrCreateNote(sections(), {true, 8, QStringLiteral("A")}, stamps(10));
    EXPECT_EQ(CountNotesWithLines(sections(), true, QStringLiteral("A")), 1);

    UpdateStamp s = 50;
    dbf::Table& items = data.EstimateTable2.engineTable();
    const RenameCounts c =
        RenameEverywhere(items, sections(), true, QStringLiteral("A"),
                         QStringLiteral("A much longer section name"), [&] { return s++; });
    EXPECT_EQ(c.items, 2);
    // Only the note holding text is renamed, its new name cut to twenty characters; the empty note
    // keeps "A".
    EXPECT_EQ(c.notes, 1);
    sections().read(withText);
    EXPECT_EQ(sections().text("SECTION"), QStringLiteral("A much longer sectio"));
    sections().read(empty);
    EXPECT_EQ(sections().text("SECTION"), QStringLiteral("A"));
    auto rows = stored(data.EstimateTable2, "ESTID");
    // Rows 3 and 4 were not renamed, so they keep UPDATE 1 and draw no stamp.
    EXPECT_EQ(rows[3].update, 1);
    EXPECT_EQ(rows[4].update, 1);

    // Unchanged names and an empty new name write nothing.
    EXPECT_EQ(RenameEverywhere(items, sections(), true, QStringLiteral("B"), QStringLiteral("B"),
                               [&] { return s++; })
                  .items,
              0);
    EXPECT_EQ(
        RenameEverywhere(items, sections(), true, QStringLiteral("B"), QString(), [&] { return s++; }).items,
        0);
    // Clearing a name skips rows that do not hold it, and an empty name changes nothing.
    EXPECT_EQ(ClearNameEverywhere(items, true, QStringLiteral("B"), [&] { return s++; }), 1);
    // The clear above changed only row 4, the one holding "B".
    EXPECT_EQ(ClearNameEverywhere(items, true, QString(), [&] { return s++; }), 0);
}

} // namespace
} // namespace costrel::estimates::test
