// The date a new bill starts with: today while today lies in the open period; after a close that
// took in today (the open period starts after it), the open period's first day, on the stock-in and
// the stock-out form, and a receipt so dated saves without the date retyped.
#include "exbill_support.h"
#include "testmain/testclock.h"

TEST_F(ExBillTest, ANewBillIsDatedTodayOrTheOpenPeriodsFirstDay)
{
    struct ClockBack {
        ~ClockBack() { dpxtest::SetClock({}); }
    } back;
    const struct {
        const char* when;
        bool closed;   // November closed, December opened
        int month, day;
        const char* dated;
    } cases[] = {
        {"before any close", false, 11, 10, "2024-11-10"},
        {"on the day the close took in", true, 11, 30, "2024-12-01"},
        {"in the open period", true, 12, 5, "2024-12-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        dpxtest::SetClock([&c] { return TDateTime(EncodeDate(2024, c.month, c.day).Value + 0.6); });
        if (c.closed && curpid == 0) {
            ASSERT_TRUE(dm->billbalance(EncodeDate(2024, 11, 1), EncodeDate(2024, 11, 30), EncodeDate(2024, 12, 1)));
            ASSERT_TRUE(dm->setsystemid(QStringLiteral("monthid"), 12));
            curpid = dm->GetID(QStringLiteral("pid"));
            monthid = 12;
        }
        auto receipt = OpenBill();
        EXPECT_EQ(DateToStr(receipt->cdsmaster.FieldByName(QStringLiteral("bdate"))->AsDateTime()), QLatin1String(c.dated));
        auto issue = OpenExBill();
        EXPECT_EQ(DateToStr(issue->cdsmaster.FieldByName(QStringLiteral("bdate"))->AsDateTime()), QLatin1String(c.dated));
        FillHead(*receipt);
        AddLine(*receipt, 7, 1, 4100);
        DialogScript::ClearLog();
        receipt->acSaveExecute();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
        receipt->acAuditingExecute();
    }
}
