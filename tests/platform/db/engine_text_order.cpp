// The order of texts as T-SQL's Chinese collation gives it: digits and Latin letters before
// Chinese, Chinese by pinyin, case and trailing blanks ignored, wherever texts are ordered or
// compared for order (ORDER BY, MIN and MAX, <, BETWEEN, TOP … ORDER BY), with = as before. An
// account set made by an earlier release (its text indexes and columns in code-point order)
// takes the order when opened. Both engines give T-SQL's answer.
#include "engine_case_table.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include "platform/rtl/MessageSink.h"
#include <QCoreApplication>
#include <QFile>
#include <libpq-fe.h>
#include <cstring>
#include <sqlite3.h>

namespace {

// Runs sql on c, expecting it to succeed.
void serverRun(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) << sql << PQerrorMessage(c);
    PQclear(r);
}

// The code-point order of the texts of an earlier release (case and trailing blanks ignored).
int codePointOrder(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ') --n1;
    while (n2 > 0 && b[n2 - 1] == ' ') --n2;
    for (int i = 0; i < std::min(n1, n2); ++i) {
        const int x = std::tolower(a[i]), y = std::tolower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return n1 - n2;
}

} // namespace

class EngineTextOrder : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        QStringList made = {
            QStringLiteral("CREATE TABLE [dbo].[names] ([fid] [int] NOT NULL, [mname] [varchar] (20) COLLATE Chinese_PRC_CI_AS NULL,"
                           "[code] [varchar] (10) COLLATE Chinese_PRC_CI_AS NULL, [wide] [nchar] (6) COLLATE Chinese_PRC_CI_AS NULL)"),
            QStringLiteral("CREATE INDEX [ix_names_mname] ON [dbo].[names]([mname])"),
        };
        const char* const rows[] = {"1, '砂', 'B1', N'砂'", "2, '钢筋', 'a2', N'钢筋'", "3, '水泥', 'A3 ', N'水泥'",
                                    "4, '安全网', 'b0', N'安全网'", "5, '张三', NULL, N'张三'", "6, 'a01 ', 'x', NULL",
                                    "7, 'A01', 'X ', NULL", "8, 'Zinc', 'y', NULL"};
        for (const char* r : rows) made << QStringLiteral("insert into names (fid, mname, code, wide) values (%1)").arg(QString::fromUtf8(r));
        return made;
    }
};

TEST_F(EngineTextOrder, ChineseComesInPinyinOrder)
{
    ExpectAll({
        {QStringLiteral("select fid from names where fid in (1, 2, 3, 4, 5) order by mname"), QStringLiteral("4;2;1;3;5")},
        {QStringLiteral("select fid from names where fid in (1, 2, 3, 4, 5) order by mname desc"), QStringLiteral("5;3;1;2;4")},
        {QStringLiteral("select fid from names where fid in (1, 2, 3, 4, 5) order by wide"), QStringLiteral("4;2;1;3;5")},
        {QStringLiteral("select fid from names where fid in (1, 4, 8) order by mname"), QStringLiteral("8;4;1")},
        {QStringLiteral("select top 2 fid from names where fid <> 6 order by mname desc"), QStringLiteral("5;3")},
        {QStringLiteral("select min(mname), max(mname) from names where fid <= 5"), QStringLiteral("安全网|张三")},
        {QStringLiteral("select count(*) from names where mname < '砂'"), QStringLiteral("5")},
        {QStringLiteral("select fid from names where mname > '砂' order by fid"), QStringLiteral("3;5")},
        {QStringLiteral("select fid from names where mname between '钢' and '水泥' order by fid"), QStringLiteral("1;2;3")},
        {QStringLiteral("select min(fid), count(*) from names where fid in (1, 2, 6, 7) group by mname order by mname"),
         QStringLiteral("6|2;2|1;1|1")},
        // case and trailing blanks ignored in the order, and = as before
        {QStringLiteral("select fid from names where fid in (1, 2, 3, 4) order by code"), QStringLiteral("2;3;4;1")},
        {QStringLiteral("select count(*) from names where mname = 'a01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where code = 'x' and fid > 5"), QStringLiteral("2")},
        {QStringLiteral("select fid from names where mname = '水泥'"), QStringLiteral("3")},
        {QStringLiteral("select count(distinct mname) from names"), QStringLiteral("7")},
    });
}

