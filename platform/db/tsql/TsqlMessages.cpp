// The engines' messages in the words T-SQL gives for the same failure.
#include "Translator.h"
#include "Meanings.h"
#include <QRegularExpression>

namespace tsql {

QString DateError(const QString& text)
{
    return QStringLiteral("“%1”不是日期：没有这一天，或者写法不对（请写成 yyyymmdd 或 yyyy-mm-dd）。").arg(text);
}

QString DateRangeError(bool small)
{
    return small ? QStringLiteral("日期超出了 smalldatetime 能存的范围（1900-01-01 至 2079-06-06），没有写入。")
                 : QStringLiteral("日期超出了 datetime 能存的范围（1753-01-01 至 9999-12-31），没有写入。");
}

bool SaysHour24(QStringView text)
{
    static const QRegularExpression hour24(QStringLiteral("^\\s*\\d{4}[-/.]?\\d{1,2}[-/.]?\\d{1,2}[ T]+24:"));
    return hour24.match(text.toString()).hasMatch();
}

QString TruncationMessage(const QString& engineMessage)
{
    // the server's check of a datetime column's range
    if (engineMessage.contains(QLatin1String(kSmallDateCheck))) return DateRangeError(true);
    if (engineMessage.contains(QLatin1String(kDateCheck))) return DateRangeError(false);
    // the server's int computed past its 32 bits, or converted to int past them
    if (engineMessage.contains(QLatin1String("integer out of range"))) return IntOverflowError();
    static const QRegularExpression overflow(QStringLiteral(
        "\\b(?:smallint|integer|bigint) out of range|out of range for type (?:smallint|integer|bigint)|numeric field overflow"));
    if (engineMessage.contains(QLatin1String(kRangeCheck)) || overflow.match(engineMessage).hasMatch()) return OverflowError();
    if (engineMessage.contains(QLatin1String("division by zero"))) return ZeroDivideError();
    // The server's refusal of a text that is no number where one is needed.
    static const QRegularExpression notNumber(
        QStringLiteral("invalid input syntax for type (?:integer|smallint|bigint|numeric|double precision|real): \"(.*)\""));
    if (const auto m = notNumber.match(engineMessage); m.hasMatch()) return ConversionError(m.captured(1));
    // + between operands the server adds no way T-SQL does: texts (T-SQL joins them), a text
    // and a number, a datetime and a number.
    static const QRegularExpression plus(QStringLiteral("operator (?:does not exist|is not unique): (.*) ([+-]) (.*)"));
    if (const auto m = plus.match(engineMessage); m.hasMatch()) {
        const auto text = [](const QString& type) {
            return type.startsWith(QLatin1String("citext")) || type.startsWith(QLatin1String("dpx_varchar"))
                   || type.startsWith(QLatin1String("bpchar")) || type.startsWith(QLatin1String("text"))
                   || type.startsWith(QLatin1String("character")) || type.startsWith(QLatin1String("unknown"));
        };
        const bool a = text(m.captured(1)), b = text(m.captured(3).section(u' ', 0, 0));
        if (m.captured(2) == u"-")
            return RefusalText(a || b ? QStringLiteral("文字用 - 相减") : QStringLiteral("日期与数字用 - 相减"));
        return RefusalText(a && b   ? QStringLiteral("文字与文字用 + 连接")
                           : a || b ? QStringLiteral("文字与数字用 + 相加")
                                    : QStringLiteral("日期与数字用 + 相加"));
    }
    // The parsers' own words for a statement nested too deeply, a character they do not read
    // and a function they do not have.
    if (engineMessage.contains(QLatin1String("parser stack overflow")) || engineMessage.contains(QLatin1String("Expression tree is too large"))
        || engineMessage.contains(QLatin1String("stack depth limit exceeded")) || engineMessage.contains(QLatin1String("memory exhausted")))
        return NestingError();
    // The server's collation of text columns (PgDialect) in a search it does not take: LIKE of
    // a value computed from text columns with a pattern that does not end with %, a function
    // that looks for a text in another.
    if (engineMessage.contains(QLatin1String("nondeterministic collations are not supported")))
        return RefusalText(QStringLiteral("对由文字列算出的文字的 LIKE 或查找"));
    // The parsers' own words for a statement that is no statement of SQL: near a word or sign,
    // or at its end.
    static const QRegularExpression syntax(QStringLiteral("^near \"(.*)\": syntax error|syntax error at or near \"(.*)\""));
    if (const auto m = syntax.match(engineMessage); m.hasMatch()) return SyntaxError(m.captured(1) + m.captured(2));
    if (engineMessage == QLatin1String("incomplete input") || engineMessage.contains(QLatin1String("syntax error at end of input")))
        return SyntaxError(QString());
    static const QRegularExpression token(QStringLiteral("unrecognized token: \"(.*)\""));
    if (const auto m = token.match(engineMessage); m.hasMatch())
        return QStringLiteral("语句中有数据库层不认识的记号“%1”，这条语句没有执行。").arg(m.captured(1));
    static const QRegularExpression function(
        QStringLiteral("no such function: (\\w+)|function (\\w+)\\([^)]*\\) does not exist"));
    if (const auto m = function.match(engineMessage); m.hasMatch())
        return RefusalText((m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper() + QStringLiteral("()"));
    const int at = engineMessage.indexOf(QLatin1String(kLengthCheck));
    if (at < 0) return QString();
    QString column = engineMessage.mid(at + int(qstrlen(kLengthCheck)));
    const int end = column.indexOf(QRegularExpression(QStringLiteral("[\"\\s]")));
    if (end >= 0) column.truncate(end);
    return QStringLiteral("String or binary data would be truncated in column '%1'. The statement has been terminated.")
        .arg(column);
}

} // namespace tsql
