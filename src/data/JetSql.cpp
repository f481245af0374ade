// Jet SQL -> SQLite. Three stages: a tokenizer (strings, [names], #dates#, :params,
// numbers, identifiers, operators), a tree of parenthesised groups and calls, and an
// emitter. Expressions between clause keywords, commas and comparison operators are
// parsed with Jet's operator precedence so that '&', '+', '-', '/', '\', Mod and '^'
// keep Jet's meaning (Null-as-empty concatenation, date arithmetic, real division).
#include "data/JetSql.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <optional>
#include <unordered_map>

namespace JetSql {
namespace detail {
// The connection whose schema answers "which table owns this column" (set by registerFunctions).
sqlite3 *schemaConnection = nullptr;
// The same question on PostgreSQL (set by the connection).
JetSql::CatalogLookup pgCatalog;
}
}

namespace {

// Every translation error leaves through here as a JetSqlError whose message starts with "Jet SQL:
// ", for example "Jet SQL: empty statement". Because it never returns, checks like `if (x < 0)
// bad();` need no return value after them, and the translation in progress is abandoned.
// translateCached then stores nothing for that text.
[[noreturn]] void fail(const QString &what) { throw JetSqlError(QStringLiteral("Jet SQL: %1").arg(what)); }

// ---------------------------------------------------------------- tokens

enum class T { Ident, QIdent, String, Number, Date, Param, Op };

// One lexical unit. Quotes, brackets, backticks and # marks are already removed from text, so
// later stages add quoting back from the type alone. A [name] and a `name` both become QIdent and
// cannot be told apart afterwards.
struct Tok {
    T type;
    QString text; // Ident/Number/Op: as written; QIdent: the name; String: content; Date: ISO text; Param: name
};

// Any code unit at or above 0x80 counts as a name character. Non-ASCII letters and symbols can
// therefore start or continue a name. identChar also allows digits, but only after the first
// character.
bool identStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool identChar(QChar c) { return identStart(c) || c.isDigit(); }

// Zero-pads each field: year to four digits, the rest to two. The parts (7, 3, 5, 9, 4, 0, true)
// give "0007-03-05 09:04:00". Without withTime only the "yyyy-MM-dd" part is built, and the time
// arguments are ignored.
QString isoDate(int y, int m, int d, int hh, int mi, int ss, bool withTime)
{
    QString s = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
    if (withTime)
        s += QStringLiteral(" %1:%2:%3").arg(hh, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(ss, 2, 10, QLatin1Char('0'));
    return s;
}

// Reads a run of digits; returns -1 when none.
int readInt(const QString &s, int &i, int maxDigits = 4)
{
    // Consumes at most maxDigits digits. If a digit still follows at the limit, the run is too
    // long and -1 is returned instead of being split. With the limit 2, "123" fails, while "12:"
    // gives 12 and leaves i on the ':'. With no digit at all, i is unchanged and -1 is returned.
    int v = 0, n = 0;
    while (i < s.size() && s[i].isDigit() && n < maxDigits) {
        v = v * 10 + s[i].digitValue();
        ++i, ++n;
    }
    if (i < s.size() && s[i].isDigit())
        return -1;
    return n ? v : -1;
}

// The text between #...#: yyyy-M-d or yyyy/M/d, US M/d/yyyy, optional time H:m[:s] [AM|PM],
// or a time alone (Jet's day zero, 1899-12-30).
QString parseDateLiteral(const QString &raw)
{
    // Walks s once with the cursor i. It reads a first number, an optional date part, then a time
    // part unless the text ends after the date. Every malformed shape throws through bad(), which
    // quotes the raw text between the # marks.
    const QString s = raw.trimmed();
    int i = 0;
    // Jet's day zero is the default, so a literal that is only a time, such as "#9:30#", is
    // returned as "1899-12-30 09:30:00".
    int y = 1899, m = 12, d = 30;
    bool haveDate = false;
    auto bad = [&]() -> QString { fail(QStringLiteral("date literal #%1#").arg(raw)); };
    auto skipSpaces = [&] { while (i < s.size() && s[i] == u' ') ++i; };
    int a = readInt(s, i);
    if (a < 0)
        bad();
    // Both separators must be the same character. "3/4-5" fails at the second separator, while
    // "3/4/5" and "3-4-5" are both read.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'/')) {
        const QChar sep = s[i++];
        const int b = readInt(s, i, 2);
        if (b < 0 || i >= s.size() || s[i] != sep)
            bad();
        ++i;
        const int start = i;
        const int c = readInt(s, i);
        if (c < 0)
            bad();
        // The first part is a year when it is 100 or more. The last part is a year when it is four
        // digits long. Otherwise the order is month/day with a two-digit year: below 30 adds 2000
        // and the rest adds 1900. For example, last parts 29 and 30 give 2029 and 1930.
        if (start + 4 == i || a >= 100) { // year first unless the last part has four digits
            if (a >= 100) { y = a; m = b; d = c; }
            else { m = a; d = b; y = c; }
        } else {
            if (i - start == 4) { m = a; d = b; y = c; }
            else { m = a; d = b; y = c < 30 ? 2000 + c : 1900 + c; }
        }
        haveDate = true;
        // After the date, spaces are skipped. If the text ends there, a date-only value is
        // returned with no time. QDate rejects impossible days, so month 2 day 30 fails.
        skipSpaces();
        a = -1;
        if (i < s.size())
            a = readInt(s, i, 2);
        else {
            if (!QDate(y, m, d).isValid())
                bad();
            return isoDate(y, m, d, 0, 0, 0, false);
        }
        if (a < 0)
            bad();
    }
    // time part: a is the hour
    if (i >= s.size() || s[i] != u':')
        bad();
    ++i;
    const int mi = readInt(s, i, 2);
    int ss = 0;
    if (mi < 0)
        bad();
    // The seconds are optional and stay 0 when missing. "9:30" becomes 09:30:00.
    if (i < s.size() && s[i] == u':') {
        ++i;
        ss = readInt(s, i, 2);
        if (ss < 0)
            bad();
    }
    skipSpaces();
    int hh = a;
    // Everything after the time, upper-cased, must be empty or exactly AM or PM. "9:30 pm" is
    // accepted; "9:30 x" fails.
    const QString rest = s.mid(i).toUpper();
    if (rest == QLatin1String("AM") || rest == QLatin1String("PM")) {
        if (hh < 1 || hh > 12)
            bad();
        // The hour is folded into 24-hour form. 12 AM gives 0, 12 PM stays 12, and 3 PM gives 15.
        // An hour of 0 or 13 with AM/PM was rejected just above.
        hh = hh % 12 + (rest == QLatin1String("PM") ? 12 : 0);
    } else if (!rest.isEmpty())
        bad();
    // Range checks on the assembled value. QDate validity covers month lengths and leap years, so
    // 2/29 is accepted only in a leap year.
    if (!QDate(y, m, d).isValid() || hh > 23 || mi > 59 || ss > 59)
        bad();
    Q_UNUSED(haveDate);
    return isoDate(y, m, d, hh, mi, ss, true);
}

// A single left-to-right pass. The order of the checks matters: quoted forms come first, so their
// contents are never scanned as operators. Numbers come before identifiers, and two-character
// operators before one-character ones. Characters outside every rule throw. Whitespace only
// separates tokens and is never kept.
std::vector<Tok> tokenize(const QString &s)
{
    std::vector<Tok> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        // Both ' and " open a string, and only the same character closes it. A doubled closing
        // character stands for one copy, so 'it''s' gives the text it's. quoteString doubles it
        // again on output.
        if (c == u'\'' || c == u'"') { // strings; the quote doubled inside stands for itself
            QString text;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("unterminated string literal"));
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) { text += c; j += 2; continue; }
                    break;
                }
                text += s[j++];
            }
            out.push_back({T::String, text});
            i = j + 1;
            continue;
        }
        // The first ']' closes the name, so a bracketed name cannot contain ']'. "[]" is rejected
        // as empty.
        if (c == u'[') {
            const int j = int(s.indexOf(u']', i + 1));
            if (j < 0)
                fail(QStringLiteral("unterminated [name]"));
            const QString name = s.mid(i + 1, j - i - 1);
            if (name.isEmpty())
                fail(QStringLiteral("empty [name]"));
            out.push_back({T::QIdent, name});
            i = j + 1;
            continue;
        }
        // Backtick names follow the same rule as brackets. An empty `` is refused by the j == i +
        // 1 test, with the unterminated message.
        if (c == u'`') {
            const int j = int(s.indexOf(u'`', i + 1));
            if (j < 0 || j == i + 1)
                fail(QStringLiteral("unterminated `name`"));
            out.push_back({T::QIdent, s.mid(i + 1, j - i - 1)});
            i = j + 1;
            continue;
        }
        // Everything up to the next '#' goes to parseDateLiteral. The token keeps only the ISO
        // text, so all later stages see dates as normalised text.
        if (c == u'#') {
            const int j = int(s.indexOf(u'#', i + 1));
            if (j < 0)
                fail(QStringLiteral("unterminated #date# literal"));
            out.push_back({T::Date, parseDateLiteral(s.mid(i + 1, j - i - 1))});
            i = j + 1;
            continue;
        }
        // A '.' right after a name or ')' is a qualifier dot, not the start of a number. In "T.5"
        // this makes T, '.' and 5 instead of T and .5.
        const bool afterName = !out.empty() && (out.back().type == T::Ident || out.back().type == T::QIdent
                                                 || (out.back().type == T::Op && out.back().text == QLatin1String(")")));
        // Numbers are digits, an optional fraction and an exponent only when digits follow it.
        // "2.5E+3" is one token. In "1e" the e is not consumed, and the check below then rejects
        // it as a malformed number.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit() && !afterName)) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') { ++j; while (j < n && s[j].isDigit()) ++j; }
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit()) ++k;
                    j = k;
                }
            }
            // A letter, digit or underscore glued to a number is refused, and the message includes
            // that character. "12abc" reports "12a".
            if (j < n && identChar(s[j]))
                fail(QStringLiteral("malformed number '%1'").arg(s.mid(i, j - i + 1)));
            out.push_back({T::Number, s.mid(i, j - i)});
            i = j;
            continue;
        }
        // A name may also be "@@" followed by a name, kept with both @ signs for node() to handle.
        // A single trailing '$' is absorbed, so Left$ is one identifier.
        if (identStart(c) || (c == u'@' && i + 2 < n && s[i + 1] == u'@' && identStart(s[i + 2]))) {
            int j = c == u'@' ? i + 2 : i;
            while (j < n && identChar(s[j])) ++j;
            if (j < n && s[j] == u'$') ++j; // Left$, Mid$ ...
            out.push_back({T::Ident, s.mid(i, j - i)});
            i = j;
            continue;
        }
        // ":name" becomes a Param token holding only the name. node() later emits '?' and records
        // the name. A lone ':' fails.
        if (c == u':') {
            int j = i + 1;
            while (j < n && identChar(s[j])) ++j;
            if (j == i + 1)
                fail(QStringLiteral("':' without a parameter name"));
            out.push_back({T::Param, s.mid(i + 1, j - i - 1)});
            i = j;
            continue;
        }
        // The two-character operators are tried first, so "<=" is not split into "<" and "=".
        static const QString two[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("!=")};
        bool done = false;
        for (const QString &op : two) {
            if (s.mid(i, 2) == op) {
                out.push_back({T::Op, op});
                i += 2;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // The accepted one-character operators. '?' and '!' are missing from this set on purpose,
        // so they reach the specific errors below instead of the generic one.
        if (QStringLiteral("=<>(),.;+-*/\\^&").contains(c)) {
            out.push_back({T::Op, QString(c)});
            ++i;
            continue;
        }
        if (c == u'?')
            fail(QStringLiteral("positional parameter '?' (use :name)"));
        if (c == u'!')
            fail(QStringLiteral("'!' operator"));
        fail(QStringLiteral("character '%1'").arg(c));
    }
    return out;
}

// ---------------------------------------------------------------- tree

struct Node {
    // A Call reuses tok for the function name and kids for the items between its parentheses,
    // commas included. splitCommas separates the arguments later.
    enum Kind { Leaf, Group, Call } kind = Leaf;
    Tok tok{T::Op, QString()}; // Leaf: the token; Call: the function name
    std::vector<Node> kids;    // Group / Call: the items inside the parentheses
};

using Items = std::vector<Node>;

