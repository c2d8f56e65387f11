#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace costrel::data {

// The match behind every "Find" box: the phrase is cut into words at , . - ; / : and blank, and a
// text matches when the phrase has more than one character, is not longer than the text, and each
// word occurs somewhere in the text, upper and lower case alike (by the locale's upper case).
// Built once per phrase, so a find over a whole catalog splits and upper-cases the phrase once.
class FreeTextFind {
public:
    explicit FreeTextFind(const QString& phrase);

    bool matches(const QString& text) const;
    // Whether the locale upper-cases every letter as Unicode's general rule does (not so in Turkish,
    // where i becomes a dotted capital I).
    bool generalCasing() const { return !languageCasing_; }
    // The text in upper case as the find compares it.
    QString upper(const QString& text) const;

private:
    struct Word {
        QString text;
        QString upper;
    };

    QLocale locale_;
    bool languageCasing_ = false; // the locale's upper case differs from the general one
    qsizetype phraseLength_;
    std::vector<Word> words_; // the empty words are left out: every text holds them
};

// One text against one phrase.
bool MatchesAllWords(const QString& text, const QString& phrase);

// Appends the phrase's words to the list. Separators at the start are skipped; after that each
// separator ends a word, so two in a row give an empty word (which every text contains); a word
// left at the end is added when it is not empty.
void SplitWords(QStringList& words, const QString& phrase);

// Whether part occurs in text exactly, case counting.
bool ContainsText(const QString& text, const QString& part);

} // namespace costrel::data
