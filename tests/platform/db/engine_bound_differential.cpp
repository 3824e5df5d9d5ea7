// Statements with their values apart against their display texts: each statement of the table
// below, its values taken out of its text (boundtest::LiftValues), runs with them bound on one
// database and as its display text on a twin of it; the answers (rows, rows affected, refusal) and
// the tables afterwards are the same. Outside a transaction, and inside one where a failing
// statement fails alone.
#include "engine_support.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/KeyLists.h"
#include "platform/db/sqlite/testfs/Probes.h"
#include "data/schema/SchemaScript.h"

#include <map>

namespace {

const char* const kSchema[] = {
    "CREATE TABLE [dbo].[lots] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, [mid] [int] NOT NULL, "
    "[bnum] [varchar] (10) COLLATE Chinese_PRC_CI_AS NULL, [code] [nchar] (6) COLLATE Chinese_PRC_CI_AS NULL, "
    "[bdate] [datetime] NULL, [qty] [numeric](18, 4) NULL, [price] [float] NULL, [flag] [bit] NULL, "
    "[small] [smallint] NULL, [remark] [nvarchar] (20) COLLATE Chinese_PRC_CI_AS NULL)",
    "CREATE UNIQUE INDEX [IX_lots_bnum] ON [dbo].[lots]([bnum]) ON [PRIMARY]",
    "CREATE TABLE [dbo].[stock] ([mid] [int] NOT NULL PRIMARY KEY, [qty] [numeric](18, 4) NOT NULL, [cost] [numeric](18, 4) NULL)",
    "insert into lots (mid, bnum, code, bdate, qty, price, flag, small, remark) values (1, 'A1', '001', '2024-03-05', 10, 2.5, 1, 3, '甲')",
    "insert into lots (mid, bnum, code, bdate, qty, price, flag, small, remark) values (2, 'B2', '002', '2024-03-06 10:20:30', 0.5, NULL, 0, NULL, NULL)",
    "insert into stock (mid, qty, cost) values (1, 10, 25)",
    "insert into stock (mid, qty, cost) values (2, 0.5, 1.25)",
};

// Statements as the program writes them: reads and writes of rows by their values.
const char* const kStatements[] = {
    // reads
    "select fid, bnum, qty from lots where mid = 1",
    "select bnum from lots where bnum = 'a1'",
    "select bnum from lots where code = '001   '",
    "select count(*) from lots where bdate >= '2024-03-06' and bdate < '2024-03-07'",
    "select bnum from lots where bdate = '2024-03-05'",
    "select bnum from lots where remark = N'甲'",
    "select bnum from lots where bnum like 'A%'",
    "select bnum from lots where mid in (1, 2, 3) order by bnum",
    "select qty * 2, qty + 0.25, price / 2 from lots where fid = 1",
    "select isnull(price, 0) from lots where mid = 2",
    "select bnum from lots where qty between 0.1 and 1",
    "select top 1 bnum from lots where mid > 0 order by mid desc",
    "select case when qty > 5 then 'big' else 'small' end from lots where fid = 2",
    "select bnum + '-' + code from lots where mid = -1 or mid = 1",
    "select s.qty - l.qty from stock s, lots l where s.mid = l.mid and l.bnum = 'A1'",
    "select 1 from lots where flag = 1",
    // a code prefix: its pattern and the range of the text order that holds it
    "select bnum from lots where code like '00%' and code >= '00' and code < '00\xEF\xBF\xBF' order by bnum",
    "select bnum from lots where bnum like 'b%' and bnum >= 'b' and bnum < 'b\xEF\xBF\xBF'",
    "select bnum from lots where bnum like 'a1%' and bnum >= 'A1' and bnum < 'A1\xEF\xBF\xBF'",
    // a blank text is 1900-01-01 against a datetime column
    "select bnum from lots where bdate > '' order by bnum",
    "select count(*) from lots where bdate = '  ' or small = 3",
    // a date beside other values, as a period's reads by material and day
    "select bnum from lots where mid = 1 and bdate >= '2024-03-01'",
    "select count(*) from lots where mid > 0 and bdate < '2024-03-06 12:00:00' and bdate >= '2024-03-05'",
    "select bnum from lots where bdate between '2024-03-05' and '2024-03-06 23:59:59' and qty > 0.1 order by bnum",
    "select bnum from lots where bnum >= '20240306' or mid = 2",
    // a class of LIKE
    "select bnum from lots where bnum like '[AB]%' order by bnum",
    "select bnum from lots where mid > 0 and bnum not like '[^A]%'",
    // a mark in a comment is no mark
    "select bnum /* which? */ from lots where mid = 1 -- and why?\n and fid > 0",
    // refused reads
    "select bnum from lots where mid = 'x1'",
    "select bnum from lots where bdate = '2024-02-30'",
    "select bnum from lots where qty = 1 / 0",
    "select nosuch from lots where mid = 1",
    // writes
    "insert into lots (mid, bnum, code, bdate, qty, price, flag, small, remark) values (3, 'C3', '003', '2024-04-01', 1.2345, 3.75, 1, 7, '乙丙')",
    "insert into lots (mid, bnum, bdate, qty) values (4, 'D4', '2024-04-02 08:00:00', -2)",
    "insert into lots (mid, bnum, qty, remark) values (5, NULL, NULL, NULL)",
    "update lots set qty = qty + 1.5, price = 4.125 where bnum = 'A1'",
    "update lots set remark = 'it''s', bdate = '2025-01-31' where fid = 2",
    "update stock set qty = qty - 0.5, cost = cost - 1.25 where mid = 2",
    "update stock set qty = 7, cost = NULL where mid = 1",
    "update lots set small = 12, flag = 0 where mid = 1",
    "update lots set price = 1.5 where mid = 1 and bdate < '2024-03-06'",
    // a blank text is 1900-01-01 written into a datetime column, 0 into an integer column
    "insert into lots (mid, bnum, bdate, small, remark) values (12, 'J12', '', ' ', '')",
    "update lots set bdate = '   ', small = '' where fid = 1",
    "delete from lots where mid = 2",
    "delete from stock where mid in (1, 9)",
    // refused writes: each as its text is refused
    "insert into lots (mid, bnum) values (6, 'A1')",
    "insert into lots (mid, bnum) values (7, 'TOOLONGFORIT')",
    "insert into lots (mid, bnum, remark) values (8, 'E8', '一二三四五六七八九十一二三四五六七八九十一')",
    "insert into lots (mid, bnum, qty) values (9, 'F9', 12345678901234567)",
    "insert into lots (mid, bnum, bdate) values (10, 'G10', '2024-13-01')",
    "insert into lots (mid, bnum, small) values (11, 'H11', 40000)",
    "insert into lots (bnum) values ('I12')",
    "insert into stock (mid, qty) values (1, 3)",
    "update stock set qty = NULL where mid = 1",
    "update lots set mid = 'abc' where fid = 1",
    "update lots set qty = 1e20 where fid = 1",
};

// Statements with key lists as the program writes them: "in (?)" and "not in (?)" with one value
// for all the keys, in a plain statement and in one the translation rewrites, beside other
// values, in a subquery, in reads and writes.
struct KeyListStatement {
    const char* text;   // each "?" after "in (" a key list, the others the values below in order
    QVector<Variant> others;
};
const KeyListStatement kKeyListStatements[] = {
    {"select fid, mid, bnum from lots where mid in (?) order by fid", {}},
    {"select mid, qty from stock where mid in (?) order by mid", {}},
    {"select isnull(price, 0), bnum from lots with(xlock) where mid in (?) order by bnum", {}},
    {"select bnum from lots where not (mid in (?)) order by bnum", {}},
    {"select bnum from lots where mid not in (?) order by bnum", {}},
    {"select bnum from lots where qty >= ? and mid in (?) and bnum <> ? order by bnum", {Variant(0.25), Variant(QStringLiteral("Z"))}},
    {"select s.mid from stock s where s.mid in (select l.mid from lots l where l.fid in (?)) order by s.mid", {}},
    {"select count(*) from lots where mid in (?) or fid in (?)", {}},
    {"select top 2 bnum from lots where mid in (?) order by bnum desc", {}},
    {"update lots set qty = qty + 1 where mid in (?)", {}},
    {"update stock set cost = ? where mid not in (?)", {Variant(2.5)}},
    {"delete from lots where fid in (?) and mid in (?)", {}},
};

QList<int> KeyRange(int from, int to)
{
    QList<int> keys;
    for (int k = from; k <= to; ++k) keys << k;
    return keys;
}

// The key lists each statement runs with: none, one key, several, the same key twice, negative
// keys; and, for a plain read and a read the translation rewrites, 20,000 keys (more than an
// engine takes marks in one statement).
const QList<QList<int>> kKeyLists = {
    {}, {1}, {2, 2, 1, 3}, {-5, 1}, KeyRange(-10000, 9999),
};
bool Runs(const QList<int>& keys, const KeyListStatement& k)
{
    return keys.size() < 100 || &k == kKeyListStatements || QByteArray(k.text).contains("with(xlock)");
}

DbStatement KeyListStatementOf(const KeyListStatement& k, const QList<int>& keys)
{
    DbStatement s(QString::fromUtf8(k.text));
    qsizetype other = 0;
    for (qsizetype at = s.text.indexOf(u'?'); at >= 0; at = s.text.indexOf(u'?', at + 1))
        s.values << (s.text.left(at).trimmed().endsWith(QLatin1String("in (")) ? KeyListValue(keys) : k.others.value(other++));
    return s;
}

class EngineBoundDifferential : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        QStringList ddl;
        for (const char* s : kSchema) ddl << QString::fromUtf8(s);
        CreateDatabase(QStringLiteral("bdiffw"), ddl);
        CreateDatabase(QStringLiteral("bdiffb"), ddl);
    }
    void TearDown() override
    {
        m_parked.clear();
        EngineTest::TearDown();
    }
    // Makes engine the client that works in database db: a client of its own for each database,
    // kept there, as a workstation keeps its account set (a switch of the server engine's
    // database opens a new session there and reads its columns again, which for a statement at a
    // time cost the server most of these tests' time). The client SetUp opened stays in bdiffb,
    // the last database it made.
    void Use(const QString& db)
    {
        if (db == m_at) return;
        auto parked = m_parked.extract(db);
        std::unique_ptr<DbEngine> next = parked ? std::move(parked.mapped()) : OpenClient();
        m_parked[m_at] = std::move(engine);
        engine = std::move(next);
        m_at = db;
        Run(QStringLiteral("Use ") + db);
    }
    // What s answers on database db: rows (or rows affected) or the refusal; in a transaction of
    // its own when inTransaction (committed whatever the statement did). store: the rows are read
    // into the result's store of values.
    QString Answer(const QString& db, const DbStatement& s, bool bound, bool inTransaction, bool store = false)
    {
        Use(db);
        if (inTransaction) engine->BeginTransaction();
        QString out;
        try {
            DbResult r;
            r.intoStore = store;
            if (bound)
                ExecuteStatement(*engine, s, r);
            else
                engine->Execute(s.display(), r);
            QStringList rows;
            const auto row = [&rows](const Variant* values, qsizetype n) {
                QStringList cells;
                for (qsizetype i = 0; i < n; ++i)
                    cells << (values[i].IsNull() ? QStringLiteral("NULL") : values[i].ToString());
                rows << cells.join(u'|');
            };
            if (store) {
                EXPECT_TRUE(r.rows.isEmpty());
                for (qsizetype i = 0; i < r.RowCount(); ++i) row(r.values.RowValues(i).constData(), r.columns.size());
            } else {
                for (const DbRow& values : r.rows) row(values.constData(), values.size());
            }
            out = r.hasResultSet ? rows.join(u';') : QStringLiteral("(%1)").arg(r.rowsAffected);
        } catch (const EOleException& e) {
            out = u'!' + e.Message();
        }
        if (inTransaction) engine->CommitTransaction();
        return out;
    }
    // The rows of a cursor over s on database db, read a row a page, then the refusal that ended
    // it, if any; over s with its values apart (OpenStatementCursor) when bound, else over its
    // display text.
    QString Pages(const QString& db, const DbStatement& s, bool bound, bool inTransaction)
    {
        Use(db);
        if (inTransaction) engine->BeginTransaction();
        QStringList out;
        try {
            auto cursor = bound ? OpenStatementCursor(*engine, s, 1) : engine->OpenCursor(s.display(), 1);
            for (bool more = true; more;) {
                DbResult page;
                cursor->Fetch(1, page);
                out << RowsOf(page);
                more = page.rows.size() == 1;
            }
        } catch (const EOleException& e) {
            out << u'!' + e.Message();
        }
        if (inTransaction) engine->CommitTransaction();
        return out.join(u'/');
    }
    // The rows of a result as Answer writes them.
    static QString RowsOf(const DbResult& r)
    {
        QStringList rows;
        for (const DbRow& row : r.rows) {
            QStringList cells;
            for (const Variant& v : row) cells << (v.IsNull() ? QStringLiteral("NULL") : v.ToString());
            rows << cells.join(u'|');
        }
        return rows.join(u';');
    }
    // The tables of the databases the statements change, row by row.
    virtual QString Tables(const QString& db)
    {
        Use(db);
        return Rows(QStringLiteral("select fid, mid, bnum, code, bdate, qty, price, flag, small, remark from lots order by fid"))
                   .join(u'\n')
             + u'\n' + Rows(QStringLiteral("select mid, qty, cost from stock order by mid")).join(u'\n');
    }
    template <size_t N>
    void ExpectEachAsWritten(const char* const (&statements)[N], bool inTransaction)
    {
        for (const char* text : statements) {
            const DbStatement s = boundtest::LiftValues(QString::fromUtf8(text));
            SCOPED_TRACE(s.display().toStdString());
            ASSERT_FALSE(s.values.isEmpty());
            const QString written = Answer(QStringLiteral("bdiffw"), s, false, inTransaction);
            const QString bound = Answer(QStringLiteral("bdiffb"), s, true, inTransaction);
            EXPECT_EQ(bound.toStdString(), written.toStdString());
            EXPECT_EQ(Tables(QStringLiteral("bdiffb")).toStdString(), Tables(QStringLiteral("bdiffw")).toStdString());
        }
    }

