/*
 * Answers what T-SQL means by literal texts, function names and LIKE patterns, and builds the
 * Chinese texts of the refusals and errors. A date literal is checked in two steps: IsDateShaped()
 * screens its shape, and IsDayOfCalendar() reads and validates its numbers. Function names and
 * date units are looked up case-insensitively in the two tables below. LikeToRegex() rewrites a
 * pattern character by character. Refuse() throws an EOleException carrying RefusalText().
 */
#include "Meanings.h"
#include <QDate>
#include "SqlLexer.h"
#include "platform/rtl/Exceptions.h"
#include <cmath>
#include <string_view>

namespace tsql {

namespace {

// Functions of T-SQL that neither engine runs with T-SQL's meaning (missing there, or of
// another meaning: SQLite's replace() minds case, its substr() counts otherwise for a start
// before 1, ...; AVG of integers gives a fraction, T-SQL an integer). The program composes none
// of them; a statement that names one is refused.
constexpr std::string_view kRefused[] = {
    "left",    "right",   "year",      "month",    "day",      "len",      "datalength", "charindex",
    "patindex", "stuff",  "replicate", "space",    "str",      "datename", "isnumeric",  "isdate",
    "newid",   "iif",     "choose",    "format",   "concat",   "reverse",  "replace",    "quotename",
    "eomonth", "datefromparts", "sysdatetime", "getutcdate", "try_convert", "try_cast", "parse",
    "substring", "soundex", "difference", "char", "avg", "string_agg", "string_split",
};

// The units of DATEADD and DATEDIFF, each with its abbreviations, as the full name that the
// engines' functions read; dayofyear and weekday add and count as days do.
struct DateUnit {
    std::string_view name;
    // Unused slots stay empty views, which DateUnitName() skips.
    std::string_view spellings[5];
};
// The day spellings fill two entries because one entry holds at most five. The first entry that
// matches gives the name.
constexpr DateUnit kDateUnits[] = {
    {"year", {"year", "yy", "yyyy"}},
    {"quarter", {"quarter", "qq", "q"}},
    {"month", {"month", "mm", "m"}},
    {"day", {"day", "dd", "d", "dayofyear", "dy"}},
    {"day", {"y", "weekday", "dw", "w"}},
    {"week", {"week", "wk", "ww"}},
    {"hour", {"hour", "hh"}},
    {"minute", {"minute", "mi", "n"}},
    {"second", {"second", "ss", "s"}},
    {"millisecond", {"millisecond", "ms"}},
};

bool isDigit(QChar c) { return IsDigit(c); }

} // namespace

bool IsDateShaped(QStringView s)
{
    const qsizetype n = s.size();
    // "20240315" is the shortest accepted text, at 8 characters.
    if (n < 8 || n > 30) return false;
    for (int k = 0; k < 4; ++k)
        if (!isDigit(s[k])) return false;
    // After a separator only one digit is checked, so "2024-3-15" passes; IsDayOfCalendar() checks
    // the rest.
    if (s[4] == u'-' || s[4] == u'/' || s[4] == u'.') return isDigit(s[5]);
    for (int k = 4; k < 8; ++k)
        if (!isDigit(s[k])) return false;
    // An 8-digit date passes alone, or with a space or 'T' and a digit after it. A 9-character
    // text such as "202403151" fails.
    return n == 8 || (n > 9 && (s[8] == u' ' || s[8] == u'T') && isDigit(s[9]));   // yyyymmdd[ hh:mm...]
}

bool IsDayOfCalendar(QStringView s)
{
    s = s.trimmed();
    int y = 0, m = 0, d = 0;
    qsizetype k = 0;
    // Reads up to `most` digits from k and advances k past them. It gives -1 when no digit is
    // there, which later checks reject.
    const auto number = [&](int most) {
        int v = 0, n = 0;
        for (; k < s.size() && n < most && isDigit(s[k]); ++k, ++n) v = v * 10 + s[k].digitValue();
        return n ? v : -1;
    };
    // A digit at [4] means the compact form: "20240315" reads as 2024, 03, 15.
    if (s.size() >= 8 && isDigit(s[4])) {   // yyyymmdd
        y = number(4), m = number(2), d = number(2);
    } else {
        y = number(4);
        if (k >= s.size()) return false;
        // The first separator may be any character, but the second must be the same one, so
        // "2024-03/15" fails.
        const QChar sep = s[k++];
        m = number(2);
        if (k >= s.size() || s[k++] != sep) return false;
        d = number(2);
    }
    // QDate rejects month 13, 2024-02-30 and any part that read -1.
    if (!QDate(y, m, d).isValid()) return false;
    if (k == s.size()) return true;
    // An optional time follows: a space or 'T', then hh:mm, then optionally :ss with an optional
    // fraction.
    if (s[k] != u' ' && s[k] != u'T') return false;
    ++k;
    const int h = number(2);
    if (k >= s.size() || s[k++] != u':') return false;
    const int mi = number(2);
    int sec = 0;
    if (k < s.size() && s[k] == u':') {
        ++k;
        sec = number(2);
        if (k < s.size() && s[k] == u'.') {
            ++k;
            // The fraction needs at least one digit. More than 9 digits leave k short of the end,
            // and the final check fails.
            if (number(9) < 0) return false;
        }
    }
    // h and mi are -1 where digits were missing; "2024-03-15 24:00" fails on h < 24.
    return k == s.size() && h >= 0 && h < 24 && mi >= 0 && mi < 60 && sec >= 0 && sec < 60;
}

bool LooksNumeric(QStringView s)
{
    s = s.trimmed();
    // Only one sign is taken off, so "--1" fails. "1." and ".5" pass, while "", "." and "1.2.3"
    // fail.
    if (s.startsWith(u'-') || s.startsWith(u'+')) s = s.mid(1);
    bool digits = false, point = false;
    for (const QChar c : s) {
        if (isDigit(c)) digits = true;
        else if (c == u'.' && !point) point = true;
        else return false;
    }
    return digits;
}

QString RefusedFunction(QStringView word)
{
    for (const std::string_view& r : kRefused)
        if (SameWord(word, QLatin1String(r.data(), qsizetype(r.size())))) return word.toString().toUpper();
    return QString();
}

QString DateUnitName(QStringView word)
{
    for (const DateUnit& u : kDateUnits)
        for (const std::string_view& s : u.spellings)
            if (!s.empty() && SameWord(word, QLatin1String(s.data(), qsizetype(s.size()))))
                return QString::fromLatin1(u.name.data(), qsizetype(u.name.size()));
    return QString();
}

bool IsTranslatedFunction(QStringView word)
{
    // CONVERT is read by the translation even though it is not refused.
    return SameWord(word, "convert") || !RefusedFunction(word).isEmpty();
}

QString RefusalText(const QString& construct)
{
    return QStringLiteral("数据库层不能按 T-SQL 的意思执行 %1，这条语句没有执行。").arg(construct);
}

QString BlankDateRefusal()
{
    return RefusalText(QStringLiteral("当作日期的空白文字（T-SQL 把它当作 1900-01-01）"));
}

void Refuse(const QString& construct)
{
    throw EOleException(RefusalText(construct));
}

QString ZeroDivideError() { return QStringLiteral("遇到以零作除数错误，语句已终止。"); }

QString OverflowError() { return QStringLiteral("算术溢出错误：值超出了其数据类型的范围，语句已终止。"); }

QString IntOverflowError() { return QStringLiteral("将表达式转换为数据类型“int”时出现算术溢出错误，语句已终止。"); }

QString ConversionError(const QString& text)
{
    return QStringLiteral("在将“varchar”值“%1”转换成数字时失败，语句已终止。").arg(text);
}

QString NumberLiteralError(QStringView s)
{
    // The precision: the whole digits but leading zeros, and every decimal.
    int digits = 0;
    // Zeros are skipped only before any digit and before the point. "007.50" counts 7, 5 and 0,
    // three digits, and "0.001" counts three as well.
    bool leading = true, exponent = false, decimals = false;
    for (const QChar c : s) {
        // Any 'e' stops the count, and the literal is judged as a float instead. "1e10" gives no
        // error, while "1e400" fails to read as a finite double and gets the float overflow
        // message.
        if (c == u'e' || c == u'E') { exponent = true; break; }
        if (c == u'.') decimals = true;
        if (!isDigit(c)) continue;
        if (leading && c == u'0' && !decimals) continue;
        leading = false;
        ++digits;
    }
    if (exponent) {
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d)) return QString();
        return QStringLiteral("将表达式转换为数据类型 float 时出现算术溢出错误，语句已终止。");
    }
    if (digits <= 38) return QString();
    // A literal longer than 50 characters is shown as its first 20, "…", and its last 10.
    return QStringLiteral("数字“%1”超出了数值表示形式的范围（最大精度为 38），语句已终止。")
        .arg(s.size() > 50 ? s.left(20).toString() + QStringLiteral("…") + s.right(10).toString() : s.toString());
}