// A set made by an earlier release: the embedded engine's index of mname is in code-point
// order and the set's header says nothing; the server's columns are in the collation that kept
// Chinese in code-point order. Opened, the set answers in pinyin order, through the index too.
TEST_F(EngineTextOrder, AnEarlierReleasesSetTakesTheOrderWhenOpened)
{
    engine.reset();
    if (pgtest::OnServer()) {
        PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
        ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        serverRun(c, "create collation if not exists dpx_nchar (provider = icu, locale = 'und-u-ks-level2', deterministic = false)");
        serverRun(c, "alter table names alter column mname type dpx_varchar collate dpx_nchar");
        serverRun(c, "alter table names alter column wide type char(6) collate dpx_nchar");
        PQfinish(c);
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(DataFolder() + QStringLiteral("/acc_data.mdf")).constData(), &db), SQLITE_OK);
        sqlite3_create_collation(db, "dpxci", SQLITE_UTF8, nullptr, codePointOrder);
        EXPECT_EQ(sqlite3_exec(db, "reindex dpxci; pragma user_version = 0", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    engine = OpenClient();
    Run(QStringLiteral("Use acc"));
    ExpectAll({
        {QStringLiteral("select fid from names where mname > '0' and fid <= 5 order by mname"), QStringLiteral("4;2;1;3;5")},
        {QStringLiteral("select fid from names where mname >= '安' and fid <= 5 order by mname"), QStringLiteral("4;2;1;3;5")},
        {QStringLiteral("select fid from names where fid <= 5 order by wide"), QStringLiteral("4;2;1;3;5")},
        {QStringLiteral("select fid from names where mname = '张三'"), QStringLiteral("5")},
        {QStringLiteral("select count(*) from names where mname = 'A01 '"), QStringLiteral("2")},
    });
}

// A set made by an earlier release whose unique index holds two texts the present order takes
// as equal (a code in full-width and in half-width letters, told apart by the code-point order).
// Opened, the set keeps both rows and takes the present order in every other index; the clerk is
// told, once, which table, index and values clash and that writing those values again is refused
// until one is changed; and it is.
TEST_F(EngineTextOrder, AnEarlierReleasesUniqueIndexOfTextsNowEqualKeepsItsRowsAndIsTold)
{
    if (pgtest::OnServer())
        GTEST_SKIP() << "the server's earlier sets kept width apart in no unique index";
    Run(QStringLiteral("CREATE TABLE [dbo].[sup] ([fid] [int] NOT NULL, [code] [varchar] (10) COLLATE Chinese_PRC_CI_AS NULL)"));
    Run(QStringLiteral("CREATE UNIQUE INDEX [IX_sup_code] ON [dbo].[sup]([code])"));
    Run(QStringLiteral("insert into sup (fid, code) values (1, 'PVC1')"));
    Run(QStringLiteral("insert into sup (fid, code) values (3, '钢01')"));
    engine.reset();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(DataFolder() + QStringLiteral("/acc_data.mdf")).constData(), &db), SQLITE_OK);
        sqlitedb::RegisterFunctions(db);   // the table's functions, and then the earlier order
        sqlite3_create_collation(db, "dpxci", SQLITE_UTF8, nullptr, codePointOrder);
        EXPECT_EQ(sqlite3_exec(db, "reindex dpxci; insert into sup (fid, code) values (2, 'ＰＶＣ1'); pragma user_version = 0",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    QStringList told;
    MessageSink::Set([&told](MsgKind, const QString& text, const QString&) {
        told << text;
        return true;
    });
    engine = OpenClient();
    Run(QStringLiteral("Use acc"));
    QCoreApplication::processEvents();
    ExpectAll({
        // no row lost, and the other index in the present order
        {QStringLiteral("select fid, code from sup order by fid"), QStringLiteral("1|PVC1;2|ＰＶＣ1;3|钢01")},
        {QStringLiteral("select fid from names where mname > '0' and fid <= 5 order by mname"), QStringLiteral("4;2;1;3;5")},
        {QStringLiteral("select count(*) from sup where code > 'A' and code < 'Z'"), QStringLiteral("2")},
        {QStringLiteral("select fid from sup where code = '钢01'"), QStringLiteral("3")},
        {QStringLiteral("select fid from sup where code in ('ＰＶＣ1', 'x') order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select s.fid from sup s inner join sup t on t.code = s.code where t.fid = 2 order by s.fid"), QStringLiteral("1;2")},
    });
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    for (const char* part : {"表 sup 的唯一索引 IX_sup_code（code）", "“PVC1”与“ＰＶＣ1”", "没有丢失", "会被拒绝"})
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(part))) << part << ": " << told[0].toStdString();
    EXPECT_FALSE(Refusal(QStringLiteral("insert into sup (fid, code) values (4, 'pvc1')")).isEmpty());
    EXPECT_FALSE(Refusal(QStringLiteral("update sup set code = 'Pvc1' where fid = 3")).isEmpty());
    // the length checks of this release came with the order
    EXPECT_NE(Refusal(QStringLiteral("insert into sup (fid, code) values (5, '123456789012')")), QString());
    EXPECT_EQ(Refusal(QStringLiteral("insert into sup (fid, code) values (4, 'PVC2')")), QString());
    // The clerk changes one of them: the index is whole again.
    EXPECT_EQ(Refusal(QStringLiteral("update sup set code = 'PVC3' where fid = 2")), QString());
    EXPECT_NE(Refusal(QStringLiteral("insert into sup (fid, code) values (6, 'ＰＶＣ3')")), QString());
    // Opened again, nothing more to tell.
    engine = OpenClient();
    Run(QStringLiteral("Use acc"));
    QCoreApplication::processEvents();
    MessageSink::Set({});
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("select fid, code from sup order by code")), QStringLiteral("1|PVC1;4|PVC2;2|PVC3;3|钢01").split(u';'));
}