private:
    QString m_at = QStringLiteral("bdiffb");   // the database engine works in
    std::map<QString, std::unique_ptr<DbEngine>> m_parked;   // the other databases' clients
};

TEST_F(EngineBoundDifferential, AnswersAsItsDisplayTextOutsideATransaction)
{
    ExpectEachAsWritten(kStatements, false);
}

TEST_F(EngineBoundDifferential, AnswersAsItsDisplayTextInsideTransactions)
{
    ExpectEachAsWritten(kStatements, true);
}

// Statements of the kinds the program writes, on the tables of its books: bills and their heads,
// the ledger of stock by period and day, the material tree by its codes.
const char* const kBooksStatements[] = {
    "insert into ibmaster (fid, pid, cid, billnum, bdate, cfid, supid, ckid, lister, remark, brecorded, bcode) "
    "values (1, 3, 1, 'RK0001', '2024-03-05', 2, 4, 1, N'张三', '', 0, '01')",
    "insert into ibmaster (fid, pid, billnum, bdate, lister) values (2, 3, 'RK0002', '2024-03-06 10:00:00', '李四')",
    "insert into imexsrglist (pid, Mid, iid, bdate, bnum, iqty, isprice, srgqty, srgcost, remark) "
    "values (3, 10, 1, '2024-03-05', 'RK0001', 5, 2.5, 5, 12.5, '入库')",
    "insert into imexsrglist (pid, Mid, eid, bdate, bnum, eqty, esprice, srgqty, srgcost) "
    "values (3, 10, 2, '2024-03-06', 'CK0001', 2, 2.5, 3, 7.5)",
    "insert into imexsrglist (pid, Mid, iid, bdate, bnum, iqty, srgqty) values (4, 11, 3, '2024-04-01', 'RK0003', 1, 1)",
    "insert into breedlist (FID, Pfid, code, tlevel, bparent, prtname, pricemodal, breedtype) values (1, 0, '01', 1, 1, '钢材', 0, 0)",
    "insert into breedlist (FID, Pfid, code, tlevel, bparent, prtname, pricemodal, breedtype) values (2, 1, '0102', 2, 0, '[角]钢', 0, 0)",
    "insert into breedlist (FID, Pfid, code, tlevel, bparent, prtname, pricemodal, breedtype) "
    "values (3, 1, '00010203', 4, 0, '螺纹钢', 0, 0)",
    // reads by period and day, by code, by pattern
    "select Mid, sum(iqty), sum(eqty) from imexsrglist where pid = 3 and bdate >= '2024-03-01' and bdate < '2024-04-01' group by Mid",
    "select bnum, srgqty from imexsrglist where pid = 3 and Mid = 10 and bdate <= '2024-03-05 23:59:59' order by fid",
    "select count(*) from imexsrglist where bdate between '2024-03-05' and '2024-03-31' and Mid in (10, 11)",
    "select FID, prtname from breedlist where code like '01%' and tlevel > 1 order by code",
    "select FID from breedlist where code >= '00010203' and code < '00010204'",
    "select FID from breedlist where code = '20240306' or Pfid = 1 order by FID",
    "select prtname from breedlist where prtname like '[角]%'",
    "select billnum from ibmaster where pid = 3 and bdate between '2024-03-05' and '2024-03-05 23:59:59' and lister = N'张三'",
    "select count(*) from ibmaster where bdate > '' and remark = ''",
    // writes
    "update imexsrglist set srgqty = srgqty - 1, srgcost = srgcost - 2.5 where pid = 3 and Mid = 10 and bdate >= '2024-03-06'",
    "update breedlist set prtname = '角钢', code = '0103' where FID = 2",
    "update ibmaster set brecorded = 1, assessor = '王五' where fid = 1 and pid = 3",
    "delete from imexsrglist where pid = 3 and bdate < '2024-03-06'",
    // refused
    "insert into ibmaster (fid, pid, billnum) values (1, 3, 'RK0003')",
    "update ibmaster set bdate = '2024-02-30' where fid = 2",
    "select fid from imexsrglist where pid = 'x'",
    "insert into breedlist (FID, Pfid, code, tlevel, bparent, prtname, pricemodal, breedtype) values (4, 1, NULL, 2, 0, 'x', 0, 0)",
};

