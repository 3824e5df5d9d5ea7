// Paged loading into client datasets and the writing of change logs.
#include "dmfixture.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/EngineMessages.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <functional>

namespace {

// Loads the packet into a fresh client dataset and collects one integer field from each row, in
// the dataset's order, so tests can compare both which rows a load gave and the order it gave them
// in. The field defaults to fid.
QList<int> Keys(const TDataPacket& packet, const QString& field = QStringLiteral("fid"))
{
    TClientDataSet cds;
    cds.SetData(packet);
    QList<int> keys;
    for (cds.First(); !cds.Eof(); cds.Next())
        keys << cds.FieldByName(field)->AsInteger();
    return keys;
}

// Inclusive on both ends: Range(1, 5) gives 1, 2, 3, 4, 5. A from above to gives an empty list.
QList<int> Range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}

} // namespace

// Each test starts from a table pg of 40 rows, fid 1 to 40, each named 'n' followed by its fid.
class DMPaging : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        CreateAccountSet();
        // The clustered primary key on fid makes fid a unique order key for the loads below.
        Run(QStringLiteral("CREATE TABLE [dbo].[pg] ([fid] [int] NOT NULL ,[name] [varchar] (20) NULL ,"
                           "CONSTRAINT [PK_pg] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]"));
        // Rows go in highest key first. The tests still expect ascending fid, and that order comes
        // from the load's order by.
        for (int i = 40; i >= 1; --i)
            Run(QStringLiteral("insert into pg (fid, name) values (%1, 'n%1')").arg(i));
        // Clears the statement log after setup, so Statements() in each test holds only what that
        // test's own calls sent.
        sqls.clear();
    }
};

// OnPage is called once for each page read, with that page's row count. Forty rows in pages of 20
// read as 20, 20, then a read of 0 rows that ends the load, so there are three reads but only one
// statement.
TEST_F(DMPaging, FortyRowsInPagesOfTwentyTakeThreePageReads)
{
    QList<int> pages;
    dm->OnPage = [&pages](int rows) { pages << rows; };
    // The last argument is the page size. The condition goes after where, and the key field gives
    // the order by.
    const TDataPacket p = dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QStringLiteral("1=1"), 20);
    // One statement, read in pages from one cursor; the third page is empty and ends the load.
    EXPECT_EQ(Statements(), QStringList{QStringLiteral("select * from pg where 1=1 order by fid")});
    EXPECT_EQ(pages, (QList<int>{20, 20, 0}));
    EXPECT_EQ(Keys(p), Range(1, 40));
    // The raw log sqls still holds the database switch the load sent before its SELECT.
    // Statements() leaves that switch out, as the previous check shows.
    EXPECT_TRUE(sqls.first() == QStringLiteral("Use acc"));
}

// The condition is placed after where as written. With pages of 4 over its 10 matching rows, no
// row may come twice, and no row below 5 or above 36 may be lost.
TEST_F(DMPaging, AConditionWithOrDoesNotRepeatRows)
{
    // 10 rows in pages of 4 read as 4, 4, 2.
    const TDataPacket p = dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"),
                                           QStringLiteral("fid<=5 or fid>=36"), 4);
    EXPECT_EQ(Keys(p), (QList<int>{1, 2, 3, 4, 5, 36, 37, 38, 39, 40}));
    EXPECT_EQ(Statements(), QStringList{QStringLiteral("select * from pg where fid<=5 or fid>=36 order by fid")});
}

// A list opened with a filter the engine cannot run says what is wrong with the filter, in
// Chinese, by both ways of opening it.
TEST_F(DMPaging, ABadFilterSaysWhatIsWrongWithIt)
{
    // names is the quoted column name the message must contain, or nullptr when the message need
    // name nothing.
    const struct {
        const char* filter;
        const char* names;
    } cases[] = {
        {"nosuch = 1", "“nosuch”"},
        {"fid = ", nullptr},
        {"name = 'a' and", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        QStringList told;
        // way 0 loads a packet through gettabledata. way 1 opens the same select into a caller's
        // dataset through showtabledata. Both must raise EDatabaseError with word-for-word the
        // same text.
        for (int way = 0; way < 2; ++way) {
            try {
                if (way == 0) {
                    dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QString::fromUtf8(c.filter), 20);
                } else {
                    TClientDataSet cds;
                    // The owner is passed to showtabledata and lives only for this attempt.
                    QObject owner;
                    dm->showtabledata(cds, &owner, QStringLiteral("pg"), QStringLiteral("fid"), QString::fromUtf8(c.filter), 20);
                }
                ADD_FAILURE() << "opened";
            } catch (const EDatabaseError& e) {
                told << e.Message();
            }
        }
        ASSERT_EQ(told.size(), 2);
        EXPECT_EQ(told[0], told[1]);
        // The message must begin with the list-not-opened prefix and must not carry the dataset
        // layer's generic not-open text. Its body must then name the fault: something invalid, a
        // syntax error, or a condition left unfinished.
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("列表没有打开："))) << told[0].toStdString();
        EXPECT_FALSE(told[0].contains(QStringLiteral("数据集未打开"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("无效")) || told[0].contains(QStringLiteral("语法错误"))
                    || told[0].contains(QStringLiteral("没有写完")))
            << told[0].toStdString();
        // For the unknown column, the message must quote its name, as in “nosuch”.
        if (c.names) { EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.names))) << told[0].toStdString(); }
    }
}

