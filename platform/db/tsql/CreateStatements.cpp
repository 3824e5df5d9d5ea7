// CREATE TABLE, CREATE INDEX, CREATE VIEW and ALTER TABLE ... ADD CONSTRAINT for the embedded
// engine: the columns' types kept to T-SQL's rules by collations, checks and triggers.
#include "SingleRowSubqueries.h"
#include "TranslationParts.h"
#include <QRegularExpression>
#include <algorithm>

namespace tsql::translation {

namespace {

struct ColumnDef {
    QString name;
    QString type;      // lower case with its arguments: "varchar(50)", "numeric(18,4)"
    bool identity = false;
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    QString defaultExpr;
};

QString baseType(const QString& type)
{
    const int p = type.indexOf(u'(');
    return (p < 0 ? type : type.left(p)).trimmed();
}

bool isTextType(const QString& b)
{
    return b == u"varchar" || b == u"nvarchar" || b == u"char" || b == u"nchar" || b == u"text" || b == u"ntext";
}

bool isDecimalType(const QString& b)
{
    return b == u"numeric" || b == u"decimal" || b == u"money" || b == u"smallmoney";
}

bool isDateType(const QString& b)
{
    return b == u"datetime" || b == u"smalldatetime" || b == u"date";
}

int typeScale(const QString& type)
{
    const QString b = baseType(type);
    if (b == u"money" || b == u"smallmoney") return 4;
    static const QRegularExpression re(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int typeLength(const QString& type)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

// The condition a number column of the type keeps to (column: its quoted name); empty for a
// type of no range the layer checks.
QString rangeOf(const QString& type, const QString& column)
{
    const QString b = baseType(type);
    const auto between = [&](const char* low, const char* high) {
        return QStringLiteral("%1 between %2 and %3").arg(column, QLatin1String(low), QLatin1String(high));
    };
    if (b == u"tinyint") return between("0", "255");
    if (b == u"smallint") return between("-32768", "32767");
    if (b == u"int" || b == u"integer") return between("-2147483648", "2147483647");
    if (b != u"numeric" && b != u"decimal") return QString();
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = re.match(type);
    const int digits = (m.hasMatch() ? m.captured(1).toInt() : 18) - typeScale(type);
    return QStringLiteral("abs(%1) < 1e%2").arg(column).arg(digits);
}

// Reads "[name] [type] (args) ..." column attributes up to the next ',' or the closing ')'.
int readColumn(const Toks& t, int i, int end, ColumnDef& c)
{
    c.name = t[i].text;
    ++i;
    if (i >= end || !t[i].isName()) syntaxError(t, i);
    c.type = t[i].text.toLower();
    ++i;
    if (i < end && t[i].isOp("(")) {
        const int e = matchParen(t, i);
        QString args;
        for (int k = i + 1; k < e; ++k) args += t[k].text;
        c.type += u'(' + args.toLower() + u')';
        i = e + 1;
    }
    while (i < end && !t[i].isOp(",")) {
        const Token& k = t[i];
        if (k.isWord("collate")) { i += 2; continue; }
        if (k.isWord("identity")) {
            c.identity = true;
            ++i;
            if (i < end && t[i].isOp("(")) i = matchParen(t, i) + 1;
            continue;
        }
        if (k.isWord("not") && i + 1 < end && t[i + 1].isWord("null")) { c.notNull = true; i += 2; continue; }
        if (k.isWord("not") && i + 2 < end && t[i + 1].isWord("for") && t[i + 2].isWord("replication")) { i += 3; continue; }
        if (k.isWord("null")) { ++i; continue; }
        if (k.isWord("constraint")) { i += 2; continue; }
        if (k.isWord("primary") && i + 1 < end && t[i + 1].isWord("key")) {
            c.primaryKey = true;
            i += 2;
            continue;
        }
        if (k.isWord("unique")) { c.unique = true; ++i; continue; }
        if (oneOf(k, {"clustered", "nonclustered", "rowguidcol"})) { ++i; continue; }
        if (k.isWord("default")) {
            ++i;
            int e = i;
            if (e < end && t[e].isOp("(")) e = matchParen(t, e) + 1;
            else {
                if (e < end && (t[e].isOp("-") || t[e].isOp("+"))) ++e;
                ++e;
                if (e < end && t[e].isOp("(")) e = matchParen(t, e) + 1;   // default getdate()
            }
            c.defaultExpr = Render(translateTokens(t.mid(i, e - i), false));
            i = e;
            continue;
        }
        syntaxError(t, i);
    }
    return i;
}

// CREATE TABLE: identity becomes "integer primary key autoincrement" (keys never reused), text
// columns compare ignoring case and trailing blanks, datetime columns compare as instants;
// triggers keep numeric columns rounded to their scale, datetime columns in their canonical
// text and fixed-width text padded, whatever statement writes them.
QStringList translateCreateTable(const Toks& t, int i, bool currentIsMaster, Target target)
{
    QualName tn;
    i = readName(t, i, tn);
    if (i >= t.size() || !t[i].isOp("(")) syntaxError(t, i);
    const int close = matchParen(t, i);
    QVector<ColumnDef> cols;
    QStringList tablePk;
    QList<QStringList> tableUnique;
    int j = i + 1;
    while (j < close) {
        if (t[j].isWord("constraint") || t[j].isWord("primary") || t[j].isWord("unique")) {
            if (t[j].isWord("constraint")) j += 2;
            const bool pk = t[j].isWord("primary");
            while (j < close && !t[j].isOp("(")) ++j;
            const int e = matchParen(t, j);
            QStringList names;
            for (int k = j + 1; k < e; ++k)
                if (t[k].isName() && !oneOf(t[k], {"asc", "desc"})) names << t[k].text;
            if (pk) tablePk = names; else tableUnique << names;
            j = e + 1;
            while (j < close && !t[j].isOp(",")) {
                if (t[j].isOp("(")) j = matchParen(t, j);
                ++j;
            }
        } else {
            ColumnDef c;
            j = readColumn(t, j, close, c);
            cols << c;
        }
        if (j < close && t[j].isOp(",")) {
            ++j;
            if (j >= close) syntaxError(t, close);   // a dangling ','
        }
    }
    if (cols.isEmpty()) syntaxError(t, close);
    const QString table = renderName(tn, currentIsMaster);
    const QString bare = QuoteAlways(tn.name);
    QString schemaPrefix = table.left(table.size() - bare.size());   // "master." or ""

    if (tablePk.size() == 1)
        for (ColumnDef& c : cols)
            if (c.name.compare(tablePk.first(), Qt::CaseInsensitive) == 0 && c.identity) { c.primaryKey = true; tablePk.clear(); break; }
    bool identityIsKey = false;
    QStringList defs;
    for (const ColumnDef& c : cols) {
        const QString b = baseType(c.type);
        QString d = QuoteAlways(c.name) + u' ';
        if (c.identity && !identityIsKey && tablePk.isEmpty() &&
            std::none_of(cols.begin(), cols.end(), [&](const ColumnDef& o) { return o.primaryKey && &o != &c; })) {
            d += QStringLiteral("integer primary key autoincrement");
            identityIsKey = true;
        } else {
            d += c.type;
            if (c.primaryKey) d += QStringLiteral(" primary key");
        }
        if (c.notNull) d += QStringLiteral(" not null");
        if (c.unique) d += QStringLiteral(" unique");
        if (!c.defaultExpr.isEmpty()) {
            QString e = c.defaultExpr;
            if (!e.startsWith(u'(')) e = u'(' + e + u')';
            d += QStringLiteral(" default ") + e;
        }
        if (isTextType(b)) d += QStringLiteral(" collate dpxci");
        else if (isDateType(b)) d += QStringLiteral(" collate dpxdate");
        // A text longer than its column is refused, as the server refuses it, instead of being
        // kept whole and cut when read.
        if (isTextType(b) && b != u"text" && b != u"ntext" && c.type.contains(u'(') && !c.type.contains(QLatin1String("max")))
            d += QStringLiteral(" constraint %1 check (length(%2) <= %3)")
                     .arg(QuoteAlways(QLatin1String(kLengthCheck) + c.name), QuoteAlways(c.name)).arg(typeLength(c.type));
        // A number past its type's range is refused, as the server refuses it by its types,
        // instead of being kept (a text the column holds is no number: the column's conversion
        // speaks for it).
        const QString range = c.identity || target != Target::Embedded ? QString() : rangeOf(c.type, QuoteAlways(c.name));
        if (!range.isEmpty())
            d += QStringLiteral(" constraint %1 check (typeof(%2) not in ('integer', 'real') or %3)")
                     .arg(QuoteAlways(QLatin1String(kRangeCheck) + c.name), QuoteAlways(c.name), range);
        defs << d;
    }
    auto quoteList = [](const QStringList& names) {
        QStringList q;
        for (const QString& n : names) q << QuoteAlways(n);
        return q.join(u',');
    };
    if (!tablePk.isEmpty()) defs << QStringLiteral("primary key (") + quoteList(tablePk) + u')';
    for (const QStringList& u : tableUnique) defs << QStringLiteral("unique (") + quoteList(u) + u')';

    QStringList out;
    out << QStringLiteral("create table ") + table + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + u')';

    QStringList setList, whenList, colNames;
    for (const ColumnDef& c : cols) {
        const QString b = baseType(c.type);
        const QString q = QuoteAlways(c.name);
        QString fn;
        if (isDecimalType(b)) fn = QStringLiteral("dpx_num(%1,%2)").arg(q).arg(typeScale(c.type));
        else if (!c.identity && (b == u"int" || b == u"integer" || b == u"smallint" || b == u"tinyint" || b == u"bigint"))
            fn = QStringLiteral("dpx_int(%1)").arg(q);
        else if (isDateType(b))   // the type's range: datetime's unless told
            fn = b == u"smalldatetime" ? QStringLiteral("dpx_dt(%1,1)").arg(q)
                 : b == u"date"        ? QStringLiteral("dpx_dt(%1,2)").arg(q)
                                       : QStringLiteral("dpx_dt(%1)").arg(q);
        else if (b == u"nchar" || b == u"char") fn = QStringLiteral("dpx_pad(%1,%2)").arg(q).arg(typeLength(c.type));
        if (fn.isEmpty()) continue;
        setList << q + u'=' + fn;
        QString newFn = fn;
        newFn.replace(q, QStringLiteral("NEW.") + q);
        // An integer column's own affinity leaves only a value that is no whole number (a text,
        // a real) for dpx_int to convert: asked by its storage class, a write of whole numbers
        // calls no function.
        if (fn.startsWith(QLatin1String("dpx_int(")))
            whenList << QStringLiteral("typeof(NEW.%1) NOT IN ('integer','null')").arg(q);
        else
            whenList << QStringLiteral("NEW.%1 IS NOT %2 COLLATE BINARY").arg(q, newFn);
        colNames << q;
    }
    if (!setList.isEmpty()) {
        const QString body = QStringLiteral(" BEGIN UPDATE %1 SET %2 WHERE rowid=NEW.rowid; END")
                                 .arg(bare, setList.join(u','));
        const QString when = QStringLiteral(" WHEN ") + whenList.join(QStringLiteral(" OR "));
        out << QStringLiteral("create trigger %1\"%2$norm_i\" after insert on %3%4%5")
                   .arg(schemaPrefix, tn.name, bare, when, body);
        out << QStringLiteral("create trigger %1\"%2$norm_u\" after update of %3 on %4%5%6")
                   .arg(schemaPrefix, tn.name, colNames.join(u','), bare, when, body);
    }
    return out;
}

// CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX n ON t (cols) [WHERE filter] [WITH ...] [ON [PRIMARY]]
// A filtered index (WHERE: simple comparisons of the table's columns) indexes only the rows the
// filter holds for, on both engines.
QStringList translateCreateIndex(const Toks& t, int i, bool unique, bool currentIsMaster)
{
    const QString name = t[i].text;
    ++i;
    if (i >= t.size() || !t[i].isWord("on")) syntaxError(t, i);
    QualName tn;
    i = readName(t, i + 1, tn);
    if (i >= t.size() || !t[i].isOp("(")) syntaxError(t, i);
    const int e = matchParen(t, i);
    const QString table = renderName(tn, currentIsMaster);
    const QString prefix = table.left(table.size() - QuoteAlways(tn.name).size());
    QString filter;
    if (e + 1 < t.size() && t[e + 1].isWord("where")) {
        int f = e + 2;
        while (f < t.size() && !t[f].isWord("with") && !t[f].isWord("on")) ++f;
        if (f == e + 2) syntaxError(t, f);
        filter = QStringLiteral(" where ") + Render(t, e + 2, f);
    }
    // SQLite index names are per database; SQL Server's are per table.
    return {QStringLiteral("create %1index %2\"%3$%4\" on %5 (%6)%7")
                .arg(unique ? QStringLiteral("unique ") : QString(), prefix, tn.name, name,
                     QuoteAlways(tn.name), Render(t, i + 1, e), filter)};
}

} // namespace

QStringList translateCreate(const Toks& t, bool currentIsMaster, Target target)
{
    int i = 1;
    bool unique = false;
    while (i < t.size() && oneOf(t[i], {"unique", "clustered", "nonclustered"})) {
        if (t[i].isWord("unique")) unique = true;
        ++i;
    }
    if (i >= t.size()) syntaxError(t, i);
    if (t[i].isWord("table")) return translateCreateTable(t, i + 1, currentIsMaster, target);
    if (t[i].isWord("index")) return translateCreateIndex(t, i + 1, unique, currentIsMaster);
    if (t[i].isWord("view")) {
        QualName vn;
        int j = readName(t, i + 1, vn);
        QString columns;
        if (j < t.size() && t[j].isOp("(")) {   // CREATE VIEW v (a, b) AS ...
            const int e = matchParen(t, j);
            columns = u' ' + Render(t, j, e + 1);
            j = e + 1;
        }
        if (j >= t.size() || !t[j].isWord("as")) syntaxError(t, j);
        // A subquery used as a value counts its rows where the view is read, as a statement's does.
        const Toks query = translateTokens(t.mid(j + 1), currentIsMaster, target);
        return {QStringLiteral("create view ") + renderName(vn, currentIsMaster) + columns + QStringLiteral(" as ") +
                Render(target == Target::Embedded ? WithSingleRowSubqueries(query) : query)};
    }
    syntaxError(t, i);
}

// ALTER TABLE t [WITH NOCHECK] ADD CONSTRAINT n PRIMARY KEY|UNIQUE [CLUSTERED] (cols): a unique index.
QStringList translateAlterTable(const Toks& t, bool currentIsMaster)
{
    QualName tn;
    int i = readName(t, 2, tn);
    if (i < t.size() && t[i].isWord("with")) i += 2;
    if (i + 3 < t.size() && t[i].isWord("add") && t[i + 1].isWord("constraint")) {
        const QString cname = t[i + 2].text;
        int j = i + 3;
        if (t[j].isWord("primary") || t[j].isWord("unique")) {
            while (j < t.size() && !t[j].isOp("(")) ++j;
            if (j >= t.size()) syntaxError(t, j);
            const int e = matchParen(t, j);
            const QString table = renderName(tn, currentIsMaster);
            const QString prefix = table.left(table.size() - QuoteAlways(tn.name).size());
            return {QStringLiteral("create unique index %1\"%2$%3\" on %4 (%5)")
                        .arg(prefix, tn.name, cname, QuoteAlways(tn.name), Render(t, j + 1, e))};
        }
    }
    syntaxError(t, i);
}

} // namespace tsql::translation
