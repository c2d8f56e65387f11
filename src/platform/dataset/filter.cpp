/*
 * Turns a parsed filter tree into a tree of test objects that is checked against each record.
 * Filter::compile parses the text, and Compiler walks the nodes, resolves each field name to its
 * number in the field list, checks the literal against the field's kind and picks a typed test,
 * recording every field it reads in fieldsUsed on the way. Equality tests on one field inside an
 * OR are folded into a hash set once they have enough distinct values. Filter::matches then calls
 * the root test, and a filter without a tree matches every record.
 */
#include "platform/dataset/filter.h"

#include "platform/dataset/dataset_error.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace costrel::dataset {

// Base of every compiled test; each answers for a single record, and the And, Or and Not tests own
// their children through unique_ptr.
class FilterTest {
public:
    virtual ~FilterTest() = default;
    virtual bool test(const RecordAccess& record) const = 0;
};

namespace {

// Fewer equal terms than this stay plain comparisons; a set pays off only for longer chains.
constexpr size_t minimumSetTerms = 4;

// Shared by every typed test; text tests pass the QString::compare result and 0, so Less means the
// record's text sorts before the literal.
template <typename T> bool compareValues(const T& left, CompareOp op, const T& right)
{
    switch (op) {
    case CompareOp::Equal:
        return left == right;
    case CompareOp::NotEqual:
        return left != right;
    case CompareOp::Less:
        return left < right;
    case CompareOp::Greater:
        return left > right;
    case CompareOp::LessOrEqual:
        return left <= right;
    case CompareOp::GreaterOrEqual:
        return left >= right;
    }
    return false;
}

// Strips only trailing spaces, not tabs; "ab  " becomes "ab" while "  ab" keeps its leading
// spaces.
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

class AndTest : public FilterTest {
public:
    std::vector<std::unique_ptr<FilterTest>> parts;
    // Stops at the first failing part; with no parts the result is true.
    bool test(const RecordAccess& record) const override
    {
        for (const auto& part : parts)
            if (!part->test(record))
                return false;
        return true;
    }
};

class OrTest : public FilterTest {
public:
    std::vector<std::unique_ptr<FilterTest>> parts;
    // Stops at the first passing part; with no parts the result is false.
    bool test(const RecordAccess& record) const override
    {
        for (const auto& part : parts)
            if (part->test(record))
                return true;
        return false;
    }
};

class NotTest : public FilterTest {
public:
    std::unique_ptr<FilterTest> part;
    bool test(const RecordAccess& record) const override { return !part->test(record); }
};

class LogicalTest : public FilterTest {
public:
    int field = 0;
    bool test(const RecordAccess& record) const override
    {
        // isBlank is checked first, so boolean() is read only from a filled field and a blank one
        // fails.
        return !record.isBlank(field) && record.boolean(field);
    }
};

class IntegerTest : public FilterTest {
public:
    int field = 0;
    CompareOp op = CompareOp::Equal;
    std::int64_t value = 0;
    bool test(const RecordAccess& record) const override
    {
        // A blank field fails every operator, even <>, so "Qty <> 5" skips records whose Qty is
        // blank.
        return !record.isBlank(field) && compareValues(record.integer(field), op, value);
    }
};

class NumberTest : public FilterTest {
public:
    int field = 0;
    CompareOp op = CompareOp::Equal;
    double value = 0;
    bool test(const RecordAccess& record) const override
    {
        return !record.isBlank(field) && compareValues(record.number(field), op, value);
    }
};

class TextTest : public FilterTest {
public:
    int field = 0;
    CompareOp op = CompareOp::Equal;
    QString value;
    bool test(const RecordAccess& record) const override
    {
        // A blank field is compared as the empty text, so "Name = ''" matches blank names and
        // "Name > ''" rejects them.
        QString text = record.isBlank(field) ? QString() : record.text(field);
        return compareValues(QString::compare(text, value, Qt::CaseSensitive), op, 0);
    }
};

class DateTest : public FilterTest {
public:
    int field = 0;
    CompareOp op = CompareOp::Equal;
    QDate value; // invalid: the blank test
    bool test(const RecordAccess& record) const override
    {
        // A stored date that is not valid counts as blank as well.
        bool blank = record.isBlank(field) || !record.date(field).isValid();
        // An invalid value stands for the blank literal; the compiler allows only = and <> then,
        // so Equal matches blank dates and NotEqual the filled ones.
        if (!value.isValid())
            return op == CompareOp::Equal ? blank : !blank;
        // Julian day numbers order dates as plain integers, so 3/1/2024 is one more than
        // 2/29/2024.
        return !blank && compareValues(record.date(field).toJulianDay(), op, value.toJulianDay());
    }
};

class IntegerSetTest : public FilterTest {
public:
    int field = 0;
    std::unordered_set<std::int64_t> values;
    bool test(const RecordAccess& record) const override
    {
        // Gives the same answer as an OR of Equal IntegerTests on this field, with one hash
        // look-up instead of one comparison per value; a blank field matches nothing.
        return !record.isBlank(field) && values.count(record.integer(field)) != 0;
    }
};

class TextSetTest : public FilterTest {
public:
    int field = 0;
    QSet<QString> values;
    bool test(const RecordAccess& record) const override
    {
        // A blank field is looked up as the empty text, the same as an Equal TextTest would
        // compare it.
        return values.contains(record.isBlank(field) ? QString() : record.text(field));
    }
};

// Walks a FilterNode tree once against a fixed field list and throws FilterError at the first
// unusable node; tests built so far are freed as the exception unwinds.
class Compiler {
public:
    // Holds a reference to the field list, so the list must outlive the Compiler.
    explicit Compiler(const FieldList& fields) : fields_(fields) {}