class EngineBoundBooksDifferential : public EngineBoundDifferential {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        const QStringList ddl = dpxschema::splitBatches(dpxschema::readScript(QStringLiteral(DPX_SCHEMA_DIR "/materialdb.sql")));
        CreateDatabase(QStringLiteral("bdiffw"), ddl);
        CreateDatabase(QStringLiteral("bdiffb"), ddl);
    }
    QString Tables(const QString& db) override
    {
        Use(db);
        QStringList out;
        for (const char* q : {"select * from ibmaster order by fid", "select * from imexsrglist order by fid",
                              "select * from breedlist order by FID"})
            out << Rows(QString::fromUtf8(q)).join(u'\n');
        return out.join(u'\n');
    }
};

TEST_F(EngineBoundBooksDifferential, AnswersAsItsDisplayText)
{
    ExpectEachAsWritten(kBooksStatements, false);
}

TEST_F(EngineBoundBooksDifferential, AnswersAsItsDisplayTextInsideTransactions)
{
    ExpectEachAsWritten(kBooksStatements, true);
}

// A read into the result's store of values (as the period figures read their many rows) holds
// with the values bound the rows its display text reads into a list a row.
TEST_F(EngineBoundDifferential, FillsTheRowStoreAsItsDisplayText)
{
    int reads = 0;
    for (const char* text : kStatements) {
        const DbStatement s = boundtest::LiftValues(QString::fromUtf8(text));
        if (!s.text.startsWith(QLatin1String("select"))) continue;
        SCOPED_TRACE(s.display().toStdString());
        const QString written = Answer(QStringLiteral("bdiffw"), s, false, false);
        EXPECT_EQ(Answer(QStringLiteral("bdiffb"), s, true, false, true).toStdString(), written.toStdString());
        EXPECT_EQ(Answer(QStringLiteral("bdiffb"), s, true, true, true).toStdString(), written.toStdString());
        ++reads;
    }
    EXPECT_GT(reads, 20);
}

