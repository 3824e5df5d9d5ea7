// The period close on a real account set: the first close records period 0, the month advances
// and wraps, a failed close leaves the month and says so in one box, and a date typed from Home is
// closed to.
#include "app/CloseAccountForm.h"
#include "app_fixture.h"

class PeriodClose : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(MakeAccountSet(QStringLiteral("acct"))) << lastCreation.toStdString();
        ASSERT_TRUE(Login(QStringLiteral("acct"), QStringLiteral("admin"), QStringLiteral("tulip")));
        DialogScript::ClearLog();
    }
    QString Month() { return Rows(QStringLiteral("acct"), QStringLiteral("select ivalue from systemset where name='monthid'")).value(0); }
    // The close at the date; what it said.
    QStringList Close(Tfrmbalance& f, const QDate& closing)
    {
        f.show();
        f.DateTimePicker1->setDate(closing);
        f.Button1->Click();
        return Texts();
    }
    // The form stays open and the account set is still in its first month, no period closed.
    void ExpectNothingClosed(Tfrmbalance& f)
    {
        EXPECT_EQ(f.ModalResult(), mrNone);
        EXPECT_EQ(monthid, 11);
        EXPECT_EQ(Month(), QStringLiteral("11"));
        EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from periodlist")), QStringList{QStringLiteral("0")});
    }
};

TEST_F(PeriodClose, FirstCloseRecordsPeriodZeroAndAdvancesTheMonth)
{
    Tfrmbalance f;
    f.show();
    EXPECT_EQ(f.Caption(), QStringLiteral("票据扎帐"));
    EXPECT_EQ(f.DateTimePicker1->date(), QDate::currentDate());
    f.DateTimePicker1->setDate(QDate(2024, 11, 30));
    f.Button1->Click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("材料扎帐成功！")});
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select pid, crtdate, enddate from periodlist")),
              QStringList{QStringLiteral("0|2024-11-30|2024-11-30")});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select periodid, crtdate from currentpid")),
              QStringList{QStringLiteral("1|2024-12-01")});
    EXPECT_EQ(monthid, 12);
    EXPECT_EQ(Month(), QStringLiteral("12"));

    // December wraps to 1; the period starts where the last one ended.
    Tfrmbalance g;
    g.show();
    g.DateTimePicker1->setDate(QDate(2024, 12, 31));
    DialogScript::ClearLog();
    g.Button1->Click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("材料扎帐成功！")});
    EXPECT_EQ(monthid, 1);
    EXPECT_EQ(Month(), QStringLiteral("1"));
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select pid, crtdate, enddate from periodlist order by pid")),
              (QStringList{QStringLiteral("0|2024-11-30|2024-11-30"), QStringLiteral("1|2024-12-01|2024-12-31")}));
}

TEST_F(PeriodClose, AFailedCloseKeepsTheMonthAndSaysSo)
{
    // The failing statement is named, once; the form's text then says why, in the engine's words.
    Exec(QStringLiteral("acct"), QStringLiteral("drop table premsrglist"));
    Tfrmbalance f;
    const QStringList said = Close(f, QDate(2024, 11, 30));
    ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("数据数据出错："))) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("材料扎帐失败！\n数据库中没有表“premsrglist”"))) << said[1].toStdString();
    ExpectNothingClosed(f);
    // A close that ends on an error with its own reason: the form's text and that reason, once.
    Exec(QStringLiteral("acct"), QStringLiteral("update IDlist set IDname='nopid' where IDname='pid'"));
    Tfrmbalance g;
    DialogScript::ClearLog();
    EXPECT_EQ(Close(g, QDate(2024, 11, 30)),
              QStringList{QStringLiteral("材料扎帐失败！\n计数器“pid”不存在，无法取得新编号！")});
    ExpectNothingClosed(g);
}

// A close whose commit cannot be synced is in the books: the one box says that whether it is on
// disk is not known, not that it failed; the dialog closes, the month stays for the next start.
TEST_F(PeriodClose, ACloseWhoseCommitMayNotBeOnDiskSaysSoOnce)
{
    // A month with a posted receipt.
    Exec(QStringLiteral("acct"), QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,brecorded) "
                                                "values (1,0,1,'主材 11-1','2024-11-05',1)"));
    int failing = 1;
    apptest::failsyncs(failing);
    Tfrmbalance f;
    const QStringList said = Close(f, QDate(2024, 11, 30));
    sqlitedb::FailLogSyncs({});
    EXPECT_EQ(failing, 0);
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("无法确定是否已保存"))) << said[0].toStdString();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select pid, crtdate, enddate from periodlist")),
              QStringList{QStringLiteral("0|2024-11-30|2024-11-30")});
    EXPECT_EQ(monthid, 11);
}

