/*
 * Reads a filter text into a FilterNode tree. Lexer cuts the text into tokens on demand and Parser
 * pulls them one at a time, keeping one token of look-ahead in current_; OR binds loosest, then
 * AND, then NOT, parentheses and single comparisons. Comparisons are stored with the field on the
 * left, and number literals carry a double and, when written without a point, an exact integer.
 * Every failure is a FilterError holding the 0-based position where reading stopped.
 */
#include "platform/dataset/filter_expression.h"

#include "platform/dataset/dataset_error.h"

namespace costrel::dataset {

namespace {

// Deeper nesting than this is no filter the program builds; refusing it keeps the parser's stack small.
constexpr int maxDepth = 200;
// Enough for any id or amount while still exact in 64 bits.
constexpr int maxIntegerDigits = 18;

// End is what the Lexer returns once the text is used up, so every token stream finishes with End.
enum class TokenKind { End, Identifier, Number, String, Op, LeftParen, RightParen, And, Or, Not };

// position is the 0-based offset of the token's first character after blanks; text holds the name,
// the number as written or the unquoted string; op is set only for Op tokens.
struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    CompareOp op = CompareOp::Equal;
    int position = 0;
};

// ASCII letters and underscore only; a name starting with an accented letter is rejected as an
// unexpected character.
bool isIdentifierStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

class Lexer {
public:
    // Keeps a reference to the text, so the text must outlive the Lexer.
    explicit Lexer(const QString& text) : text_(text) {}

    Token next()
    {
        // QChar::isSpace, so tabs and newlines separate tokens too.
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
        Token token;
        token.position = static_cast<int>(pos_);
        if (pos_ >= text_.size())
            return token;
        QChar c = text_[pos_];
        if (c == u'(' || c == u')') {
            ++pos_;
            token.kind = c == u'(' ? TokenKind::LeftParen : TokenKind::RightParen;
            return token;
        }
        // Either quote character opens a string; the other kind inside it is an ordinary
        // character, so "it's" needs no doubling.
        if (c == u'\'' || c == u'"')
            return readString(token, c);
        // A sign or point starts a number only when a digit or point follows at once: "-5" and
        // ".5" are numbers, while "- 5" reaches the operator branch and is rejected.
        if (isDigit(c) || ((c == u'-' || c == u'+' || c == u'.') && pos_ + 1 < text_.size() &&
                           (isDigit(text_[pos_ + 1]) || text_[pos_ + 1] == u'.')))
            return readNumber(token);
        if (isIdentifierStart(c)) {
            qsizetype start = pos_;
            while (pos_ < text_.size() && isIdentifierPart(text_[pos_]))
                ++pos_;
            token.text = text_.mid(start, pos_ - start);
            QString upper = token.text.toUpper();
            // Keywords match in any case, so "and", "Or" and "NOT" all work, and no field with
            // such a name can be used.
            if (upper == u"AND")
                token.kind = TokenKind::And;
            else if (upper == u"OR")
                token.kind = TokenKind::Or;
            else if (upper == u"NOT")
                token.kind = TokenKind::Not;
            else
                token.kind = TokenKind::Identifier;
            return token;
        }
        // Anything else must be a comparison; two-character forms are tried first, so "<=" is one
        // token and "><" is Greater followed by Less.
        token.kind = TokenKind::Op;
        if (c == u'=') {
            ++pos_;
            token.op = CompareOp::Equal;
        } else if (c == u'<' || c == u'>') {
            ++pos_;
            QChar n = pos_ < text_.size() ? text_[pos_] : QChar();
            if (c == u'<' && n == u'>') {
                ++pos_;
                token.op = CompareOp::NotEqual;
            } else if (n == u'=') {
                ++pos_;
                token.op = c == u'<' ? CompareOp::LessOrEqual : CompareOp::GreaterOrEqual;
            } else {
                token.op = c == u'<' ? CompareOp::Less : CompareOp::Greater;
            }
        } else {
            // The message counts from 1 while the stored position counts from 0.
            throw FilterError(DataSetErrorCode::FilterSyntax,
                              QStringLiteral("Unexpected character '%1' at position %2").arg(c).arg(pos_ + 1),
                              static_cast<int>(pos_));
        }
        return token;
    }

private:
    Token readString(Token& token, QChar quote)
    {
        ++pos_;
        QString value;
        while (true) {
            // Running off the end reports the opening quote's position, not the end of the text.
            if (pos_ >= text_.size())
                throw FilterError(DataSetErrorCode::FilterSyntax,
                                  QStringLiteral("Text starting at position %1 has no closing quote")
                                      .arg(token.position + 1),
                                  token.position);
            QChar c = text_[pos_++];
            if (c == quote) {
                // A doubled quote stands for one quote character: 'O''Brien' reads as O'Brien.
                if (pos_ < text_.size() && text_[pos_] == quote) {
                    value += quote;
                    ++pos_;
                    continue;
                }
                break;
            }
            value += c;
        }
        token.kind = TokenKind::String;
        token.text = value;
        return token;
    }

