// Texts equal as T-SQL's Chinese collation (case-insensitive, accent-sensitive, width-
// insensitive) calls them equal: a pair that differs in width ('（' and '(', 'ＰＶＣ' and 'PVC'),
// in case beyond ASCII ('Ä' and 'ä', 'Σ' and 'σ', 'ａ' and 'Ａ') or in trailing blanks is one
// value for =, <>, IN, GROUP BY, DISTINCT, ORDER BY, MIN and MAX, UNION and a unique index; a
// pair that differs in an accent ('é' and 'e') is two. Both engines give T-SQL's answer.
#include "engine_case_table.h"

namespace {

struct Pair {
    const char* a;
    const char* b;
    bool equal;
};

// Each pair: its two spellings, and whether the collation calls them one text.
const Pair kPairs[] = {
    {"钢管（Φ25）", "钢管(Φ25)", true}, {"ＰＶＣ管", "PVC管", true}, {"Ä", "ä", true},   {"Σ", "σ", true},
    {"ｂ", "Ｂ", true},                 {"ａ", "A", true},          {"A01", "a01  ", true}, {"è", "e", false},
    {"É", "é", true},                   {"砂", "沙", false},        {"1", "１", true},      {"ü", "ｕ", false},
};

} // namespace

class EngineTextEquality : public EngineCaseTable {
protected:
    // One row for each spelling of each pair: fid 10*pair+1 for the first, +2 for the second;
    // in a varchar and an nvarchar column, and in a table with a unique index when the pair is
    // two texts (the second spelling of an equal pair is what the index refuses).
    QStringList Tables() const override
    {
        QStringList made{
            QStringLiteral("CREATE TABLE [dbo].[pairs] ([fid] [int] NOT NULL, [pair] [int] NOT NULL,"
                           "[mname] [varchar] (20) COLLATE Chinese_PRC_CI_AS NULL, [wide] [nvarchar] (20) COLLATE Chinese_PRC_CI_AS NULL)"),
            QStringLiteral("CREATE TABLE [dbo].[uniq] ([fid] [int] NOT NULL, [mname] [varchar] (20) COLLATE Chinese_PRC_CI_AS NOT NULL)"),
            QStringLiteral("CREATE UNIQUE INDEX [ix_uniq_mname] ON [dbo].[uniq]([mname])"),
            // padded values: char and nchar padded to their width, a varchar and an nvarchar
            // stored with trailing blanks
            QStringLiteral("CREATE TABLE [dbo].[padded] ([fid] [int] NOT NULL, [code] [char] (6) COLLATE Chinese_PRC_CI_AS NULL,"
                           "[ncode] [nchar] (6) COLLATE Chinese_PRC_CI_AS NULL, [mname] [varchar] (20) COLLATE Chinese_PRC_CI_AS NULL,"
                           "[mtype] [varchar] (20) COLLATE Chinese_PRC_CI_AS NULL, [wide] [nvarchar] (20) COLLATE Chinese_PRC_CI_AS NULL)"),
            QStringLiteral("insert into padded (fid, code, ncode, mname, mtype, wide) values (1, 'sand', N'sand', 'ＰＶＣ管', 'ab  ', N'sand  ')"),
            QStringLiteral("insert into padded (fid) values (2)"),
        };
        for (int i = 0; i < int(std::size(kPairs)); ++i) {
            for (int k = 1; k <= 2; ++k) {
                const QString text = QString::fromUtf8(k == 1 ? kPairs[i].a : kPairs[i].b);
                made << QStringLiteral("insert into pairs (fid, pair, mname, wide) values (%1, %2, '%3', N'%3')").arg(10 * i + k).arg(i).arg(text);
                if (k == 1 || !kPairs[i].equal)
                    made << QStringLiteral("insert into uniq (fid, mname) values (%1, '%2')").arg(10 * i + k).arg(text);
            }
        }
        return made;
    }
};