QString NulError() { return RefusalText(QStringLiteral("语句中的 NUL 字符（编码为 0 的字符）")); }

QString NestingError()
{
    return QStringLiteral("语句的某些部分嵌套过深（括号或连续的运算太多），请重写查询或将其分解为若干较小的查询。");
}

QString UnclosedStringError(const QString& partial)
{
    return QStringLiteral("字符串 '%1' 后的引号不完整，这条语句没有执行。").arg(partial);
}

QString UnclosedCommentError() { return QStringLiteral("缺少注释结束标记 '*/'，这条语句没有执行。"); }

QString UnclosedNameError(const QString& partial)
{
    return QStringLiteral("名称 %1 后的引号或括号不完整，这条语句没有执行。").arg(partial);
}

QString UnknownCharacterError(const QString& character)
{
    return QStringLiteral("语句中有数据库层不认识的记号“%1”，这条语句没有执行。").arg(character);
}

QString SyntaxError(const QString& near)
{
    if (near.isEmpty()) return QStringLiteral("语句没有写完（在结尾处有语法错误），这条语句没有执行。");
    return QStringLiteral("“%1”附近有语法错误，这条语句没有执行。").arg(near);
}

bool HasLikeClass(QStringView p, QChar escape)
{
    for (qsizetype i = 0; i < p.size(); ++i) {
        // The escape makes the next character plain, so with escape '\' the text "\[a]" holds no
        // class. "[]" is no class, but "[]]" is.
        if (!escape.isNull() && p[i] == escape) ++i;
        else if (p[i] == u'[' && p.indexOf(u']', i + 2) > 0) return true;
    }
    return false;
}

