// The units of work the data module runs for the forms: deleting a bill, importing the opening
// stock and restoring an account set. A failure at any statement, or a statement the database
// refuses, leaves every table as it was and no transaction open.
#include "stock_fixture.h"
#include "DataProcess.h"
#include "Executesql.h"
#include "platform/db/sqlite/testfs/TestFiles.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <string>

using namespace stocktest;

namespace units_of_work_test {

class UnitsOfWork : public StockTest {
protected:
    // Runs work with an error raised at the first statement the module sends, then at the
    // second, and so on, until a run sends fewer statements than that: each failed run must
    // leave tables() as it was before with no transaction open; the last run must succeed.
    // The number of statements of the successful run.
    int failateachstatement(const std::function<bool()>& work, const std::function<QStringList()>& tables)
    {
        const QStringList before = tables();
        for (int k = 0;; ++k) {
            int sent = 0;
            dm->OnSQL = [&sent, k](const QString&) {
                if (sent++ == k)
                    throw Exception(QStringLiteral("injected"));
            };
            bool ok = false;
            try {
                ok = work();
            } catch (const Exception&) {
                ok = false;
            }
            dm->OnSQL = nullptr;
            if (sent <= k) {
                EXPECT_TRUE(ok) << messages.join(u'\n').toStdString();
                return k;
            }
            EXPECT_FALSE(ok) << "error at statement " << k;
            EXPECT_FALSE(dm->IntransAction()) << "error at statement " << k;
            EXPECT_EQ(tables(), before) << "error at statement " << k;
            if (HasFailure())
                return k;
        }
    }

    // Saves the unposted stock-in bills 2 and 5, then runs unit (on bill 2) with the first sync
    // of the account set's log failing as on a disk that cannot write. The unit must raise
    // ENotDurable saying that whether it is saved is not known, with
    // no transaction left open and no message of failure; the units after it are refused with
    // the reason (raised, not answered with False).
    void syncfailsunder(const std::function<bool()>& unit, bool nextperiod = false)
    {
        twobills(nextperiod);
        int failing = 1;
        failsyncs(failing);
        messages.clear();
        try {
            unit();
            ADD_FAILURE() << "the unit did not say that it may not be saved";
        } catch (const ENotDurable& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("无法确定是否已保存"))) << e.Message().toStdString();
        }
        sqlitedb::FailLogSyncs({});
        EXPECT_EQ(failing, 0) << "the account set's log was not synced";
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_FALSE(messages.join(u'\n').contains(QStringLiteral("失败"))) << messages.join(u'\n').toStdString();
        const struct {
            const char* what;
            std::function<bool()> unit;
        } later[] = {
            {"a statement", [this] { return dm->execsql(QStringLiteral("update ibmaster set lister='赵六' where fid=5")); }},
            {"a delete",
             [this] {
                 return dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), 5,
                                       false)
                     .orraise();
             }},
            {"a posting", [this] { return apply(PostIn, 5); }},
        };
        for (const auto& l : later) {
            SCOPED_TRACE(l.what);
            try {
                l.unit();
                ADD_FAILURE() << "not refused: " << messages.join(u'\n').toStdString();
            } catch (const ENotDurable& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("已停止向该数据库写入"))) << e.Message().toStdString();
            }
            EXPECT_FALSE(dm->IntransAction());
        }
        EXPECT_EQ(table("select count(*) from ibdetail where iid=5"), QStringLiteral("1"));
    }

    // The unsaved stock-in bills 2 and 5; in the next period for a close, which refuses while
    // bills of its period are unposted.
    void twobills(bool nextperiod)
    {
        inhead(2);
        inline_(21, 2, Cement, 4, 12);
        inhead(5);
        inline_(51, 5, Timber, 2, 25);
        if (nextperiod)
            exec(QStringLiteral("update ibmaster set pid=pid+1"));
    }

    // The next `failing` syncs of the account set's log fail as on a disk that cannot write.
    static void failsyncs(int& failing)
    {
        sqlitedb::FailLogSyncs([&failing](const std::string& path) {
            return path.find("acct_data.mdf-wal") != std::string::npos && failing-- > 0;
        });
    }

    // Runs unit (on bill 2, with bill 5 saved too) with the first sync of the account set's log
    // failing. Its answer: not known whether it is on disk, with the engine's reason; nothing
    // shown while it ran, no transaction open, and told, the reason shown once. The unit after
    // it (deleting bill 5) is refused, with the reason that the engine takes no more writes,
    // told once after what failed, and bill 5 stays.
    void unknowncommit(const std::function<UnitOutcome()>& unit, bool nextperiod = false)
    {
        twobills(nextperiod);
        int failing = 1;
        failsyncs(failing);
        messages.clear();
        const UnitOutcome outcome = unit();
        sqlitedb::FailLogSyncs({});
        EXPECT_EQ(failing, 0) << "the account set's log was not synced";
        EXPECT_EQ(outcome.kind, UnitOutcome::NotKnown) << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.committed());
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("无法确定是否已保存"))) << outcome.reason.toStdString();
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(messages, QStringList());
        outcome.tell(QStringLiteral("保存失败！"));
        EXPECT_EQ(messages, QStringList{outcome.reason});

        messages.clear();
        const UnitOutcome next = dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"),
                                                5, false);
        EXPECT_EQ(next.kind, UnitOutcome::Refused);
        EXPECT_TRUE(next.reason.contains(QStringLiteral("已停止向该数据库写入"))) << next.reason.toStdString();
        EXPECT_FALSE(dm->IntransAction());
        next.tell(QStringLiteral("删除失败！"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("删除失败！\n") + next.reason});
        EXPECT_EQ(table("select count(*) from ibdetail where iid=5"), QStringLiteral("1"));
    }

    // The pool slot row of a bill, taken in column.
    int takeslot(const char* column)
    {
        exec(QStringLiteral("insert into billtypelist (%1) values (1)").arg(QString::fromLatin1(column)));
        return table("select max(fid) from billtypelist").toInt();
    }
};

} // namespace units_of_work_test
using namespace units_of_work_test;

