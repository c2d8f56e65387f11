#include "data/free_text_find.h"

#include <QLocale>

namespace costrel::data {

namespace {

bool isWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u'.':
    case u'-':
    case u';':
    case u'/':
    case u':':
    case u' ':
        return true;
    default:
        return false;
    }
}

} // namespace

void SplitWords(QStringList& words, const QString& phrase)
{
    qsizetype i = 0;
    while (i < phrase.size() && isWordSeparator(phrase[i]))
        ++i;
    QString word;
    for (; i < phrase.size(); ++i) {
        if (isWordSeparator(phrase[i])) {
            words.append(word);
            word.clear();
        } else {
            word.append(phrase[i]);
        }
    }
    if (!word.isEmpty())
        words.append(word);
}

FreeTextFind::FreeTextFind(const QString& phrase) : phraseLength_(phrase.size())
{
    // Only these languages upper-case a letter otherwise than Unicode's general rule (the dotted and
    // dotless i); asking the locale for every text is far slower, so it is asked only for them.
    const QLocale::Language language = locale_.language();
    languageCasing_ =
        language == QLocale::Turkish || language == QLocale::Azerbaijani || language == QLocale::Lithuanian;
    QStringList words;
    SplitWords(words, phrase);
    for (const QString& word : words) {
        if (!word.isEmpty())
            words_.push_back(Word{word, upper(word)});
    }
}

QString FreeTextFind::upper(const QString& text) const
{
    return languageCasing_ ? locale_.toUpper(text) : text.toUpper();
}

bool FreeTextFind::matches(const QString& text) const
{
    if (phraseLength_ < 2 || text.size() < phraseLength_)
        return false;
    const QString upperText = upper(text);
    // Upper case nearly always keeps the length (ß to SS does not); then a plain search in the
    // upper-cased text finds the same pieces as upper-casing every piece of the text.
    const bool textKeepsLength = upperText.size() == text.size();
    for (const Word& word : words_) {
        bool found = false;
        if (textKeepsLength && word.upper.size() == word.text.size()) {
            found = upperText.contains(word.upper, Qt::CaseSensitive);
        } else {
            for (qsizetype start = 0; start < text.size() && !found; ++start)
                found = upper(text.mid(start, word.text.size())) == word.upper;
        }
        if (!found)
            return false;
    }
    return true;
}

bool MatchesAllWords(const QString& text, const QString& phrase)
{
    return FreeTextFind(phrase).matches(text);
}

bool ContainsText(const QString& text, const QString& part)
{
    if (part.size() > text.size())
        return false;
    return text.contains(part, Qt::CaseSensitive);
}

} // namespace costrel::data
