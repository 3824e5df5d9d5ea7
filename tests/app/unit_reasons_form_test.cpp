// The stock-in bill form tells the clerk why a save or a deletion was refused, in one Chinese
// message: its own words, then the reason (a read-only account set, a server session lost while
// saving, the engine's own Chinese refusal). Nothing is kept, the bill stays as typed.
#include "bill_support.h"

#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/tsql/Meanings.h"


namespace {

const QString kSaveFailed = QStringLiteral("咋回事？保存失败！");

class BillReasons : public BillTest {
protected:
    sqlitedb::SqliteEngine* embedded() { return dynamic_cast<sqlitedb::SqliteEngine*>(&dm->ADOCon->Engine()); }
    void native(const QString& sql)
    {
        dm->ADOCon->Execute(QStringLiteral("Use acct"));
        DbResult r;
        embedded()->ExecuteNative(sql, r);
    }

    // A new bill of sixty lines, saved under the condition arranged: refused with the form's text
    // and reason in one message, no row stored, the lines still there to save again.
    void saverefused(const QString& reason, const std::function<void()>& arrange, const std::function<void()>& lift)
    {
        auto bill = OpenBill();
        FillHead(*bill);
        for (int n = 0; n < 60; ++n)
            AddLine(*bill, 7 + n % 3, 10 + n, 3.5);
        DialogScript::ClearLog();
        arrange();
        bill->acSaveExecute();
        lift();
        EXPECT_EQ(Texts(), QStringList{kSaveFailed + u'\n' + reason});
        EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("0")});
        EXPECT_GT(bill->CDSdetail.ChangeCount(), 0);
        // Once the condition is gone the same bill saves.
        DialogScript::ClearLog();
        bill->acSaveExecute();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
        EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("60")});
    }
};

// 5e14 t is beyond what a quantity column holds: the engine's own Chinese refusal is the reason.
TEST_F(BillReasons, AValueBeyondItsColumnReachesTheFormOnce)
{
    // 5e14 does not fit numeric(18,4): the save refuses it before the engine would, naming the
    // field, in one message.
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 5e14, 1);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    ASSERT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Texts().first().contains(QStringLiteral("“数量”(500000000000000)超出了它能存的范围")))
        << Texts().first().toStdString();
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
}

TEST_F(BillReasons, AReadOnlyAccountSetReachesTheForm)
{
    if (!embedded())
        GTEST_SKIP() << "a read-only server database is the server's matter";
    const auto arrange = [&] { native(QStringLiteral("pragma query_only=1")); };
    const auto lift = [&] { native(QStringLiteral("pragma query_only=0")); };
    saverefused(EngineConditionText(EngineCondition::ReadOnly), arrange, lift);

    // The deletion of the saved bill too.
    auto bill = OpenBill();
    bill->showbill(1);
    ASSERT_EQ(Q(QStringLiteral("select fid from ibmaster")), QStringList{QStringLiteral("1")});
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    arrange();
    bill->acDeleteExecute();
    lift();
    EXPECT_EQ(Texts().value(Texts().size() - 1),
              QStringLiteral("人品问题，删除失败!\n") + EngineConditionText(EngineCondition::ReadOnly));
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("60")});
}

// The server ends the module's session while the bill is being saved.
TEST_F(BillReasons, AServerLostWhileSavingReachesTheForm)
{
    if (embedded())
        GTEST_SKIP() << "the embedded engine has no server to lose";
    QString pid;
    bool ended = false;
    saverefused(
        EngineConditionText(EngineCondition::ConnectionLost),
        [&] {
            TADOQuery q(dm->ADOCon.get());
            q.SQL() << QStringLiteral("select pg_backend_pid() as pid");
            q.Open();
            pid = q.FieldByName(QStringLiteral("pid"))->AsString();
            // At the save's first write the server ends the session, and answers once it has gone.
            dm->OnSQL = [&](const QString& sql) {
                const QString t = sql.trimmed();
                if (!ended && !t.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
                    && !t.startsWith(QLatin1String("use"), Qt::CaseInsensitive)) {
                    ended = true;
                    EXPECT_EQ(dpxtest::serverExec(QStringLiteral("select pg_terminate_backend(%1, 60000)").arg(pid)),
                              QString());
                }
            };
        },
        [&] {
            dm->OnSQL = nullptr;
            EXPECT_TRUE(ended);
        });
}

} // namespace
