// Another workstation's write holds the account set's write lock past this workstation's
// time-out: the key request, a save and a posting each end with the lock wait's class (never
// read from the words) and its Chinese text, nothing written, on both engines; with the lock
// let go, each is done.
#include "stock_fixture.h"
#include "platform/db/Engine.h"
#include "platform/db/EngineMessages.h"

using namespace stocktest;

class LockWaits : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        inhead(2);
        inline_(200, 2, Cement, 4, 12);
        // This workstation waits a second for the lock.
        ASSERT_NO_FATAL_FAILURE(loginwaitingasecond());
    }
    // Another workstation writes and keeps its transaction open (holding), or ends it.
    void Hold(bool holding)
    {
        if (!holding) {
            other->RollbackTransaction();
            other.reset();
            return;
        }
        other = OpenDbEngine(serverName(), 30);
        other->UseDatabase(QStringLiteral("acct"));
        other->BeginTransaction();
        DbResult r;
        other->Execute(QStringLiteral("update systemset set ivalue=ivalue where 1=0"), r);
    }
    // Whether error is the lock wait's: its class, its Chinese text.
    static ::testing::AssertionResult IsLockWait(const std::exception_ptr& error)
    {
        if (EngineClassOf(error) != EngineCondition::LockTimedOut)
            return ::testing::AssertionFailure() << "not a lock wait: " << ClerkErrorText(error).toStdString();
        const QString told = ClerkErrorText(error);
        if (!told.startsWith(EngineConditionText(EngineCondition::LockTimedOut)))
            return ::testing::AssertionFailure() << told.toStdString();
        return ::testing::AssertionSuccess();
    }
    std::unique_ptr<DbEngine> other;
};

TEST_F(LockWaits, TheKeyRequestASaveAndAPostingEndAsALockWait)
{
    const QStringList before = state();
    const int key = dm->GetID(QStringLiteral("mid"));
    Hold(true);
    std::exception_ptr keyed;
    try {
        dm->GetnewID(QStringLiteral("mid"));
    } catch (...) {
        keyed = std::current_exception();
    }
    EXPECT_TRUE(IsLockWait(keyed));
    const UnitOutcome saved = SaveHeadRemark(*dm, 2, QStringLiteral("改过"));
    EXPECT_EQ(saved.kind, UnitOutcome::Refused);
    EXPECT_TRUE(IsLockWait(saved.error));
    EXPECT_TRUE(saved.reason.startsWith(EngineConditionText(EngineCondition::LockTimedOut))) << saved.reason.toStdString();
    messages.clear();
    const UnitOutcome posted = posting(*dm, PostIn, 2);
    EXPECT_EQ(posted.kind, UnitOutcome::Refused);
    EXPECT_TRUE(IsLockWait(posted.error));
    EXPECT_FALSE(dm->IntransAction());
    Hold(false);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(dm->GetID(QStringLiteral("mid")), key);
    // The lock let go: each is done.
    EXPECT_GT(dm->GetnewID(QStringLiteral("mid")), key);
    EXPECT_TRUE(SaveHeadRemark(*dm, 2, QStringLiteral("改过")).done());
    EXPECT_TRUE(posting(*dm, PostIn, 2).done()) << messages.join(u'\n').toStdString();
}