    std::unique_ptr<FilterTest> compile(const FilterNode& node)
    {
        switch (node.kind) {
        case FilterNode::Kind::And: {
            auto test = std::make_unique<AndTest>();
            for (const auto& child : node.children)
                test->parts.push_back(compile(*child));
            return test;
        }
        case FilterNode::Kind::Or:
            return compileOr(node);
        case FilterNode::Kind::Not: {
            auto test = std::make_unique<NotTest>();
            // The parser gives a Not node exactly one child, the factor after NOT.
            test->part = compile(*node.children.front());
            return test;
        }
        case FilterNode::Kind::LogicalField: {
            int field = resolve(node);
            // A bare field name is allowed only on logical fields; "Qty" alone on an integer field
            // is an error, not a test for nonzero.
            if (fields_.at(field).kind != FieldKind::Logical)
                throw FilterError(DataSetErrorCode::FilterField,
                                  QStringLiteral("Field %1 is not a logical field and needs a comparison")
                                      .arg(fields_.at(field).name),
                                  node.position);
            auto test = std::make_unique<LogicalTest>();
            test->field = field;
            return test;
        }
        case FilterNode::Kind::Compare:
            return compileCompare(node);
        }
        // Reached only for a node kind outside the enum.
        return nullptr;
    }

    // Field numbers in the order resolve first meets them, without repeats; Filter::compile moves
    // it into the filter.
    std::vector<int> fieldsUsed;

private:
    int resolve(const FilterNode& node)
    {
        // A negative index from the field list means the name is unknown and ends the compile.
        int field = fields_.indexOf(node.field);
        if (field < 0)
            throw FilterError(DataSetErrorCode::FilterField,
                              QStringLiteral("Field %1 not found").arg(node.field), node.position);
        // A linear search keeps the list free of repeats, so "A = 1 OR A = 2" records A once.
        if (std::find(fieldsUsed.begin(), fieldsUsed.end(), field) == fieldsUsed.end())
            fieldsUsed.push_back(field);
        return field;
    }

    [[noreturn]] void misfit(const FilterNode& node, const QString& why)
    {
        // Reports the field, the literal as written (quoted again when it was a string) and the
        // reason, at the node's position.
        throw FilterError(DataSetErrorCode::FilterValue,
                          QStringLiteral("Field %1 cannot be compared with %2: %3")
                              .arg(node.field,
                                   node.literal.kind == FilterLiteral::Kind::String
                                       ? QStringLiteral("'%1'").arg(node.literal.text)
                                       : node.literal.text,
                                   why),
                          node.position);
    }