// A cursor over a read with its values apart gives, page by page, the rows (or the refusal) a
// cursor over its display text gives, outside a transaction and inside one.
TEST_F(EngineBoundDifferential, CursorPagesAsItsDisplayText)
{
    int reads = 0;
    for (const char* text : kStatements) {
        const DbStatement s = boundtest::LiftValues(QString::fromUtf8(text));
        if (!s.text.startsWith(QLatin1String("select"))) continue;
        SCOPED_TRACE(s.display().toStdString());
        for (const bool inTransaction : {false, true}) {
            const QString written = Pages(QStringLiteral("bdiffw"), s, false, inTransaction);
            EXPECT_EQ(Pages(QStringLiteral("bdiffb"), s, true, inTransaction).toStdString(), written.toStdString())
                << (inTransaction ? "in a transaction" : "alone");
        }
        ++reads;
    }
    EXPECT_GT(reads, 20);
    // Reads by key lists, each list one value of the cursor's statement; none is refused.
    for (const QString& db : {QStringLiteral("bdiffw"), QStringLiteral("bdiffb")}) {
        Use(db);
        Run(QStringLiteral("insert into lots (mid, bnum, qty) values (-5, 'N5', 3)"));
    }
    int lists = 0;
    for (const QList<int>& keys : kKeyLists)
        for (const KeyListStatement& k : kKeyListStatements) {
            if (!QByteArray(k.text).startsWith("select") || !Runs(keys, k)) continue;
            const DbStatement s = KeyListStatementOf(k, keys);
            SCOPED_TRACE(s.display().left(200).toStdString());
            for (const bool inTransaction : {false, true}) {
                const QString written = Pages(QStringLiteral("bdiffw"), s, false, inTransaction);
                const QString bound = Pages(QStringLiteral("bdiffb"), s, true, inTransaction);
                EXPECT_EQ(bound.toStdString(), written.toStdString()) << (inTransaction ? "in a transaction" : "alone");
                EXPECT_FALSE(bound.contains(u'!')) << bound.toStdString();
            }
            ++lists;
        }
    EXPECT_GT(lists, 30);
}