TEST_F(EngineTextEquality, PairsAreOneTextWhereTheCollationSaysSo)
{
    QVector<OutcomeCase> cases;
    for (int i = 0; i < int(std::size(kPairs)); ++i) {
        const Pair& p = kPairs[i];
        const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
        const QString both = QStringLiteral("%1;%2").arg(10 * i + 1).arg(10 * i + 2);
        const QString first = QString::number(10 * i + 1), second = QString::number(10 * i + 2);
        const QString where = QStringLiteral(" from pairs where pair = %1").arg(i);
        for (const QString& column : {QStringLiteral("mname"), QStringLiteral("wide")}) {
            cases += {
                {QStringLiteral("select fid") + where + QStringLiteral(" and %1 = '%2' order by fid").arg(column, a), p.equal ? both : first},
                {QStringLiteral("select fid") + where + QStringLiteral(" and %1 <> '%2' order by fid").arg(column, b), p.equal ? QString() : first},
                {QStringLiteral("select fid") + where + QStringLiteral(" and %1 in ('%2', 'x') order by fid").arg(column, b), p.equal ? both : second},
                {QStringLiteral("select count(*) from (select %1 as t") .arg(column) + where + QStringLiteral(" group by %1) g").arg(column),
                 p.equal ? QStringLiteral("1") : QStringLiteral("2")},
                {QStringLiteral("select count(distinct %1)").arg(column) + where, p.equal ? QStringLiteral("1") : QStringLiteral("2")},
                // neither before the other in the order
                {QStringLiteral("select count(*) from pairs x, pairs y where x.pair = %1 and y.pair = %1 and x.fid < y.fid "
                                "and (x.%2 < y.%2 or x.%2 > y.%2)")
                     .arg(i).arg(column),
                 p.equal ? QStringLiteral("0") : QStringLiteral("1")},
                {QStringLiteral("select count(*) from (select min(%1) as lo, max(%1) as hi").arg(column) + where
                     + QStringLiteral(") m where lo = hi"),
                 p.equal ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("select count(*) from (select %1 as t from pairs where fid = %2 union select %1 from pairs where fid = %3) u")
                     .arg(column, first, second),
                 p.equal ? QStringLiteral("1") : QStringLiteral("2")},
            };
        }
        // the literals alone
        cases += {
            {QStringLiteral("select case when '%1' = '%2' then 1 else 0 end").arg(a, b), p.equal ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("select count(*) from (select '%1' as t union select '%2') u").arg(a, b),
             p.equal ? QStringLiteral("1") : QStringLiteral("2")},
            {QStringLiteral("select count(*) from pairs where coalesce(mname, wide) = '%1' and pair = %2").arg(b).arg(i),
             p.equal ? QStringLiteral("2") : QStringLiteral("1")},
        };
        // LIKE matches by the collation too (a pattern's trailing blanks count: not here)
        if (!b.endsWith(u' ')) {
            for (const QString& column : {QStringLiteral("mname"), QStringLiteral("wide")})
                for (const QString& pattern : {b, u'%' + b + u'%'})
                    cases += {{QStringLiteral("select fid") + where + QStringLiteral(" and %1 like '%2' order by fid").arg(column, pattern),
                               p.equal ? both : second}};
        }
        // a unique index takes one spelling of an equal pair
        cases += {{QStringLiteral("select fid from uniq where mname = '%1' order by fid").arg(b), p.equal ? first : second}};
    }
    ExpectAll(cases);
}

TEST_F(EngineTextEquality, AUniqueIndexRefusesTheOtherSpelling)
{
    for (const Pair& p : kPairs) {
        if (!p.equal) continue;
        SCOPED_TRACE(p.b);
        const QString outcome = Outcome(QStringLiteral("insert into uniq (fid, mname) values (999, '%1')").arg(QString::fromUtf8(p.b)));
        EXPECT_TRUE(outcome.startsWith(u'!')) << outcome.toStdString();
        EXPECT_EQ(Outcome(QStringLiteral("select count(*) from uniq where fid = 999")), QStringLiteral("0"));
    }
}

