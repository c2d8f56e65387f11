#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace costrel::catalog {

// The words of a find phrase matched on a text's stored bytes, without decoding or upper-casing each
// text. Every table code page is ASCII below 0x80, one byte to a character, and an ASCII word occurs
// in an ASCII text, without regard to case, exactly when it occurs in the text's lower case. A text
// with any other byte must go to the full rule (the upper case of a non-ASCII letter may be ASCII:
// German sharp s is "SS"); so must every text when the phrase is not plain ASCII, or when the
// locale upper-cases an i of the phrase otherwise (Turkish dotted I).
//
// The stored bytes are looked at a vector at a time: callers pass fields that have at least
// readableAfter bytes readable after their end (a record's later fields, a block's slack).
class AsciiWords {
public:
    static constexpr int readableAfter = 32;

    // phrase: trimmed, as the find got it; plainCasing: the locale upper-cases every ASCII letter as
    // Unicode's general rule does.
    AsciiWords(const QString& phrase, bool plainCasing);

    bool usable() const { return usable_; }
    std::size_t phraseLength() const { return phraseLength_; }

    // Whether every word occurs in the field's width bytes, upper and lower case alike. Blanks and
    // NULs after the text do not matter: no word holds one.
    bool allIn(const char* field, int width) const;

    // Whether the field's width bytes are all ASCII.
    static bool plainAscii(const char* field, int width);

    // Where a field lies in each of a block's records: `length` bytes a record, the field's `width`
    // bytes from `offset` on; byte 0 of a record is its deletion flag.
    struct Layout {
        int length, offset, width;
    };
    // Appends to `picked` the positions in the block of the records that need a closer look: those
    // not deleted whose field holds every word (its length is still to be checked) or holds a byte
    // beyond ASCII (the full rule decides). Every other record is no match. The records are visited
    // in one tight loop, the field looked at a vector at a time.
    void pick(const char* block, int count, const Layout& layout, std::vector<int>& picked) const;

    // A word of the phrase in lower case, with its first and last bytes as the scan compares them
    // (the 0x20 bit set, as on the folded text bytes).
    struct Word {
        std::string lower;
        char first, last;
    };

private:
    std::size_t phraseLength_;
    bool usable_ = false;
    std::vector<Word> words_; // longest first: a long word rules most texts out soonest
};

} // namespace costrel::catalog