// Reads gathered into one exchange with a server (as a posting gathers its lookups), their values
// apart: each answers as its display text does alone, outside a transaction and inside one.
TEST_F(EngineBoundDifferential, GatheredReadsAnswerAsTheirDisplayTexts)
{
    auto* const exchanges = dynamic_cast<DbExchanges*>(engine.get());
    if (!exchanges) GTEST_SKIP() << "an engine in the process has no exchanges to spare";
    QList<DbStatement> reads;
    QStringList want;
    for (const char* text : kStatements) {
        const DbStatement s = boundtest::LiftValues(QString::fromUtf8(text));
        if (!s.text.startsWith(QLatin1String("select"))) continue;
        const QString written = Answer(QStringLiteral("bdiffw"), s, false, false);
        if (written.startsWith(u'!')) continue;   // a refusal ends the exchange: each alone
        reads << s;
        want << written;
    }
    ASSERT_GT(reads.size(), 15);
    Use(QStringLiteral("bdiffb"));
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction) engine->BeginTransaction();
        QList<DbResult> results;
        exchanges->ExecuteEach(reads, results);
        if (inTransaction) engine->CommitTransaction();
        ASSERT_EQ(results.size(), reads.size());
        for (qsizetype i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(RowsOf(results[i]).toStdString(), want[i].toStdString()) << reads[i].display().toStdString();
        }
    }
}