// LIKE of a computed text matches by the collation as a column's value does; the trailing
// blanks of a char or varchar value (a literal, CAST, ISNULL) do not count, a national one's do.
TEST_F(EngineTextEquality, LikeOfAComputedTextMatchesByTheCollation)
{
    ExpectAll({
        {QStringLiteral("select fid from pairs where pair = 7 and isnull(mname, '') like 'E'"), QStringLiteral("72")},
        {QStringLiteral("select fid from pairs where pair = 7 and upper(mname) like 'ｅ'"), QStringLiteral("72")},
        {QStringLiteral("select fid from pairs where pair = 1 and coalesce(mname, wide) like 'pvc管'"), QStringLiteral("11;12")},
        {QStringLiteral("select fid from pairs where pair = 7 and cast(mname as char(12)) like 'e'"), QStringLiteral("72")},
        {QStringLiteral("select fid from pairs where pair = 7 and cast(mname as varchar(12)) + '  ' like 'e'"), QStringLiteral("72")},
        {QStringLiteral("select fid from pairs where pair = 7 and isnull(cast(mname as char(12)), '') like 'e'"), QStringLiteral("72")},
        {QStringLiteral("select count(*) from pairs where fid = 72 and cast(wide as nchar(8)) like N'e'"), QStringLiteral("0")},
        {QStringLiteral("select count(*) from pairs where fid = 72 and N'e  ' like N'e'"), QStringLiteral("0")},
        {QStringLiteral("select count(*) from pairs where fid = 72 and 'e  ' like 'e'"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from pairs where fid = 72 and N'ＰＶＣ  ' like 'pvc%'"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from pairs where fid = 72 and 'ＰＶＣ  ' like 'pvc'"), QStringLiteral("1")},
    });
}

// LIKE of a text computed from padded values (upper(), ltrim(), ISNULL, CAST, +, CASE) on both
// engines, as T-SQL answers: a char or varchar value is matched without its trailing blanks, a
// national one (nchar, nvarchar, a CAST to one, or matched by a national pattern) with them;
// width and case fold as for a column. = ignores trailing blanks of any type.
TEST_F(EngineTextEquality, LikeOfAPaddedComputedTextAsTsqlMatchesIt)
{
    const struct {
        const char* condition;
        bool holds;
    } kCases[] = {
        // char and varchar values: their trailing blanks do not count
        {"upper(code) like 'SAND'", true},
        {"lower(code) like 'SAND'", true},
        {"ltrim(code) like 'sand'", true},
        {"upper(code) like 's_nd'", true},
        {"upper(code) like '%d'", true},
        {"upper(code) like '[s]an[a-d]'", true},
        {"isnull(code, '') like 'sand'", true},
        {"cast(code as char(8)) like 'sand'", true},
        {"cast(code as varchar(8)) like 'ＳＡＮＤ'", true},
        {"case when fid = 1 then code else mname end like 'sand'", true},
        {"code + '-' like 'sand  -'", true},
        {"code + '-' like 'sand-'", false},
        {"mname + '-' + mtype like 'pvc管-ab'", true},
        {"mname + '-' + mtype like 'ＰＶＣ管-ＡＢ'", true},
        // width folds on the server as on the embedded engine
        {"upper(mname) like '%ＰＶＣ%'", true},
        {"upper(mname) like 'pvc管'", true},
        {"lower(mname) like '%pvc%'", true},
        {"isnull(mname, '') like 'pvc%'", true},
        {"rtrim(mname) like 'ＰＶＣ_'", true},
        // national values and patterns: their trailing blanks count
        {"isnull(ncode, '') like 'sand'", false},
        {"upper(ncode) like 'sand'", false},
        {"upper(ncode) like 'SAND  '", true},
        {"upper(wide) like 'sand'", false},
        {"upper(wide) like 'sand%'", true},
        {"isnull(wide, '') like 'ＳＡＮＤ  '", true},
        {"cast(code as nchar(8)) like 'sand'", false},
        {"cast(ncode as nvarchar(8)) like 'sand'", false},
        {"upper(code) like N'sand'", false},
        {"upper(code) like N'sand%'", true},
        // = ignores trailing blanks of any type
        {"upper(code) = 'SAND'", true},
        {"upper(ncode) = 'sand'", true},
        {"isnull(wide, '') = 'ｓａｎｄ'", true},
        {"mname + '-' + mtype = 'pvc管-ab'", true},
        {"cast(code as nchar(8)) = N'sand'", true},
        {"upper(mname) <> 'ＰＶＣ管'", false},
    };
    const QString yes = QStringLiteral("1"), no = QStringLiteral("0");
    QVector<OutcomeCase> cases;
    for (const auto& c : kCases) {
        const QString condition = QString::fromUtf8(c.condition);
        cases += {{QStringLiteral("select count(*) from padded where fid = 1 and ") + condition, c.holds ? yes : no},
                  {QStringLiteral("select count(*) from padded where fid = 1 and not (") + condition + u')', c.holds ? no : yes}};
    }
    ExpectAll(cases);
}

