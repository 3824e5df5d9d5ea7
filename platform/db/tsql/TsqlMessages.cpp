// The engines' messages in the words T-SQL gives for the same failure.
#include "Translator.h"
#include "Meanings.h"
#include "QueryRefusals.h"
#include "ColumnRefusals.h"
#include "ShapeRefusals.h"
#include "FloatModulo.h"
#include "SignedColumns.h"
#include <QRegularExpression>

namespace tsql {

// Quotes the text exactly as given and names yyyymmdd and yyyy-mm-dd as the shapes to write.
QString DateError(const QString& text)
{
    return QStringLiteral("“%1”不是日期：没有这一天，或者写法不对（请写成 yyyymmdd 或 yyyy-mm-dd）。").arg(text);
}

QString DateRangeError(bool small)
{
    // small chooses smalldatetime's range, otherwise datetime's; TruncationMessage chooses by
    // which check name appears in the engine's message.
    return small ? QStringLiteral("日期超出了 smalldatetime 能存的范围（1900-01-01 至 2079-06-06），没有写入。")
                 : QStringLiteral("日期超出了 datetime 能存的范围（1753-01-01 至 9999-12-31），没有写入。");
}

bool SaysHour24(QStringView text)
{
    // Anchored only at the start: optional spaces, a four-digit year, then month and day of one or
    // two digits, each optionally led by -, / or ., then spaces or T, then "24:". So "20240228
    // 24:00" and "2024/2/8T24:" match, while "2024-02-28 23:59" does not. Anything after "24:" is
    // not checked. Static, so it is compiled once.
    static const QRegularExpression hour24(QStringLiteral("^\\s*\\d{4}[-/.]?\\d{1,2}[-/.]?\\d{1,2}[ T]+24:"));
    return hour24.match(text.toString()).hasMatch();
}

QString UnknownColumnError(const QString& column, const QString& table)
{
    // With no table, as from "no such column", only the column is named. With a table, as from
    // "table T has no column named C", the table fills %1 and the column %2.
    if (table.isEmpty()) return QStringLiteral("列名“%1”无效：语句所用的表中没有这一列，这条语句没有执行。").arg(column);
    return QStringLiteral("表“%1”中没有列“%2”，这条语句没有执行。").arg(table, column);
}

QString AmbiguousColumnError(const QString& column)
{
    return QStringLiteral("列名“%1”不明确：语句中不止一个表有这一列，请在列名前写上表名，这条语句没有执行。").arg(column);
}

QString InsertValuesError()
{
    return QStringLiteral("插入语句所给的值的个数与要插入的列的个数不同（每一列都要有一个值），这条语句没有执行。");
}

QString NotNullError(const QString& column)
{
    return QStringLiteral("列“%1”不允许为空值，这次写入没有完成，数据未作改动。").arg(column);
}

QString CompoundColumnsError(const QString& op)
{
    return QStringLiteral("用“%1”连接的各个查询的列数不同，这条语句没有执行。").arg(op);
}

QString CompoundTermsError()
{
    return QStringLiteral("一条语句中用“UNION”连接的查询太多，请把它分成几条较小的语句，这条语句没有执行。");
}

QString TooBigError()
{
    return QStringLiteral("语句中的文字或数据太长，超过了数据库能处理的大小，这条语句没有执行，数据未作改动。");
}

QString GroupByError(const QString& column)
{
    return QStringLiteral("列“%1”既不在分组依据（“GROUP BY”）中，也不在聚合函数中，分组的查询不能列出它，这条语句没有执行。")
        .arg(column);
}

// What the lists of columns and values say (ColumnRefusals.h).
QString DuplicateColumnError(const QString& column, const QString& owner)
{
    return QStringLiteral("列“%1”在“%2”中指定了不止一次：派生表、公用表表达式或视图的各列必须有不同的列名，这条语句没有执行。")
        .arg(column, owner);
}

QString AssignedTwiceError(const QString& column)
{
    return QStringLiteral("列名“%1”在“SET”子句或“INSERT”的列清单中指定了不止一次：同一子句中一列只能赋一个值，"
                          "这条语句没有执行，数据未作改动。")
        .arg(column);
}

QString DistinctOrderError()
{
    return QStringLiteral("指定了“SELECT DISTINCT”时，“ORDER BY”的各项必须出现在查询所列的列中，这条语句没有执行。");
}

QString CompoundOrderError()
{
    return QStringLiteral("语句含有“UNION”、“INTERSECT”或“EXCEPT”时，“ORDER BY”的各项必须是第一个查询所列的列（列名、别名或列序号），"
                          "这条语句没有执行。");
}

QString SubqueryColumnsError()
{
    return QStringLiteral("子查询不是跟在“EXISTS”之后时，只能列出一个值（一列）；括号中列出的几个值也不能当作一个值用，这条语句没有执行。");
}

QString TableColumnTwiceError(const QString& column, const QString& table)
{
    // An empty table drops the prefix, so the message begins with the column phrase.
    const QString in = table.isEmpty() ? QString() : QStringLiteral("表“%1”中").arg(table);
    return QStringLiteral("%1列名“%2”指定了不止一次：一个表的各列必须有不同的列名，这条语句没有执行。").arg(in, column);
}

QString SubqueryRowsError()
{
    return QStringLiteral("子查询返回的值不止一个：子查询跟在 =、!=、<、<=、>、>= 之后或用作一个值时，只能返回一个值，这条语句没有执行。");
}

QString TopCountError(bool negative)
{
    // negative picks the message about a negative row count; any other refusal of the count says
    // it must be a whole number.
    return negative ? QStringLiteral("“TOP”的行数不能是负数，这条语句没有执行。")
                    : QStringLiteral("“TOP”的行数必须是整数，这条语句没有执行。");
}

QString ConditionError()
{
    return QStringLiteral("“WHERE”、“WHEN”、“HAVING”或“ON”之后要写一个条件（如 k > 0），这里写的是一个值，不是条件，这条语句没有执行。");
}

QString UnknownTypeError(const QString& type)
{
    return QStringLiteral("“%1”不是数据库的数据类型，这条语句没有执行。").arg(type);
}

QString TypeLengthError(const QString& type)
{
    return QStringLiteral("类型“%1”的长度或精度无效：长度至少为 1，这条语句没有执行。").arg(type);
}

QString OverRequiredError(const QString& function)
{
    return QStringLiteral("函数“%1()”必须带“OVER”子句，这条语句没有执行。").arg(function.toUpper());
}

QString SignOfTextError(const QString& sign)
{
    return QStringLiteral("文字前面不能写正负号“%1”（它只能用于数字），这条语句没有执行。").arg(sign);
}

QString SignOfValueError()
{
    return QStringLiteral("负号“-”只能用于数字，不能用于文字或日期的值，这条语句没有执行。");
}

// A shape of statement T-SQL refuses (ShapeRefusals.h).
QString TrimCharactersError(const QString& function)
{
    return QStringLiteral("函数“%1()”的第 2 个参数是要去掉的字符，只能是文字，不能是数字，这条语句没有执行。").arg(function.toUpper());
}

QString FloatModuloError(const QString& type)
{
    return QStringLiteral("数据类型 %1 不能用取模运算符“%”计算（T-SQL 只对整数、decimal 和 money 取模），这条语句没有执行。").arg(type);
}

namespace {

// “COUNT()” after what is said of an aggregate, where the engine named it.
QString namedFunction(const QString& function)
{
    // An empty name yields an empty text, so AggregatePlaceError's sentence still reads with no
    // function in it; "count" becomes “COUNT()”.
    return function.isEmpty() ? QString() : QStringLiteral("“%1()”").arg(function.toUpper());
}

} // namespace

QString AggregatePlaceError(const QString& clause, const QString& function)
{
    // An empty clause reads as "here"; "GROUP BY" becomes a quoted "in GROUP BY".
    const QString where = clause.isEmpty() ? QStringLiteral("这里") : QStringLiteral("“%1”中").arg(clause);
    return QStringLiteral("聚合函数%1不能用在%2：聚合函数只能出现在查询所列的列、“HAVING”或“ORDER BY”中"
                          "（或者这些地方的子查询中），不能用在“WHERE”、“GROUP BY”或联接条件（“ON”）中，"
                          "也不能用在另一个聚合函数的参数中，这条语句没有执行。")
        .arg(namedFunction(function), where);
}

QString NestedAggregateError()
{
    return QStringLiteral("聚合函数不能用在另一个聚合函数的参数中（聚合函数不能嵌套），这条语句没有执行。");
}

QString WindowFrameError()
{
    return QStringLiteral("窗口的行范围（“ROWS”或“RANGE”）写得不对：范围的起点不能在终点之后，这条语句没有执行。");
}

QString ColumnPlaceError(const QString& clause)
{
    return QStringLiteral("“%1”中的列序号超出了查询所列的列数，这条语句没有执行。").arg(clause);
}

QString NameTakenError(const QString& name)
{
    return QStringLiteral("数据库中已经有名为“%1”的对象（表、视图或索引），这条语句没有执行。").arg(name);
}

QString DuplicateAliasError(const QString& name)
{
    return QStringLiteral("表名或别名“%1”在“FROM”中用了不止一次，请给每个表不同的别名，这条语句没有执行。").arg(name);
}

QString ExactColumnRangeError(const QString& number)
{
    return QStringLiteral("数字“%1”位数太多，这一列存不下（内嵌数据库的 decimal 或 numeric 列整数和小数合起来只能精确保存约 18 位），没有写入。").arg(number);
}

QString OperandsError(const QString& left, const QString& op, const QString& right)
{
    // left and right fill %1 and %2 and op fills %3, so the operator takes the last slot although
    // it is the second parameter.
    return QStringLiteral("%1与%2不能用“%3”运算或比较，这条语句没有执行。").arg(left, right, op);
}

QString CancelledError()
{
    return QStringLiteral("语句在执行中被取消（程序的要求或等候超时），没有执行完，数据未作改动。");
}

QString StatementTooLargeError()
{
    return QStringLiteral("语句太大（条件或运算的个数太多），数据库不能在合理的时间内执行，这条语句没有执行。"
                          "请把它分解为若干较小的语句。");
}

QString LengthError(const QString& column, const QString& detail)
{
    const QString what = QStringLiteral("所填的文字太长，");
    const QString then = QStringLiteral("这次写入没有完成，数据未作改动。请把这段文字改短后再试。");
    // With a column, the message names it and ends there; detail is used only when no column is
    // known, and it is appended in parentheses.
    if (!column.isEmpty()) return what + QStringLiteral("超过了“%1”一栏能存的长度：").arg(column) + then;
    return what + QStringLiteral("超过了这一栏能存的长度：") + then + (detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail));
}