TEST_F(UnitsOfWork, ABillDeleteIsWholeOrNothing)
{
    // A posted stock-in bill made the batch that the stock-out bill 3 holds; bills 2 and 3 are
    // saved, not posted.
    inhead(1);
    inline_(11, 1, Rebar, 10, 5);
    ASSERT_TRUE(apply(PostIn, 1));
    const QString batch = table("select max(fid) from mrplist");
    inhead(2);
    inline_(21, 2, Cement, 4, 12);
    inline_(22, 2, Timber, 2, 25);
    outhead(3);
    outline(31, 3, Rebar, 3, 5, batch.toInt());
    outline(32, 3, Rebar, 1, 5, batch.toInt());
    exec(QStringLiteral("update mrplist set block=1 where fid=") + batch);

    const struct {
        const char* master;
        const char* detail;
        const char* key;
        int id;
        const char* slotcolumn;
        bool holdsbatches;
    } bills[] = {
        {"ibmaster", "ibdetail", "iid", 2, "imA3", false},
        {"ebmaster", "ebdetail", "eid", 3, "exA3", true},
    };
    for (const auto& b : bills) {
        SCOPED_TRACE(b.master);
        const QString master = QString::fromLatin1(b.master);
        const QString detail = QString::fromLatin1(b.detail);
        const QString key = QString::fromLatin1(b.key);
        const QString column = QString::fromLatin1(b.slotcolumn);
        const int slot = takeslot(b.slotcolumn);
        // The bill names its slot as the bill form saves it.
        exec(QStringLiteral("update %1 set bcode='%2', bcodeid=%3 where fid=%4").arg(master, column).arg(slot).arg(b.id));
        auto tables = [&] {
            QStringList t = state();
            t << table("select fid,block from mrplist order by fid") << table("select * from billtypelist order by fid")
              << table("select fid from ibdetail order by fid") << table("select fid from ebdetail order by fid");
            return t;
        };
        auto remove = [&](const QString& detailkey) {
            return dpxtest::shown(dm->deletebill(master, detail, detailkey, b.id, b.holdsbatches)).done();
        };

        // A statement the database refuses (a line key it does not know) after the slot and the
        // batches were freed: nothing stays freed.
        const QStringList before = tables();
        messages.clear();
        EXPECT_FALSE(remove(QStringLiteral("nosuchkey")));
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(tables(), before);
        EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("数据数据出错："))) << messages.join(u'\n').toStdString();

        // An error at each statement in turn; then it runs through.
        const int statements = failateachstatement([&] { return remove(key); }, tables);
        EXPECT_GE(statements, b.holdsbatches ? 4 : 3);
        EXPECT_EQ(table(QStringLiteral("select count(*) from %1 where fid=%2").arg(master).arg(b.id)), QStringLiteral("0"));
        EXPECT_EQ(table(QStringLiteral("select count(*) from %1 where %2=%3").arg(detail, key).arg(b.id)), QStringLiteral("0"));
        EXPECT_EQ(table(QStringLiteral("select %1 from billtypelist where fid=%2").arg(column).arg(slot)), QStringLiteral("0"));
        EXPECT_EQ(table(QStringLiteral("select block from mrplist where fid=") + batch),
                  b.holdsbatches ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // The posted bill stays.
    EXPECT_EQ(table("select count(*) from ibdetail where iid=1"), QStringLiteral("1"));
    // So it does when a form that still shows it unaudited (it was audited on another
    // workstation since) deletes it.
    ASSERT_EQ(table("select brecorded from ibmaster where fid=1"), QStringLiteral("1"));
    const QStringList posted = state();
    messages.clear();
    EXPECT_FALSE(dpxtest::shown(dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), 1, false)));
    EXPECT_EQ(messages, QStringList{QStringLiteral("此票据已经记帐，不能删除！")});
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(state(), posted);
    EXPECT_EQ(table("select count(*) from ibdetail where iid=1"), QStringLiteral("1"));

    // A bill whose pool column is gone (the category was removed and the pool rebuilt since)
    // has no slot to free: it goes all the same.
    inhead(4);
    inline_(41, 4, Cement, 1, 12);
    exec("update ibmaster set bcode='imZ9', bcodeid=1 where fid=4");
    messages.clear();
    EXPECT_TRUE(dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), 4, false));
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(table("select count(*) from ibdetail where iid=4"), QStringLiteral("0"));
}