TEST_F(DMPaging, EmptyConditionAndShortReads)
{
    // "1=0" gives the columns without rows.
    TClientDataSet cds;
    // The condition 1=0 still opens the dataset with every field defined, so a form can show the
    // columns of an empty list.
    cds.SetData(dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QStringLiteral("1=0"), 20));
    EXPECT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 0);
    EXPECT_NE(cds.FindField(QStringLiteral("name")), nullptr);
    // One fetch returns at most Rcount rows.
    EXPECT_EQ(Keys(dm->GetLargeData(QStringLiteral("select * from pg order by fid"), 5)), Range(1, 5));
    // A failing SELECT ends the loading with the dataset layer's error.
    EXPECT_THROW(dm->gettabledata(QStringLiteral("nosuch"), QStringLiteral("fid"), QStringLiteral("1=1"), 20), EDatabaseError);
    // An empty condition is not read as "all rows": the load fails with EDatabaseError. A caller
    // that wants every row passes 1=1.
    EXPECT_THROW(dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QString(), 20), EDatabaseError);
    // Neither failed load shows a message through the sink; the error only reaches the caller as
    // an exception.
    EXPECT_TRUE(messages.isEmpty());
    // The connection still runs a write after the two failed loads.
    EXPECT_TRUE(dm->execsql(QStringLiteral("update pg set name='x' where fid=1")));
}

// getsqldata takes the SELECT, the order key as the SELECT names it (a.fid), the key field as the
// result names it (fid), the condition, and the page size.
TEST_F(DMPaging, SqlPagingOrdersByTheOrderKeyAndReadsTheKeyField)
{
    const TDataPacket p = dm->getsqldata(QStringLiteral("select a.fid, a.name, b.cryname from pg a left join currencyset b on a.fid=b.fid"),
                                         QStringLiteral("a.fid"), QStringLiteral("fid"), QStringLiteral("a.fid<=25"), 10);
    // The 25 matching rows read as pages of 10, 10 and 5, and the joined rows come back in fid
    // order.
    EXPECT_EQ(Keys(p), Range(1, 25));
    // The condition and the order by are added after the caller's SELECT as one statement, and no
    // further statement is sent.
    EXPECT_EQ(Statements(), QStringList{
        QStringLiteral("select a.fid, a.name, b.cryname from pg a left join currencyset b on a.fid=b.fid where a.fid<=25 order by a.fid")});
    // A key field that is not a column of the result fails on a full page.
    EXPECT_THROW(dm->getsqldata(QStringLiteral("select fid as k from pg"), QStringLiteral("fid"), QStringLiteral("fid"),
                                QStringLiteral("1=1"), 10), EDatabaseError);
}

// Both builders are static and put the condition between where and order by without brackets. a=1
// or b=2 therefore stays exactly as given.
TEST_F(DMPaging, PagedTexts)
{
    EXPECT_EQ(TrmtDM::buildpagedselect(QStringLiteral("t"), QStringLiteral("k"), QStringLiteral("a=1")),
              QStringLiteral("select * from t where a=1 order by k"));
    EXPECT_EQ(TrmtDM::buildpagedsqlselect(QStringLiteral("select a.x from t a"), QStringLiteral("a.k"), QStringLiteral("a=1 or b=2")),
              QStringLiteral("select a.x from t a where a=1 or b=2 order by a.k"));
}

// A text longer than its column is refused when written, so a key is read back as it was
// stored; text keys and keys that do not advance read whole.
TEST_F(DMPaging, TextKeysAndKeysThatDoNotAdvanceReadWhole)
{
    // code is a varchar(5) primary key, and nm an nchar(3), so the checks below can probe both
    // column lengths.
    Run(QStringLiteral("CREATE TABLE [dbo].[codes] ([code] [varchar] (5) NOT NULL ,[bdate] [datetime] NULL ,[nm] [nchar] (3) NULL ,"
                       "CONSTRAINT [PK_codes] PRIMARY KEY CLUSTERED ([code]) ON [PRIMARY]) ON [PRIMARY]"));
    // 'ddddd' fills the five-character key column exactly, so it is stored.
    for (const char* c : {"a", "b", "c", "ddddd"})
        Run(QStringLiteral("insert into codes (code, bdate) values ('%1', '2024-11-05')").arg(QLatin1String(c)));
    const struct {
        const char* sql;
    } overlong[] = {
        {"insert into codes (code, bdate) values ('eeeeee', '2024-11-05')"},
        {"insert into codes (code, bdate) values ('长长长长长长', '2024-11-05')"},
        {"update codes set code='bbbbbbbbbbbb' where code='b'"},
        {"insert into codes (code, nm) values ('f', 'abcd')"},
    };
    // Each overlong write must raise EOleException whose message starts with the text-too-long
    // prefix. Run raises on failure, while execsql returns false.
    for (const auto& c : overlong) {
        try {
            Run(QString::fromUtf8(c.sql));
            ADD_FAILURE() << c.sql;
        } catch (const EOleException& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("所填的文字太长"))) << e.Message().toStdString();
        }
    }
    // Five Chinese characters fit varchar(5) and three fit nchar(3): the length is counted in
    // characters. Six are refused, and execsql returns false.
    EXPECT_TRUE(dm->execsql(QStringLiteral("insert into codes (code, nm) values ('五个汉字呀', '三个字')")));
    EXPECT_FALSE(dm->execsql(QStringLiteral("insert into codes (code) values ('六个汉字呀呀')")));
    // a unique text key reads whole, one row a page
    TClientDataSet cds;
    // Pages of one row over a unique text key. The five rows are the four inserted plus the one
    // execsql added.
    cds.SetData(dm->gettabledata(QStringLiteral("codes"), QStringLiteral("code"), QStringLiteral("1=1"), 1));
    EXPECT_EQ(cds.RecordCount(), 5);
    // a key field whose value does not move on from page to page
    for (const int size : {1, 3, 40}) {
        // k is 1 on every row, so the key field never changes between pages. For page sizes 1, 3
        // and 40, every fid must still come exactly once.
        const TDataPacket p = dm->getsqldata(QStringLiteral("select fid, 1 as k from pg"), QStringLiteral("fid"), QStringLiteral("k"),
                                             QStringLiteral("1=1"), size);
        EXPECT_EQ(Keys(p), Range(1, 40)) << size;
    }
}