    std::unique_ptr<FilterTest> compileCompare(const FilterNode& node)
    {
        int field = resolve(node);
        const FilterLiteral& literal = node.literal;
        bool isString = literal.kind == FilterLiteral::Kind::String;
        switch (fields_.at(field).kind) {
        case FieldKind::Text: {
            if (!isString)
                misfit(node, QStringLiteral("a text field needs a quoted text"));
            auto test = std::make_unique<TextTest>();
            test->field = field;
            test->op = node.op;
            // The literal loses its trailing spaces here, so 'abc  ' compares as 'abc'.
            test->value = withoutTrailingBlanks(literal.text);
            return test;
        }
        case FieldKind::Integer:
        case FieldKind::Float: {
            if (isString)
                misfit(node, QStringLiteral("a number field needs a number"));
            // Only a literal written without a point and compared with an Integer field gets the
            // exact 64-bit test; "Qty = 5.0", or any literal on a Float field, compares as double.
            if (literal.integral && fields_.at(field).kind == FieldKind::Integer) {
                auto test = std::make_unique<IntegerTest>();
                test->field = field;
                test->op = node.op;
                test->value = literal.integer;
                return test;
            }
            auto test = std::make_unique<NumberTest>();
            test->field = field;
            test->op = node.op;
            test->value = literal.number;
            return test;
        }
        case FieldKind::Date: {
            if (!isString)
                misfit(node, QStringLiteral("a date is written in quotes as M/D/YYYY"));
            auto test = std::make_unique<DateTest>();
            test->field = field;
            test->op = node.op;
            // '' or a text of only spaces is the blank-date literal; the test keeps its invalid
            // value and only = or <> is let through.
            if (literal.text.trimmed().isEmpty()) {
                if (node.op != CompareOp::Equal && node.op != CompareOp::NotEqual)
                    misfit(node, QStringLiteral("a blank date allows only = and <>"));
                return test;
            }
            test->value = parseShortDate(literal.text);
            if (!test->value.isValid())
                misfit(node, QStringLiteral("not a date of the form M/D/YYYY"));
            return test;
        }
        case FieldKind::Logical: {
            // 'T' and 'F' (and true/false as words) are how logical values were written in filter texts.
            QString value = literal.text.trimmed().toUpper();
            bool wanted;
            // The literal is trimmed and uppercased first, so ' t ', 'y' and 'True' are all
            // accepted; a number literal is refused.
            if (isString && (value == u"T" || value == u"Y" || value == u"TRUE"))
                wanted = true;
            else if (isString && (value == u"F" || value == u"N" || value == u"FALSE"))
                wanted = false;
            else
                misfit(node, QStringLiteral("a logical field takes 'T' or 'F'"));
            if (node.op != CompareOp::Equal && node.op != CompareOp::NotEqual)
                misfit(node, QStringLiteral("a logical field allows only = and <>"));
            auto logical = std::make_unique<LogicalTest>();
            logical->field = field;
            // Equal with true, or <> with false, needs the plain test; the other two need a
            // negation, e.g. "Paid = 'F'" has wanted false and op Equal, so a NotTest wraps the
            // LogicalTest.
            if (wanted == (node.op == CompareOp::Equal))
                return logical;
            auto negated = std::make_unique<NotTest>();
            negated->part = std::move(logical);
            return negated;
        }
        case FieldKind::Memo:
        case FieldKind::Binary:
            break;
        }
        throw FilterError(DataSetErrorCode::FilterField,
                          QStringLiteral("Field %1 is a memo or binary field and cannot be filtered on")
                              .arg(fields_.at(field).name),
                          node.position);
    }

    // Collects the leaves of nested Or nodes, which arise when a parenthesised OR is itself a term
    // of an OR, so "(A = 1 OR A = 2) OR A = 3" gives three terms.
    static void flattenOr(const FilterNode& node, std::vector<const FilterNode*>& terms)
    {
        for (const auto& child : node.children) {
            if (child->kind == FilterNode::Kind::Or)
                flattenOr(*child, terms);
            else
                terms.push_back(child.get());
        }
    }