// The values of one statement text vary from run to run, as a posting's do: each run answers as
// its own display text, whatever the kinds of values before it.
TEST_F(EngineBoundDifferential, EachRunOfOneTextAnswersAsItsOwnValues)
{
    const QString text = QStringLiteral("select bnum from lots where qty >= ? and mid <> ? order by bnum");
    const QVector<QVector<Variant>> runs = {
        {Variant(0), Variant(9)},      {Variant(0.75), Variant(1)},       {Variant(QStringLiteral("5")), Variant(2)},
        {Variant(-1), Variant(-1)},    {Variant::Null(), Variant(1)},     {Variant(QStringLiteral("x")), Variant(1)},
        {Variant(1e300), Variant(0)},  {Variant(qint64(1) << 40), Variant(qint64(-1) << 40)},
    };
    Use(QStringLiteral("bdiffb"));
    for (const QVector<Variant>& values : runs) {
        const DbStatement s(text, values);
        SCOPED_TRACE(s.display().toStdString());
        EXPECT_EQ(BoundOutcome(s).toStdString(), Outcome(s.display()).toStdString());
    }
}

// A text compared with a datetime column may be a date, a date the translation refuses (the
// hour 24), a blank (1900-01-01) or no date at all, from run to run of one text: each run answers
// as its own display text.
TEST_F(EngineBoundDifferential, EachRunOfADateAnswersAsItsOwnValue)
{
    const QString text = QStringLiteral("select bnum from lots where bdate >= ? order by bnum");
    Use(QStringLiteral("bdiffb"));
    for (const char* value : {"abcdefghij", "2024-03-05 24:00:00", "", "  ", "2024-03-06", "2024-03-05 24:00", "20240305",
                              "2024-02-30", "2024-03-06 10:20:30"}) {
        const DbStatement s(text, {Variant(QString::fromUtf8(value))});
        SCOPED_TRACE(s.display().toStdString());
        EXPECT_EQ(BoundOutcome(s).toStdString(), Outcome(s.display()).toStdString());
    }
}