    Token readNumber(Token& token)
    {
        qsizetype start = pos_;
        if (text_[pos_] == u'-' || text_[pos_] == u'+')
            ++pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'.') {
            ++pos_;
            while (pos_ < text_.size() && isDigit(text_[pos_]))
                ++pos_;
        }
        // A letter, digit or underscore right after the number is an error, so "12ab" and "1e5"
        // are refused; there is no exponent form.
        if (pos_ < text_.size() && isIdentifierPart(text_[pos_]))
            throw FilterError(DataSetErrorCode::FilterSyntax,
                              QStringLiteral("Malformed number at position %1").arg(start + 1),
                              static_cast<int>(start));
        token.kind = TokenKind::Number;
        token.text = text_.mid(start, pos_ - start);
        return token;
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

// Identifiers, numbers and keywords are shown with their text in quotes.
QString describe(const Token& token)
{
    switch (token.kind) {
    case TokenKind::End:
        return QStringLiteral("end of filter");
    case TokenKind::String:
        return QStringLiteral("text '%1'").arg(token.text);
    case TokenKind::Op:
        return QStringLiteral("comparison");
    case TokenKind::LeftParen:
        return QStringLiteral("'('");
    case TokenKind::RightParen:
        return QStringLiteral("')'");
    default:
        return QStringLiteral("'%1'").arg(token.text);
    }
}

// String tokens keep their text untouched; number tokens always get a double and, when written
// without a point, a 64-bit integer too.
FilterLiteral makeLiteral(const Token& token)
{
    FilterLiteral literal;
    literal.text = token.text;
    if (token.kind == TokenKind::String) {
        literal.kind = FilterLiteral::Kind::String;
        return literal;
    }
    literal.kind = FilterLiteral::Kind::Number;
    bool ok = false;
    // Fails for a token that has a sign or point but no digits, such as "-.".
    literal.number = token.text.toDouble(&ok);
    if (!ok)
        throw FilterError(
            DataSetErrorCode::FilterSyntax,
            QStringLiteral("Malformed number %1 at position %2").arg(token.text).arg(token.position + 1),
            token.position);
    if (!token.text.contains(u'.')) {
        QString digits = token.text;
        if (digits.startsWith(u'-') || digits.startsWith(u'+'))
            digits.remove(0, 1);
        // Sign and leading zeros do not count toward the limit, so "-000123" counts as three
        // digits; at least one digit is kept, so "0" stays "0".
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        // Eighteen digits always fit a signed 64-bit integer, so toLongLong cannot overflow once
        // this check passes.
        if (digits.size() > maxIntegerDigits)
            throw FilterError(DataSetErrorCode::FilterValue,
                              QStringLiteral("Number %1 at position %2 has too many digits")
                                  .arg(token.text)
                                  .arg(token.position + 1),
                              token.position);
        // "5.0" leaves integral false, so it is compared as a double even on an integer field.
        literal.integral = true;
        literal.integer = token.text.toLongLong(&ok);
    }
    return literal;
}

// Used when the value comes first: "5 < Qty" is stored as "Qty > 5"; = and <> are unchanged.
CompareOp mirrored(CompareOp op)
{
    switch (op) {
    case CompareOp::Less:
        return CompareOp::Greater;
    case CompareOp::Greater:
        return CompareOp::Less;
    case CompareOp::LessOrEqual:
        return CompareOp::GreaterOrEqual;
    case CompareOp::GreaterOrEqual:
        return CompareOp::LessOrEqual;
    default:
        return op;
    }
}

class Parser {
public:
    // Reads the first token at once, so a lexer error in it is thrown from the constructor.
    explicit Parser(const QString& text) : lexer_(text) { advance(); }

    std::unique_ptr<FilterNode> parseAll()
    {
        // An empty or blank text yields no tree rather than an error.
        if (current_.kind == TokenKind::End)
            return nullptr;
        auto node = expression(0);
        // Anything left after a complete expression is an error, e.g. the ')' in "A = 1)".
        if (current_.kind != TokenKind::End)
            fail(QStringLiteral("Unexpected %1 at position %2")
                     .arg(describe(current_))
                     .arg(current_.position + 1));
        return node;
    }

private:
    void advance() { current_ = lexer_.next(); }

    [[noreturn]] void fail(const QString& message) const
    {
        throw FilterError(DataSetErrorCode::FilterSyntax, message, current_.position);
    }