QString TruncationMessage(const QString& engineMessage)
{
    // The embedded engine's words: it gives no code of its own to these (SQLITE_ERROR), and its
    // messages are never translated. The server's errors are read by their SQLSTATE (PgErrors).
    // A datetime column's range, as its check names it.
    if (engineMessage.contains(QLatin1String(kSmallDateCheck))) return DateRangeError(true);
    // The date checks are looked for before the number checks. The first rule that matches
    // decides, and a message that matches no rule falls through to the length check at the end.
    if (engineMessage.contains(QLatin1String(kDateCheck))) return DateRangeError(false);
    // \b makes the phrase start at a word boundary; such a message becomes the integer-overflow
    // text rather than the general range text that kRangeCheck gives.
    static const QRegularExpression overflow(QStringLiteral("\\binteger out of range"));
    if (overflow.match(engineMessage).hasMatch()) return IntOverflowError();
    if (engineMessage.contains(QLatin1String(kRangeCheck))) return OverflowError();
    if (engineMessage.contains(QLatin1String("division by zero"))) return ZeroDivideError();
    // The parser's own words for a statement nested too deeply.
    if (engineMessage.contains(QLatin1String("parser stack overflow")) || engineMessage.contains(QLatin1String("Expression tree is too large")))
        return NestingError();
    // A statement that is no statement of SQL: near a word or sign, or at its end.
    static const QRegularExpression syntax(QStringLiteral("^near \"(.*)\": syntax error"));
    // The capture is what the parser quotes as the place it stopped. For example, `near "frm":
    // syntax error` gives SyntaxError("frm").
    if (const auto m = syntax.match(engineMessage); m.hasMatch()) return SyntaxError(m.captured(1));
    // The statement ended before the parser expected it to, so there is no word to name and an
    // empty text is passed.
    if (engineMessage == QLatin1String("incomplete input")) return SyntaxError(QString());
    static const QRegularExpression token(QStringLiteral("unrecognized token: \"(.*)\""));
    // The engine's quoted token is put into the message unchanged.
    if (const auto m = token.match(engineMessage); m.hasMatch())
        return QStringLiteral("语句中有数据库层不认识的记号“%1”，这条语句没有执行。").arg(m.captured(1));
    static const QRegularExpression function(QStringLiteral("^no such function: (\\w+)"));
    // \w+ stops at the first non-word character, and the name is upper-cased with "()" added, so
    // "no such function: left" gives RefusalText("LEFT()").
    if (const auto m = function.match(engineMessage); m.hasMatch()) return RefusalText(m.captured(1).toUpper() + QStringLiteral("()"));
    // Names the statement gives that its tables do not have, or have twice.
    static const QRegularExpression column(QStringLiteral("^no such column: (.*)$"));
    // Everything after the colon is taken, including any "t." qualifier the engine prints, and no
    // table is passed.
    if (const auto m = column.match(engineMessage); m.hasMatch()) return UnknownColumnError(m.captured(1));
    static const QRegularExpression named(QStringLiteral("^table (.*) has no column named (.*)$"));
    // The first capture is the table and the second the column, so they are passed in reverse
    // order.
    if (const auto m = named.match(engineMessage); m.hasMatch()) return UnknownColumnError(m.captured(2), m.captured(1));
    static const QRegularExpression ambiguous(QStringLiteral("^ambiguous column name: (.*)$"));
    if (const auto m = ambiguous.match(engineMessage); m.hasMatch()) return AmbiguousColumnError(m.captured(1));
    // Aggregates and window functions where a query takes none: in its WHERE, a join's ON or
    // within another aggregate ("misuse of aggregate: count()", "misuse of aggregate function
    // count()": which of them the words do not tell), in GROUP BY, a window function anywhere
    // but the columns and ORDER BY.
    static const QRegularExpression aggregate(QStringLiteral("^misuse of aggregate(?: function|:) (\\w+)\\(\\)$"));
    // The clause is left empty because the wording does not tell WHERE, ON and a nested aggregate
    // apart, so the message says "here".
    if (const auto m = aggregate.match(engineMessage); m.hasMatch()) return AggregatePlaceError(QString(), m.captured(1));
    if (engineMessage == QLatin1String("aggregate functions are not allowed in the GROUP BY clause"))
        return AggregatePlaceError(QStringLiteral("GROUP BY"));
    // Matched by prefix only; the rest of the engine's text, such as the function's name, is not
    // used.
    if (engineMessage.startsWith(QLatin1String("misuse of window function "))) return WindowPlaceError();
    // a window's ROWS or RANGE whose start lies after its end
    if (engineMessage.startsWith(QLatin1String("unsupported frame "))) return WindowFrameError();
    // The column-list rules get their turn here, and any non-empty text they return wins over the
    // rules below.
    if (const QString listed = ColumnListMessage(engineMessage); !listed.isEmpty()) return listed;
    // The two word characters are the ordinal's suffix. For example, "3rd ORDER BY term out of
    // range - should be between 1 and 2" gives ColumnPlaceError("ORDER BY").
    static const QRegularExpression place(QStringLiteral("^\\d+\\w\\w (ORDER BY|GROUP BY) term out of range"));
    if (const auto m = place.match(engineMessage); m.hasMatch()) return ColumnPlaceError(m.captured(1));
    // The quotes are optional and [^"]+ keeps them out of the name, so `table "t" already exists`
    // and `index t already exists` both name t.
    static const QRegularExpression taken(QStringLiteral("^(?:table|index|view) \"?([^\"]+)\"? already exists$"));
    if (const auto m = taken.match(engineMessage); m.hasMatch()) return NameTakenError(m.captured(1));
    // An INSERT of too few (or too many) values.
    static const QRegularExpression values(QStringLiteral("^table .* has \\d+ columns but \\d+ values were supplied$|^\\d+ values for \\d+ columns$|^table dpx_w has \\d+ values for \\d+ columns$"));
    // There are three wordings of a value count that does not fit the columns; all of them give
    // the same message.
    if (values.match(engineMessage).hasMatch()) return InsertValuesError();
    static const QRegularExpression compound(QStringLiteral("^SELECTs to the left and right of (.*) do not have the same number of result columns"));
    // The capture is the compound operator the engine names, such as UNION or UNION ALL, which is
    // quoted back to the user.
    if (const auto m = compound.match(engineMessage); m.hasMatch()) return CompoundColumnsError(m.captured(1));
    if (engineMessage.startsWith(QLatin1String("too many terms in compound SELECT"))) return CompoundTermsError();
    const int at = engineMessage.indexOf(QLatin1String(kLengthCheck));
    // No length check is named, so the result is empty, which the header gives as the answer for
    // any other message.
    if (at < 0) return QString();
    // qstrlen measures the ASCII prefix in bytes, which equals its length in QChars, so the column
    // name starts right after the prefix.
    QString col = engineMessage.mid(at + int(qstrlen(kLengthCheck)));
    // The name ends at the first quote or whitespace. For example, `CHECK constraint failed:
    // dpx_len$name` gives "name", and `"dpx_len$name" failed` is cut at the closing quote, also
    // giving "name".
    const int end = col.indexOf(QRegularExpression(QStringLiteral("[\"\\s]")));
    if (end >= 0) col.truncate(end);
    // Only the column is passed, so this message never carries a detail.
    return LengthError(col);
}

} // namespace tsql