// A date compared with a column beside other values goes bound to the prepared statement of the
// translation that reads its mark as a date, not as its written text.
TEST_F(EngineBoundDifferential, DatesBesideOtherValuesRunBound)
{
    auto* const sqlite = dynamic_cast<sqlitedb::SqliteEngine*>(engine.get());
    if (!sqlite) GTEST_SKIP() << "the server binds every statement";
    const auto asWritten = [&] { return sqlitedb::testfs::EngineProbe::BoundAsWritten(*sqlite); };
    for (const char* text : {"select bnum from lots where mid = 1 and bdate >= '2024-03-01'",
                             "select count(*) from lots where mid > 0 and bdate < '2024-03-06 12:00:00' and bdate >= ''",
                             "update lots set price = 1.5 where mid = 1 and bdate < '2024-03-06'",
                             "select bnum from lots where bnum >= '20240306' or mid = 2"}) {
        const DbStatement s = boundtest::LiftValues(QString::fromUtf8(text));
        SCOPED_TRACE(text);
        // The first run of a form finds its way; the next runs of it take that way.
        Answer(QStringLiteral("bdiffb"), s, true, false);
        const quint64 before = asWritten();
        const QString bound = Answer(QStringLiteral("bdiffb"), s, true, true);
        EXPECT_EQ(asWritten(), before);
        EXPECT_EQ(bound.toStdString(), Answer(QStringLiteral("bdiffw"), s, false, true).toStdString());
    }
}

// Values the program hands over as they are (a bit, a money value, a pattern with "[" escaped or
// a class, a null, a floating-point value written with an exponent), run after run of one text:
// each answers as its display text, and (the embedded engine) runs bound. A money value is
// written quoted, as the program's literals write numbers: with decimals it is T-SQL's
// conversion error where an integer column takes it or is compared with it, written into the
// column and compared alike, and a number wherever a decimal or float column does.
TEST_F(EngineBoundDifferential, ValuesOfEveryKindAnswerAsTheirDisplayTexts)
{
    const auto money = [](qint64 raw) { return Variant(Currency::FromRaw(raw)); };
    struct Run {
        const char* text;
        QVector<Variant> values;
        bool bound;   // goes to the prepared statement (the embedded engine)
    };
    const QString str1 = QStringLiteral("A1"), cls = QStringLiteral("[AB]%"), esc = QStringLiteral("!["), star = QStringLiteral("%![%");
    const Run runs[] = {
        {"update lots set flag = ?, qty = ?, remark = ? where bnum = ?", {Variant(true), money(125000), Variant("x"), Variant(str1)}, true},
        {"update lots set flag = ?, qty = ?, remark = ? where bnum = ?", {Variant(false), money(-30000), Variant("y"), Variant(str1)}, true},
        {"update lots set flag = ?, qty = ?, remark = ? where bnum = ?", {Variant(true), money(12345), Variant("z"), Variant("B2")}, true},
        {"update lots set small = ? where bnum = ?", {money(70000), Variant(str1)}, true},
        {"insert into lots (mid, bnum, flag, qty) values (?, ?, ?, ?)", {Variant(20), Variant("[K]"), Variant(true), money(5)}, true},
        {"select bnum from lots where flag = ? order by bnum", {Variant(true)}, true},
        {"select bnum from lots where qty > ? order by bnum", {money(10000)}, true},
        // a money value with decimals where an integer column takes it or is compared with it
        {"update lots set small = ? where bnum = ?", {money(125000), Variant(str1)}, true},
        {"update lots set small = ?, remark = ? where bnum = ?", {money(-15000), Variant("m"), Variant("B2")}, true},
        {"insert into lots (mid, bnum, small) values (?, ?, ?)", {money(225000), Variant("M1"), money(10)}, true},
        {"insert into lots (mid, bnum, small) values (?, ?, ?)", {Variant(22), Variant("M2"), money(-9999)}, true},
        {"update lots set mid = ?, price = ? where bnum = ?", {money(30001), money(30001), Variant(str1)}, true},
        {"select bnum from lots where small = ? order by bnum", {money(35000)}, true},
        {"select bnum from lots where mid < ? order by bnum", {money(15000)}, true},
        {"select bnum from lots where small = ? or qty = ? order by bnum", {money(30000), money(5000)}, true},
        {"update lots set small = ? where bnum = ?", {money(-70000), Variant(str1)}, true},
        {"select bnum from lots where bnum like ? escape '!' order by bnum", {Variant(esc + QStringLiteral("K]%"))}, true},
        {"select bnum from lots where bnum like ? escape '!' order by bnum", {Variant(cls)}, false},
        {"select bnum from lots where bnum like ? escape '!' order by bnum", {Variant(star)}, true},
        {"select bnum from lots where bnum like ? escape '!' order by bnum", {Variant(QStringLiteral("[^A]%"))}, false},
        {"select bnum from lots where bnum like ? order by bnum", {Variant(cls)}, false},
        {"select bnum from lots where bnum = ? or remark = ?", {Variant("[K]"), Variant("[")}, true},
        {"update lots set remark = ?, price = ?, small = ? where bnum = ?", {Variant::Null(), Variant(1.5e-7), Variant::Null(), Variant(str1)}, true},
        {"update lots set remark = ?, price = ? where bnum = ?", {Variant("w"), Variant(-2.5e20), Variant("B2")}, true},
        {"insert into lots (mid, bnum, remark, price, qty) values (?, ?, ?, ?, ?)", {Variant(21), Variant("E1"), Variant::Null(), Variant(3e-9), Variant::Null()}, true},
        {"select bnum from lots where remark = ? or price > ? or price < ? order by bnum", {Variant::Null(), Variant(1e20), Variant(-1e20)}, true},
        {"select bnum from lots where price = ? or remark is null order by bnum", {Variant(1.5e-7)}, true},
        {"select bnum, isnull(?, remark) from lots where bnum = ?", {Variant::Null(), Variant(str1)}, true},
    };
    auto* const sqlite = dynamic_cast<sqlitedb::SqliteEngine*>(engine.get());
    for (const bool inTransaction : {false, true})
        for (const Run& r : runs) {
            const DbStatement s(QString::fromUtf8(r.text), r.values);
            SCOPED_TRACE(s.display().toStdString());
            const QString written = Answer(QStringLiteral("bdiffw"), s, false, inTransaction);
            const quint64 before = sqlite ? sqlitedb::testfs::EngineProbe::BoundAsWritten(*sqlite) : 0;
            EXPECT_EQ(Answer(QStringLiteral("bdiffb"), s, true, inTransaction).toStdString(), written.toStdString());
            if (sqlite) { EXPECT_EQ(sqlitedb::testfs::EngineProbe::BoundAsWritten(*sqlite) == before, r.bound); }
            EXPECT_EQ(Tables(QStringLiteral("bdiffb")).toStdString(), Tables(QStringLiteral("bdiffw")).toStdString());
        }
}