// Only Leaf nodes match. A Group or Call never counts as an operator or keyword, and neither does
// a bracketed name.
bool isOp(const Node &n, const char *op) { return n.kind == Node::Leaf && n.tok.type == T::Op && n.tok.text == QLatin1String(op); }
// Compares Ident tokens without regard to case. "Select" and "SELECT" both match, but the QIdent
// [select] never does.
bool isKw(const Node &n, const char *kw)
{
    return n.kind == Node::Leaf && n.tok.type == T::Ident && n.tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

// Built once, on first use, as lower-case words. Membership makes an Ident a clause boundary in
// seq. It also stops buildTree from turning "word(" into a call, and stops collectTables and
// nameText from taking the word as a table or column name.
const QSet<QString> &keywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char *w : {"select", "distinct", "distinctrow", "all", "top", "percent", "from", "where", "and", "or", "not", "on",
                              "as", "set", "group", "by", "order", "having", "join", "inner", "outer", "left", "right", "full",
                              "cross", "union", "in", "like", "between", "is", "exists", "values", "into", "insert", "update",
                              "delete", "asc", "desc", "case", "when", "then", "else", "end", "escape", "limit", "create", "table",
                              "index", "drop", "alter", "add", "column", "primary", "key", "unique", "default", "constraint",
                              "with", "transform", "pivot", "parameters", "xor", "eqv", "imp", "mod", "collate", "except",
                              "intersect", "using", "natural"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

// Lower-cases before the lookup, since the set holds only lower-case words.
bool isKeyword(const Node &n)
{
    return n.kind == Node::Leaf && n.tok.type == T::Ident && keywords().contains(n.tok.text.toLower());
}

// Recursive descent over parentheses, with i shared across levels and advanced past every consumed
// token. A ')' ends a nested level. At top level it is an error, and so is reaching the end while
// nested, so every '(' pairs with a ')'.
Items buildTree(const std::vector<Tok> &toks, size_t &i, bool nested)
{
    Items out;
    while (i < toks.size()) {
        const Tok &t = toks[i];
        if (t.type == T::Op && t.text == QLatin1String(")")) {
            if (!nested)
                fail(QStringLiteral("unbalanced ')'"));
            ++i;
            return out;
        }
        if (t.type == T::Op && t.text == QLatin1String("(")) {
            ++i;
            Node g;
            g.kind = Node::Group;
            g.kids = buildTree(toks, i, true);
            // name(...) is a call unless the name is a keyword (IN (...), VALUES (...)); LEFT( and RIGHT( are the functions
            if (!out.empty() && out.back().kind == Node::Leaf && out.back().tok.type == T::Ident
                && (!isKeyword(out.back()) || isKw(out.back(), "left") || isKw(out.back(), "right"))) {
                out.back().kind = Node::Call;
                out.back().kids = std::move(g.kids);
            } else {
                out.push_back(std::move(g));
            }
            continue;
        }
        Node leaf;
        leaf.tok = t;
        out.push_back(std::move(leaf));
        ++i;
    }
    if (nested)
        fail(QStringLiteral("unbalanced '('"));
    return out;
}

// Splits items at top-level commas.
std::vector<Items> splitCommas(const Items &items, size_t from = 0, size_t to = size_t(-1))
{
    // There is always at least one part. An empty span gives one empty Items, and "a,,b" gives an
    // empty middle part. Commas inside a Group or Call are in its kids, so only top-level commas
    // split. The end index is clamped, so the default covers everything after from.
    std::vector<Items> parts(1);
    to = std::min(to, items.size());
    for (size_t i = from; i < to; ++i) {
        if (isOp(items[i], ","))
            parts.emplace_back();
        else
            parts.back().push_back(items[i]);
    }
    return parts;
}

// The dialect of the translation under way (translation runs on one thread at a time).
bool g_pg = false;

// PostgreSQL's reserved words (reserved, and reserved but allowed as function or type names).
const QSet<QString> &pgReserved()
{
    // Built once. On PostgreSQL, a bare name that is one of these words gets double quotes from
    // sqliteKeyword's callers, because PostgreSQL would otherwise read it as syntax.
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char *w : {"all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "both", "case", "cast",
                              "check", "collate", "column", "constraint", "create", "current_catalog", "current_date",
                              "current_role", "current_time", "current_timestamp", "current_user", "default", "deferrable",
                              "desc", "distinct", "do", "else", "end", "except", "false", "fetch", "for", "foreign", "from",
                              "grant", "group", "having", "in", "initially", "intersect", "into", "lateral", "leading", "limit",
                              "localtime", "localtimestamp", "not", "null", "offset", "on", "only", "or", "order", "placing",
                              "primary", "references", "returning", "select", "session_user", "some", "symmetric", "table",
                              "then", "to", "trailing", "true", "union", "unique", "user", "using", "variadic", "when", "where",
                              "window", "with", "authorization", "binary", "collation", "concurrently", "cross",
                              "current_schema", "freeze", "full", "ilike", "inner", "is", "isnull", "join", "left", "like",
                              "natural", "notnull", "outer", "overlaps", "right", "similar", "tablesample", "verbose"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

// Jet names do not depend on case; PostgreSQL folds unquoted names to lower case, so a
// quoted name is written in lower case too.
QString quoteIdent(const QString &name)
{
    // Embedded double quotes are doubled. [Cust"Name] becomes "Cust""Name" on SQLite and
    // "cust""name" on PostgreSQL, since the lower-casing there happens first.
    QString s = g_pg ? name.toLower() : name;
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Doubles single quotes and wraps the text. it's becomes 'it''s'. Date tokens pass through here
// too, so dates reach the engine as quoted ISO text.
QString quoteString(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Decides whether a bare name must be quoted. On SQLite it asks the library's own keyword list; on
// PostgreSQL it checks pgReserved. Both lookups ignore case here.
bool sqliteKeyword(const QString &word)
{
    if (g_pg)
        return pgReserved().contains(word.toLower());
    const QByteArray b = word.toUtf8();
    return sqlite3_keyword_check(b.constData(), int(b.size())) != 0;
}

// ---------------------------------------------------------------- expressions

struct Expr {
    // Leaf holds the half-open item span [b, e) inside the caller's Items instead of copying
    // nodes, so an Expr is valid only with the Items it was parsed from. Unary has only l. Binary
    // has l and r.
    enum Kind { Leaf, Unary, Binary } kind = Leaf;
    QString op;   // lower case: & + - * / \ mod ^
    size_t b = 0, e = 0; // Leaf: item span
    std::unique_ptr<Expr> l, r;
};

QString pgKey(const QString &table);

// Turns items back into engine SQL. seq walks clauses, segment and expr handle the arithmetic
// between boundaries, and node emits single items. One Emitter serves a whole statement.
class Emitter {
public:
    // Each Param emitted appends its name here, in emission order. The text must therefore be
    // produced in the same order as its '?' marks appear in the final SQL. multiUpdate switches
    // the sink for this reason.
    QStringList *sink = nullptr;
    // PostgreSQL has no rowid: the tables of the statement (by alias and by name, lower
    // case) name the column that stands for it.
    QHash<QString, QString> tablesByName;
    // Set only when exactly one table is named in the whole statement, subqueries included. A bare
    // rowid then maps to that table's key.
    QString soleTable;
    QString rowidOf(const QString &table) const;
    JetSql::Dialect dialect = JetSql::Dialect::SQLite;
    bool pg() const { return dialect == JetSql::Dialect::PostgreSQL; }

    QString seq(const Items &items) { return seq(items, 0, items.size()); }
    QString seq(const Items &items, size_t from, size_t to);
    QString node(const Node &n);
    QString identifier(const Node &n) const; // a name token as SQLite text
    QString columnType(const Items &def, size_t &i, bool &autoKey);
    QString pgCall(const Node &n, const QString &name, const QString &lower);

    // expression segment
    struct Parser {
        // The Items being parsed and the window [pos, end). pos moves forward as operands and
        // operators are consumed. Levels from low to high are '&', then '+' and '-', Mod, '\',
        // then '*' and '/', then unary signs, and '^' binds tightest.
        const Items &it;
        size_t pos, end;
        std::unique_ptr<Expr> parse(int level);
        std::unique_ptr<Expr> unary();
        std::unique_ptr<Expr> power();
        size_t primaryEnd(size_t p) const;
    };
    // numeric is true when the text is known to be a number, which lets '+' and '-' use the
    // engine's operators. nativeBinary is true when the text is an infix expression that needs
    // parentheses before another operator is put around it.
    struct Out {
        QString text;
        bool numeric = false;
        bool nativeBinary = false;
    };
    Out expr(const Items &it, const Expr &x);
    QString leaf(const Items &it, size_t b, size_t e);
    QString segment(const Items &it, size_t b, size_t e);
    static std::unique_ptr<Expr> parseSegment(const Items &it, size_t &p, size_t e);
};

// Returns -1 for anything that is not one of these operators. That ends parse's loop, so the
// segment stops there.
int levelOf(const Node &n)
{
    if (n.kind != Node::Leaf)
        return -1;
    if (n.tok.type == T::Op) {
        const QString &o = n.tok.text;
        if (o == QLatin1String("&")) return 0;
        if (o == QLatin1String("+") || o == QLatin1String("-")) return 1;
        if (o == QLatin1String("\\")) return 3;
        if (o == QLatin1String("*") || o == QLatin1String("/")) return 4;
        return -1;
    }
    if (isKw(n, "mod"))
        return 2;
    return -1;
}

// A primary is one item plus any chain of ". name" or ". *". For "t . col" it returns p + 3. A dot
// followed by something else fails, and so does a trailing dot at the end of the window.
size_t Emitter::Parser::primaryEnd(size_t p) const
{
    // a primary: one item, then any number of ". name" / ". *"
    size_t q = p + 1;
    while (q + 1 < end && isOp(it[q], ".")) {
        const Node &nx = it[q + 1];
        if (nx.kind == Node::Leaf && (nx.tok.type == T::Ident || nx.tok.type == T::QIdent || (nx.tok.type == T::Op && nx.tok.text == QLatin1String("*"))))
            q += 2;
        else
            fail(QStringLiteral("'.' not followed by a name"));
    }
    if (q < end && isOp(it[q], "."))
        fail(QStringLiteral("'.' not followed by a name"));
    return q;
}

// '*' is allowed as an operand, so "Count(*)" and "t.*" parse. Any other operator in value
// position fails. '^' groups to the left, so 2^3^2 is (2^3)^2. A sign right after '^' binds only
// to the next power, as in 2^-1.
std::unique_ptr<Expr> Emitter::Parser::power()
{
    if (pos >= end)
        fail(QStringLiteral("missing operand"));
    const Node &n = it[pos];
    if (n.kind == Node::Leaf && n.tok.type == T::Op && !(n.tok.text == QLatin1String("*")))
        fail(QStringLiteral("operator '%1' where a value was expected").arg(n.tok.text));
    if (levelOf(n) == 2)
        fail(QStringLiteral("Mod where a value was expected"));
    auto x = std::make_unique<Expr>();
    x->b = pos;
    x->e = primaryEnd(pos);
    pos = x->e;
    while (pos < end && isOp(it[pos], "^")) {
        ++pos;
        auto b = std::make_unique<Expr>();
        b->kind = Expr::Binary;
        b->op = QStringLiteral("^");
        b->l = std::move(x);
        if (pos < end && (isOp(it[pos], "-") || isOp(it[pos], "+"))) { // 2^-1
            auto u = std::make_unique<Expr>();
            u->kind = Expr::Unary;
            u->op = it[pos].tok.text;
            ++pos;
            u->l = power();
            b->r = std::move(u);
        } else {
            if (pos >= end)
                fail(QStringLiteral("missing operand after '^'"));
            auto r = std::make_unique<Expr>();
            r->b = pos;
            r->e = primaryEnd(pos);
            pos = r->e;
            b->r = std::move(r);
        }
        x = std::move(b);
    }
    return x;
}

// Signs nest through recursion, so "- -x" is two Unary nodes. Because unary sits above power, -2^2
// becomes -(2^2).
std::unique_ptr<Expr> Emitter::Parser::unary()
{
    if (pos < end && (isOp(it[pos], "-") || isOp(it[pos], "+"))) {
        auto u = std::make_unique<Expr>();
        u->kind = Expr::Unary;
        u->op = it[pos].tok.text;
        ++pos;
        u->l = unary();
        return u;
    }
    return power();
}

// Precedence climbing. Each level parses the next higher level, then loops over its own operators,
// so a - b - c becomes (a - b) - c. The operator is lower-cased so Mod, MOD and mod compare equal
// in expr.
std::unique_ptr<Expr> Emitter::Parser::parse(int level)
{
    if (level > 4)
        return unary();
    auto x = parse(level + 1);
    while (pos < end && levelOf(it[pos]) == level) {
        auto b = std::make_unique<Expr>();
        b->kind = Expr::Binary;
        b->op = it[pos].tok.text.toLower();
        ++pos;
        b->l = std::move(x);
        b->r = parse(level + 1);
        x = std::move(b);
    }
    return x;
}

// Parses one expression from p and reports where it stopped. Two values in a row, such as "a b",
// stop after "a", and segment then parses "b" separately.
std::unique_ptr<Expr> Emitter::parseSegment(const Items &it, size_t &p, size_t e)
{
    Parser ps{it, p, e};
    auto x = ps.parse(0);
    p = ps.pos;
    return x;
}

// An Ident starting with "jet_type " is a type name that insert() placed there; its 9-character
// prefix is cut off and the rest is emitted raw. Bracketed names are always quoted. A bare name is
// quoted only if the engine reserves it and it is not one of this translator's keywords, so
// keywords keep their SQL meaning.
QString Emitter::identifier(const Node &n) const
{
    if (n.tok.type == T::Ident && n.tok.text.startsWith(QLatin1String("jet_type "))) // a type the translator chose
        return n.tok.text.mid(9);
    if (n.tok.type == T::QIdent)
        return quoteIdent(n.tok.text);
    if (n.tok.type == T::Ident && sqliteKeyword(n.tok.text) && !keywords().contains(n.tok.text.toLower()))
        return quoteIdent(n.tok.text);
    return n.tok.text;
}

// What an iif branch is, as far as the statement tells: 'n' a number, 't' a text, '?' unknown
// (a column, a parameter, Null).
QChar valueKind(const Items &a)
{
    // Only a single item, optionally preceded by a sign, is judged. A call is 't' if its name ends
    // in '$' or is in the text list, 'n' if it is in the number list, else '?'. A signed string
    // gives '?', because b must be 0 for text. A longer expression containing '&' is text.
    static const QSet<QString> textFunctions = {
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("mid"), QStringLiteral("trim"), QStringLiteral("ltrim"),
        QStringLiteral("rtrim"), QStringLiteral("ucase"), QStringLiteral("lcase"), QStringLiteral("format"), QStringLiteral("cstr"),
        QStringLiteral("string"), QStringLiteral("space"), QStringLiteral("chr")};
    static const QSet<QString> numberFunctions = {
        QStringLiteral("len"), QStringLiteral("instr"), QStringLiteral("int"), QStringLiteral("fix"), QStringLiteral("abs"),
        QStringLiteral("round"), QStringLiteral("val"), QStringLiteral("cint"), QStringLiteral("clng"), QStringLiteral("cdbl"),
        QStringLiteral("year"), QStringLiteral("month"), QStringLiteral("day"), QStringLiteral("datediff"), QStringLiteral("count"),
        QStringLiteral("sum")};
    size_t b = 0;
    if (a.size() == 2 && (isOp(a[0], "-") || isOp(a[0], "+")))
        b = 1;
    if (a.size() == b + 1) {
        const Node &n = a[b];
        if (n.kind == Node::Call) {
            QString name = n.tok.text.toLower();
            if (name.endsWith(u'$'))
                return u't';
            return textFunctions.contains(name) ? u't' : numberFunctions.contains(name) ? u'n' : u'?';
        }
        if (n.kind == Node::Group)
            return valueKind(n.kids);
        if (n.tok.type == T::Number || isKw(n, "true") || isKw(n, "false"))
            return u'n';
        if (b == 0 && (n.tok.type == T::String || n.tok.type == T::Date))
            return u't';
        return u'?';
    }
    for (const Node &n : a)
        if (isOp(n, "&"))
            return u't';
    return u'?';
}

// Emits one tree item. Groups go back through seq with their parentheses. Calls get the iif,
// unsupported-function and PostgreSQL handling. Leaves map Jet literals and names to engine text.
QString Emitter::node(const Node &n)
{
    switch (n.kind) {
    case Node::Group:
        return QLatin1Char('(') + seq(n.kids) + QLatin1Char(')');
    case Node::Call: {
        QString name = n.tok.text;
        if (name.endsWith(u'$'))
            name.chop(1);
        const QString lower = name.toLower();
        // Requires exactly three comma parts. On SQLite the condition is emitted unchanged inside
        // CASE WHEN, where a number is already read as true or false.
        if (lower == QLatin1String("iif")) {
            const auto args = splitCommas(n.kids);
            if (args.size() != 3)
                fail(QStringLiteral("iif with %1 arguments").arg(args.size()));
            const QString c = seq(args[0]);
            const QString a = seq(args[1]);
            const QString b = seq(args[2]);
            if (pg()) { // a number or a text stands for a condition as in Jet (0 is false)
                // A number on one side and a text on the other: PostgreSQL wants one type, so
                // both become text as SQLite writes them (1, 'x' gives "1" or "x").
                const QChar ka = valueKind(args[1]), kb = valueKind(args[2]);
                // iif(c, 1, 'x') mixes a number and a text, so both branches pass through jet_sqlt
                // and become one type. Pairs involving '?' are left as they are.
                if ((ka == u'n' && kb == u't') || (ka == u't' && kb == u'n'))
                    return QStringLiteral("CASE WHEN jet_truth(%1) THEN jet_sqlt(%2) ELSE jet_sqlt(%3) END").arg(c, a, b);
                return QStringLiteral("CASE WHEN jet_truth(%1) THEN %2 ELSE %3 END").arg(c, a, b);
            }
            return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c, a, b);
        }
        // These functions throw with the name as written, so the user sees a clear refusal instead
        // of an engine error.
        static const QSet<QString> unsupported = {QStringLiteral("dlookup"), QStringLiteral("dsum"), QStringLiteral("dcount"),
                                                  QStringLiteral("dmax"), QStringLiteral("dmin"), QStringLiteral("davg"),
                                                  QStringLiteral("dfirst"), QStringLiteral("dlast"), QStringLiteral("first"),
                                                  QStringLiteral("last"), QStringLiteral("choose"), QStringLiteral("switch"),
                                                  QStringLiteral("stdev"), QStringLiteral("var")};
        if (unsupported.contains(lower))
            fail(QStringLiteral("function %1()").arg(name));
        if (pg())
            return pgCall(n, name, lower);
        // No kids gives "name()", for example "Now()". A '$' suffix was already chopped, so
        // Left$(s, 2) is emitted as Left(...).
        const QString args = n.kids.empty() ? QString() : seq(n.kids);
        // SQLite reserves some Jet function names (left, right, isnull): a quoted name is still a function name
        return (sqliteKeyword(name) ? quoteIdent(name) : name) + QLatin1Char('(') + args + QLatin1Char(')');
    }
    case Node::Leaf:
        break;
    }
    const Tok &t = n.tok;
    switch (t.type) {
    case T::String:
        return quoteString(t.text);
    case T::Date:
        return quoteString(t.text);
    case T::Number:
        return t.text;
    // The same :name used twice appends its name twice, so each '?' has its own entry in order.
    case T::Param:
        if (sink)
            sink->append(t.text);
        return QStringLiteral("?");
    case T::QIdent:
        return quoteIdent(t.text);
    case T::Op:
        return t.text;
    case T::Ident:
        break;
    }
    // True and False become 1 and 0, and Null becomes NULL, whatever their case. @@identity reads
    // the last generated key of the engine in use. Any other @-name throws.
    const QString lower = t.text.toLower();
    if (lower == QLatin1String("true"))
        return QStringLiteral("1");
    if (lower == QLatin1String("false"))
        return QStringLiteral("0");
    if (lower == QLatin1String("null"))
        return QStringLiteral("NULL");
    if (lower == QLatin1String("@@identity"))
        return g_pg ? QStringLiteral("lastval()") : QStringLiteral("last_insert_rowid()");
    if (t.text.startsWith(u'@'))
        fail(QStringLiteral("system variable %1").arg(t.text));
    return identifier(n);
}

// PostgreSQL: the Jet functions live under the prefix jet_ (PostgreSQL has its own now(),
// left(), round(), format() …). Their arguments are text (t) or numbers (n) whatever the
// value's type, as Jet converts them: jet_t() and jet_n() convert, so one signature serves.
QString Emitter::pgCall(const Node &n, const QString &name, const QString &lower)
{
    // Each letter is one argument position: 'n' wraps it in jet_n, 't' in jet_t, and 'v' passes it
    // as it is. The string length is the largest number of arguments allowed. Now, Date and Time
    // have "", meaning no arguments.
    static const QHash<QString, QString> kinds = [] {
        QHash<QString, QString> h;
        const char *table[][2] = {
            {"now", ""}, {"date", ""}, {"time", ""}, {"dateadd", "tnt"}, {"datediff", "tttnn"}, {"datepart", "ttnn"},
            {"datevalue", "t"}, {"timevalue", "t"}, {"dateserial", "nnn"}, {"cdate", "t"}, {"year", "t"}, {"month", "t"},
            {"day", "t"}, {"hour", "t"}, {"minute", "t"}, {"second", "t"}, {"weekday", "tn"}, {"left", "tn"}, {"right", "tn"},
            {"mid", "tnn"}, {"len", "t"}, {"trim", "t"}, {"ltrim", "t"}, {"rtrim", "t"}, {"ucase", "t"}, {"lcase", "t"},
            {"instr", "tt"}, {"format", "tt"}, {"cstr", "t"}, {"str", "n"}, {"int", "n"}, {"fix", "n"}, {"abs", "n"},
            {"sgn", "n"}, {"cint", "n"}, {"clng", "n"}, {"cdbl", "n"}, {"csng", "n"}, {"ccur", "n"}, {"cbool", "n"},
            {"round", "nn"}, {"val", "t"}, {"isnumeric", "t"}, {"isdate", "t"}, {"string", "nv"}, {"space", "n"},
            {"chr", "n"}, {"asc", "t"}, {"nz", "v"}};
        for (const auto &row : table)
            h.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        return h;
    }();
    // A call with no kids has no arguments. Splitting an empty list would give one empty part,
    // which would count as one argument.
    const auto args = n.kids.empty() ? std::vector<Items>() : splitCommas(n.kids);
    auto arity = [&](size_t lo, size_t hi) {
        if (args.size() < lo || args.size() > hi)
            fail(QStringLiteral("%1() with %2 arguments").arg(name).arg(args.size()));
    };
    // Passed through with its inner items emitted by seq. insert() builds such calls, as CAST(? AS
    // jet_type <type>).
    if (lower == QLatin1String("cast"))
        return QStringLiteral("CAST(") + seq(n.kids) + QLatin1Char(')');
    // One or two arguments are taken as SQLite's date(). With no arguments, the call falls through
    // to the table and gives jet_date().
    if (lower == QLatin1String("date") && args.size() == 1) // SQLite's date(x): the day of a date and time, or Null
        return QStringLiteral("jet_sqldate(jet_t(") + seq(args[0]) + QStringLiteral("))");
    if (lower == QLatin1String("date") && args.size() == 2) // SQLite's date(x, '±N days')
        return QStringLiteral("jet_sqldate(jet_t(") + seq(args[0]) + QStringLiteral("), jet_t(") + seq(args[1]) + QStringLiteral("))");
    if (lower == QLatin1String("isnull")) {
        arity(1, 1);
        return QStringLiteral("CASE WHEN (") + seq(args[0]) + QStringLiteral(") IS NULL THEN 1 ELSE 0 END");
    }
    // Nz with two arguments is coalesce. With one argument its kind is forced to "t" below, giving
    // jet_nz(jet_t(x)).
    if (lower == QLatin1String("nz") && args.size() == 2)
        return QStringLiteral("coalesce(") + seq(args[0]) + QStringLiteral(", ") + seq(args[1]) + QLatin1Char(')');
    if (lower == QLatin1String("typeof")) { // SQLite's storage class: text, integer, real, blob or null
        arity(1, 1);
        return QStringLiteral("jet_typeof(") + seq(args[0]) + QLatin1Char(')');
    }
    if (lower == QLatin1String("group_concat")) { // SQLite's aggregate
        arity(1, 2);
        return QStringLiteral("string_agg(jet_sqlt(") + seq(args[0]) + QStringLiteral("), ")
            + (args.size() == 2 ? QStringLiteral("jet_sqlt(") + seq(args[1]) + QLatin1Char(')') : QStringLiteral("','")) + QLatin1Char(')');
    }
    if (lower == QLatin1String("ifnull")) {
        arity(2, 2);
        return QStringLiteral("coalesce(") + seq(args[0]) + QStringLiteral(", ") + seq(args[1]) + QLatin1Char(')');
    }
    // Two or more arguments is the scalar form; a single argument is the aggregate and falls
    // through unchanged. Max(a, b) becomes "CASE WHEN (a) IS NULL OR (b) IS NULL THEN NULL ELSE
    // greatest(a, b) END". Each argument is emitted twice, so its parameters appear twice in the
    // text and in the name list, in matching order.
    if ((lower == QLatin1String("max") || lower == QLatin1String("min")) && args.size() >= 2) {
        // SQLite's scalar max()/min(): Null when any argument is Null
        QStringList texts, tests;
        for (const Items &a : args)
            texts << seq(a);
        for (const Items &a : args)
            tests << QLatin1Char('(') + seq(a) + QStringLiteral(") IS NULL");
        return QStringLiteral("CASE WHEN ") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(" THEN NULL ELSE ")
            + (lower == QLatin1String("max") ? QStringLiteral("greatest(") : QStringLiteral("least(")) + texts.join(QStringLiteral(", "))
            + QStringLiteral(") END");
    }
    if (lower == QLatin1String("length") || lower == QLatin1String("upper") || lower == QLatin1String("lower")) {
        arity(1, 1);
        return lower + QStringLiteral("(jet_sqlt(") + seq(args[0]) + QStringLiteral("))");
    }
    // The positions are cast to integer, so a fractional or text position still gives whole-number
    // indexes. The text argument passes through jet_sqlt.
    if (lower == QLatin1String("substr")) {
        arity(2, 3);
        QString s = QStringLiteral("substr(jet_sqlt(") + seq(args[0]) + QStringLiteral("), CAST(") + seq(args[1]) + QStringLiteral(" AS integer)");
        if (args.size() == 3)
            s += QStringLiteral(", CAST(") + seq(args[2]) + QStringLiteral(" AS integer)");
        return s + QLatin1Char(')');
    }
    // A function not in the table is emitted under its own name, quoted if reserved. Aggregates
    // and built-in SQL functions keep their native meaning.
    const auto k = kinds.constFind(lower);
    if (k == kinds.constEnd()) // aggregates and SQL functions (count, sum, coalesce, replace …)
        return (sqliteKeyword(name) ? quoteIdent(name) : name) + QLatin1Char('(') + (n.kids.empty() ? QString() : seq(n.kids)) + QLatin1Char(')');
    QString kind = *k;
    // InStr with three or more arguments is the form that starts with a start position, so the
    // kinds become number, text, text, number.
    if (lower == QLatin1String("instr") && args.size() >= 3)
        kind = QStringLiteral("nttn");
    if (lower == QLatin1String("nz"))
        kind = QStringLiteral("t");
    // Fewer arguments than letters are allowed, since trailing ones are optional: Mid(s, 2) gives
    // jet_mid(jet_t(s), jet_n(2)). More than the letters, or none for a function that needs one,
    // throws.
    if (args.size() > size_t(kind.size()) || (lower != QLatin1String("now") && lower != QLatin1String("date") && lower != QLatin1String("time") && args.empty()))
        fail(QStringLiteral("%1() with %2 arguments").arg(name).arg(args.size()));
    QStringList out; // n: a number, t: a text, v: as it is (String's character is a text or a code)
    for (size_t i = 0; i < args.size(); ++i)
        out << (kind[int(i)] == u'v'   ? seq(args[i])
                : kind[int(i)] == u'n' ? QStringLiteral("jet_n(") + seq(args[i]) + QLatin1Char(')')
                                       : QStringLiteral("jet_t(") + seq(args[i]) + QLatin1Char(')'));
    // The name is lower-cased and prefixed. A '$' suffix was already removed by node(), so Left$
    // and Left both reach jet_left.
    return QStringLiteral("jet_") + lower + QLatin1Char('(') + out.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A table's one-column primary key, else its ctid (a row's place; it orders rows as they
// were written as long as they are not changed).
QString Emitter::rowidOf(const QString &table) const
{
    // An empty table name, which happens with several or no tables, goes straight to ctid without
    // a catalogue lookup.
    const QString key = table.isEmpty() ? QString() : pgKey(table);
    return key.isEmpty() ? QStringLiteral("ctid") : quoteIdent(key);
}

// Emits the item span of one Expr leaf. A bare Now without parentheses becomes a call. On
// PostgreSQL a bare rowid uses soleTable, and t.rowid looks t up by name or alias. An unknown
// qualifier gives an empty name and so ctid. Other spans join their pieces, with dots written
// without spaces.
QString Emitter::leaf(const Items &it, size_t b, size_t e)
{
    if (e == b + 1 && isKw(it[b], "now"))
        return pg() ? QStringLiteral("jet_now()") : QStringLiteral("now()");
    if (pg() && e == b + 1 && isKw(it[b], "rowid"))
        return rowidOf(soleTable);
    if (pg() && e == b + 3 && isKw(it[b + 2], "rowid") && it[b].kind == Node::Leaf)
        return node(it[b]) + QLatin1Char('.') + rowidOf(tablesByName.value(it[b].tok.text.toLower()));
    QString s;
    for (size_t i = b; i < e; ++i)
        s += isOp(it[i], ".") ? QStringLiteral(".") : node(it[i]);
    return s;
}

// Walks the Expr tree bottom-up and returns the engine text. The flags on the result tell the
// parent whether native arithmetic applies and whether parentheses are needed.
Emitter::Out Emitter::expr(const Items &it, const Expr &x)
{
    if (x.kind == Expr::Leaf) {
        Out o{leaf(it, x.b, x.e)};
        const Node &n = it[x.b];
        // Only a single literal number, True or False counts as numeric. A column is never numeric
        // here, whatever its declared type, so a + 1 goes through the jetadd function.
        o.numeric = x.e == x.b + 1 && n.kind == Node::Leaf
            && (n.tok.type == T::Number || isKw(n, "true") || isKw(n, "false"));
        return o;
    }
    if (x.kind == Expr::Unary) {
        Out a = expr(it, *x.l);
        if (x.op == QLatin1String("+"))
            return a;
        // A negated bare parameter gets a double-precision cast on PostgreSQL, so "-:x" becomes
        // "-CAST(? AS double precision)".
        if (pg() && x.l->kind == Expr::Leaf && x.l->e == x.l->b + 1 && it[x.l->b].kind == Node::Leaf && it[x.l->b].tok.type == T::Param)
            a.text = QStringLiteral("CAST(") + a.text + QStringLiteral(" AS double precision)"); // PostgreSQL cannot type -?
        QString t = a.nativeBinary ? QLatin1Char('(') + a.text + QLatin1Char(')') : a.text;
        // A space is added when the operand already starts with '-', so "- -1" never becomes
        // "--1", which SQL would read as a comment. The result is marked numeric and not an infix
        // expression.
        return {QLatin1Char('-') + (t.startsWith(u'-') ? QStringLiteral(" ") : QString()) + t, true, false};
    }
    // a & b & c parses as ((a & b) & c). The loop walks down the left side collecting right
    // operands, then reverses them, so all operands reach one call in their written order:
    // jetcat(a, b, c) on SQLite, or (jet_s(a) || jet_s(b) || jet_s(c)) on PostgreSQL.
    if (x.op == QLatin1String("&")) { // flatten a & b & c
        std::vector<const Expr *> parts;
        const Expr *p = &x;
        while (p->kind == Expr::Binary && p->op == QLatin1String("&")) {
            parts.push_back(p->r.get());
            p = p->l.get();
        }
        parts.push_back(p);
        QStringList args;
        for (auto k = parts.rbegin(); k != parts.rend(); ++k)
            args << (pg() ? QStringLiteral("jet_s(") + expr(it, **k).text + QLatin1Char(')') : expr(it, **k).text);
        if (pg()) // Null joins as empty text
            return {QLatin1Char('(') + args.join(QStringLiteral(" || ")) + QLatin1Char(')')};
        return {QStringLiteral("jetcat(") + args.join(QStringLiteral(", ")) + QLatin1Char(')')};
    }
    Out a = expr(it, *x.l);
    Out b = expr(it, *x.r);
    // An infix result is parenthesised before another operator is placed around it. (1 + 2) * 3
    // therefore keeps its grouping as "(1 + 2) * 3".
    auto wrap = [](const Out &o) { return o.nativeBinary ? QLatin1Char('(') + o.text + QLatin1Char(')') : o.text; };
    auto native = [&](const QString &op) { return Out{wrap(a) + op + wrap(b), true, true}; };
    auto call = [&](const char *fn) {
        QString name = QString::fromLatin1(fn);
        if (pg()) // jetadd -> jet_add …
            name = QStringLiteral("jet_") + name.mid(3);
        return Out{name + QLatin1Char('(') + a.text + QStringLiteral(", ") + b.text + QLatin1Char(')'), false, false};
    };
    auto bareParam = [&it](const Expr &e) {
        return e.kind == Expr::Leaf && e.e == e.b + 1 && it[e.b].kind == Node::Leaf && it[e.b].tok.type == T::Param;
    };
    // On PostgreSQL, :a + :b cannot be typed from the statement, so jet_addvalues or jet_subvalues
    // receives both values and decides at run time.
    if (pg() && (x.op == QLatin1String("+") || x.op == QLatin1String("-")) && bareParam(*x.l) && bareParam(*x.r))
        // two parameters: PostgreSQL cannot tell their types from the statement, the values decide
        return call(x.op == QLatin1String("+") ? "jetaddvalues" : "jetsubvalues");
    // On PostgreSQL, 1 + d becomes jet_add(d, 1), because the function takes the non-number first
    // and addition gives the same sum in either order. A bare parameter on the right is excluded,
    // since its type is unknown.
    if (pg() && x.op == QLatin1String("+") && a.numeric && !b.numeric && !bareParam(*x.r)) {
        // a number plus a date or a text (1 + Emp_Birth): the same sum with the number second,
        // where the function library takes a text and a number
        std::swap(a, b);
        return call("jetadd");
    }
    // Native addition is used only when both sides are literal numbers: 1 + 2 gives "1 + 2".
    // Otherwise a + 1 gives jetadd(a, 1) on SQLite, since either side might be a date or text.
    if (x.op == QLatin1String("+"))
        return a.numeric && b.numeric ? native(QStringLiteral(" + ")) : call("jetadd");
    if (x.op == QLatin1String("-"))
        return a.numeric && b.numeric ? native(QStringLiteral(" - ")) : call("jetsub");
    if (x.op == QLatin1String("*"))
        return native(QStringLiteral(" * "));
    // Both sides are cast to double precision, and NULLIF turns a zero divisor into Null, so 7 / 0
    // gives Null instead of an error.
    if (x.op == QLatin1String("/") && pg()) // in floating point; by zero gives Null, as on SQLite
        return {QStringLiteral("CAST(") + a.text + QStringLiteral(" AS double precision) / NULLIF(CAST(") + b.text
                    + QStringLiteral(" AS double precision), 0)"), true, true};
    // Multiplying by 1.0 first makes SQLite divide in floating point, so 7 / 2 gives 3.5 instead
    // of 3.
    if (x.op == QLatin1String("/")) // Jet divides in floating point
        return {QStringLiteral("1.0 * ") + wrap(a) + QStringLiteral(" / ") + wrap(b), true, true};
    // Matches only text made of digits, signs, '*' and spaces, and only when the value is also
    // numeric. "7" and "2 * 3" qualify; "1.5" does not.
    auto wholeLiteral = [](const Out &o) { // whole numbers written in the statement, e.g. 7 or 2 * 3
        static const QRegularExpression whole(QStringLiteral("^[-+* 0-9]+$"));
        return o.numeric && whole.match(o.text).hasMatch();
    };
    // On PostgreSQL, Mod of two whole literals stays a native %. Anything else goes through
    // jet_mod, whose result is still marked numeric for the parent.
    if (x.op == QLatin1String("mod") && pg() && !(wholeLiteral(a) && wholeLiteral(b))) {
        Out o = call("jetmod"); // whole numbers, as SQLite's %
        o.numeric = true;
        return o;
    }
    if (x.op == QLatin1String("mod"))
        return native(QStringLiteral(" % "));
    // Integer division goes through jetidiv, or jet_idiv on PostgreSQL, and is marked numeric so a
    // parent '+' can stay native.
    if (x.op == QLatin1String("\\")) {
        Out o = call("jetidiv");
        o.numeric = true;
        return o;
    }
    // Only '^' remains here, because every other operator level returned above.
    Out o = call("jetpow"); // ^
    o.numeric = true;
    return o;
}

// Parses expressions one after another until the window is used up. Their texts are joined with
// spaces, so "a b" keeps both values in order.
QString Emitter::segment(const Items &it, size_t b, size_t e)
{
    QStringList parts;
    size_t p = b;
    while (p < e) {
        auto x = parseSegment(it, p, e);
        parts << expr(it, *x).text;
    }
    return parts.join(QLatin1Char(' '));
}

// Commas, comparison operators, ';' and every keyword except Mod end an expression segment. Mod is
// arithmetic and is handled inside parse. Groups and calls are never boundaries.
bool isBoundary(const Node &n)
{
    if (n.kind != Node::Leaf)
        return false;
    if (n.tok.type == T::Op) {
        static const QSet<QString> ops = {QStringLiteral(","), QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                          QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("!="),
                                          QStringLiteral(";")};
        return ops.contains(n.tok.text);
    }
    return isKeyword(n) && !isKw(n, "mod");
}

// An operator or keyword that makes a condition of the value before it (a = b, a Like b …).
bool comparisonAt(const Node &n)
{
    // Besides these operators, Like, In, Between, Is, Not and Escape also mark a condition.
    static const char *const ops[] = {"=", "<>", "<", ">", "<=", ">=", "!="};
    for (const char *op : ops)
        if (isOp(n, op))
            return true;
    return isKw(n, "like") || isKw(n, "in") || isKw(n, "between") || isKw(n, "is") || isKw(n, "not") || isKw(n, "escape");
}

// A select-list column that is a condition (a > b, Not a, a And b): PostgreSQL gives a
// boolean where SQLite gives 1 or 0.
bool conditionColumn(const Items &items, size_t from, size_t to)
{
    // The first decisive item wins. Case or As means not a condition, while a comparison, And, Or
    // or Exists means a condition. A single group such as "(a > b)" is checked inside. A group
    // opening with Select is a subquery and does not count.
    for (size_t i = from; i < to; ++i) {
        const Node &n = items[i];
        if (isKw(n, "case") || isKw(n, "as"))
            return false;
        if (comparisonAt(n) || isKw(n, "and") || isKw(n, "or") || isKw(n, "exists"))
            return true;
    }
    return to == from + 1 && items[from].kind == Node::Group && !items[from].kids.empty() && !isKw(items[from].kids[0], "select")
        && conditionColumn(items[from].kids, 0, items[from].kids.size());
}

// The clause-level emitter. Runs of non-boundary items go through segment, and boundary keywords
// are upper-cased. It calls itself for every group, so each parenthesised level is handled on its
// own.
QString Emitter::seq(const Items &items, size_t from, size_t to)
{
    QString out;
    // Every piece except a comma is preceded by a space, so the output reads "a, b" rather than "a
    // , b".
    auto put = [&](const QString &piece) {
        if (!out.isEmpty() && piece != QLatin1String(","))
            out += QLatin1Char(' ');
        out += piece;
    };
    // A TOP value is held until the end of this call and appended as LIMIT. "SELECT TOP 5 a FROM t
    // ORDER BY a" becomes "SELECT a FROM t ORDER BY a LIMIT 5". Inside a subquery group the LIMIT
    // lands before that group's ')'.
    QString limit;
    bool sawUnion = false;
    size_t i = from;
    while (i < to) {
        const Node &n = items[i];
        if (!isBoundary(n)) {
            size_t j = i;
            while (j < to && !isBoundary(items[j]))
                ++j;
            // On PostgreSQL, a parameter directly before Is is cast to text, so ":x Is Null" can
            // be typed for any value.
            if (g_pg && j == i + 1 && j < to && isKw(items[j], "is") && n.kind == Node::Leaf && n.tok.type == T::Param)
                put(QStringLiteral("CAST(") + segment(items, i, j) + QStringLiteral(" AS text)")); // :x Is Null: any value
            else
                put(segment(items, i, j));
            i = j;
            continue;
        }
        const QString w = n.tok.text.toLower();
        if (w == QLatin1String("select")) {
            put(QStringLiteral("SELECT"));
            ++i;
            if (i < to && (isKw(items[i], "distinct") || isKw(items[i], "distinctrow"))) {
                put(QStringLiteral("DISTINCT"));
                ++i;
            } else if (i < to && isKw(items[i], "all")) {
                put(QStringLiteral("ALL"));
                ++i;
            }
            // TOP needs a plain whole number right after it. "TOP 1.5", "TOP 1e2" or a parameter
            // throw.
            if (i < to && isKw(items[i], "top")) {
                ++i;
                if (i >= to || items[i].kind != Node::Leaf || items[i].tok.type != T::Number || items[i].tok.text.contains(u'.')
                    || items[i].tok.text.contains(u'e', Qt::CaseInsensitive))
                    fail(QStringLiteral("TOP without a whole number"));
                if (i + 1 < to && isKw(items[i + 1], "percent"))
                    fail(QStringLiteral("TOP n PERCENT"));
                // TOP is refused once a UNION, EXCEPT or INTERSECT has been seen in this call, and
                // a second TOP is refused too.
                if (sawUnion || !limit.isEmpty())
                    fail(QStringLiteral("TOP in a UNION query"));
                limit = items[i].tok.text;
                ++i;
            }
            // On PostgreSQL the select list runs up to the first clause keyword. If any column is
            // a condition, every column is re-emitted and each condition is wrapped: "a > 1 AS
            // big" becomes "CAST((a > 1) AS integer) AS big". With no condition, i is left alone
            // and the loop emits the list as usual.
            if (g_pg) { // the columns up to FROM / INTO / the end, a condition among them as 1 or 0
                size_t end = i;
                while (end < to && !isKw(items[end], "from") && !isKw(items[end], "into") && !isKw(items[end], "union")
                       && !isKw(items[end], "where") && !isKw(items[end], "order") && !isKw(items[end], "group"))
                    ++end;
                bool any = false;
                for (const Items &col : splitCommas(items, i, end)) {
                    // The last As in the column marks where its alias starts. The condition test
                    // looks only at the part before it.
                    size_t e = col.size(); // the column without its "As name"
                    for (size_t k = 0; k < col.size(); ++k)
                        if (isKw(col[k], "as"))
                            e = k;
                    if (conditionColumn(col, 0, e)) {
                        any = true;
                        break;
                    }
                }
                if (any) {
                    QStringList columns;
                    for (const Items &col : splitCommas(items, i, end)) {
                        size_t e = col.size();
                        for (size_t k = 0; k < col.size(); ++k)
                            if (isKw(col[k], "as"))
                                e = k;
                        QString text = conditionColumn(col, 0, e)
                                           ? QStringLiteral("CAST((") + seq(col, 0, e) + QStringLiteral(") AS integer)")
                                           : seq(col, 0, e);
                        if (e < col.size())
                            text += QLatin1Char(' ') + seq(col, e, col.size());
                        columns << text;
                    }
                    put(columns.join(QStringLiteral(", ")));
                    i = end;
                }
            }
            continue;
        }
        // Records a set operation so a later TOP is refused. A TOP already stored also makes this
        // throw.
        if (w == QLatin1String("union") || w == QLatin1String("except") || w == QLatin1String("intersect")) {
            if (!limit.isEmpty())
                fail(QStringLiteral("TOP in a UNION query"));
            sawUnion = true;
        }
        // These operators, crosstab queries, PARAMETERS declarations and a TOP outside a select
        // list all throw. They are never copied into the SQL.
        if (w == QLatin1String("xor") || w == QLatin1String("eqv") || w == QLatin1String("imp"))
            fail(QStringLiteral("operator %1").arg(n.tok.text));
        if (w == QLatin1String("transform") || w == QLatin1String("pivot"))
            fail(QStringLiteral("crosstab query (TRANSFORM … PIVOT)"));
        if (w == QLatin1String("parameters"))
            fail(QStringLiteral("PARAMETERS declaration"));
        if (w == QLatin1String("top"))
            fail(QStringLiteral("TOP outside a SELECT list"));
        // On PostgreSQL, a Not before a value whose run does not end in a comparison wraps that
        // value: "Not Emp_Sun" becomes "NOT jet_truth(Emp_Sun)". Cases left to plain NOT are "Not
        // a = 1", "Is Not", "Not Null", and a Not directly before a keyword, as in "Not Like".
        if (g_pg && w == QLatin1String("not") && i + 1 < to && !isBoundary(items[i + 1]) && !isKw(items[i + 1], "null")
            && !(i > from && isKw(items[i - 1], "is"))) {
            // Not on a number or a text (Not Emp_Sun): PostgreSQL's NOT takes a condition only
            size_t j = i + 1;
            while (j < to && !isBoundary(items[j]))
                ++j;
            if (j == to || !comparisonAt(items[j])) {
                put(QStringLiteral("NOT jet_truth(") + segment(items, i + 1, j) + QLatin1Char(')'));
                i = j;
                continue;
            }
        }
        // DISTINCTROW has no engine counterpart and is written as DISTINCT.
        if (w == QLatin1String("distinctrow"))
            put(QStringLiteral("DISTINCT"));
        else if (w == QLatin1String("like") && g_pg) { // SQLite's LIKE ignores case on any text
            // ...and has no escape character: a backslash stands for itself there, unless
            // the statement names an escape of its own.
            size_t j = i + 1;
            while (j < to && !isBoundary(items[j]))
                ++j;
            // With an explicit Escape later in the run, only the operator changes. Otherwise the
            // pattern is emitted here: "a Like 'x%'" gives "a ILIKE 'x%' ESCAPE ''", and i jumps
            // past the pattern.
            if (j < to && isKw(items[j], "escape")) {
                put(QStringLiteral("ILIKE"));
            } else {
                put(QStringLiteral("ILIKE ") + segment(items, i + 1, j) + QStringLiteral(" ESCAPE ''"));
                i = j;
                continue;
            }
        }
        else if (n.tok.type == T::Ident)
            put(n.tok.text.toUpper());
        else if (n.tok.text == QLatin1String(";"))
            fail(QStringLiteral("several statements in one text"));
        else
            put(n.tok.text);
        // Reached by every keyword or operator that was put as it stands. Branches that consume
        // more items continue past this line.
        ++i;
    }
    if (!limit.isEmpty())
        put(QStringLiteral("LIMIT ") + limit);
    return out;
}

// ---------------------------------------------------------------- DDL

QString Emitter::columnType(const Items &def, size_t &i, bool &autoKey)
{
    // Reads the type at i and advances i past it. A Call such as VARCHAR(50) passes, because its
    // tok is the Ident name. Its size is not used unless the type is a counter.
    if (i >= def.size() || def[i].kind == Node::Group || def[i].tok.type != T::Ident)
        fail(QStringLiteral("column definition without a type"));
    const Node &t = def[i++];
    QString name = t.tok.text.toLower();
    // two-word types
    if (i < def.size() && def[i].kind != Node::Group && def[i].tok.type == T::Ident) {
        // The four two-word types are joined before the lookup, so "Double Precision" finds the
        // entry "double precision".
        const QString next = def[i].tok.text.toLower();
        if ((name == QLatin1String("double") && next == QLatin1String("precision"))
            || (name == QLatin1String("character") && next == QLatin1String("varying"))
            || (name == QLatin1String("long") && (next == QLatin1String("text") || next == QLatin1String("binary")))) {
            name += QLatin1Char(' ') + next;
            ++i;
        }
    }
    static const QHash<QString, int> types = [] {
        // The number groups every Jet type name into one storage kind, which is then mapped per
        // engine below. Date types are stored as text on both engines.
        QHash<QString, int> h; // 0 text, 1 integer, 2 counter, 3 real, 4 date, 5 blob
        for (const char *w : {"text", "char", "varchar", "nvarchar", "nchar", "string", "alphanumeric", "character",
                              "character varying", "memo", "longtext", "long text", "ntext", "note", "guid", "uniqueidentifier"})
            h.insert(QString::fromLatin1(w), 0);
        for (const char *w : {"byte", "tinyint", "short", "smallint", "integer", "int", "long", "integer1", "integer2", "integer4",
                              "bigint", "bit", "yesno", "logical", "logical1", "boolean"})
            h.insert(QString::fromLatin1(w), 1);
        for (const char *w : {"counter", "autoincrement", "identity"})
            h.insert(QString::fromLatin1(w), 2);
        for (const char *w : {"single", "double", "double precision", "float", "float4", "float8", "real", "ieeesingle",
                              "ieeedouble", "currency", "money", "decimal", "numeric", "number"})
            h.insert(QString::fromLatin1(w), 3);
        for (const char *w : {"datetime", "date", "time", "timestamp"})
            h.insert(QString::fromLatin1(w), 4);
        for (const char *w : {"binary", "varbinary", "image", "longbinary", "long binary", "oleobject", "general"})
            h.insert(QString::fromLatin1(w), 5);
        return h;
    }();
    const auto k = types.find(name);
    if (k == types.end())
        fail(QStringLiteral("column type %1").arg(t.tok.text));
    // COUNTER(1, 1) is accepted; any seed or step other than 1 throws, since the generated key
    // types below have no seed or step.
    if (t.kind == Node::Call && *k == 2) {
        const auto args = splitCommas(t.kids);
        for (const Items &a : args)
            if (a.size() != 1 || a[0].tok.type != T::Number || a[0].tok.text != QLatin1String("1"))
                fail(QStringLiteral("COUNTER with a seed or step other than 1"));
    }
    // Counters set autoKey and already include PRIMARY KEY. columnDef uses the flag to skip a
    // repeated PRIMARY KEY and to refuse such a column in ALTER TABLE.
    if (pg()) {
        switch (*k) {
        case 0: return QStringLiteral("citext");
        case 1: return QStringLiteral("integer");
        case 2: autoKey = true; return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        case 3: return QStringLiteral("double precision");
        case 4: return QStringLiteral("text");
        default: return QStringLiteral("bytea");
        }
    }
    // Text columns compare without regard to case on both engines: NOCASE collation here, citext
    // on PostgreSQL.
    switch (*k) {
    case 0: return QStringLiteral("TEXT COLLATE NOCASE");
    case 1: return QStringLiteral("INTEGER");
    case 2: autoKey = true; return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case 3: return QStringLiteral("REAL");
    case 4: return QStringLiteral("TEXT");
    default: return QStringLiteral("BLOB");
    }
}

// ---------------------------------------------------------------- statements

struct TableRef {
    // name is ready for SQL text: quoted when bracketed or reserved. plain and alias are the raw
    // texts, used for case-insensitive matching and catalogue lookups.
    QString name;  // as SQLite text
    QString plain; // unquoted name
    QString alias; // unquoted, empty when none
};

// Table references of a FROM-like list: names after the start, commas, JOIN and '('.
void collectTables(const Items &items, std::vector<TableRef> &out)
{
    // A name is taken as a table only where one can start: at the beginning, after a comma, or
    // after JOIN. The next name, with or without As, is its alias. "a AS x INNER JOIN b ON a.k =
    // b.k" gives {a, x} and {b}; the ON items are skipped because expect is false. Groups that are
    // not subqueries, such as parenthesised joins, are searched recursively.
    bool expect = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const Node &n = items[i];
        if (n.kind == Node::Group) {
            if (n.kids.empty() || !isKw(n.kids[0], "select")) // (a join b), not a subquery
                collectTables(n.kids, out);
            expect = false;
            continue;
        }
        if (isOp(n, ",") || isKw(n, "join")) {
            expect = true;
            continue;
        }
        if (expect && n.kind == Node::Leaf && ((n.tok.type == T::Ident && !isKeyword(n)) || n.tok.type == T::QIdent)) {
            TableRef r;
            r.plain = n.tok.text;
            r.name = n.tok.type == T::QIdent || sqliteKeyword(n.tok.text) ? quoteIdent(n.tok.text) : n.tok.text;
            size_t j = i + 1;
            if (j < items.size() && isKw(items[j], "as"))
                ++j;
            if (j < items.size() && items[j].kind == Node::Leaf && ((items[j].tok.type == T::Ident && !isKeyword(items[j])) || items[j].tok.type == T::QIdent)) {
                r.alias = items[j].tok.text;
                i = j;
            }
            out.push_back(r);
            expect = false;
        }
    }
}

// Searches only the top level of items, not inside groups, and returns size_t(-1) when the keyword
// is absent.
size_t findKw(const Items &items, const char *kw, size_t from = 0)
{
    for (size_t i = from; i < items.size(); ++i)
        if (isKw(items[i], kw))
            return i;
    return size_t(-1);
}

// PostgreSQL's catalogue, through the connection's lookup; empty without one.
QStringList pgCatalog(const char *query, const QString &table)
{
    // Without a lookup installed by setPostgresCatalog, every catalogue question gets an empty
    // answer. Tables then have no known key, so ctid is used, and no columns are known.
    if (!JetSql::detail::pgCatalog)
        return {};
    return JetSql::detail::pgCatalog(QString::fromLatin1(query), table);
}

// The single parameter is the table name. It is lower-cased and resolved with to_regclass, which
// gives Null for an unknown name, so the query then returns no rows.
#define JET_PG_TABLE "to_regclass(quote_ident(lower(CAST(? AS text))))"

// "name type" of every column in order (PostgreSQL).
QStringList pgColumnTypes(const QString &table)
{
    // Each entry is "name type" in column order, for example "qty integer". Callers split at the
    // first space.
    return pgCatalog("SELECT lower(attname::text) || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute "
                     "WHERE attrelid = " JET_PG_TABLE " AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
                     table);
}

// The one column of a table's primary key, empty when it has none or several (PostgreSQL).
QString pgKey(const QString &table)
{
    const QStringList k = pgCatalog("SELECT lower(a.attname::text) FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                    "AND a.attnum = ANY (i.indkey) WHERE i.indrelid = " JET_PG_TABLE " AND i.indisprimary",
                                    table);
    // A composite key returns several rows and is treated like no key at all.
    return k.size() == 1 ? k.first() : QString();
}

QStringList columnsOf(const QString &table)
{
    QStringList cols;
    if (g_pg) {
        for (const QString &c : pgColumnTypes(table))
            cols << c.section(QLatin1Char(' '), 0, 0);
        return cols;
    }
    sqlite3 *db = JetSql::detail::schemaConnection;
    if (!db)
        return cols;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr) != SQLITE_OK)
        return cols;
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return cols;
}

// qualifier and plain are raw texts for matching; column is ready for SQL. value holds the items
// after the first '='.
struct Assignment {
    QString qualifier; // empty when unqualified
    QString column;    // as SQLite text
    QString plain;     // unquoted
    Items value;
};

// Each comma part must be "name = value" or "q.name = value". "t.qty = qty + 1" gives qualifier t,
// plain qty, and value [qty, +, 1]. The first '=' splits the part, so "a = b = c" keeps "b = c" as
// the value.
std::vector<Assignment> parseSet(const Items &items, size_t from, size_t to)
{
    std::vector<Assignment> out;
    for (Items &part : splitCommas(items, from, to)) {
        Assignment a;
        size_t eq = 0;
        while (eq < part.size() && !isOp(part[eq], "="))
            ++eq;
        auto nameOk = [](const Node &n) { return n.kind == Node::Leaf && (n.tok.type == T::Ident || n.tok.type == T::QIdent); };
        if (eq == 1 && nameOk(part[0])) {
            a.plain = part[0].tok.text;
        } else if (eq == 3 && nameOk(part[0]) && isOp(part[1], ".") && nameOk(part[2])) {
            a.qualifier = part[0].tok.text;
            a.plain = part[2].tok.text;
        } else {
            fail(QStringLiteral("SET item that is not column = value"));
        }
        if (eq + 1 >= part.size())
            fail(QStringLiteral("SET item without a value"));
        const Node &col = part[eq - 1];
        a.column = col.tok.type == T::QIdent || sqliteKeyword(col.tok.text) ? quoteIdent(col.tok.text) : col.tok.text;
        a.value.assign(part.begin() + long(eq) + 1, part.end());
        out.push_back(std::move(a));
    }
    return out;
}

// Holds one statement's result and its Emitter. run() dispatches on the first word to one method
// per statement kind, and each method writes result.sql.
class Translator {
public:
    JetSql::Translation result;
    Emitter em;

    // Parameter names go straight into the result unless multiUpdate redirects the sink.
    explicit Translator(JetSql::Dialect d) { em.sink = &result.params; em.dialect = d; }
    bool pg() const { return em.pg(); }

    // Trailing semicolons are dropped, and any other ';' throws before the tree is built. On
    // PostgreSQL the table map is filled before emitting, because leaf() needs it for rowid.
    void run(const QString &jet)
    {
        auto toks = tokenize(jet);
        while (!toks.empty() && toks.back().type == T::Op && toks.back().text == QLatin1String(";"))
            toks.pop_back();
        for (const Tok &t : toks)
            if (t.type == T::Op && t.text == QLatin1String(";"))
                fail(QStringLiteral("several statements in one text"));
        size_t i = 0;
        Items items = buildTree(toks, i, false);
        if (items.empty())
            fail(QStringLiteral("empty statement"));
        if (pg()) {
            std::vector<TableRef> tables;
            gatherTables(items, tables);
            for (const TableRef &t : tables) {
                em.tablesByName.insert(t.plain.toLower(), t.plain);
                if (!t.alias.isEmpty())
                    em.tablesByName.insert(t.alias.toLower(), t.plain);
            }
            if (tables.size() == 1)
                em.soleTable = tables[0].plain;
        }
        const Node &first = items[0];
        if (first.kind != Node::Leaf || first.tok.type != T::Ident) {
            if (first.kind == Node::Group) { // (select ...) union (select ...)
                result.sql = em.seq(items);
                return;
            }
            fail(QStringLiteral("statement starting with '%1'").arg(first.tok.text));
        }
        const QString w = first.tok.text.toLower();
        if (w == QLatin1String("select"))
            select(items);
        else if (w == QLatin1String("insert"))
            insert(items);
        else if (w == QLatin1String("update"))
            update(items);
        else if (w == QLatin1String("delete"))
            del(items);
        else if (w == QLatin1String("create"))
            create(items);
        else if (w == QLatin1String("drop"))
            drop(items);
        else if (w == QLatin1String("alter"))
            alter(items);
        else
            fail(QStringLiteral("statement %1").arg(first.tok.text));
    }

    // The tables named anywhere in the statement (FROM lists, UPDATE's tables, subqueries).
    static void gatherTables(const Items &items, std::vector<TableRef> &out)
    {
        // Recurses into every group and call, so tables in subqueries count. The span after FROM,
        // or after a leading UPDATE, runs until the next clause keyword and goes to collectTables.
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != Node::Leaf) {
                gatherTables(items[i].kids, out);
                continue;
            }
            if (!isKw(items[i], "from") && !(i == 0 && isKw(items[i], "update")))
                continue;
            size_t j = i + 1;
            while (j < items.size() && !isKw(items[j], "where") && !isKw(items[j], "group") && !isKw(items[j], "order")
                   && !isKw(items[j], "having") && !isKw(items[j], "union") && !isKw(items[j], "set"))
                ++j;
            collectTables(Items(items.begin() + long(i) + 1, items.begin() + long(j)), out);
        }
    }

    // What names one row of the target: SQLite's rowid; on PostgreSQL the primary key, which
    // a concurrent update keeps (a row version's ctid changes, and the row would be skipped),
    // and the ctid only for a table without a one-column key.
    QString rowKey(const TableRef &t) const
    {
        // On SQLite every ordinary table has rowid, so the catalogue is not consulted.
        if (!pg())
            return QStringLiteral("rowid");
        const QString key = pgKey(t.plain);
        return key.isEmpty() ? QStringLiteral("ctid") : quoteIdent(key);
    }

    // INSERT INTO t (cols) SELECT …: PostgreSQL types a parameter in the select list as text
    // and will not store text in a number column, so such a parameter is cast to its column's type.
    void insert(const Items &items)
    {
        // The rewrite applies only to "INSERT INTO t [(cols)] SELECT …" on PostgreSQL without
        // VALUES. Every other form is emitted as it stands. With a non-parameter column or a
        // missing type, the column is left unchanged.
        const size_t sel = findKw(items, "select");
        if (!pg() || sel == size_t(-1) || findKw(items, "values") != size_t(-1) || sel < 3 || !isKw(items[1], "into")) {
            result.sql = em.seq(items);
            return;
        }
        // the target and its column list: INTO t (a, b) is a call node t(a, b)
        const Node &target = items[2];
        QStringList targetCols;
        const QStringList types = pgColumnTypes(target.tok.text);
        // A column entry that is not a single name gets an empty name, so it has no type and
        // receives no cast. Without a column list, the table's own columns are used in order.
        if (target.kind == Node::Call) {
            for (const Items &c : splitCommas(target.kids))
                if (c.size() == 1 && c[0].kind == Node::Leaf)
                    targetCols << c[0].tok.text.toLower();
                else
                    targetCols << QString();
        } else {
            for (const QString &t : types)
                targetCols << t.section(QLatin1Char(' '), 0, 0);
        }
        QHash<QString, QString> typeOf;
        for (const QString &t : types)
            typeOf.insert(t.section(QLatin1Char(' '), 0, 0), t.section(QLatin1Char(' '), 1));
        // the select list runs to FROM (or to the end)
        size_t listEnd = findKw(items, "from", sel);
        if (listEnd == size_t(-1))
            listEnd = items.size();
        size_t listStart = sel + 1;
        while (listStart < listEnd && (isKw(items[listStart], "distinct") || isKw(items[listStart], "distinctrow") || isKw(items[listStart], "all")))
            ++listStart;
        // TOP and its number are two items, and both are skipped before the list starts.
        if (listStart < listEnd && isKw(items[listStart], "top"))
            listStart += 2;
        const auto parts = splitCommas(items, listStart, listEnd);
        // If the select list and the target columns differ in count, the statement is emitted
        // without casts.
        if (parts.size() != size_t(targetCols.size())) {
            result.sql = em.seq(items);
            return;
        }
        Items rebuilt(items.begin(), items.begin() + long(listStart));
        for (size_t c = 0; c < parts.size(); ++c) {
            if (c)
                rebuilt.push_back(Node{Node::Leaf, Tok{T::Op, QStringLiteral(",")}, {}});
            const Items &p = parts[c];
            const QString type = typeOf.value(targetCols[int(c)]);
            // A bare parameter whose column type is known becomes a CAST call. With column a
            // integer, "SELECT :x, c" becomes "SELECT CAST(? AS integer), c", because identifier()
            // strips the jet_type prefix.
            if (p.size() == 1 && p[0].kind == Node::Leaf && p[0].tok.type == T::Param && !type.isEmpty()) {
                Node cast;
                cast.kind = Node::Call;
                cast.tok = Tok{T::Ident, QStringLiteral("CAST")};
                cast.kids = {p[0], Node{Node::Leaf, Tok{T::Ident, QStringLiteral("AS")}, {}},
                             Node{Node::Leaf, Tok{T::Ident, QStringLiteral("jet_type ") + type}, {}}};
                rebuilt.push_back(cast);
            } else {
                rebuilt.insert(rebuilt.end(), p.begin(), p.end());
            }
        }
        rebuilt.insert(rebuilt.end(), items.begin() + long(listEnd), items.end());
        result.sql = em.seq(rebuilt);
    }

    // Rejects groups, non-name tokens and Jet keywords with a "… without a name" error. It returns
    // the name quoted when bracketed or reserved by the engine.
    QString nameText(const Items &items, size_t i, const char *what)
    {
        if (i >= items.size() || items[i].kind == Node::Group || (items[i].tok.type != T::Ident && items[i].tok.type != T::QIdent)
            || (items[i].tok.type == T::Ident && isKeyword(items[i])))
            fail(QStringLiteral("%1 without a name").arg(QString::fromLatin1(what)));
        return items[i].tok.type == T::QIdent || sqliteKeyword(items[i].tok.text) ? quoteIdent(items[i].tok.text) : items[i].tok.text;
    }

    // "SELECT a INTO t FROM s" becomes "CREATE TABLE t AS SELECT a FROM s". Only a top-level Into
    // counts. It and the name after it are removed from items before emitting.
    void select(Items &items)
    {
        // SELECT … INTO t FROM … -> CREATE TABLE t AS SELECT … FROM …
        const size_t into = findKw(items, "into");
        if (into == size_t(-1)) {
            result.sql = em.seq(items);
            return;
        }
        if (into + 1 >= items.size())
            fail(QStringLiteral("SELECT … INTO without a table"));
        if (items[into + 1].kind == Node::Call)
            fail(QStringLiteral("SELECT … INTO with a column list"));
        const QString target = nameText(items, into + 1, "SELECT … INTO");
        if (into + 2 < items.size() && isKw(items[into + 2], "in"))
            fail(QStringLiteral("SELECT … INTO … IN another database"));
        items.erase(items.begin() + long(into), items.begin() + long(into) + 2);
        result.sql = QStringLiteral("CREATE TABLE ") + target + QStringLiteral(" AS ") + em.seq(items);
    }

    // SET must follow at least one table item. The tables between UPDATE and SET decide the form.
    // A single table, optionally with an alias, gives a plain UPDATE; anything else goes to
    // multiUpdate.
    void update(const Items &items)
    {
        const size_t set = findKw(items, "set");
        if (set == size_t(-1) || set < 2)
            fail(QStringLiteral("UPDATE without SET"));
        const size_t where = findKw(items, "where", set);
        const size_t setEnd = where == size_t(-1) ? items.size() : where;
        const Items from(items.begin() + 1, items.begin() + long(set));
        std::vector<TableRef> tables;
        collectTables(from, tables);
        auto sets = parseSet(items, set + 1, setEnd);
        bool single = tables.size() == 1 && (from.size() == 1 || (from.size() == 2 && tables[0].alias.size())
                                             || (from.size() == 3 && isKw(from[1], "as")));
        if (tables.empty())
            fail(QStringLiteral("UPDATE without a table"));
        if (single) {
            const TableRef &t = tables[0];
            QString s = QStringLiteral("UPDATE ") + t.name;
            if (!t.alias.isEmpty())
                s += QStringLiteral(" AS ") + quoteIdent(t.alias);
            s += QStringLiteral(" SET ");
            QStringList parts;
            for (const Assignment &a : sets) {
                if (!a.qualifier.isEmpty() && a.qualifier.compare(t.plain, Qt::CaseInsensitive) != 0
                    && a.qualifier.compare(t.alias, Qt::CaseInsensitive) != 0)
                    fail(QStringLiteral("SET of a column of another table (%1.%2)").arg(a.qualifier, a.plain));
                parts << a.column + QStringLiteral(" = ") + em.seq(a.value);
            }
            s += parts.join(QStringLiteral(", "));
            if (where != size_t(-1))
                s += QLatin1Char(' ') + em.seq(items, where, items.size());
            result.sql = s;
            return;
        }
        multiUpdate(items, from, tables, sets, where);
    }

    // Jet updates every row of the join in turn, so "set kc=kc+xssl" adds every matching line.
    // SQLite's UPDATE … FROM uses one matching row, so the joined rows are grouped per target row
    // first: "x = x ± e" becomes x ± sum(e), any other value is taken from one matching row.
    void multiUpdate(const Items &items, const Items &from, const std::vector<TableRef> &tables, const std::vector<Assignment> &sets,
                     size_t where)
    {
        // Every SET column must belong to one target table. A qualifier is matched against
        // aliases, or against names of tables without an alias. A bare column is looked up in each
        // table's schema and must be found in exactly one. Columns from two different tables
        // throw.
        const TableRef *target = nullptr;
        for (const Assignment &a : sets) {
            const TableRef *owner = nullptr;
            if (!a.qualifier.isEmpty()) {
                for (const TableRef &t : tables)
                    if (t.alias.compare(a.qualifier, Qt::CaseInsensitive) == 0
                        || (t.alias.isEmpty() && t.plain.compare(a.qualifier, Qt::CaseInsensitive) == 0))
                        owner = &t;
                if (!owner)
                    fail(QStringLiteral("SET of %1.%2: no such table in the UPDATE").arg(a.qualifier, a.plain));
            } else {
                int found = 0;
                for (const TableRef &t : tables)
                    if (columnsOf(t.plain).contains(a.plain.toLower())) {
                        owner = &t;
                        ++found;
                    }
                if (found != 1)
                    fail(QStringLiteral("multi-table UPDATE: cannot tell which table owns column %1").arg(a.plain));
            }
            if (target && target != owner)
                fail(QStringLiteral("UPDATE of columns of several tables"));
            target = owner;
        }
        const QString ref = target->alias.isEmpty() ? target->name : quoteIdent(target->alias);
        // True when x is the target column itself: "qty", or "x.qty" and "t.qty" under the
        // target's alias or name.
        auto isTargetColumn = [&](const Items &it, const Expr &x, const QString &plain) {
            if (x.kind != Expr::Leaf)
                return false;
            if (x.e == x.b + 1)
                return it[x.b].kind == Node::Leaf && (it[x.b].tok.type == T::Ident || it[x.b].tok.type == T::QIdent)
                    && it[x.b].tok.text.compare(plain, Qt::CaseInsensitive) == 0;
            if (x.e == x.b + 3) {
                const QString q = it[x.b].tok.text;
                return it[x.b + 2].tok.text.compare(plain, Qt::CaseInsensitive) == 0
                    && (q.compare(target->alias, Qt::CaseInsensitive) == 0
                        || (target->alias.isEmpty() && q.compare(target->plain, Qt::CaseInsensitive) == 0));
            }
            return false;
        };
        QStringList setParts, aggParts;
        QStringList aggParams;
        // Three sinks keep the parameter names in the order their '?' marks appear in the final
        // text. The aggregate select list comes first, then FROM, then WHERE. The SET parts
        // themselves contain no parameters.
        em.sink = &aggParams;
        int k = 0;
        for (const Assignment &a : sets) {
            size_t p = 0;
            auto x = Emitter::parseSegment(a.value, p, a.value.size());
            QString value;
            if (p == a.value.size()) {
                // walk the left spine of + and -: x ± e1 ± e2 …
                std::vector<std::pair<QString, const Expr *>> terms;
                // Walks the left side of + and -. "qty = qty + a - b" gives the base qty and the
                // terms (+, a), (-, b). Each term becomes sum(term) AS jet_vN, and the value
                // becomes jetsub(jetadd(qty, jet_j.jet_v1), jet_j.jet_v2).
                const Expr *s = x.get();
                while (s->kind == Expr::Binary && (s->op == QLatin1String("+") || s->op == QLatin1String("-"))) {
                    terms.insert(terms.begin(), {s->op, s->r.get()});
                    s = s->l.get();
                }
                if (!terms.empty() && isTargetColumn(a.value, *s, a.plain)) {
                    value = a.column;
                    for (auto &[op, term] : terms) {
                        const QString v = QStringLiteral("jet_v%1").arg(++k);
                        aggParts << QStringLiteral("sum(") + em.expr(a.value, *term).text + QStringLiteral(") AS ") + v;
                        const bool add = op == QLatin1String("+");
                        const QString fn = pg() ? (add ? QStringLiteral("jet_add") : QStringLiteral("jet_sub"))
                                                : (add ? QStringLiteral("jetadd") : QStringLiteral("jetsub"));
                        value = QStringLiteral("%1(%2, jet_j.%3)").arg(fn, value, v);
                    }
                }
            }
            // Any other value is evaluated once per target row in the grouped subquery. PostgreSQL
            // needs min() to take a value there; SQLite takes it from one row of the group.
            if (value.isEmpty()) {
                const QString v = QStringLiteral("jet_v%1").arg(++k);
                // PostgreSQL takes a value of one matching row only through an aggregate
                aggParts << (pg() ? QStringLiteral("min(") + em.seq(a.value) + QLatin1Char(')') : em.seq(a.value)) + QStringLiteral(" AS ") + v;
                value = QStringLiteral("jet_j.") + v;
            }
            setParts << a.column + QStringLiteral(" = ") + value;
        }
        QStringList fromParams, whereParams;
        em.sink = &fromParams;
        const QString fromText = em.seq(from);
        QString whereText;
        em.sink = &whereParams;
        if (where != size_t(-1))
            whereText = QLatin1Char(' ') + em.seq(items, where, items.size());
        em.sink = &result.params;
        result.params << aggParams << fromParams << whereParams;
        QString s = QStringLiteral("UPDATE ") + target->name;
        if (!target->alias.isEmpty())
            s += QStringLiteral(" AS ") + quoteIdent(target->alias);
        s += QStringLiteral(" SET ") + setParts.join(QStringLiteral(", "));
        const QString rid = rowKey(*target);
        s += QStringLiteral(" FROM (SELECT ") + ref + QLatin1Char('.') + rid + QStringLiteral(" AS jet_rid, ") + aggParts.join(QStringLiteral(", "))
            + QStringLiteral(" FROM ") + fromText + whereText + QStringLiteral(" GROUP BY ") + ref
            + QLatin1Char('.') + rid + QStringLiteral(") AS jet_j WHERE ") + ref + QLatin1Char('.') + rid + QStringLiteral(" = jet_j.jet_rid");
        result.sql = s;
    }

    // DELETE [*|t.*|t] FROM … [WHERE …]
    void del(const Items &items)
    {
        // Accepted forms are "DELETE FROM", "DELETE * FROM", "DELETE t FROM" and "DELETE t.*
        // FROM". A single table gives a plain DELETE. Otherwise the target's rows are chosen by
        // key: "DELETE FROM t WHERE rid IN (SELECT ref.rid FROM … WHERE …)".
        const size_t from = findKw(items, "from");
        if (from == size_t(-1))
            fail(QStringLiteral("DELETE without FROM"));
        QString named; // the table named between DELETE and FROM
        if (from == 2 && !isOp(items[1], "*")) {
            if (items[1].kind != Node::Leaf || (items[1].tok.type != T::Ident && items[1].tok.type != T::QIdent))
                fail(QStringLiteral("DELETE of something other than a table"));
            named = items[1].tok.text;
        } else if (from == 4 && isOp(items[2], ".") && isOp(items[3], "*")) {
            named = items[1].tok.text;
        } else if (from != 1 && !(from == 2 && isOp(items[1], "*"))) {
            fail(QStringLiteral("DELETE with a column list"));
        }
        const size_t where = findKw(items, "where", from);
        const size_t fromEnd = where == size_t(-1) ? items.size() : where;
        const Items list(items.begin() + long(from) + 1, items.begin() + long(fromEnd));
        std::vector<TableRef> tables;
        collectTables(list, tables);
        if (tables.empty())
            fail(QStringLiteral("DELETE without a table"));
        const bool single = tables.size() == 1 && (list.size() == 1 || (list.size() == 2 && tables[0].alias.size()) || (list.size() == 3 && isKw(list[1], "as")));
        const TableRef *target = &tables[0];
        if (!named.isEmpty()) {
            target = nullptr;
            for (const TableRef &t : tables)
                if (t.alias.compare(named, Qt::CaseInsensitive) == 0 || (t.alias.isEmpty() && t.plain.compare(named, Qt::CaseInsensitive) == 0))
                    target = &t;
            if (!target)
                fail(QStringLiteral("DELETE %1.*: no such table in FROM").arg(named));
        } else if (!single) {
            fail(QStringLiteral("DELETE * from several tables"));
        }
        if (single) {
            QString s = QStringLiteral("DELETE FROM ") + target->name;
            if (!target->alias.isEmpty())
                s += QStringLiteral(" AS ") + quoteIdent(target->alias);
            if (where != size_t(-1))
                s += QLatin1Char(' ') + em.seq(items, where, items.size());
            result.sql = s;
            return;
        }
        const QString ref = target->alias.isEmpty() ? target->name : quoteIdent(target->alias);
        const QString rid = rowKey(*target);
        QString s = QStringLiteral("DELETE FROM ") + target->name + QStringLiteral(" WHERE ") + rid + QStringLiteral(" IN (SELECT ") + ref
            + QLatin1Char('.') + rid + QStringLiteral(" FROM ") + em.seq(list);
        if (where != size_t(-1))
            s += QLatin1Char(' ') + em.seq(items, where, items.size());
        result.sql = s + QLatin1Char(')');
    }

    // Table-level constraints pass through unchanged in CREATE TABLE and throw in ALTER. A column
    // is its name, its mapped type and its options. WITH COMPRESSION is dropped, and a PRIMARY KEY
    // after a counter is skipped because the type already has it. Other options are copied until
    // the next DEFAULT or WITH.
    QString columnDef(const Items &def, bool inAlter)
    {
        if (def.empty())
            fail(QStringLiteral("empty column definition"));
        if (isKw(def[0], "constraint") || isKw(def[0], "primary") || isKw(def[0], "unique") || isKw(def[0], "foreign")) {
            if (inAlter)
                fail(QStringLiteral("ALTER TABLE … ADD CONSTRAINT"));
            return em.seq(def);
        }
        const QString name = nameText(def, 0, "column");
        size_t i = 1;
        bool autoKey = false;
        const QString type = em.columnType(def, i, autoKey);
        if (autoKey && inAlter)
            fail(QStringLiteral("ALTER TABLE … ADD a COUNTER column"));
        QStringList rest;
        while (i < def.size()) {
            if (isKw(def[i], "with")) { // WITH COMPRESSION / WITH COMP: storage hint only
                if (i + 1 < def.size() && (isKw(def[i + 1], "compression") || isKw(def[i + 1], "comp"))) {
                    i += 2;
                    continue;
                }
                fail(QStringLiteral("column option WITH"));
            }
            if (autoKey && isKw(def[i], "primary") && i + 1 < def.size() && isKw(def[i + 1], "key")) {
                i += 2;
                continue;
            }
            // DEFAULT takes exactly one item, optionally signed. A literal stays bare, while a
            // date or an expression is parenthesised: "DEFAULT -1" stays, "DEFAULT Now()" gives
            // "DEFAULT (Now())", and a date gives "DEFAULT ('…')".
            if (isKw(def[i], "default")) {
                ++i;
                size_t j = i;
                if (j < def.size() && (isOp(def[j], "-") || isOp(def[j], "+")))
                    ++j;
                if (j >= def.size())
                    fail(QStringLiteral("DEFAULT without a value"));
                ++j;
                const QString value = em.seq(def, i, j);
                const Node &v = def[j - 1];
                const bool literal = v.kind == Node::Leaf && (v.tok.type == T::Number || v.tok.type == T::String || v.tok.type == T::Date
                                                              || isKw(v, "null") || isKw(v, "true") || isKw(v, "false"));
                rest << QStringLiteral("DEFAULT ") + (literal && v.tok.type != T::Date ? value : QLatin1Char('(') + value + QLatin1Char(')'));
                i = j;
                continue;
            }
            size_t j = i + 1;
            while (j < def.size() && !isKw(def[j], "default") && !isKw(def[j], "with") && !(autoKey && isKw(def[j], "primary")))
                ++j;
            rest << em.seq(def, i, j);
            i = j;
        }
        QString s = name + QLatin1Char(' ') + type;
        if (!rest.isEmpty())
            s += QLatin1Char(' ') + rest.join(QLatin1Char(' '));
        return s;
    }

    // "CREATE TABLE t (…)" parses either as a Call t(…), or as a name followed by a group when the
    // name is bracketed. Index names are prefixed with their table's name: "CREATE INDEX ix ON t
    // (a)" gives an index named "t_ix". WITH IGNORE NULL is accepted and nothing is emitted for
    // it.
    void create(const Items &items)
    {
        size_t i = 1;
        if (i < items.size() && isKw(items[i], "table")) {
            ++i;
            if (i >= items.size())
                fail(QStringLiteral("CREATE TABLE without a name"));
            Items defs;
            QString name;
            if (items[i].kind == Node::Call) {
                Node plain = items[i];
                plain.kind = Node::Leaf;
                name = nameText(Items{plain}, 0, "CREATE TABLE");
                defs = items[i].kids;
                ++i;
            } else {
                name = nameText(items, i, "CREATE TABLE");
                ++i;
                if (i >= items.size() || items[i].kind != Node::Group)
                    fail(QStringLiteral("CREATE TABLE without columns"));
                defs = items[i].kids;
                ++i;
            }
            if (i != items.size())
                fail(QStringLiteral("text after CREATE TABLE (…)"));
            QStringList cols;
            for (const Items &d : splitCommas(defs))
                cols << columnDef(d, false);
            result.sql = QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
            return;
        }
        bool unique = false;
        if (i < items.size() && isKw(items[i], "unique")) {
            unique = true;
            ++i;
        }
        if (i < items.size() && isKw(items[i], "index")) {
            ++i;
            if (i >= items.size() || items[i].kind != Node::Leaf)
                fail(QStringLiteral("CREATE INDEX without a name"));
            const QString index = items[i].tok.text;
            ++i;
            if (i >= items.size() || !isKw(items[i], "on"))
                fail(QStringLiteral("CREATE INDEX without ON"));
            ++i;
            if (i >= items.size())
                fail(QStringLiteral("CREATE INDEX without a table"));
            Node tableNode = items[i];
            Items cols;
            if (tableNode.kind == Node::Call) {
                cols = tableNode.kids;
                tableNode.kind = Node::Leaf;
                ++i;
            } else {
                ++i;
                if (i >= items.size() || items[i].kind != Node::Group)
                    fail(QStringLiteral("CREATE INDEX without columns"));
                cols = items[i].kids;
                ++i;
            }
            const QString table = nameText(Items{tableNode}, 0, "CREATE INDEX");
            if (i < items.size()) {
                if (!isKw(items[i], "with"))
                    fail(QStringLiteral("text after CREATE INDEX (…)"));
                for (++i; i < items.size(); ++i) {
                    if (isKw(items[i], "ignore") && i + 1 < items.size() && isKw(items[i + 1], "null"))
                        ++i; // SQLite indexes skip nothing, but unique indexes already allow several Nulls
                    else
                        fail(QStringLiteral("CREATE INDEX … WITH %1").arg(items[i].tok.text.toUpper()));
                }
            }
            // Jet index names belong to their table; SQLite's to the database
            result.sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                             .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdent(tableNode.tok.text + QLatin1Char('_') + index), table,
                                  em.seq(cols));
            return;
        }
        fail(QStringLiteral("CREATE %1").arg(i < items.size() ? items[i].tok.text.toUpper() : QString()));
    }

    // Accepts exactly "DROP TABLE t" or "DROP INDEX ix ON t". The index name is composed the same
    // way as in create(), so "t_ix" matches. nameText is called only to check the table name.
    void drop(const Items &items)
    {
        if (items.size() == 3 && isKw(items[1], "table")) {
            result.sql = QStringLiteral("DROP TABLE ") + nameText(items, 2, "DROP TABLE");
            return;
        }
        if (items.size() == 5 && isKw(items[1], "index") && isKw(items[3], "on")) {
            nameText(items, 4, "DROP INDEX");
            result.sql = QStringLiteral("DROP INDEX ") + quoteIdent(items[4].tok.text + QLatin1Char('_') + items[2].tok.text);
            return;
        }
        fail(QStringLiteral("DROP %1").arg(items.size() > 1 ? items[1].tok.text.toUpper() : QString()));
    }

    // At least four items are required, so items[3] exists. ADD [COLUMN] takes one column
    // definition, and DROP [COLUMN] takes exactly one name.
    void alter(const Items &items)
    {
        if (items.size() < 4 || !isKw(items[1], "table"))
            fail(QStringLiteral("ALTER without TABLE"));
        const QString table = nameText(items, 2, "ALTER TABLE");
        size_t i = 3;
        if (isKw(items[i], "add")) {
            ++i;
            if (i < items.size() && isKw(items[i], "column"))
                ++i;
            if (i < items.size() && isKw(items[i], "constraint"))
                fail(QStringLiteral("ALTER TABLE … ADD CONSTRAINT"));
            const auto defs = splitCommas(items, i);
            if (defs.size() != 1)
                fail(QStringLiteral("ALTER TABLE … ADD with several columns"));
            result.sql = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + columnDef(defs[0], true);
            return;
        }
        if (isKw(items[i], "drop")) {
            ++i;
            if (i < items.size() && isKw(items[i], "column"))
                ++i;
            if (i + 1 != items.size())
                fail(QStringLiteral("ALTER TABLE … DROP of something other than one column"));
            result.sql = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP COLUMN ") + nameText(items, i, "DROP COLUMN");
            return;
        }
        fail(QStringLiteral("ALTER TABLE … %1").arg(items[i].tok.text.toUpper()));
    }
};

