#pragma once

// What a reader of a printed page would find cut or printed over, from the page as laid out: a
// text wider than its box (the painter clips it to the box) or two texts whose inked extents meet.
#include "platform/report/page_model.h"
#include "platform/report/page_setup.h"
#include "platform/report/report_output.h"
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

// The texts of a page whose boxes stand on one line less than `gap` apart: a column whose gap went to
// its neighbour still prints apart while its values are short, and runs into it when they are long.
inline QStringList CellsCloserThan(const report::ReportPage& page, double gap)
{
    std::vector<const report::TextItem*> texts;
    for (const report::PageItem& item : page.items)
        if (const auto* t = std::get_if<report::TextItem>(&item); t && !t->text.trimmed().isEmpty())
            texts.push_back(t);
    QStringList problems;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const QRectF a = texts[i]->rect, b = texts[j]->rect;
            const bool oneLine = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 1;
            const double apart = std::max(b.left() - a.right(), a.left() - b.right());
            if (oneLine && apart < gap)
                problems << texts[i]->text + QStringLiteral(" / ") + texts[j]->text;
        }
    return problems;
}

// The size of the finest print on a page, in points.
inline double SmallestPoints(const report::ReportPage& page)
{
    double smallest = 100;
    for (const report::PageItem& item : page.items)
        if (const auto* t = std::get_if<report::TextItem>(&item); t && !t->text.trimmed().isEmpty())
            smallest = std::min(smallest, t->font.pointSizeF());
    return smallest;
}

// What is wrong with a document's totals and print: the grand total line missing or past the right
// margin, a text cut or printed over another, print finer than 8 points. With COSTREL_SHOTS_DIR set
// the document is also written there as `name`.pdf for a look.
inline QStringList TotalsAndPrintProblems(const report::ReportDocument& document, const QString& grandTotal,
                                          const QString& name)
{
    QStringList problems;
    const report::TextItem* grand =
        document.pages.empty() ? nullptr : document.pages.back().findText(grandTotal);
    if (!grand)
        problems << QStringLiteral("no line ") + grandTotal;
    else if (grand->rect.right() > report::MarginUnits + document.setup.printableSize().width() + 0.01)
        problems << QStringLiteral("past the margin: ") + grandTotal;
    for (const report::ReportPage& page : document.pages) {
        problems << PrintedOver(page);
        if (SmallestPoints(page) < 8)
            problems << QStringLiteral("print of %1 points").arg(SmallestPoints(page));
    }
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty())
        report::writePdf(document,
                         QString::fromLocal8Bit(shots) + QLatin1Char('/') + name + QStringLiteral(".pdf"));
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

// The values of which some character is missing from the page: a cell prints its lines one after
// another, so a value broken inside a word still reads whole when a page's texts are joined.
inline QStringList LostValues(const report::ReportDocument& document, const QStringList& values)
{
    QString joined;
    for (const report::ReportPage& page : document.pages)
        joined += page.texts().join(QString());
    joined.remove(QLatin1Char(' '));
    QStringList lost;
    for (QString value : values)
        if (!joined.contains(value.remove(QLatin1Char(' '))))
            lost << value;
    return lost;
}

} // namespace costrel::reports::test