QString LikeToRegex(QStringView p, QChar escape)
{
    // A character stands for itself: letters, digits and other scripts as they are, any other
    // character escaped (a backslash before a character that is no letter or digit makes it
    // itself in both engines' regular expressions).
    const auto literal = [](QString& out, QChar c) {
        // Only ASCII characters that are not letters or digits get a backslash; "." becomes "\.",
        // while characters of other scripts stay as they are.
        if (!c.isLetterOrNumber() && c.unicode() < 0x80) out += u'\\';
        out += c;
    };
    QString out = QStringLiteral("^");
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        // An escape as the pattern's last character has no next one, and is read as an ordinary
        // character.
        if (!escape.isNull() && c == escape && i + 1 < p.size()) {
            literal(out, p[++i]);
        } else if (c == u'%') {
            out += QLatin1String(".*");
        } else if (c == u'_') {
            out += u'.';
        } else if (c == u'[') {
            // The search starts two past '[', so a ']' right after it belongs to the body.
            const qsizetype close = p.indexOf(u']', i + 2);   // "[]]" holds a ']'
            // An unclosed '[' is itself: "[a" becomes "\[a".
            if (close < 0) {
                literal(out, c);
                continue;
            }
            QStringView body = p.mid(i + 1, close - i - 1);
            out += u'[';
            // '^' negates only with something after it; "[^]" becomes "[\^]".
            if (body.startsWith(u'^') && body.size() > 1) {
                out += u'^';
                body = body.mid(1);
            }
            for (const QChar b : body) {
                // '-' passes unescaped, so ranges such as "a-c" keep their meaning.
                if (b == u'\\' || b == u'[' || b == u']' || b == u'^') out += u'\\';
                out += b;
            }
            out += u']';
            // The loop's increment then moves past the ']'.
            i = close;
        } else {
            literal(out, c);
        }
    }
    // Anchoring both ends makes the whole text match, as LIKE requires.
    out += u'$';
    return out;
}

} // namespace tsql