    std::unique_ptr<FilterTest> compileOr(const FilterNode& node)
    {
        std::vector<const FilterNode*> terms;
        flattenOr(node, terms);
        auto test = std::make_unique<OrTest>();
        std::vector<std::unique_ptr<IntegerSetTest>> integerSets;
        std::vector<std::unique_ptr<TextSetTest>> textSets;
        for (const FilterNode* term : terms) {
            std::unique_ptr<FilterTest> compiled = compile(*term);
            // Only IntegerTest and TextTest with Equal join a field's group; the compiled test is
            // then dropped and just its value kept.
            if (auto* integer = dynamic_cast<IntegerTest*>(compiled.get());
                integer && integer->op == CompareOp::Equal) {
                auto it = std::find_if(integerSets.begin(), integerSets.end(),
                                       [&](const auto& set) { return set->field == integer->field; });
                if (it == integerSets.end()) {
                    integerSets.push_back(std::make_unique<IntegerSetTest>());
                    integerSets.back()->field = integer->field;
                    it = integerSets.end() - 1;
                }
                (*it)->values.insert(integer->value);
                continue;
            }
            if (auto* text = dynamic_cast<TextTest*>(compiled.get()); text && text->op == CompareOp::Equal) {
                auto it = std::find_if(textSets.begin(), textSets.end(),
                                       [&](const auto& set) { return set->field == text->field; });
                if (it == textSets.end()) {
                    textSets.push_back(std::make_unique<TextSetTest>());
                    textSets.back()->field = text->field;
                    it = textSets.end() - 1;
                }
                (*it)->values.insert(text->value);
                continue;
            }
            // Terms that cannot join a group, such as NumberTest, DateTest or nested tests, stay
            // ahead of all grouped ones; the order does not change an OR's result.
            test->parts.push_back(std::move(compiled));
        }
        // Groups with at least minimumSetTerms distinct values become one set test; smaller ones
        // are turned back into single tests whose op keeps its Equal default. Repeats are gone by
        // then, so "A = 1 OR A = 1 OR A = 2 OR A = 3" has three values and stays three
        // comparisons.
        for (auto& set : integerSets) {
            if (static_cast<size_t>(set->values.size()) >= minimumSetTerms) {
                test->parts.push_back(std::move(set));
                continue;
            }
            for (std::int64_t value : set->values) {
                auto single = std::make_unique<IntegerTest>();
                single->field = set->field;
                single->value = value;
                test->parts.push_back(std::move(single));
            }
        }
        for (auto& set : textSets) {
            if (static_cast<size_t>(set->values.size()) >= minimumSetTerms) {
                test->parts.push_back(std::move(set));
                continue;
            }
            // std::as_const keeps the iteration on the QSet's const side, so the loop does not
            // detach it.
            for (const QString& value : std::as_const(set->values)) {
                auto single = std::make_unique<TextTest>();
                single->field = set->field;
                single->value = value;
                test->parts.push_back(std::move(single));
            }
        }
        // When everything folds into one test, e.g. five equalities on one field, the OR wrapper
        // is dropped and that test returned alone.
        if (test->parts.size() == 1)
            return std::move(test->parts.front());
        return test;
    }

    const FieldList& fields_;
};

} // namespace

Filter::Filter() = default;
Filter::~Filter() = default;
Filter::Filter(Filter&&) noexcept = default;
Filter& Filter::operator=(Filter&&) noexcept = default;

Filter Filter::compile(const QString& text, const FieldList& fields)
{
    Filter filter;
    // The text is kept even when it yields no tree, so text() returns a blank filter as given.
    filter.text_ = text;
    auto tree = parseFilter(text);
    // A text of only whitespace parses to no tree and gives the empty filter.
    if (!tree)
        return filter;
    Compiler compiler(fields);
    filter.test_ = compiler.compile(*tree);
    filter.fieldsUsed_ = std::move(compiler.fieldsUsed);
    return filter;
}

bool Filter::matches(const RecordAccess& record) const
{
    // No test means the empty filter, which matches every record.
    return !test_ || test_->test(record);
}

QDate parseShortDate(const QString& text)
{
    // Built once; takes one or two digits for month and day, exactly four for the year, and allows
    // whitespace around the whole.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // Captures are month, day, year in that order; QDate rejects impossible days, so "2/30/2024"
    // gives an invalid date while "3/7/2024" gives March 7, 2024.
    return QDate(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
}

QString shortDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    // No leading zeros are written: March 7, 2024 becomes 3/7/2024, which parseShortDate reads
    // back.
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

} // namespace costrel::dataset