// Rows that share the order key across a page boundary are all read, once each, in key order.
TEST_F(DMPaging, RowsSharingAKeyAcrossAPageBoundaryAreReadOnce)
{
    // k is an int and d a datetime, so the same key sequences are tried as a number key and as a
    // date key.
    Run(QStringLiteral("CREATE TABLE [dbo].[dup] ([fid] [int] NOT NULL ,[k] [int] NULL ,[d] [datetime] NULL ,"
                       "CONSTRAINT [PK_dup] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]"));
    const struct {
        const char* name;
        QList<int> keys;   // of the rows fid 1, 2, ...; pages of four
    } cases[] = {
        {"the page's last key goes on beyond it", {1, 2, 3, 4, 4, 5, 6}},
        {"one key over more than a page", {1, 1, 1, 1, 1, 1, 2}},
        {"one key over two whole pages and the next", {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"shared keys inside pages and across them", {1, 2, 2, 3, 4, 5, 5, 5, 5, 5, 6, 6}},
    };
    for (const auto& c : cases) {
        Run(QStringLiteral("delete from dup"));
        // Row i+1 gets key keys[i] and the date 2024-11 with that key as a two-digit day; key 4
        // gives '2024-11-04'. Ordering by d therefore matches ordering by k.
        for (int i = 0; i < c.keys.size(); ++i)
            Run(QStringLiteral("insert into dup (fid, k, d) values (%1, %2, '2024-11-%3')").arg(i + 1).arg(c.keys[i]).arg(c.keys[i], 2, 10, QLatin1Char('0')));
        for (const char* key : {"k", "d"}) {
            // The table load orders by the bare column. The SQL load orders by a.k or a.d and
            // reads the key back as the result names it.
            const TDataPacket byTable = dm->gettabledata(QStringLiteral("dup"), QString::fromLatin1(key), QStringLiteral("fid>0"), 4);
            const TDataPacket bySql = dm->getsqldata(QStringLiteral("select a.fid, a.k, a.d from dup a"), QStringLiteral("a.") + QString::fromLatin1(key),
                                                     QString::fromLatin1(key), QStringLiteral("a.fid>0"), 4);
            for (const TDataPacket& p : {byTable, bySql}) {
                // The keys must come out exactly as listed, which is ascending. Rows that share a
                // key may come in either order between themselves, so the fids are compared after
                // sorting: each once, none missing.
                QList<int> fids = Keys(p);
                const QList<int> keys = Keys(p, QStringLiteral("k"));
                EXPECT_EQ(keys, c.keys) << c.name << ' ' << key;
                std::sort(fids.begin(), fids.end());
                EXPECT_EQ(fids, Range(1, int(c.keys.size()))) << c.name << ' ' << key;
            }
        }
    }
    // One statement; twelve rows in pages of four.
    sqls.clear();
    QList<int> pages;
    dm->OnPage = [&pages](int rows) { pages << rows; };
    // The table still holds the last case, twelve rows. Pages of four read as 4, 4, 4, then 0, and
    // there is still one statement, so no page runs a query of its own.
    dm->gettabledata(QStringLiteral("dup"), QStringLiteral("k"), QStringLiteral("fid>0"), 4);
    EXPECT_EQ(Statements(), QStringList{QStringLiteral("select * from dup where fid>0 order by k")});
    EXPECT_EQ(pages, (QList<int>{4, 4, 4, 0}));
}

// A paged load gives what the statement gives read whole: the same fields and the same rows in
// the same order, whatever the page size and however the rows fall into pages.
TEST_F(DMPaging, APagedLoadIsThePlainSelect)
{
    // The table mixes int, text, numeric, datetime and bit columns, so the field definitions and
    // value formats can be compared too.
    Run(QStringLiteral("CREATE TABLE [dbo].[big] ([fid] [int] NOT NULL ,[k] [int] NULL ,[Name] [varchar] (30) NULL ,[qty] [numeric](18, 4) NULL ,"
                       "[bdate] [datetime] NULL ,[ok] [bit] NULL ,CONSTRAINT [PK_big] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]"));
    const struct {
        int rows, page;
    } cases[] = {{0, 20}, {19, 20}, {20, 20}, {21, 20}, {45, 20}, {45, 1}, {45, 7}, {1500, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, pages of " << c.page);
        Run(QStringLiteral("delete from big"));
        // Rows are inserted 100 to a statement: 1500 rows take 15 inserts, and 45 rows take one.
        for (int from = 1; from <= c.rows; from += 100) {
            QStringList values;
            for (int i = from; i <= std::min(c.rows, from + 99); ++i)
                values << QStringLiteral("(%1, %2, '材料%1', %3, '2024-01-%4', %5)").arg(i).arg(i / 4).arg(i * 0.25).arg(i % 28 + 1).arg(i % 2);
            Run(QStringLiteral("insert into big (fid, k, Name, qty, bdate, ok) values ") + values.join(u','));
        }
        // select is the exact statement the paged load sends. unique says whether its order key
        // tells rows apart.
        const struct {
            QString select;      // as the load sends it
            TDataPacket paged;
            bool unique;         // the order key is unique
        } loads[] = {
            {QStringLiteral("select * from big where fid>0 order by fid"),
             dm->gettabledata(QStringLiteral("big"), QStringLiteral("fid"), QStringLiteral("fid>0"), c.page), true},
            {QStringLiteral("select * from big where 1=1 order by k"),
             dm->gettabledata(QStringLiteral("big"), QStringLiteral("k"), QStringLiteral("1=1"), c.page), false},
            {QStringLiteral("select a.fid, a.Name, a.qty * 2 as dbl, b.cryname from big a left join currencyset b on a.k=b.fid where a.fid>0 order by a.fid"),
             dm->getsqldata(QStringLiteral("select a.fid, a.Name, a.qty * 2 as dbl, b.cryname from big a left join currencyset b on a.k=b.fid"),
                            QStringLiteral("a.fid"), QStringLiteral("fid"), QStringLiteral("a.fid>0"), c.page), true},
        };
        for (const auto& l : loads) {
            SCOPED_TRACE(l.select.toStdString());
            // A single fetch of up to 1000000 rows reads the statement whole, which serves as the
            // reference for the paged load.
            const TDataPacket whole = dm->GetLargeData(l.select, 1000000);
            // Writes each field as name:type:size, with a size only for strings, then each row as
            // its cells joined by '|' with NULL for null. Equal dumps mean the same fields and the
            // same rows.
            auto dump = [](const TDataPacket& p) {
                QStringList out;
                for (const TFieldDef& d : p.FieldDefs())
                    out << QStringLiteral("%1:%2:%3").arg(d.Name()).arg(int(d.DataType())).arg(d.DataType() == ftString ? d.Size() : 0);
                TClientDataSet cds;
                cds.SetData(p);
                for (cds.First(); !cds.Eof(); cds.Next()) {
                    QStringList cells;
                    for (TField* f : cds.Fields())
                        cells << (f->IsNull() ? QStringLiteral("NULL") : f->AsString());
                    out << cells.join(u'|');
                }
                return out;
            };
            QStringList a = dump(l.paged), b = dump(whole);
            // Rows with equal k may come in different orders in the two reads. So the k sequence
            // is compared in order, and the rows are compared after sorting both dumps.
            if (!l.unique) {
                // The keys in order; every row once.
                EXPECT_EQ(Keys(l.paged, QStringLiteral("k")), Keys(whole, QStringLiteral("k")));
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
            }
            EXPECT_EQ(a, b);
        }
    }
}

// What runs between pages (the window messages a load lets through) sees the database as it is;
// the load still gives every row of its statement, as the rows were when it began.
TEST_F(DMPaging, StatementsBetweenPagesAndTheLoadBothGoRight)
{
    // between runs once during the load. name20 is row 20's name in the database after the case,
    // including any commit.
    const struct {
        const char* name;
        std::function<void()> between;   // after the second page
        const char* name20;              // the name of row 20 afterwards
    } cases[] = {
        {"a write in its own transaction", [this] { EXPECT_TRUE(dm->execsql(QStringLiteral("update pg set name='x' where fid=20"))); }, "x"},
        {"a lookup", [this] { EXPECT_EQ(Keys(dm->GetLargeData(QStringLiteral("select * from pg where fid>37 order by fid"), 5)), Range(38, 40)); }, "n20"},
        {"a transaction begun", [this] {
             dm->BeginTrans();
             EXPECT_TRUE(dm->execsql(QStringLiteral("update pg set name='x' where fid=20")));
         }, "x"},
        {"a database switch", [this] {
             // Switches the connection to master and back to acc through the fixture's dbname
             // member, in the middle of the load.
             dbname = QStringLiteral("master");
             dm->OpenindicatinnDB(dbname);
             dbname = QStringLiteral("acc");
             dm->OpenindicatinnDB(dbname);
         }, "n20"},
        {"another paged load", [this] {
             EXPECT_EQ(Keys(dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QStringLiteral("fid>30"), 3)), Range(31, 40));
         }, "n20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets row 20, because the write cases leave 'x' behind for the next case.
        Run(QStringLiteral("update pg set name='n20' where fid=20"));
        int page = 0;
        // Runs the case's action once, when the second page is reported. With pages of 4, that is
        // after fids 5 to 8.
        dm->OnPage = [&](int) {
            if (++page != 2)
                return;
            // The hook is moved out while the action runs, so a load inside the action neither
            // reports pages nor reenters this hook. It is put back before the outer load goes on.
            auto outer = std::move(dm->OnPage);   // the load inside the hook reports to nobody
            c.between();
            dm->OnPage = std::move(outer);
        };
        TClientDataSet cds;
        cds.SetData(dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QStringLiteral("1=1"), 4));
        // Cleared because the hook holds references to page and c, which live only for this pass
        // of the loop.
        dm->OnPage = nullptr;
        EXPECT_EQ(Keys(cds.Data()), Range(1, 40));
        ASSERT_TRUE(cds.Locate(QStringLiteral("fid"), Variant(20), 0));
        // fid 20 is in the fifth page, read after the action, yet it holds 'n20': the load gives
        // rows as they were when it began.
        EXPECT_EQ(cds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("n20"));   // read before the change
        // The "transaction begun" case leaves its transaction open. Committing it here makes that
        // write count for the check below, and the next case starts outside a transaction.
        if (dm->IntransAction())
            dm->CommitTrans();
        EXPECT_EQ(Rows(QStringLiteral("select name from pg where fid=20")), QStringList{QString::fromLatin1(c.name20)});
    }
}

// A page that cannot be read ends the load with the dataset layer's error, the database's
// message unseen; the connection goes on, and so does a transaction the load ran in.
TEST_F(DMPaging, AFailingPageReadEndsTheLoad)
{
    // Every name becomes a text that converts to a date, except fid 30. With pages of 4, fid 30 is
    // in the eighth page, so the first seven pages read before the conversion fails.
    Run(QStringLiteral("update pg set name='2024-01-01'"));
    Run(QStringLiteral("update pg set name='bad' where fid=30"));
    // The same failing load is tried alone and inside an open transaction.
    for (const bool inTrans : {false, true}) {
        SCOPED_TRACE(inTrans ? "in a transaction" : "alone");
        if (inTrans) {
            dm->BeginTrans();
            // A write made in the transaction before the load. It must survive the failed load and
            // be committed below.
            EXPECT_TRUE(dm->execsql(QStringLiteral("update pg set name='2024-02-02' where fid=1")));
        }
        EXPECT_THROW(dm->getsqldata(QStringLiteral("select fid, convert(datetime, name) as d from pg"), QStringLiteral("fid"),
                                    QStringLiteral("fid"), QStringLiteral("1=1"), 4), EDatabaseError);
        EXPECT_TRUE(messages.isEmpty());
        // The failed load leaves the transaction state as it found it: still open when one was
        // open, and none when there was none.
        EXPECT_EQ(dm->IntransAction(), inTrans);
        if (inTrans)
            dm->CommitTrans();
        // Row 1 shows the transaction's write only in the transaction case. Alone, it keeps the
        // value set at the start.
        EXPECT_EQ(Rows(QStringLiteral("select name from pg where fid=1")),
                  QStringList{inTrans ? QStringLiteral("2024-02-02") : QStringLiteral("2024-01-01")});
    }
    // The connection closed under the load between two pages.
    int page = 0;
    // Closes the connection when the second page is reported, so the next page read fails. This
    // failure also raises EDatabaseError and shows nothing.
    dm->OnPage = [&](int) {
        if (++page == 2)
            dm->ADOCon->Close();
    };
    EXPECT_THROW(dm->gettabledata(QStringLiteral("pg"), QStringLiteral("fid"), QStringLiteral("1=1"), 4), EDatabaseError);
    // Cleared because the hook refers to the local page counter.
    dm->OnPage = nullptr;
    EXPECT_TRUE(messages.isEmpty());
}

// ----- change writing -----

class DMDelta : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        CreateAccountSet();
    }
    // The head table read with a view-only name beside the currency id.
    void LoadHeads(TClientDataSet& cds)
    {
        // cryname comes from currencyset and is not a column of ibm. The change writer must leave
        // it out of every statement it writes to ibm.
        cds.SetData(dm->getsqldata(QStringLiteral("select a.fid, a.cid, a.remark, a.qty, b.cryname from ibm a left join currencyset b on a.cid=b.fid"),
                                   QStringLiteral("a.fid"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
    }
    void LoadLines(TClientDataSet& cds)
    {
        // The lines of bill 1, keyed by their own fid.
        cds.SetData(dm->gettabledata(QStringLiteral("ibd"), QStringLiteral("fid"), QStringLiteral("iid=1"), 20));
    }
    bool Locate(TClientDataSet& cds, int fid)
    {
        return cds.Locate(QStringLiteral("fid"), Variant(fid), 0);
    }
};

TEST_F(DMDelta, OneTableInsertModifyDelete)
{
    TClientDataSet cds;
    LoadHeads(cds);
    ASSERT_TRUE(Locate(cds, 1));
    cds.Edit();
    cds.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("changed"));
    // The edit to the view-only field must not appear in the update.
    cds.FieldByName(QStringLiteral("cryname"))->SetAsString(QStringLiteral("view only"));
    cds.Post();
    ASSERT_TRUE(Locate(cds, 2));
    cds.Edit();
    cds.FieldByName(QStringLiteral("remark"))->SetAsString(QString());   // cleared: never written
    cds.Post();
    cds.Append();
    cds.FieldByName(QStringLiteral("fid"))->SetValue(10);
    cds.FieldByName(QStringLiteral("cid"))->SetValue(1);
    // The insert trims the spaces and doubles the quote, giving 'O''Neil'. qty is written as the
    // text '2.5'.
    cds.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral(" O'Neil "));
    cds.FieldByName(QStringLiteral("qty"))->SetAsString(QStringLiteral("2.5"));
    cds.FieldByName(QStringLiteral("cryname"))->SetAsString(QStringLiteral("x"));
    cds.Post();
    ASSERT_TRUE(Locate(cds, 3));
    cds.Delete();
    sqls.clear();

    EXPECT_TRUE(dpxtest::inside(*dm).ApplyUpdateDelta(cds.Delta(), QStringLiteral("ibm"), QStringLiteral("fid")));
    // The order is modify, then insert, then delete. cryname is absent from all three. No
    // statement is written for fid 2, whose only edit cleared remark.
    EXPECT_EQ(Statements(), (QStringList{
        QStringLiteral(" update ibm set remark = 'changed' where fid = 1"),
        QStringLiteral(" Insert into ibm(fid,cid,remark,qty) values('10','1','O''Neil','2.5')"),
        QStringLiteral("Delete ibm where fid='3'"),
    }));
    // The save opened and closed its own transaction.
    EXPECT_FALSE(dm->IntransAction());
    // Row 3 is gone, row 10 was added, and row 2 kept 'two'.
    EXPECT_EQ(Rows(QStringLiteral("select fid, cid, remark, qty from ibm order by fid")), (QStringList{
        QStringLiteral("1|1|changed|1"), QStringLiteral("2|2|two|2"), QStringLiteral("10|1|O'Neil|2.5")}));
}