TEST_F(PeriodClose, AClosingDateBeforeTheOpenPeriodStartIsRefused)
{
    // As a close at the end of October left the books (its closed period left out).
    Exec(QStringLiteral("acct"), QStringLiteral("insert into currentpid (periodid,crtdate) values (1,'2024-11-01')"));
    Exec(QStringLiteral("acct"), QStringLiteral("update IDlist set ID=1 where IDname='pid'"));
    curpid = 1;
    Tfrmbalance f;
    EXPECT_EQ(Close(f, QDate(2024, 10, 31)),
              QStringList{QStringLiteral("扎帐截止日期(2024-10-31)早于本期开始日期(2024-11-01)，不能扎帐！")});
    ExpectNothingClosed(f);
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select periodid, crtdate from currentpid")),
              QStringList{QStringLiteral("1|2024-11-01")});
    // The first day of the period is a closing date.
    Tfrmbalance g;
    DialogScript::ClearLog();
    EXPECT_EQ(Close(g, QDate(2024, 11, 1)), QStringList{QStringLiteral("材料扎帐成功！")});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select pid, crtdate, enddate from periodlist")),
              QStringList{QStringLiteral("1|2024-11-01|2024-11-01")});
}

TEST_F(PeriodClose, HomeAndTheDigitsOfADateCloseToThatDate)
{
    Tfrmbalance f;
    apptest::showActive(&f);
    f.DateTimePicker1->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.DateTimePicker1, Qt::Key_Home);
    QTest::keyClicks(f.DateTimePicker1, QStringLiteral("20241130"));
    EXPECT_EQ(f.DateTimePicker1->date(), QDate(2024, 11, 30));
    f.Button1->Click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("材料扎帐成功！")});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select pid, crtdate, enddate from periodlist")),
              QStringList{QStringLiteral("0|2024-11-30|2024-11-30")});
}

// A bill of the open period that is not posted stops the close, and so does one dated after the
// closing date: the form shows the bills, once, and the books stay in their period, no period's
// start recorded, until they are posted, deleted or dated in it.
TEST_F(PeriodClose, AnUnpostedBillOfThePeriodIsNamedAndNothingIsClosed)
{
    Exec(QStringLiteral("acct"), QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,brecorded) "
                                                "values (1,0,1,'主材 11-1','2024-11-05',0)"));
    Exec(QStringLiteral("acct"), QStringLiteral("insert into ebmaster (fid,pid,billnum,bdate,dptid,pjtid,brecorded) "
                                                "values (1,0,'主材 11-2','2026-12-14',1,1,1)"));
    Tfrmbalance f;
    EXPECT_EQ(Close(f, QDate(2024, 11, 30)),
              QStringList{QStringLiteral("本期还有1张票据没有记帐，扎帐后这些票据就不能再记帐了。请先记帐或删除后再扎帐：\n"
                                         "入库单  主材 11-1  2024-11-05")});
    ExpectNothingClosed(f);
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from currentpid")), QStringList{QStringLiteral("0")});
    Exec(QStringLiteral("acct"), QStringLiteral("delete ibmaster where fid=1"));
    Tfrmbalance g;
    DialogScript::ClearLog();
    EXPECT_EQ(Close(g, QDate(2024, 11, 30)),
              QStringList{QStringLiteral("本期有1张票据的日期晚于扎帐截止日期(2024-11-30)，扎帐后这些票据会留在已扎帐的期间里。"
                                         "请先改正票据日期（已记帐的票据先反记帐）或改选扎帐截止日期后再扎帐：\n"
                                         "出库单  主材 11-2  2026-12-14")});
    ExpectNothingClosed(g);
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from currentpid")), QStringList{QStringLiteral("0")});
    // Dated in the period, the close goes through.
    Exec(QStringLiteral("acct"), QStringLiteral("update ebmaster set bdate='2024-11-28' where fid=1"));
    Tfrmbalance h;
    DialogScript::ClearLog();
    EXPECT_EQ(Close(h, QDate(2024, 11, 30)), QStringList{QStringLiteral("材料扎帐成功！")});
}
