#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace costrel::data {
class FreeTextFind;
}
namespace costrel::dbf {
class CodePage;
}

namespace costrel::catalog {

// The words of a find phrase matched on a text's stored bytes, without decoding or upper-casing each
// text. Every table code page stores one character in one byte, so a text's upper case is the upper
// case of each of its bytes wherever that is one character: each byte is folded to the first byte of
// the same upper case, each word's characters too, and a word occurs in a text exactly when its folded
// bytes occur in the text's folded bytes ("½", "°", "é" and "É" are bytes like any other). A text with a
// byte whose upper case is longer (German sharp s is "SS") must go to the full rule; so must every text
// when the phrase has such a character or a NUL.
//
// The stored bytes are looked at a vector at a time: callers pass fields that have at least
// readableAfter bytes readable after their end (a record's later fields, a block's slack).
class StoredWords {
public:
    static constexpr int readableAfter = 64;

    // phrase: trimmed, as the find got it; find: the find of that phrase, whose upper case is the one
    // compared; codePage: the table's.
    StoredWords(const QString& phrase, const data::FreeTextFind& find, const dbf::CodePage& codePage);

    bool usable() const { return usable_; }
    std::size_t phraseLength() const { return phraseLength_; }

    // Whether every word occurs in the field's width bytes, upper and lower case alike. Blanks and
    // NULs after the text do not matter: no word holds one.
    bool allIn(const char* field, int width) const;

    // Whether the field's width bytes hold one whose upper case is not a single character: the text
    // is then for the full rule to decide.
    bool needsFullRule(const char* field, int width) const;

    // Where a field lies in each of a block's records: `length` bytes a record, the field's `width`
    // bytes from `offset` on; byte 0 of a record is its deletion flag.
    struct Layout {
        int length, offset, width;
    };
    // Appends to `picked` the positions in the block of the records that need a closer look: those
    // not deleted whose field holds every word (its length is still to be checked) or needs the full
    // rule. Every other record is no match. The records are visited in one tight loop, the field looked
    // at a vector at a time.
    void pick(const char* block, int count, const Layout& layout, std::vector<int>& picked) const;

    // The widest vectors pick() uses, in bytes (16, 32 or 64; never wider than the processor has): for
    // tests that check the scan of each width, which all pick the same records.
    static void setWidestScanForTests(int bytes);

    // A word of the phrase in folded bytes, with the values its first and last bytes may take as the
    // vector scan compares them (a byte with its 0x20 bit set: the bytes that fold alike take at most
    // two such values, else the phrase is not usable here).
    struct Word {
        std::string folded;
        char first, firstOther, last, lastOther;
    };
    // The byte each byte folds to, and the bytes (at most two) that need the full rule.
    struct Folding {
        std::array<unsigned char, 256> fold;
        int longer = 0;
        unsigned char longerBytes[2] = {0, 0};
    };

private:
    std::size_t phraseLength_;
    bool usable_ = false;
    bool never_ = false; // a word none of the code page's texts can hold
    Folding folding_;
    std::vector<Word> words_; // longest first: a long word rules most texts out soonest
};

} // namespace costrel::catalog