TEST_F(DMDelta, ATableWhoseColumnsCannotBeReadIsAFailedSave)
{
    TClientDataSet heads;
    LoadHeads(heads);
    ASSERT_TRUE(Locate(heads, 1));
    heads.Edit();
    heads.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("changed"));
    heads.Post();
    TClientDataSet lines;
    LoadLines(lines);
    lines.Edit();
    lines.FieldByName(QStringLiteral("qty"))->SetAsString(QStringLiteral("9"));
    lines.Post();
    bool ok = true;
    // An unknown table does not raise: the outcome is simply not done.
    EXPECT_NO_THROW(ok = dpxtest::inside(*dm).ApplyUpdateDelta(heads.Delta(), QStringLiteral("nosuch"), QStringLiteral("fid")).done());
    EXPECT_FALSE(ok);
    // The head table exists but the line table does not, so the head's update must not stay
    // written either.
    EXPECT_NO_THROW(ok = dpxtest::inside(*dm).ApplyUpdateMD(heads.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"), lines.Delta(),
                                           QStringLiteral("nosuch"), QStringLiteral("fid"))
                             .done());
    EXPECT_FALSE(ok);
    EXPECT_NO_THROW(ok = dpxtest::inside(*dm).ApplyUpdateMD(heads.Delta(), QStringLiteral("no such"), QStringLiteral("fid"), lines.Delta(),
                                           QStringLiteral("ibd"), QStringLiteral("fid"))
                             .done());
    EXPECT_FALSE(ok);
    // No transaction is left open, and fid 1 still has its stored remark.
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("one")});
}