TEST_F(UnitsOfWork, AnOpeningStockImportIsWholeOrNothing)
{
    exec("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,pricemodal,breedtype,adminrate) "
         "values ('7','1','000007','1',0,'周转料','','','2','1','0')");
    // The new materials get the keys after the master data's.
    exec("update IDlist set ID=5 where IDname='MID'");
    const TrmtDM::OpeningStockCategory category{7, QStringLiteral("000007"), 1, 2};
    const QVector<TrmtDM::OpeningStockRow> rows = {
        {QStringLiteral("钢模板"), QStringLiteral("P3015"), QStringLiteral("块"), QStringLiteral("旧帐"), 40, 1000},
        {QStringLiteral("扣件"), QString(), QStringLiteral("个"), QString(), 300, 150},
    };
    auto tables = [&] {
        QStringList t = state();
        t << table("select fid,bid,code,mname,mtype,munit,remark from mtrlist order by fid")
          << table("select IDname,ID from IDlist order by IDname");
        return t;
    };

    // A row without a quantity has no unit price: the error ends the import after the first
    // row was written, and nothing stays.
    QVector<TrmtDM::OpeningStockRow> zero = rows;
    zero[1].qty = 0;
    const QStringList before = tables();
    const UnitOutcome refused = dm->importopeningstock(category, zero);
    EXPECT_EQ(refused.kind, UnitOutcome::Refused);
    EXPECT_EQ(refused.reason, QStringLiteral("除数为零：材料“扣件”的期初数量为 0，算不出单价"));
    EXPECT_FALSE(refused.rulekind);
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(tables(), before);

    // A statement the database refuses (a stock row left over under the second row's material
    // key; the key counter never hands out a key a material holds): False after the first row
    // was written, and nothing stays.
    exec("insert into msrglist (mid, qty, cost) values (7, 1, 1)");
    const QStringList taken = tables();
    const UnitOutcome failed = dm->importopeningstock(category, rows);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(tables(), taken);
    EXPECT_TRUE(failed.statement.startsWith(QStringLiteral("insert"), Qt::CaseInsensitive)) << failed.statement.toStdString();
    exec("delete msrglist where mid=7");

    const int statements = failateachstatement([&] { return dm->importopeningstock(category, rows).done(); }, tables);
    EXPECT_GE(statements, 2 * 7);
    EXPECT_EQ(table("select code, mname, munit from mtrlist where bid=7 order by fid"),
              QStringLiteral("000007|钢模板|块\n000007|扣件|个"));
    EXPECT_EQ(table("select m.mname, s.qty, s.cost from msrglist s, mtrlist m where m.fid=s.mid and m.bid=7 order by s.mid"),
              QStringLiteral("钢模板|40|1000\n扣件|300|150"));
    EXPECT_EQ(table("select m.mname, p.pprice from mpplist p, mtrlist m where m.fid=p.mid and m.bid=7 order by p.mid"),
              QStringLiteral("钢模板|25\n扣件|0.5"));
    EXPECT_EQ(table("select count(*) from cyldb c, mtrlist m where m.fid=c.mid and m.bid=7"), QStringLiteral("2"));
}