TEST_F(EngineBoundDifferential, KeyListsAnswerAsTheirDisplayTexts)
{
    for (const QString& db : {QStringLiteral("bdiffw"), QStringLiteral("bdiffb")}) {
        Use(db);
        Run(QStringLiteral("insert into lots (mid, bnum, qty) values (-5, 'N5', 3)"));
        Run(QStringLiteral("insert into stock (mid, qty) values (-7, 1)"));
    }
    // The writes inside a transaction too.
    for (const bool inTransaction : {false, true})
        for (const QList<int>& keys : kKeyLists)
            for (const KeyListStatement& k : kKeyListStatements) {
                const bool write = !QByteArray(k.text).startsWith("select");
                if (!Runs(keys, k) || (inTransaction && !write)) continue;
                const DbStatement s = KeyListStatementOf(k, keys);
                SCOPED_TRACE(s.display().left(200).toStdString());
                const QString written = Answer(QStringLiteral("bdiffw"), s, false, inTransaction);
                const QString bound = Answer(QStringLiteral("bdiffb"), s, true, inTransaction);
                EXPECT_EQ(bound.toStdString(), written.toStdString());
                EXPECT_FALSE(bound.startsWith(u'!')) << bound.toStdString();
                if (write) { EXPECT_EQ(Tables(QStringLiteral("bdiffb")).toStdString(), Tables(QStringLiteral("bdiffw")).toStdString()); }
            }
}

// A posting's reads by key lists, gathered into one exchange with a server.
TEST_F(EngineBoundDifferential, GatheredKeyListReadsAnswerAsTheirDisplayTexts)
{
    auto* const exchanges = dynamic_cast<DbExchanges*>(engine.get());
    if (!exchanges) GTEST_SKIP() << "an engine in the process has no exchanges to spare";
    QList<DbStatement> reads;
    QStringList want;
    for (const QList<int>& keys : kKeyLists)
        for (const KeyListStatement& k : kKeyListStatements) {
            const DbStatement s = KeyListStatementOf(k, keys);
            if (!s.text.startsWith(QLatin1String("select")) || !Runs(keys, k)) continue;
            reads << s;
            want << Answer(QStringLiteral("bdiffw"), s, false, false);
        }
    Use(QStringLiteral("bdiffb"));
    QList<DbResult> results;
    exchanges->ExecuteEach(reads, results);
    ASSERT_EQ(results.size(), reads.size());
    for (qsizetype i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(RowsOf(results[i]).toStdString(), want[i].toStdString()) << reads[i].display().left(200).toStdString();
    }
}

} // namespace