TEST_F(DMDelta, ChangedKeyIsUpdatedFromItsOldValue)
{
    TClientDataSet cds;
    LoadHeads(cds);
    ASSERT_TRUE(Locate(cds, 2));
    cds.Edit();
    cds.FieldByName(QStringLiteral("fid"))->SetValue(20);
    cds.Post();
    sqls.clear();
    // The changed key is written in set, and the row is found by its old value 2 in where.
    EXPECT_TRUE(dpxtest::inside(*dm).ApplyUpdateDelta(cds.Delta(), QStringLiteral("ibm"), QStringLiteral("fid")));
    EXPECT_EQ(Statements(), QStringList{QStringLiteral(" update ibm set fid = '20' where fid = 2")});
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibm order by fid")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("20")}));
}

TEST_F(DMDelta, NothingToWriteIsAFailure)
{
    // A default packet, with no changes at all, fails the save.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateDelta(TDataPacket(), QStringLiteral("ibm"), QStringLiteral("fid")));
    TClientDataSet cds;
    LoadHeads(cds);
    ASSERT_TRUE(Locate(cds, 1));
    cds.Edit();
    cds.FieldByName(QStringLiteral("cryname"))->SetAsString(QStringLiteral("only a view field"));
    cds.Post();
    sqls.clear();
    // A delta whose only edit is to the view-only field yields no statement, and the save counts
    // as failed.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateDelta(cds.Delta(), QStringLiteral("ibm"), QStringLiteral("fid")));
    EXPECT_TRUE(Statements().isEmpty());
    EXPECT_FALSE(dm->IntransAction());
    TClientDataSet unchanged;
    LoadHeads(unchanged);
    // A freshly loaded dataset with no edits also fails the save.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateDelta(unchanged.Delta(), QStringLiteral("ibm"), QStringLiteral("fid")));
}