TEST_F(UnitsOfWork, ARestoreBringsTheBackupBackOrLeavesTheSet)
{
    exec("update IDlist set ID=5 where IDname='MID'");
    const QString backup = getappsubdir(QStringLiteral("backdata")) + QStringLiteral("acct monday");
    ASSERT_TRUE(dm->backupaccountset(QStringLiteral("acct"), backup)) << lastexecsqlerror().toStdString();
    ASSERT_TRUE(QFile::exists(backup));
    exec("update IDlist set ID=9 where IDname='MID'");

    // A file that is no backup is refused with the engine's reason; the set stays as it was.
    const QString bad = getappsubdir(QStringLiteral("backdata")) + QStringLiteral("notes");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no backup");
    }
    EXPECT_FALSE(dm->restoreaccountset(QStringLiteral("acct"), bad));
    EXPECT_FALSE(lastexecsqlerror().isEmpty());
    EXPECT_EQ(dm->GetID(QStringLiteral("mid")), 9);

    EXPECT_TRUE(dm->restoreaccountset(QStringLiteral("acct"), backup)) << lastexecsqlerror().toStdString();
    EXPECT_EQ(dm->GetID(QStringLiteral("mid")), 5);
}

TEST_F(UnitsOfWork, AUnitWhoseCommitMayNotBeOnDiskSaysSo)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    const int slot = takeslot("imA3");
    // The bill names its slot as the bill form saves it.
    exec(QStringLiteral("update ibmaster set bcode='imA3', bcodeid=%1 where fid=2").arg(slot));
    syncfailsunder([&] {
        return dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), 2, false)
            .orraise();
    });
}

TEST_F(UnitsOfWork, APostingWhoseCommitMayNotBeOnDiskSaysSo)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    syncfailsunder([&] { return apply(PostIn, 2); });
}

TEST_F(UnitsOfWork, APeriodCloseWhoseCommitMayNotBeOnDiskSaysSo)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    syncfailsunder([&] { return dm->billbalance(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 1)).orraise(); },
                   true);
}

TEST_F(UnitsOfWork, ABillSaveWhoseCommitMayNotBeOnDiskSaysSoAndItsRowsAreStored)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    TClientDataSet head, lines;
    unknowncommit([&] {
        head.SetData(dm->gettabledata(QStringLiteral("ibmaster"), QStringLiteral("fid"), QStringLiteral("fid=2"), 20));
        lines.SetData(dm->gettabledata(QStringLiteral("ibdetail"), QStringLiteral("fid"), QStringLiteral("iid=2"), 20));
        head.Edit();
        head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("补"));
        head.Post();
        lines.Edit();
        lines.FieldByName(QStringLiteral("qty"))->SetAsString(QStringLiteral("6"));
        lines.Post();
        return dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibmaster"), QStringLiteral("fid"), lines.Delta(),
                                 QStringLiteral("ibdetail"), QStringLiteral("fid"));
    });
    EXPECT_EQ(table("select h.remark, d.qty from ibmaster h, ibdetail d where h.fid=2 and d.iid=2"),
              QStringLiteral("补|6"));
}

TEST_F(UnitsOfWork, APostingWhoseCommitMayNotBeOnDiskAnswersSo)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    unknowncommit([&] { return posting(*dm, PostIn, 2); });
    EXPECT_EQ(table("select brecorded from ibmaster where fid=2"), QStringLiteral("1"));
}

TEST_F(UnitsOfWork, ACloseWhoseCommitMayNotBeOnDiskAnswersSo)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    const int open = curpid;
    unknowncommit([&] { return dm->billbalance(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 1)); },
                  true);
    EXPECT_EQ(curpid, open + 1);
    EXPECT_EQ(table("select count(*) from periodlist"), QStringLiteral("1"));
}
