// Statements whose values come apart from their text: the engine runs the statement that the
// text with the values written in is, with the same rows written, the same answer and the same
// refusal, whether it binds the values as they come or takes the text.
#include "engine_support.h"
#include "platform/db/EngineBound.h"
#include "platform/db/KeyLists.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/testfs/Probes.h"
#include <climits>
#include <cmath>
#include <limits>

namespace {

class EngineBound : public EngineTest {
protected:
    // Two tables alike: one written with the values apart, the other by the text.
    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char* table : {"bound", "written"})
            CreateOrAdd(QStringLiteral("CREATE TABLE [dbo].[%1] ([k] [int] NOT NULL PRIMARY KEY, [n] [numeric](18, 4) NULL, "
                                       "[f] [float] NULL, [s] [varchar] (10) COLLATE Chinese_PRC_CI_AS NULL, "
                                       "[d] [datetime] NULL, [i] [int] NULL)")
                            .arg(QLatin1String(table)));
    }
    void CreateOrAdd(const QString& ddl)
    {
        if (!m_created) CreateDatabase(QStringLiteral("bounds"), {});
        m_created = true;
        Run(ddl);
    }
    // What running sql (on table bound) with values answers: the rows it affects or "!" and the
    // message it raised.
    QString RunBound(const QString& sql, const QVector<Variant>& values)
    {
        DbResult r;
        try {
            if (auto* bound = dynamic_cast<DbBoundStatements*>(engine.get()))
                bound->ExecuteBound(sql, values, r);
            else
                engine->Execute(BoundStatementText(sql, values), r);
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
        return QString::number(r.rowsAffected);
    }
    QString RunWritten(const QString& sql)
    {
        DbResult r;
        try {
            engine->Execute(sql, r);
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
        return QString::number(r.rowsAffected);
    }
    // The rows of a table, each value with its kind as read back.
    QStringList Contents(const char* table)
    {
        QStringList out;
        DbResult r;
        engine->Execute(QStringLiteral("select k, n, f, s, d, i from %1 order by k").arg(QLatin1String(table)), r);
        for (const DbRow& row : r.rows) {
            QStringList cells;
            for (const Variant& v : row)
                cells << (v.IsNull() ? QStringLiteral("NULL")
                          : v.Type() == VarType::Double ? QString::number(v.AsDoubleRaw(), 'g', 17)
                                                        : v.ToString());
            out << cells.join(u'|');
        }
        return out;
    }

private:
    bool m_created = false;
};

TEST(BoundStatementText, WritesEachValueWhereItsMarkStands)
{
    const struct {
        const char* sql;
        QVector<Variant> values;
        const char* text;
    } cases[] = {
        {"insert into t (a,b,c) values (?,?,?)", {Variant(7), Variant(-2.5), Variant(QStringLiteral("甲"))},
         "insert into t (a,b,c) values (7,-2.5,'甲')"},
        // a quote is doubled; a "?" in a string of the text or in a value stays
        {"update t set s='?',b=? where a=?", {Variant(QStringLiteral("it's ?")), Variant(3)},
         "update t set s='?',b='it''s ?' where a=3"},
        // a whole number as its digits, a tiny one as FloatToChars writes it, Null as NULL
        {"update t set b=?,c=?,d=?", {Variant(10.0), Variant(1e-20), Variant::Null()}, "update t set b=10,c=1E-20,d=NULL"},
        // a key list as its keys, in their order; none as NULL
        {"select a from t where a in (?) and b=?", {KeyListValue({3, -1, 3}), Variant(2)}, "select a from t where a in (3,-1,3) and b=2"},
        {"select a from t where a not in (?)", {KeyListValue({})}, "select a from t where a not in (NULL)"},
        {"select a from t where a in (?)", {KeyListValue({INT_MIN, 0, INT_MAX, 10, -7})},
         "select a from t where a in (-2147483648,0,2147483647,10,-7)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundStatementText(QString::fromUtf8(c.sql), c.values).toStdString(), c.text);
}

// A key list's text, as the engines bind it: every key's digits with its sign, the widest ones
// whole, in the list's order; the given text for no key.
TEST(KeyListText, WritesEveryKeyWhole)
{
    const struct {
        std::vector<Variant> keys;
        const char* text;
    } cases[] = {
        {{}, "[]"},
        {{Variant(0)}, "[0]"},
        {{Variant(std::numeric_limits<qint64>::min()), Variant(std::numeric_limits<qint64>::max()), Variant(-1), Variant(100)},
         "[-9223372036854775808,9223372036854775807,-1,100]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyListText(Variant::Array(c.keys), '[', ']', "[]").toStdString(), c.text);
}

// A key list is one value whatever its length: on the embedded engine one prepared statement
// serves every length of list (and none), each answering as its text with the keys written in.
TEST_F(EngineBound, OneStatementForEveryLengthOfKeyList)
{
    auto* const embedded = dynamic_cast<sqlitedb::SqliteEngine*>(engine.get());
    if (!embedded) GTEST_SKIP() << "the server's statements are counted by PgBound";
    for (int k : {1, 5, 9}) ASSERT_EQ(RunWritten(QStringLiteral("insert into bound (k, i) values (%1, %1)").arg(k)), QStringLiteral("1"));
    const QString select = QStringLiteral("select k from bound with(xlock) where i in (?) and k not in (?) order by k");
    QList<int> many;
    for (int k = -10000; k < 10000; ++k) many << k;
    const QList<QList<int>> lists = {{1}, {5, 9, 5}, many, {}, {-1}, {9}};
    const quint64 before = sqlitedb::testfs::EngineProbe::Prepares(*embedded);
    QStringList bound;
    for (const QList<int>& keys : lists) bound << BoundOutcome(DbStatement(select, {KeyListValue(keys), KeyListValue({5})}));
    EXPECT_EQ(sqlitedb::testfs::EngineProbe::Prepares(*embedded) - before, 1u);
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const DbStatement s(select, {KeyListValue(lists[i]), KeyListValue({5})});
        EXPECT_EQ(bound[i], Outcome(s.display())) << s.display().left(100).toStdString();
    }
    EXPECT_EQ(bound.value(2), QStringLiteral("1;9"));
}

TEST_F(EngineBound, WritesWhatTheTextWithItsValuesWrites)
{
    const QString longest = QStringLiteral("0123456789");   // the column's length
    const struct {
        const char* sql;   // %1 the table
        QVector<Variant> values;
    } cases[] = {
        {"insert into %1 (k,n,f,s,d,i) values (?,?,?,?,?,?)",
         {Variant(1), Variant(12.5), Variant(0.1 + 0.2), Variant(QStringLiteral("甲'乙")), Variant(QStringLiteral("2024-03-05")),
          Variant(-7)}},
        // whole, negative and tiny numbers; a number's text in a text; a class of LIKE
        {"insert into %1 (k,n,f,s,d,i) values (?,?,?,?,?,?)",
         {Variant(2), Variant(10.0), Variant(-1e-20), Variant(QStringLiteral("a[b]")), Variant(QStringLiteral("2024-03-05 10:30:00")),
          Variant(0)}},
        {"insert into %1 (k,n,f,s,d,i) values (?,?,?,?,?,?)",
         {Variant(3), Variant(QStringLiteral("12.5")), Variant(-0.25), Variant(QString()), Variant::Null(), Variant(QStringLiteral("4"))}},
        {"insert into %1 (k,n,f,s,d,i) values (?,?,?,?,?,?)",
         {Variant(4), Variant(-3.0), Variant(1.0 / 3), Variant(longest), Variant(QStringLiteral("2024-02-29")), Variant(2147483647)}},
        {"update %1 set n=?,f=?,s=?,d=? where k=?",
         {Variant(99999999999999.0), Variant(2.0 / 3), Variant(QStringLiteral("x?")), Variant(QStringLiteral("2024-12-31 23:59:59")),
          Variant(1)}},
        // a "?" inside a string of the text is no mark
        {"update %1 set s='?',i=? where k=?", {Variant(5), Variant(2)}},
        // a value glued to the word after it ends before the word; one that would read the word
        // as its exponent does not
        {"update %1 set n=?,f=?where k=?", {Variant(7.5), Variant(-0.5), Variant(2)}},
        {"update %1 set s=?where k=?", {Variant(QStringLiteral("甲")), Variant(4)}},
        {"update %1 set f=?e1 where k=?", {Variant(2), Variant(4)}},
        // a date compared with a column, a text compared with a number column
        {"update %1 set i=? where d=?", {Variant(6), Variant(QStringLiteral("2024-03-05"))}},
        {"update %1 set i=? where n=?", {Variant(8), Variant(QStringLiteral("12.5"))}},
        {"update %1 set i=? where n>?", {Variant(9), Variant(QStringLiteral("abc"))}},
        // too long, too large, no number, no date: refused, nothing written
        {"insert into %1 (k,s) values (?,?)", {Variant(10), Variant(longest + u'x')}},
        {"update %1 set s=? where k=?", {Variant(QStringLiteral("12345678901")), Variant(3)}},
        {"update %1 set n=? where k=?", {Variant(1e15), Variant(3)}},
        {"update %1 set i=? where k=?", {Variant(qint64(1) << 40), Variant(3)}},
        {"update %1 set n=? where k=?", {Variant(QStringLiteral("abc")), Variant(3)}},
        {"update %1 set d=? where k=?", {Variant(QStringLiteral("2024-02-30")), Variant(3)}},
        {"insert into %1 (k) values (?)", {Variant(1)}},
        {"select k, s from %1 where s like ?", {Variant(QStringLiteral("甲%"))}},
    };
    int refused = 0;
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(BoundStatementText(sql, c.values).toStdString());
        const QString bound = RunBound(sql.arg(QLatin1String("bound")), c.values);
        // a message that names the table names the other one
        const QString written = RunWritten(BoundStatementText(sql.arg(QLatin1String("written")), c.values));
        EXPECT_EQ(bound.toStdString(), QString(written).replace(QLatin1String("written"), QLatin1String("bound")).toStdString());
        if (bound.startsWith(u'!')) ++refused;
        EXPECT_EQ(Contents("bound"), Contents("written"));
    }
    EXPECT_GE(refused, 5);
    // What was written, read back: the values as their texts give them (2/3 to 15 digits).
    const QStringList rows = Contents("bound");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1|99999999999999|%1|x?|").arg(0.666666666666667, 0, 'g', 17)))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("3|12.5|-0.25||"))) << rows[2].toStdString();
}

// A text longer than its column is refused, in the engine's words that the data module puts in
// Chinese, as the written statement is: binding the value opens no way around the check.
TEST_F(EngineBound, RefusesATextLongerThanItsColumn)
{
    for (const char* sql : {"insert into %1 (k,s) values (?,?)", "update %1 set s=? where k=?"}) {
        SCOPED_TRACE(sql);
        for (const char* table : {"bound", "written"})
            for (const char* step : {"delete from %1", "insert into %1 (k,s) values (2,'a')"})
                RunWritten(QString::fromLatin1(step).arg(QLatin1String(table)));
        const QVector<Variant> values = QString::fromLatin1(sql).startsWith(u'i')
                                            ? QVector<Variant>{Variant(1), Variant(QStringLiteral("12345678901"))}
                                            : QVector<Variant>{Variant(QStringLiteral("12345678901")), Variant(2)};
        const QString refusal = RunBound(QString::fromLatin1(sql).arg(QLatin1String("bound")), values);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("!所填的文字太长"))) << refusal.toStdString();
        EXPECT_EQ(refusal.toStdString(), RunWritten(BoundStatementText(QString::fromLatin1(sql).arg(QLatin1String("written")), values))
                                             .replace(QLatin1String("written"), QLatin1String("bound"))
                                             .toStdString());
        EXPECT_EQ(Rows(QStringLiteral("select k, s from bound")), QStringList{QStringLiteral("2|a")});
    }
}

// The engine remembers what it found of a text the caller sends again; what it runs is always
// the statement the text holds now, with the values that come with it.
TEST_F(EngineBound, RunsTheTextAndValuesOfEachCall)
{
    for (const char* table : {"bound", "written"})
        RunWritten(QStringLiteral("insert into %1 (k,n,i) values (1,1,1)").arg(QLatin1String(table)));
    // A text whose characters are changed where they stand (the same place, other words).
    const QString first = QStringLiteral("update bound set i=? where k=?");
    const QString second = QStringLiteral("update bound set n=? where k=?");
    std::vector<char16_t> place(first.size());
    const auto put = [&](const QString& text) {
        std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), text.size(), place.data());
    };
    const QString inPlace = QString::fromRawData(reinterpret_cast<const QChar*>(place.data()), qsizetype(place.size()));
    put(first);
    EXPECT_EQ(RunBound(inPlace, {Variant(5), Variant(1)}).toStdString(), "1");
    put(second);
    EXPECT_EQ(RunBound(inPlace, {Variant(6), Variant(1)}).toStdString(), "1");
    RunWritten(QStringLiteral("update written set i=5 where k=1"));
    RunWritten(QStringLiteral("update written set n=6 where k=1"));
    EXPECT_EQ(Contents("bound"), Contents("written"));
    // A shorter text in the same place; then the first again there after more texts than the
    // engine remembers have come and gone.
    const QString shorter = QStringLiteral("update bound set i=?");
    put(shorter);
    EXPECT_EQ(RunBound(QString::fromRawData(inPlace.constData(), shorter.size()), {Variant(7)}).toStdString(), "1");
    for (int k = 0; k < 300; ++k)
        RunBound(QStringLiteral("update bound set i=? where k=%1").arg(k + 100), {Variant(k)});
    put(first);
    EXPECT_EQ(RunBound(inPlace, {Variant(8), Variant(1)}).toStdString(), "1");
    RunWritten(QStringLiteral("update written set i=7"));
    RunWritten(QStringLiteral("update written set i=8 where k=1"));
    EXPECT_EQ(Contents("bound"), Contents("written"));

    // A text sent again after many others have taken the place of its prepared statement.
    const QString insert = QStringLiteral("insert into %1 (k,i) values (?,?)");
    EXPECT_EQ(RunBound(insert.arg(QLatin1String("bound")), {Variant(2), Variant(20)}).toStdString(), "1");
    for (int k = 0; k < 80; ++k)
        RunWritten(QStringLiteral("select k as c%1 from bound where k = 1").arg(k));
    EXPECT_EQ(RunBound(insert.arg(QLatin1String("bound")), {Variant(3), Variant(30)}).toStdString(), "1");
    for (const auto& [k, i] : {std::pair{2, 20}, std::pair{3, 30}})
        RunWritten(QStringLiteral("insert into written (k,i) values (%1,%2)").arg(k).arg(i));
    EXPECT_EQ(Contents("bound"), Contents("written"));

    // The same text with fewer values than its marks, after it ran with all of them: the text
    // with those values written in answers (a server's message also points at the place in the
    // text, which the other table's name moves: its first line).
    const auto firstLine = [](const QString& answer) { return answer.section(u'\n', 0, 0).toStdString(); };
    const QString update = QStringLiteral("update %1 set i=? where k=?");
    EXPECT_EQ(RunBound(update.arg(QLatin1String("bound")), {Variant(7), Variant(2)}).toStdString(), "1");
    RunWritten(QStringLiteral("update written set i=7 where k=2"));
    const QVector<Variant> one{Variant(8)};
    EXPECT_EQ(firstLine(RunBound(update.arg(QLatin1String("bound")), one)),
              firstLine(RunWritten(BoundStatementText(update.arg(QLatin1String("written")), one))
                            .replace(QLatin1String("written"), QLatin1String("bound"))));
    EXPECT_EQ(Contents("bound"), Contents("written"));

    // The text of a bound statement run as written, its mark with no value: the values of the
    // bound run are not its.
    const QString select = QStringLiteral("select k from %1 where k=?");
    DbResult r;
    if (auto* bound = dynamic_cast<DbBoundStatements*>(engine.get()))
        bound->ExecuteBound(select.arg(QLatin1String("bound")), {Variant(1)}, r);
    EXPECT_EQ(firstLine(Outcome(select.arg(QLatin1String("bound"))).replace(QLatin1String("bound"), QLatin1String("written"))),
              firstLine(Outcome(select.arg(QLatin1String("written")))));
}