TEST_F(DMDelta, FailingStatementRollsBackTheWholeDelta)
{
    TClientDataSet cds;
    LoadHeads(cds);
    ASSERT_TRUE(Locate(cds, 1));
    cds.Edit();
    cds.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("gone"));
    cds.Post();
    cds.Append();
    // fid 2 already exists, so this insert fails after the update to fid 1 has run.
    cds.FieldByName(QStringLiteral("fid"))->SetValue(2);   // the key exists
    cds.Post();
    // The whole delta is rolled back, the earlier update included, and nothing is shown.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateDelta(cds.Delta(), QStringLiteral("ibm"), QStringLiteral("fid")));
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("one")});
}

TEST_F(DMDelta, HeadAndLinesInOneTransaction)
{
    TClientDataSet head, lines;
    LoadHeads(head);
    LoadLines(lines);
    ASSERT_TRUE(Locate(head, 1));
    head.Edit();
    head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("h"));
    head.Post();
    ASSERT_TRUE(Locate(lines, 1));
    lines.Edit();
    lines.FieldByName(QStringLiteral("qty"))->SetValue(4);
    lines.Post();
    ASSERT_TRUE(Locate(lines, 2));
    lines.Delete();
    lines.Append();
    lines.FieldByName(QStringLiteral("iid"))->SetValue(1);
    lines.FieldByName(QStringLiteral("mid"))->SetValue(7);
    lines.FieldByName(QStringLiteral("qty"))->SetValue(3);
    lines.Post();
    sqls.clear();
    EXPECT_TRUE(dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"),
                                  lines.Delta(), QStringLiteral("ibd"), QStringLiteral("fid")));
    // The head's statements come first, then the lines' modify, delete and insert, all in one
    // transaction. The master and detail path writes where fid=1 without spaces or quotes.
    EXPECT_EQ(Statements(), (QStringList{
        QStringLiteral("update ibm set remark = 'h' where fid=1"),
        QStringLiteral("update ibd set qty = '4' where fid=1"),
        QStringLiteral("Delete ibd where fid='2'"),
        QStringLiteral("Insert into ibd(iid,mid,qty) values('1','7','3')"),
    }));
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("h")});
    // The new line's fid was never set, so it is left out of the insert, and the stored row gets
    // fid 3.
    EXPECT_EQ(Rows(QStringLiteral("select fid, mid, qty from ibd order by fid")),
              (QStringList{QStringLiteral("1|7|4"), QStringLiteral("3|7|3")}));
}

