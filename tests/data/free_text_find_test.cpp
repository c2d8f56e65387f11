/*
 * Tests the free-text match. MatchesAllWords splits a phrase into words and wants each word in the
 * text regardless of case. SplitWords does that splitting, ContainsText is a case-sensitive
 * substring test, and FreeTextFind keeps one phrase to test against many texts. The tables cover
 * empty words, phrases of separators only, a phrase longer than its text, and upper case that
 * follows the default QLocale.
 */
#include "data/free_text_find.h"

#include <gtest/gtest.h>

using costrel::data::ContainsText;
using costrel::data::FreeTextFind;
using costrel::data::MatchesAllWords;
using costrel::data::SplitWords;

TEST(FreeTextFind, MatchesAllWords)
{
    const struct {
        const char* text;
        const char* phrase;
        bool matches;
    } table[] = {
        {"CRAB BOX", "ab", true},
        {"CRAB BOX", "a", false}, // one character is too short
        {"CRAB BOX", "", false},
        {"2IN STEEL PIPE", "pipe, 2in", true}, // words pipe, an empty word and 2in
        {"XAB", "ab, ab", false},              // the words occur, but the phrase is longer than the text
        {"XY", "--", true},                    // only separators: no word to miss
        {"X", "--", false},
        {"Copper Elbow 90", "ELBOW copper", true},
        {"Copper Elbow 90", "elbow brass", false},
        {"PVC ELBOW 1/2", "elbow/pvc", true},
        {"PVC ELBOW 1/2", "elbow;pvc:1.2", true},
        {"PVC ELBOW 1/2", "elbow-pvc 3", false},
        {"STEEL", " steel", false}, // leading separators count in the phrase's length
        {"STEEL PIPE", "  steel", true},
        {"PIPX", "pipe", false},
        {"Café table", "CAFÉ", true},
        {"Große Straße", "STRAßE", true}, // upper case that changes the length
        {"", "", false},
    };
    // Each failure prints its text and phrase, so the row that broke can be found in the table.
    for (const auto& row : table) {
        EXPECT_EQ(MatchesAllWords(QString::fromUtf8(row.text), QString::fromUtf8(row.phrase)), row.matches)
            << '"' << row.text << "\" / \"" << row.phrase << '"';
    }
}

TEST(FreeTextFind, SplitWords)
{
    const struct {
        const char* phrase;
        QStringList words;
    } table[] = {
        {"pipe, 2in", {"pipe", "", "2in"}},
        {"--", {}},
        {" ,.copper", {"copper"}},
        {"a--b", {"a", "", "b"}},
        {"a-", {"a"}},
        {"a- ", {"a", ""}},
        {"x,y.z-w;v/u:t s", {"x", "y", "z", "w", "v", "u", "t", "s"}},
    };
    // In "a--b" the second separator gives an empty word, a single trailing one as in "a-" gives
    // none, and leading ones as in " ,.copper" are dropped.
    for (const auto& row : table) {
        QStringList words;
        SplitWords(words, QString::fromUtf8(row.phrase));
        EXPECT_EQ(words, row.words) << row.phrase;
    }
    // SplitWords appends to the list it is given rather than clearing it first.
    QStringList words{"kept"};
    SplitWords(words, "new");
    EXPECT_EQ(words, (QStringList{"kept", "new"}));
}

TEST(FreeTextFind, ContainsTextCountsCase)
{
    EXPECT_TRUE(ContainsText("Microsoft Windows XP", "XP"));
    EXPECT_FALSE(ContainsText("Microsoft Windows XP", "xp"));
    // A needle longer than the text never matches.
    EXPECT_FALSE(ContainsText("XP", "XP Pro"));
    EXPECT_TRUE(ContainsText("Windows Server 2003", "2003"));
}

TEST(FreeTextFind, UpperCaseFollowsTheLocale)
{
    // The default locale is process-wide, so it is saved here and set back at the end for the
    // tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Under Turkish rules a lower-case i upper-cases to the dotted İ, so the phrase matches; under
    // English it becomes a plain I.
    EXPECT_TRUE(MatchesAllWords("İSTANBUL FITTINGS", "istanbul"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(MatchesAllWords("İSTANBUL FITTINGS", "istanbul"));
    EXPECT_TRUE(MatchesAllWords("ISTANBUL FITTINGS", "istanbul"));
    QLocale::setDefault(saved);
}

TEST(FreeTextFind, OnePhraseOverManyTexts)
{
    const FreeTextFind find("elbow, pvc");
    EXPECT_TRUE(find.matches("PVC ELBOW 90"));
    EXPECT_TRUE(find.matches("Elbow, PVC 1in"));
    // The phrase "elbow, pvc" has 10 characters and this text has 9, so it fails although both
    // words occur.
    EXPECT_FALSE(find.matches("elbow pvc")); // shorter than the phrase
    EXPECT_FALSE(find.matches("PVC TEE"));
    EXPECT_FALSE(find.matches("PVC ELBO"));
    EXPECT_FALSE(FreeTextFind("x").matches("XYZ"));
}
