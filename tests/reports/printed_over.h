#pragma once

// What a reader of a printed page would find cut or printed over, from the page as laid out: a
// text wider than its box (the painter clips it to the box) or two texts whose inked extents meet.
#include "platform/report/page_model.h"
#include "platform/report/text_measure.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace costrel::reports::test {

inline QStringList PrintedOver(const report::ReportPage& page)
{
    struct Ink {
        QRectF box;
        QString text;
    };
    QStringList problems;
    std::vector<Ink> inks;
    for (const report::PageItem& item : page.items) {
        const auto* t = std::get_if<report::TextItem>(&item);
        if (!t || t->text.trimmed().isEmpty())
            continue;
        const double width = report::textWidth(t->font, t->text);
        if (width > t->rect.width() + 0.5)
            problems << QStringLiteral("cut: ") + t->text;
        double left = t->rect.left();
        if (t->alignment & Qt::AlignRight)
            left = t->rect.right() - width;
        else if (t->alignment & Qt::AlignHCenter)
            left = t->rect.center().x() - width / 2;
        // The letters' body, not the line's leading: rows 18 units apart never meet.
        inks.push_back({QRectF(left, t->rect.top(), width, 0.7 * report::lineHeight(t->font)), t->text});
    }
    for (std::size_t i = 0; i < inks.size(); ++i)
        for (std::size_t j = i + 1; j < inks.size(); ++j)
            if (inks[i].box.intersects(inks[j].box))
                problems << QStringLiteral("over: ") + inks[i].text + QStringLiteral(" / ") + inks[j].text;
    return problems;
}

// The words of up to twenty characters of `values` that no text of the document holds whole: a
// word printed broken over two lines, or cut.
inline QStringList BrokenWords(const report::ReportDocument& document, const QStringList& values)
{
    QSet<QString> printed;
    for (const report::ReportPage& page : document.pages)
        for (const QString& text : page.texts())
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                printed.insert(word);
    QStringList broken;
    for (const QString& value : values)
        for (const QString& word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (word.size() <= 20 && !printed.contains(word) && !broken.contains(word))
                broken << word;
    return broken;
}

} // namespace costrel::reports::test