TEST_F(DMDelta, FailingLineRollsBackTheHead)
{
    TClientDataSet head, lines;
    LoadHeads(head);
    LoadLines(lines);
    ASSERT_TRUE(Locate(head, 1));
    head.Edit();
    head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("h"));
    head.Post();
    lines.Append();
    lines.FieldByName(QStringLiteral("fid"))->SetValue(1);   // the line key exists
    lines.FieldByName(QStringLiteral("mid"))->SetValue(7);
    lines.Post();
    // The duplicate line key fails the line insert, and the head's update already run in the same
    // transaction is undone.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"),
                                   lines.Delta(), QStringLiteral("ibd"), QStringLiteral("fid")));
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("one")});

    // Lines without changes fail the save as well, and the head is rolled back.
    TClientDataSet unchanged;
    LoadLines(unchanged);
    // Lines with no changes fail the whole save, so the head's update is rolled back again.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"),
                                   unchanged.Delta(), QStringLiteral("ibd"), QStringLiteral("fid")));
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("one")});
    // Two empty packets fail without raising.
    EXPECT_FALSE(dpxtest::inside(*dm).ApplyUpdateMD(TDataPacket(), QStringLiteral("ibm"), QStringLiteral("fid"),
                                   TDataPacket(), QStringLiteral("ibd"), QStringLiteral("fid")));
    // A head with changes but an empty lines packet raises EDatabaseError instead of returning a
    // failed outcome.
    EXPECT_THROW(dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"),
                                   TDataPacket(), QStringLiteral("ibd"), QStringLiteral("fid")), EDatabaseError);
}