    void checkDepth(int depth) const
    {
        if (depth > maxDepth)
            fail(QStringLiteral("Filter is nested too deeply at position %1").arg(current_.position + 1));
    }

    std::unique_ptr<FilterNode> expression(int depth)
    {
        return chain(depth, TokenKind::Or, FilterNode::Kind::Or);
    }

    // Long OR chains are read in a loop, not by recursion, so thousands of terms cost no stack.
    std::unique_ptr<FilterNode> chain(int depth, TokenKind separator, FilterNode::Kind kind)
    {
        // The node takes the position of its first term's first token.
        int position = current_.position;
        // At OR level each term is an AND chain and at AND level each term is a factor, which
        // gives AND precedence: "A OR B AND C" is A OR (B AND C).
        auto first = kind == FilterNode::Kind::Or ? chain(depth, TokenKind::And, FilterNode::Kind::And)
                                                  : factor(depth);
        // A single term is returned as is, so no one-child And or Or node is built.
        if (current_.kind != separator)
            return first;
        auto node = std::make_unique<FilterNode>();
        node->kind = kind;
        node->position = position;
        node->children.push_back(std::move(first));
        while (current_.kind == separator) {
            advance();
            node->children.push_back(kind == FilterNode::Kind::Or
                                         ? chain(depth, TokenKind::And, FilterNode::Kind::And)
                                         : factor(depth));
        }
        return node;
    }

    std::unique_ptr<FilterNode> factor(int depth)
    {
        // Depth grows only through NOT and parentheses, so a long flat chain never trips the
        // limit, while more than maxDepth nested groups do.
        checkDepth(depth);
        int position = current_.position;
        switch (current_.kind) {
        case TokenKind::Not: {
            advance();
            auto node = std::make_unique<FilterNode>();
            node->kind = FilterNode::Kind::Not;
            node->position = position;
            // NOT takes one factor, so "NOT A = 1 AND B" is (NOT A = 1) AND B, and "NOT NOT X"
            // nests two Not nodes.
            node->children.push_back(factor(depth + 1));
            return node;
        }
        case TokenKind::LeftParen: {
            advance();
            auto inner = expression(depth + 1);
            if (current_.kind != TokenKind::RightParen)
                fail(QStringLiteral("Expected ')' but found %1 at position %2")
                         .arg(describe(current_))
                         .arg(current_.position + 1));
            advance();
            // The inner node is returned without a wrapper; parentheses leave no node of their
            // own.
            return inner;
        }
        case TokenKind::Identifier: {
            Token field = current_;
            advance();
            // A name not followed by a comparison is a bare logical test whatever comes next; the
            // compiler checks that the field is logical.
            if (current_.kind != TokenKind::Op) {
                auto node = std::make_unique<FilterNode>();
                node->kind = FilterNode::Kind::LogicalField;
                node->field = field.text;
                node->position = position;
                return node;
            }
            CompareOp op = current_.op;
            advance();
            if (current_.kind != TokenKind::Number && current_.kind != TokenKind::String)
                fail(QStringLiteral(
                         "Expected a value after the comparison with %1 but found %2 at position %3")
                         .arg(field.text, describe(current_))
                         .arg(current_.position + 1));
            auto node = std::make_unique<FilterNode>();
            node->kind = FilterNode::Kind::Compare;
            node->field = field.text;
            node->op = op;
            node->literal = makeLiteral(current_);
            node->position = position;
            advance();
            return node;
        }
        case TokenKind::Number:
        case TokenKind::String: {
            // Value-first form such as "5 < Qty"; the literal is converted before the operator and
            // field are checked.
            FilterLiteral literal = makeLiteral(current_);
            advance();
            if (current_.kind != TokenKind::Op)
                fail(QStringLiteral("Expected a comparison after a value but found %1 at position %2")
                         .arg(describe(current_))
                         .arg(current_.position + 1));
            CompareOp op = current_.op;
            advance();
            if (current_.kind != TokenKind::Identifier)
                fail(QStringLiteral("Expected a field name but found %1 at position %2")
                         .arg(describe(current_))
                         .arg(current_.position + 1));
            auto node = std::make_unique<FilterNode>();
            node->kind = FilterNode::Kind::Compare;
            node->field = current_.text;
            node->op = mirrored(op);
            node->literal = literal;
            node->position = position;
            advance();
            return node;
        }
        default:
            fail(QStringLiteral("Unexpected %1 at position %2")
                     .arg(describe(current_))
                     .arg(current_.position + 1));
        }
    }

    Lexer lexer_;
    // The single look-ahead token; each parse step inspects it and calls advance() once it is
    // consumed.
    Token current_;
};

} // namespace

std::unique_ptr<FilterNode> parseFilter(const QString& text)
{
    Parser parser(text);
    return parser.parseAll();
}

} // namespace costrel::dataset