// Cache: node-based so that references stay valid while other texts are added.
struct QStringHash {
    // Hashes with Qt's qHash, so a QString can key std::unordered_map.
    size_t operator()(const QString &s) const noexcept { return qHash(s); }
};
using Cache = std::unordered_map<QString, JetSql::Translation, QStringHash>;
// Index 0 holds SQLite translations and index 1 holds PostgreSQL ones. The same text can translate
// differently per dialect.
Cache g_cache[2]; // per dialect
// Once a cache reaches this many entries, it is emptied on the next insertion.
constexpr size_t kCacheLimit = 20000;

} // namespace

namespace JetSql {

// g_pg is set for the duration of the call. Reset clears it when the call ends, including when
// fail throws, so the next translation starts on SQLite's quoting rules.
Translation translate(const QString &jet, Dialect dialect)
{
    g_pg = dialect == Dialect::PostgreSQL;
    struct Reset {
        ~Reset() { g_pg = false; }
    } reset;
    Translator t(dialect);
    t.run(jet);
    return std::move(t.result);
}

Translation translate(const QString &jet) { return translate(jet, Dialect::SQLite); }

// Keyed by the exact text, so texts that differ only in spacing or case are separate entries. A
// text that throws is not stored. Returned references stay valid while other texts are added,
// until the cache is cleared.
const Translation &translateCached(const QString &jet, Dialect dialect)
{
    Cache &cache = g_cache[dialect == Dialect::PostgreSQL ? 1 : 0];
    auto it = cache.find(jet);
    if (it != cache.end())
        return it->second;
    Translation t = translate(jet, dialect);
    // Statement texts carry quoted values, so a long session makes many; start afresh at the limit.
    if (cache.size() >= kCacheLimit)
        cache.clear();
    return cache.emplace(jet, std::move(t)).first->second;
}

const Translation &translateCached(const QString &jet) { return translateCached(jet, Dialect::SQLite); }

// Empties both dialect caches, which ends every reference handed out earlier.
void clearCache()
{
    for (Cache &c : g_cache)
        c.clear();
}

// The total number of entries across both dialects.
int cacheSize() { return int(g_cache[0].size() + g_cache[1].size()); }

// Only the first space-separated word is checked, upper-cased. A statement starting with '('
// counts, as in a parenthesised UNION. CREATE, DROP and ALTER give false.
bool preparable(const QString &engineSql)
{
    const QString head = engineSql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("INSERT") || head == QLatin1String("UPDATE")
        || head == QLatin1String("DELETE") || head == QLatin1String("VALUES") || head.startsWith(QLatin1Char('('));
}

// Replaces each '?' outside quotes with values in order. A '?' beyond the list becomes NULL, and
// extra values are ignored. Booleans become 1 or 0, and doubles use 17 significant digits, so the
// text reads back as the same number. Dates become quoted ISO text in the same form as date
// literals.
QString withValues(const QString &engineSql, const QList<QVariant> &values)
{
    auto literal = [](const QVariant &v) -> QString {
        if (v.isNull() || !v.isValid())
            return QStringLiteral("NULL");
        switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort:
            return v.toString();
        case QMetaType::Double: case QMetaType::Float:
            return QString::number(v.toDouble(), 'g', 17);
        case QMetaType::QDateTime:
            return quoteString(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case QMetaType::QDate:
            return quoteString(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        default:
            return quoteString(v.toString());
        }
    };
    QString out;
    int k = 0;
    const int n = int(engineSql.size());
    for (int i = 0; i < n;) {
        const QChar c = engineSql[i];
        // A doubled quote character stays inside the literal. An unclosed literal is copied to the
        // end of the text, so a '?' inside it is never replaced.
        if (c == u'\'' || c == u'"') { // a literal or a quoted name: copied as it stands
            int j = i + 1;
            while (j < n && !(engineSql[j] == c && !(j + 1 < n && engineSql[j + 1] == c)))
                j += engineSql[j] == c ? 2 : 1;
            out += engineSql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == u'?') {
            out += k < values.size() ? literal(values[k]) : QStringLiteral("NULL");
            ++k;
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

// Installs the callback that catalogue lookups use. Until one is installed, PostgreSQL
// translations know no keys or column types.
void setPostgresCatalog(CatalogLookup lookup) { detail::pgCatalog = std::move(lookup); }

namespace {
// Where the literal that opens at s[i] ends (the index after its closing mark); the end
// of the text when it is not closed. -1 when s[i] opens no literal.
int literalEnd(const QString &s, int i)
{
    // 'x''y' ends after the final quote. [a], `a` and #d# end after their closing mark. An
    // unclosed one reaches n. Any other character gives -1, so callers copy it as a single
    // character.
    const QChar c = s[i];
    const int n = int(s.size());
    if (c == u'\'' || c == u'"') {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    QChar close;
    if (c == u'[')
        close = u']';
    else if (c == u'`')
        close = u'`';
    else if (c == u'#')
        close = u'#';
    else
        return -1;
    const int j = int(s.indexOf(close, i + 1));
    return j < 0 ? n : j + 1;
}
} // namespace

// Separators inside strings, names and #dates# do not split. Pieces are trimmed, and empty ones
// are dropped, so "a;;b" gives ["a", "b"].
QStringList splitScript(const QString &script, QChar separator)
{
    QStringList out;
    QString piece;
    const int n = int(script.size());
    for (int i = 0; i < n;) {
        const QChar c = script[i];
        if (c == separator) {
            if (!piece.trimmed().isEmpty())
                out << piece.trimmed();
            piece.clear();
            ++i;
            continue;
        }
        const int end = literalEnd(script, i);
        if (end > i) {
            piece += script.mid(i, end - i);
            i = end;
        } else {
            piece += c;
            ++i;
        }
    }
    if (!piece.trimmed().isEmpty())
        out << piece.trimmed();
    return out;
}

// Quoted texts become '?' or "?" with their own quote character, and dates become #?#. Bracketed
// and backtick names are kept. "a = 'x' AND d = #1/2/2003#" gives "a = '?' AND d = #?#", so
// statements differing only in these values produce the same text.
QString withoutLiterals(const QString &sql)
{
    QString out;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        const int end = literalEnd(sql, i);
        if (end > i && (c == u'\'' || c == u'"')) {
            out += c + QStringLiteral("?") + c;
            i = end;
        } else if (end > i && c == u'#') {
            out += QStringLiteral("#?#");
            i = end;
        } else if (end > i) {
            out += sql.mid(i, end - i);   // a bracketed name
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace JetSql