TEST_F(DMDelta, ExtraStatementsShareTheSaveTransaction)
{
    // A failing extra statement undoes the rows; passing ones are written with them.
    struct Case {
        bool both;        // head and lines, or the lines alone
        const char* extra;
        bool ok;
    };
    const Case cases[] = {
        {true, "update ibm set qty=9 where fid=2", true},
        {true, "update no_such set qty=9", false},
        {false, "update ibm set qty=9 where fid=2", true},
        {false, "update no_such set qty=9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.both ? "head and lines: " : "lines: ") + c.extra);
        // Resets both heads and removes any line from an earlier case, so each case starts from
        // remark 'one' and qty 0.
        Run(QStringLiteral("update ibm set remark='one', qty=0 where fid in (1,2)"));
        Run(QStringLiteral("delete from ibd where mid=9"));
        TClientDataSet head, lines;
        LoadHeads(head);
        LoadLines(lines);
        ASSERT_TRUE(Locate(head, 1));
        head.Edit();
        head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("h"));
        head.Post();
        lines.Append();
        lines.FieldByName(QStringLiteral("iid"))->SetValue(1);
        lines.FieldByName(QStringLiteral("mid"))->SetValue(9);
        lines.Post();
        // The first extra statement always succeeds, setting fid 1's qty to 8. The second either
        // sets fid 2's qty to 9 or names a missing table.
        const QList<DbStatement> extra{QStringLiteral("update ibm set qty=8 where fid=1"), QString::fromLatin1(c.extra)};
        // With both, the head and lines go through ApplyUpdateMD. Otherwise the lines alone go
        // through ApplyUpdateDelta on ibd. The extra statements are passed either way.
        const UnitOutcome ok = c.both ? dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"), lines.Delta(),
                                                   QStringLiteral("ibd"), QStringLiteral("fid"), extra)
                               : dpxtest::inside(*dm).ApplyUpdateDelta(lines.Delta(), QStringLiteral("ibd"), QStringLiteral("fid"), extra);
        EXPECT_EQ(ok.done(), c.ok);
        EXPECT_FALSE(dm->IntransAction());
        // Only a successful save with the head included writes 'h'.
        const QString remark = c.both && c.ok ? QStringLiteral("h") : QStringLiteral("one");
        // On success, fid 1 shows qty 8 and fid 2 shows qty 9 from the extras. On failure, both
        // heads stay at 'one' and 0: the passing extra statement is undone as well.
        EXPECT_EQ(Rows(QStringLiteral("select remark, qty from ibm where fid in (1,2) order by fid")),
                  c.ok ? (QStringList{remark + QStringLiteral("|8"), QStringLiteral("one|9")})
                       : (QStringList{QStringLiteral("one|0"), QStringLiteral("one|0")}));
        // The new line with mid 9 is stored only when every statement passed.
        EXPECT_EQ(Rows(QStringLiteral("select count(*) from ibd where mid=9")),
                  QStringList{c.ok ? QStringLiteral("1") : QStringLiteral("0")});
    }
}

TEST_F(DMDelta, ARefusedSaveSaysWhyOnce)
{
    // Told, a refused save shows the refusal a rule returned, whole and alone, or else in one
    // message the form's own text followed by the reason: the one a step raised, an engine's error
    // in Chinese words, or, when nobody said why, that nothing was done. Nothing is shown while
    // the save runs.
    const QString numbered = QStringLiteral("票据编号“A 11-1”已经被另一张入库单使用，不能保存！");
    const QString counter = QStringLiteral("计数器“IID”不存在，无法取得新编号！");
    const QString failed = QStringLiteral("咋回事？保存失败！");
    // An engine's error, as ClerkErrorText puts it in Chinese words.
    const QString engine = ClerkErrorText(QStringLiteral("Invalid object name 'x'."));
    const QString nothing = QStringLiteral("这项操作没有完成，数据未作改动。");
    const struct {
        const char* what;
        std::function<Verdict()> within;
        QString reason;
        QStringList shown;   // when told
    } cases[] = {
        {"a rule that refuses", [&] { return Verdict::refused(numbered, MsgKind::Warning); }, numbered, {numbered}},
        {"a step that raises its reason", [&]() -> Verdict { throw EDatabaseError(counter); }, counter,
         {failed + u'\n' + counter}},
        {"an engine's error", []() -> Verdict { throw EOleException(QStringLiteral("Invalid object name 'x'.")); }, engine,
         {failed + u'\n' + engine}},
        {"nobody says why", [] { return false; }, nothing, {failed + u'\n' + nothing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TClientDataSet head;
        LoadHeads(head);
        ASSERT_TRUE(Locate(head, 1));
        head.Edit();
        head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("h"));
        head.Post();
        messages.clear();
        // The within callback is the fifth argument, after an empty list of extra statements.
        const UnitOutcome saved = dpxtest::inside(*dm).ApplyUpdateDelta(head.Delta(), QStringLiteral("ibm"), QStringLiteral("fid"), {}, c.within);
        EXPECT_EQ(saved.kind, UnitOutcome::Refused);
        EXPECT_FALSE(saved.committed());
        EXPECT_EQ(saved.reason, c.reason);
        EXPECT_FALSE(dm->IntransAction());
        // Nothing has been shown yet: the outcome only holds the reason until tell is called.
        EXPECT_TRUE(messages.isEmpty());
        // tell shows a rule's refusal as it stands. Otherwise it shows one message: the given form
        // text, a newline, then the reason.
        saved.tell(failed);
        QStringList shown;
        for (const ShownMessage& m : messages)
            shown << m.text;
        EXPECT_EQ(shown, c.shown);
        // Whichever way the save was refused, the head's edit was rolled back.
        EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("one")});
    }
}
