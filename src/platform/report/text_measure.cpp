/*
 * Measures and wraps report text against one fixed 96 dpi image, so widths do not depend on the
 * screen or printer in use. Every measurement first goes through resolvedFont, which turns hinting
 * and kerning off and, once per process, maps common faces to metric-compatible ones where no
 * substitute is set. layOutText walks each paragraph as words, blanks and tabs and returns lines
 * of pieces with x offsets; wrapText joins those pieces into plain strings.
 */
#include "platform/report/text_measure.h"

#include <QFontMetricsF>
#include <QImage>
#include <cmath>

namespace costrel::report {
namespace {

// Built once, on first use; QImage keeps resolution per metre, so 96 dpi becomes 96 / 0.0254,
// rounded to 3780.
const QImage& referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = int(std::lround(96.0 / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

// The static initializer makes the substitutions run once; a face that already has a substitute is
// left alone.
void substituteFaces()
{
    static const bool done = [] {
        if (QFont::substitutes(QStringLiteral("Arial")).isEmpty())
            QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        if (QFont::substitutes(QStringLiteral("Times New Roman")).isEmpty())
            QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        if (QFont::substitutes(QStringLiteral("Courier New")).isEmpty())
            QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)done;
}

// The first stop more than 0.01 past x; past the last stop, the next multiple of interval counted
// from that stop, or from 0. Example: stops {100}, interval 48, x 130 give 100 + (0 + 1) * 48 =
// 148. A non-positive interval falls back to 48.
double nextTabStop(double x, const std::vector<double>& stops, double interval)
{
    for (double stop : stops) {
        if (stop > x + 0.01)
            return stop;
    }
    const double start = stops.empty() ? 0 : stops.back();
    if (interval <= 0)
        interval = 48;
    return start + (std::floor((x - start) / interval) + 1) * interval;
}

} // namespace

QFont resolvedFont(const QFont& font)
{
    substituteFaces();
    QFont out = font;
    out.setHintingPreference(QFont::PreferNoHinting);
    out.setKerning(false);
    return out;
}

QFont reportFont(const QString& family, double points, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return resolvedFont(font);
}

double textWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(resolvedFont(font), &referenceDevice());
    return metrics.horizontalAdvance(text);
}

double lineHeight(const QFont& font)
{
    const QFontMetricsF metrics(resolvedFont(font), &referenceDevice());
    // Rounded up to whole units, so stacked lines start on whole positions.
    return std::ceil(metrics.height());
}

std::vector<LaidOutLine> layOutText(const QFont& font, const QString& text, double width,
                                    const std::vector<double>& tabStops, double tabInterval)
{
    const QFontMetricsF metrics(resolvedFont(font), &referenceDevice());
    std::vector<LaidOutLine> lines;
    QString normalised = text;
    // CR LF and lone CR become LF first, so each line ending splits once; an empty text still
    // gives one empty line.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        LaidOutLine line;
        LinePiece piece;
        double x = 0; // where the next character would go
        auto flushPiece = [&] {
            if (!piece.text.isEmpty())
                line.push_back(piece);
            piece = LinePiece{};
        };
        auto breakLine = [&] {
            flushPiece();
            lines.push_back(line);
            line.clear();
            x = 0;
            piece.x = 0;
        };
        // Tokens: runs of non-blank characters, single blanks and tabs.
        qsizetype i = 0;
        while (i < paragraph.size()) {
            const QChar c = paragraph[i];
            // A tab ends the current piece and starts the next at the following stop. It breaks
            // the line only when that stop lies at or past width and the line already has pieces;
            // the new piece then starts at the left edge. The tab character itself never enters
            // the text.
            if (c == QLatin1Char('\t')) {
                flushPiece();
                x = nextTabStop(x, tabStops, tabInterval);
                if (x >= width && !line.empty())
                    breakLine();
                piece.x = x;
                ++i;
                continue;
            }
            // Blanks are measured one at a time and join the current piece; they never cause a
            // break.
            if (c == QLatin1Char(' ')) {
                const double advance = metrics.horizontalAdvance(c);
                piece.text += c;
                x += advance;
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < paragraph.size() && paragraph[end] != QLatin1Char(' ') &&
                   paragraph[end] != QLatin1Char('\t'))
                ++end;
            QString word = paragraph.mid(i, end - i);
            double wordWidth = metrics.horizontalAdvance(word);
            // A word that would pass width starts a new line, unless it is already at the line's
            // start.
            if (x + wordWidth > width && x > 0) {
                // Trailing blanks of the broken line are not carried over.
                while (piece.text.endsWith(QLatin1Char(' ')))
                    piece.text.chop(1);
                breakLine();
            }
            // A word longer than a whole line goes in after the last of its hyphens that fits, so the
            // part after it (a code's "TYPEL") stays whole; with no hyphen in reach, character by character.
            while (wordWidth > width && word.size() > 1) {
                qsizetype fit = 1;
                while (fit < word.size() && metrics.horizontalAdvance(word.left(fit + 1)) <= width - x)
                    ++fit;
                if (const qsizetype hyphen = word.left(fit).lastIndexOf(QLatin1Char('-')); hyphen > 0)
                    fit = hyphen + 1;
                piece.text += word.left(fit);
                word = word.mid(fit);
                breakLine();
                wordWidth = metrics.horizontalAdvance(word);
            }
            piece.text += word;
            x += wordWidth;
            i = end;
        }
        // The paragraph's last line is pushed even when empty, so blank lines keep their place.
        flushPiece();
        lines.push_back(line);
    }
    return lines;
}

// No tab stops are passed, so pieces split by tabs are joined without the gap between them.
QStringList wrapText(const QFont& font, const QString& text, double width)
{
    QStringList out;
    for (const LaidOutLine& line : layOutText(font, text, width)) {
        QString joined;
        for (const LinePiece& piece : line)
            joined += piece.text;
        out << joined;
    }
    return out;
}

} // namespace costrel::report