// A statement that needs the translation (arithmetic, a text against a text column) is
// translated once, whatever its values: each call binds its values to that translation, with the
// rows and answers of the text with its values written in.
TEST_F(EngineBound, TranslatesATextWithItsMarksOnce)
{
    for (const char* table : {"bound", "written"})
        for (int k = 1; k <= 3; ++k)
            RunWritten(QStringLiteral("insert into %1 (k,n,i) values (%2,0,0)").arg(QLatin1String(table)).arg(k));
    auto* const embedded = dynamic_cast<sqlitedb::SqliteEngine*>(engine.get());
    const auto translations = [&] { return embedded ? sqlitedb::testfs::EngineProbe::Translations(*embedded) : 0; };
    const QString update = QStringLiteral("update %1 set n=n+?,i=i-?,s=? where k=?");
    const QString read = QStringLiteral("select k from %1 where n*2>? and s=? order by k");
    quint64 boundTranslations = 0;   // those of the bound statements, after their first line
    for (int line = 0; line < 12; ++line) {
        SCOPED_TRACE(line);
        const QVector<Variant> values{Variant(0.25 * line - 1), Variant(line), Variant(QStringLiteral("文%1").arg(line % 4)),
                                      Variant(1 + line % 3)};
        const QVector<Variant> asked{Variant(line % 5 - 2), Variant(QStringLiteral("文%1").arg(line % 4))};
        const quint64 before = translations();
        const QString wrote = RunBound(update.arg(QLatin1String("bound")), values);
        DbResult bound, written;
        if (auto* b = dynamic_cast<DbBoundStatements*>(engine.get())) b->ExecuteBound(read.arg(QLatin1String("bound")), asked, bound);
        if (line > 0) boundTranslations += translations() - before;
        EXPECT_EQ(wrote.toStdString(), RunWritten(BoundStatementText(update.arg(QLatin1String("written")), values)).toStdString());
        engine->Execute(BoundStatementText(read.arg(QLatin1String("written")), asked), written);
        EXPECT_EQ(bound.rows, written.rows);
    }
    EXPECT_EQ(Contents("bound"), Contents("written"));
    // After the first values of each kind, the texts with their marks need no more translations.
    EXPECT_EQ(boundTranslations, 0u);
}

// The catalogue's look-up of an index takes the names as values: a quote, a "$" or a "?" in a
// name is a character of it, on both engines.
TEST_F(EngineBound, IndexLookUpTakesTheNamesAsValues)
{
    CreateOrAdd(QStringLiteral("CREATE INDEX [IX_bound_n] ON [dbo].[bound]([n]) ON [PRIMARY]"));
    EXPECT_TRUE(engine->IndexExists(QStringLiteral("bound"), QStringLiteral("IX_bound_n")));
    EXPECT_TRUE(engine->IndexExists(QStringLiteral("BOUND"), QStringLiteral("ix_bound_N")));
    for (const char* name : {"IX_bound_n'", "x' or '1'='1", "IX_bound_n?", "$1", "IX_bound_%"})
        EXPECT_FALSE(engine->IndexExists(QStringLiteral("bound"), QString::fromLatin1(name))) << name;
    EXPECT_FALSE(engine->IndexExists(QStringLiteral("written"), QStringLiteral("IX_bound_n")));
}

} // namespace
