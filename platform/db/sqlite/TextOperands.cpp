/*
 * Rewrites a statement before it is prepared so that text columns standing beside numbers pass
 * through dpx_textnum, and registers that SQL function. WithTextOperands asks tsql::TextOperands
 * which token spans to wrap, looking up declared column types on db, then splices the call around
 * each span. At run time fnTextNum reads the kind letter back from its second argument and
 * converts the text with ResultConverted. RegisterTextOperands must run on a connection before a
 * rewritten statement is prepared there.
 */
#include "TextOperands.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/TextBesideNumbers.h"
#include "platform/rtl/Variant.h"
#include <sqlite3.h>
#include <algorithm>

namespace sqlitedb {

namespace {

using tsql::SqlKind;
using tsql::TextOperand;
// Kind letters shared by the rewrite, which writes one into the SQL text, and fnTextNum, which
// reads it back from the argument's first byte.
constexpr char kInt = TextOperand::Int, kBigint = TextOperand::Bigint, kDecimal = TextOperand::Decimal,
               kFloat = TextOperand::Float, kMark = TextOperand::Mark, kText = TextOperand::Text;

// dpx_textnum(text, kind[, value]): the text converted to the kind's type as T-SQL converts it;
// kind "v": to the type of the value (an integer an int or bigint, any other number a decimal);
// a value of no number type, or a text beside a text, as it is; kind "u": the text marked
// (kUntypedTextSubtype) for the operator it is an operand of.
void fnTextNum(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    // Only a text is converted; a number, NULL or blob passes through unchanged.
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const unsigned char* k = sqlite3_value_text(argv[1]);
    char kind = k ? char(k[0]) : 0;
    // With a mark, the third argument is the bound value itself, so the kind is chosen at each
    // execution: 5 gives int, 3000000000 bigint, 2.5 decimal, and a text or NULL leaves the column
    // as it is.
    if (kind == kMark && argc > 2) {
        switch (sqlite3_value_type(argv[2])) {
        case SQLITE_INTEGER: {
            const qint64 i = sqlite3_value_int64(argv[2]);
            kind = i >= -2147483648LL && i <= 2147483647LL ? kInt : kBigint;
            break;
        }
        case SQLITE_FLOAT: kind = kDecimal; break;
        default: kind = 0; break;
        }
    }
    switch (kind) {
    case kInt: ResultConverted(ctx, v, QStringLiteral("int")); return;
    case kBigint: ResultConverted(ctx, v, QStringLiteral("bigint")); return;
    case kFloat: ResultConverted(ctx, v, QStringLiteral("float")); return;
    case kDecimal: {
        // a decimal of the text's own digits
        const QByteArray text = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed();
        const qsizetype point = text.indexOf('.');
        // The scale is the count of digits after the point in the trimmed text: " 12.345 " gives
        // decimal(38,3), and "12" gives decimal(38,0).
        ResultConverted(ctx, v, QStringLiteral("decimal(38,%1)").arg(point < 0 ? 0 : text.size() - point - 1));
        return;
    }
    case TextOperand::Untyped:
        sqlite3_result_value(ctx, v);
        // The text is returned unchanged but tagged with the subtype, which a function taking it
        // as an argument can read.
        sqlite3_result_subtype(ctx, kUntypedTextSubtype);
        return;
    default: sqlite3_result_value(ctx, v); return;
    }
}

} // namespace

QByteArray MarkKinds(const QVector<Variant>& values)
{
    // A value of any type not listed below keeps kind 0, so a column compared with its mark is not
    // converted.
    QByteArray kinds(values.size(), 0);
    for (qsizetype k = 0; k < values.size(); ++k) {
        switch (values[k].Type()) {
        case VarType::Integer: {
            const qint64 i = values[k].AsIntRaw();
            kinds[k] = i >= -2147483648LL && i <= 2147483647LL ? kInt : kBigint;
            break;
        }
        case VarType::Boolean: kinds[k] = kInt; break;
        case VarType::Double: kinds[k] = kDecimal; break;
        case VarType::String: kinds[k] = kText; break;
        default: break;
        }
    }
    return kinds;
}

QString WithTextOperands(sqlite3* db, const QString& sql, QByteArrayView markKinds)
{
    const tsql::StatementTables st(sql);
    // A statement the tokenizer cannot read is prepared as it is.
    if (!st.ok()) return sql;
    const QMap<int, TextOperand> wraps = tsql::TextOperands(st, [db](const tsql::NamedTable& nt, const QString& column) {
        QByteArray type;
        return ColumnDeclaredType(db, nt.schema, nt.table, column, type) ? QString::fromUtf8(type) : QString();
    }, markKinds, false);
    if (wraps.isEmpty()) return sql;
    const QVector<tsql::StatementToken>& t = st.tokens();
    // a mark read twice is named by its number
    const bool numbered = std::any_of(wraps.begin(), wraps.end(), [](const TextOperand& w) { return w.mark > 0; });
    QString out;
    qsizetype copied = 0;
    int closeAt = -1;
    TextOperand open;
    for (int i = 0; i < int(t.size()); ++i) {
        out += QStringView(sql).mid(copied, t[i].token.from - copied);
        copied = t[i].token.from;
        if (const auto w = wraps.constFind(i); w != wraps.constEnd()) {
            out += QLatin1String("dpx_textnum(");
            open = *w;
            closeAt = w->to;
        }
        if (numbered && t[i].kind == SqlKind::Parameter) {
            out += u'?' + QString::number(t[i].param);
            copied = t[i].token.to;
        }
        // The close is checked after the open, so a one-token span such as a lone column is
        // wrapped in the same pass: qty becomes dpx_textnum(qty, '<kind>').
        if (i == closeAt) {
            out += QStringView(sql).mid(copied, t[i].token.to - copied);
            copied = t[i].token.to;
            out += QStringLiteral(", '%1'").arg(QChar::fromLatin1(open.kind));
            if (open.mark > 0) out += QStringLiteral(", ?%1").arg(open.mark);
            out += u')';
            closeAt = -1;
        }
    }
    out += QStringView(sql).mid(copied);
    return out;
}

void RegisterTextOperands(sqlite3* db)
{
    // The two- and three-argument forms both use fnTextNum, which tells them apart by argc.
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "dpx_textnum", 2, f, nullptr, fnTextNum, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_textnum", 3, f, nullptr, fnTextNum, nullptr, nullptr);
}

} // namespace sqlitedb