// A NULL value matches no pattern, not even '%', whatever its type and however it is computed;
// NOT LIKE holds of it neither.
TEST_F(EngineTextEquality, LikeOfANullTextHoldsOfNoPattern)
{
    const char* const kValues[] = {"code", "ncode", "mname", "wide", "upper(ncode)", "lower(ncode)", "ltrim(ncode)", "rtrim(ncode)",
                                   "upper(code)", "upper(wide)", "ncode + wide", "cast(ncode as nchar(8))", "cast(ncode as nvarchar(8))"};
    const char* const kPatterns[] = {"'%'", "N'%'", "'_%'", "'[a-z]%'", "N'%%'"};
    QVector<OutcomeCase> cases;
    for (const char* value : kValues)
        for (const char* pattern : kPatterns)
            for (const char* like : {" like ", " not like "})
                cases += {QStringLiteral("select count(*) from padded where fid = 2 and %1%2%3")
                              .arg(QString::fromUtf8(value), QString::fromUtf8(like), QString::fromUtf8(pattern)),
                          QStringLiteral("0")};
    cases += {QStringLiteral("select count(*) from padded where fid = 2 and isnull(ncode, '') like '%'"), QStringLiteral("1")};
    ExpectAll(cases);
}

// LIKE of a pattern the statement does not write as one literal (another row's column, a value
// joined to it, a function's or a subquery's) matches by the collation as a literal pattern does:
// width and case fold on both sides, an accent counts.
TEST_F(EngineTextEquality, LikeOfAPatternNotWrittenMatchesByTheCollation)
{
    const QString rows = QStringLiteral("select a.fid from pairs a, pairs b where a.pair = %1 and b.fid = %2 and %3 order by a.fid");
    const struct {
        int pair, other;
        const char* condition;
        const char* fids;
    } kCases[] = {
        {1, 12, "a.mname like b.mname", "11;12"},
        {1, 11, "a.mname like b.mname", "11;12"},
        {1, 12, "a.wide like b.wide", "11;12"},
        {1, 11, "a.mname like b.wide", "11;12"},
        {1, 12, "a.mname like b.mname + '%'", "11;12"},
        {1, 11, "a.wide like '%' + b.wide", "11;12"},
        {1, 12, "a.mname like isnull(b.wide, '') + '%' escape '!'", "11;12"},
        {1, 12, "a.mname like (select mname from pairs where fid = 11)", "11;12"},
        {1, 12, "upper(a.mname) like lower(b.mname) and a.fid > 0", "11;12"},
        {1, 12, "a.mname like case when b.fid > 0 then b.mname else 'x' end", "11;12"},
        {1, 11, "a.mname not like b.mname", ""},
        {3, 32, "a.mname like upper(b.mname)", "31;32"},
        {7, 72, "a.mname like b.mname", "72"},
        {7, 72, "a.mname not like b.wide", "71"},
    };
    QVector<OutcomeCase> cases;
    for (const auto& c : kCases)
        cases += {rows.arg(c.pair).arg(c.other).arg(QString::fromUtf8(c.condition)), QString::fromUtf8(c.fids)};
    ExpectAll(cases);
}
