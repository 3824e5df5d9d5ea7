// The data module's one save of a bill, called with no form at all: what it is handed is the bill
// as loaded from the bill views and the change logs of its head and lines, and it keeps every rule
// of the save by itself. A bill whose head lacks what its kind needs, one with a negative price, one
// dated in a closed month, one carrying another bill's number, a return of more than is left, an
// issue of more than its batch holds, one changed by another workstation since it was loaded (also
// by a line added there) is refused with its reason and nothing of it is written; a change log that
// writes nothing is no failure; and a stock-out bill's lines are loaded with the stock each may
// still draw.
#include "stock_fixture.h"
#include "platform/db/postgres/PgEngine.h"
#include "testmain/testclock.h"

#include <QRegularExpression>

using namespace stocktest;

namespace bill_save_test {

// A bill as a form holds it on session m: loaded from the bill views, then changed.
struct HeldBill {
    HeldBill(TrmtDM& session, int bill, bool in) : m(session), id(bill), stockin(in)
    {
        rmtDM = &m;
        head = m.gettabledata(stockin ? QStringLiteral("vibmaster") : QStringLiteral("vebmaster"), QStringLiteral("fid"),
                              QStringLiteral("fid=%1").arg(id), 20);
        lines = m.gettabledata(stockin ? QStringLiteral("vibdetail") : QStringLiteral("vebdetail"), QStringLiteral("fid"),
                               (stockin ? QStringLiteral("iid=%1") : QStringLiteral("eid=%1")).arg(id), 20);
        editedhead.SetData(head);
        edited.SetData(lines);
    }
    // Sets fields of the first line (name, value pairs), as typed.
    void setline(std::initializer_list<std::pair<const char*, double>> values)
    {
        edited.First();
        edited.Edit();
        for (const auto& [name, value] : values)
            edited.FieldByName(QString::fromLatin1(name))->SetAsFloat(value);
        edited.Post();
    }
    void sethead(const char* field, const Variant& value)
    {
        editedhead.First();
        editedhead.Edit();
        editedhead.FieldByName(QString::fromLatin1(field))->SetValue(value);
        editedhead.Post();
    }
    TrmtDM::LoadedBill bill() const
    {
        return {stockin,
                id,
                head,
                lines,
                !carried.IsNull() ? carried : edited.ChangeCount() > 0 ? edited.Delta() : TDataPacket(),
                !carriedhead.IsNull() ? carriedhead : editedhead.ChangeCount() > 0 ? editedhead.Delta() : TDataPacket()};
    }
    UnitOutcome save(bool* unchanged = nullptr)
    {
        rmtDM = &m;
        return dpxtest::shown(m.savebill(bill(), unchanged));
    }

    TrmtDM& m;
    int id;
    bool stockin;
    TDataPacket head, lines;
    TClientDataSet editedhead, edited;
    // Change logs handed over in place of this bill's own (made on another bill).
    TDataPacket carried, carriedhead;
};

// 10 t of rebar received and posted (one batch); receipt 2 of 4 t cement at 12 and issue 3 of 2 t
// rebar from the batch, both saved and not posted.
class BillSave : public ReceivedStockTest {
protected:
    BillSave() : ReceivedStockTest({{Rebar, 10, 5}}) {}
    void SetUp() override
    {
        ReceivedStockTest::SetUp();
        if (HasFatalFailure())
            return;
        inhead(2);
        inline_(21, 2, Cement, 4, 12);
        outhead(3);
        outline(31, 3, Rebar, 2, 5, batch);
        exec(QStringLiteral("update mrplist set block=1 where fid=%1").arg(batch));
    }
    void TearDown() override
    {
        second.reset();
        rmtDM = dm.get();
        StockTest::TearDown();
    }

public:
    TrmtDM& other()
    {
        if (!second) {
            second = std::make_unique<TrmtDM>();
            login(*second, QStringLiteral("acct"));
        }
        return *second;
    }
    // Bill id's lines as stored.
    QString stored(bool stockin, int id)
    {
        return table(stockin ? QStringLiteral("select qty,sprice,dprice,rsprice,rdprice from ibdetail where iid=%1 order by Fid").arg(id)
                             : QStringLiteral("select qty,sprice,dprice,rdprice from ebdetail where eid=%1 order by fid").arg(id))
               + u'/'
               + table(QStringLiteral("select bdate,remark from %1 where fid=%2")
                           .arg(stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster"))
                           .arg(id));
    }

    std::unique_ptr<TrmtDM> second;
};

} // namespace bill_save_test
using namespace bill_save_test;

// Each change is handed to the save as a form would hand it, with nothing else: the refusal is the
// rule's own, carried as the outcome's reason, and the bill as stored stays as it was.
TEST_F(BillSave, WithNoFormTheSaveStillKeepsEveryRule)
{
    // As a close at the end of February that went through left the books: period 1 open from
    // 2024-03-01, the bills not posted moved into it.
    for (const char* sql : {"insert into currentpid (periodid,crtdate) values (1,'2024-03-01')",
                            "update IDlist set ID=1 where IDname='pid'", "update ibmaster set pid=1 where fid=2",
                            "update ebmaster set pid=1 where fid=3"})
        exec(sql);
    curpid = 1;
    // Return receipt 6 gives back 1 t of receipt 1's 10 t of rebar; stock-out bill 4 has no lines.
    inhead(6, curpid);
    inline_(61, 6, Rebar, -1, 5, 11);
    outhead(4, false, curpid);
    const QString bnum = table(QStringLiteral("select bnum from mrplist where fid=%1").arg(batch));
    const struct {
        const char* name;
        bool stockin;
        int id;
        std::function<void(BillSave&, HeldBill&)> change;
        QString reason;   // empty: saved
    } cases[] = {
        {"an issue with no unit", false, 3, [](BillSave&, HeldBill& b) { b.sethead("dptid", Variant(0)); },
         QStringLiteral("单位、项目及编号不能为空,做到了吗？")},
        {"an issue with no project", false, 3, [](BillSave&, HeldBill& b) { b.sethead("pjtid", Variant(0)); },
         QStringLiteral("单位、项目及编号不能为空,做到了吗？")},
        {"an issue with no number", false, 3, [](BillSave&, HeldBill& b) { b.sethead("billnum", Variant(QStringLiteral(" "))); },
         QStringLiteral("单位、项目及编号不能为空,做到了吗？")},
        {"a receipt with no source", true, 2, [](BillSave&, HeldBill& b) { b.sethead("cfid", Variant(0)); },
         QStringLiteral("来源及编号不能为空、选择吧！")},
        {"a receipt with no number", true, 2, [](BillSave&, HeldBill& b) { b.sethead("billnum", Variant(QStringLiteral("  "))); },
         QStringLiteral("来源及编号不能为空、选择吧！")},
        {"a receipt with another's number", true, 2,
         [](BillSave&, HeldBill& b) { b.sethead("billnum", Variant(QStringLiteral("RK001"))); },
         QStringLiteral("票据编号“RK001”已经被另一张入库单使用，不能保存！请检查“系统参数”中的本期票据月份和编号分类的起始编号。")},
        {"an issue with another's number", false, 3,
         [](BillSave&, HeldBill& b) { b.sethead("billnum", Variant(QStringLiteral("CK004"))); },
         QStringLiteral("票据编号“CK004”已经被另一张出库单使用，不能保存！请检查“系统参数”中的本期票据月份和编号分类的起始编号。")},
        {"a return of more than is left", true, 6,
         [](BillSave&, HeldBill& b) { b.setline({{"qty", -11}, {"dprice", -55}, {"rsprice", 10}, {"rdprice", -110}}); },
         QStringLiteral("材料“螺纹钢”退回的数量(11)超过原单尚未退回的数量(10)，票据不能保存！")},
        {"an issue of more than its batch holds", false, 3,
         [](BillSave&, HeldBill& b) { b.setline({{"qty", 11}, {"dprice", 55}, {"rdprice", 55}}); },
         QStringLiteral("材料“螺纹钢”价格批次“%1”尚余的数量(10)不足本单出库量(11)，票据不能保存！").arg(bnum)},
        {"a negative price", true, 2, [](BillSave&, HeldBill& b) { b.setline({{"sprice", -12}, {"rsprice", -12}}); },
         QStringLiteral("第1行材料“水泥”的单价(-12)小于0：单价不能为负，退货或冲帐的行以负数量按原单价退回，票据不能保存！")},
        {"a date in the closed month", true, 2,
         [](BillSave&, HeldBill& b) { b.sethead("bdate", Variant(EncodeDate(2024, 2, 27))); },
         QStringLiteral("票据日期(2024-02-27)在已扎帐的期间里：当前会计期间从2024-03-01开始，票据日期不能早于这一天，票据不能保存！")},
        {"a negative quantity on a plain receipt", true, 2,
         [](BillSave&, HeldBill& b) { b.setline({{"qty", -5}, {"dprice", -60}}); },
         QStringLiteral("第1行材料“水泥”的数量(-5)不大于0：只有标明“冲帐或退货”的票据才能有这样的行，票据不能保存！")},
        {"a receipt changed meanwhile", true, 2,
         [](BillSave& t, HeldBill& b) {
             HeldBill meanwhile(t.other(), 2, true);
             meanwhile.sethead("remark", Variant(QStringLiteral("改")));
             ASSERT_TRUE(meanwhile.save().done());
             b.setline({{"qty", 5}, {"dprice", 60}, {"rsprice", 12}, {"rdprice", 60}});
         },
         QStringLiteral("此票据已被其他工作站修改，本次修改没有保存！请退出后重新打开此票据再修改。")},
        {"an issue posted meanwhile", false, 3,
         [](BillSave& t, HeldBill& b) {
             TrmtDM& m = t.other();
             rmtDM = &m;
             ASSERT_TRUE(audit(m, PostOut, 3)) << t.messages.join(u'\n').toStdString();
             b.setline({{"qty", 1}, {"dprice", 5}, {"rdprice", 5}});
         },
         QStringLiteral("此票据已被其他工作站记帐，不能再修改，本次修改没有保存！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldBill form(*dm, c.id, c.stockin);
        c.change(*this, form);
        if (HasFatalFailure())
            return;
        const QString before = stored(c.stockin, c.id);
        messages.clear();
        const UnitOutcome saved = form.save();
        EXPECT_FALSE(saved.committed());
        EXPECT_EQ(saved.reason, c.reason);
        EXPECT_EQ(messages, QStringList{c.reason});
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(stored(c.stockin, c.id), before);
    }
    // The same bill loaded as it stands now saves a change that keeps the rules.
    HeldBill form(*dm, 2, true);
    form.setline({{"qty", 5}, {"dprice", 60}, {"rsprice", 12}, {"rdprice", 60}});
    messages.clear();
    EXPECT_TRUE(form.save().done()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(stored(true, 2), QStringLiteral("5|12|60|12|60/2024-03-05|改"));
}

// The save decides from the tables alone what it may write: a caller that hands over no bill as
// loaded, or change logs that set what only the posting writes or that name another bill's rows,
// is refused with the reason, and nothing of the books changes.
TEST_F(BillSave, TheSaveTrustsNothingItsCallerSays)
{
    // Receipt 2 posted; issue 4 of 1 t rebar from the batch posted too.
    ASSERT_TRUE(apply(PostIn, 2)) << messages.join(u'\n').toStdString();
    outhead(4);
    outline(41, 4, Rebar, 1, 5, batch);
    ASSERT_TRUE(apply(PostOut, 4)) << messages.join(u'\n').toStdString();
    // A head log that names all a head needs, and no bill as loaded handed over.
    const auto renamed = [](HeldBill& b) {
        b.sethead("billnum", Variant(b.stockin ? QStringLiteral("RK101") : QStringLiteral("CK103")));
        b.sethead(b.stockin ? "cfid" : "dptid", Variant(4));
        if (!b.stockin)
            b.sethead("pjtid", Variant(4));
    };
    const auto noloaded = [&](HeldBill& b) {
        renamed(b);
        b.head = TDataPacket();
        b.lines = TDataPacket();
    };
    const QString posted = QStringLiteral("此票据已被其他工作站记帐，不能再修改，本次修改没有保存！");
    const QString stored = QStringLiteral("此票据已经保存过，本次修改没有保存！请重新打开此票据再修改。");
    const QString owned = QStringLiteral("票据的记帐标记和审核人只由审核记帐写入，保存不能改动它们，本次修改没有保存！");
    const QString others = QStringLiteral("修改记录里有不属于此票据的行，本次修改没有保存！");
    const struct {
        const char* name;
        bool stockin;
        int id;
        std::function<void(BillSave&, HeldBill&)> change;
        QString reason;
        bool told;   // shown while the save ran, not only handed back
    } cases[] = {
        {"a posted receipt's line, no bill as loaded", true, 2,
         [&](BillSave&, HeldBill& b) {
             b.setline({{"qty", 5}, {"dprice", 60}, {"rsprice", 12}, {"rdprice", 60}});
             noloaded(b);
         },
         posted, true},
        {"a posted receipt's head, no bill as loaded", true, 2,
         [&](BillSave&, HeldBill& b) {
             b.sethead("remark", Variant(QStringLiteral("改")));
             noloaded(b);
         },
         posted, true},
        {"a stored issue, no bill as loaded", false, 3,
         [&](BillSave&, HeldBill& b) {
             b.setline({{"qty", 1}, {"dprice", 5}, {"rdprice", 5}});
             noloaded(b);
         },
         stored, true},
        {"an issue marked audited", false, 3, [](BillSave&, HeldBill& b) { b.sethead("brecorded", Variant(true)); }, owned,
         false},
        {"an issue given an assessor", false, 3,
         [](BillSave&, HeldBill& b) { b.sethead("assessor", Variant(QStringLiteral("王五"))); }, owned, false},
        {"a new receipt begun audited", true, 7,
         [](BillSave&, HeldBill& b) {
             b.editedhead.Append();
             for (const auto& [field, value] : {std::pair<const char*, Variant>{"fid", Variant(7)},
                                                {"pid", Variant(0)},
                                                {"cid", Variant(1)},
                                                {"billnum", Variant(QStringLiteral("RK007"))},
                                                {"bdate", Variant(EncodeDate(2024, 3, 5))},
                                                {"cfid", Variant(3)},
                                                {"supid", Variant(2)},
                                                {"assessor", Variant(QStringLiteral("王五"))},
                                                {"brecorded", Variant(true)}})
                 b.editedhead.FieldByName(QString::fromLatin1(field))->SetValue(value);
             b.editedhead.Post();
         },
         owned, false},
        {"an issue's save carrying a posted issue's line", false, 3,
         [this](BillSave&, HeldBill& b) {
             HeldBill victim(*dm, 4, false);
             victim.setline({{"qty", 3}, {"dprice", 15}, {"rdprice", 15}});
             b.carried = victim.edited.Delta();
         },
         others, true},
        // Read without its bill column, the carried line names no bill: only the table says whose
        // it is.
        {"an issue's save carrying a posted issue's line read without its bill", false, 3,
         [this](BillSave&, HeldBill& b) {
             TClientDataSet victim;
             victim.SetData(dm->getsqldata(QStringLiteral("select fid,qty,dprice,rdprice from ebdetail"), QStringLiteral("fid"),
                                           QStringLiteral("fid"), QStringLiteral("eid=4"), 20));
             ASSERT_EQ(victim.FindField(QStringLiteral("eid")), nullptr);
             victim.First();
             victim.Edit();
             victim.FieldByName(QStringLiteral("qty"))->SetAsFloat(3);
             victim.FieldByName(QStringLiteral("dprice"))->SetAsFloat(15);
             victim.FieldByName(QStringLiteral("rdprice"))->SetAsFloat(15);
             victim.Post();
             b.carried = victim.Delta();
         },
         others, true},
        {"a new bill's save carrying a posted receipt's head", true, 8,
         [&](BillSave&, HeldBill& b) {
             HeldBill victim(*dm, 2, true);
             renamed(victim);
             victim.sethead("remark", Variant(QStringLiteral("改")));
             b.carriedhead = victim.editedhead.Delta();
         },
         others, true},
    };
    const auto books = [this] {
        return table("select fid,billnum,remark,brecorded,assessor from ibmaster order by fid") + u'/'
               + table("select fid,billnum,remark,brecorded,assessor from ebmaster order by fid") + u'/'
               + table("select Fid,iid,qty,dprice from ibdetail order by Fid") + u'/'
               + table("select fid,eid,qty,dprice from ebdetail order by fid") + u'/' + state().join(u'/');
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldBill form(*dm, c.id, c.stockin);
        c.change(*this, form);
        const QString before = books();
        messages.clear();
        const UnitOutcome saved = form.save();
        EXPECT_FALSE(saved.committed());
        EXPECT_EQ(saved.reason, c.reason);
        EXPECT_EQ(messages, c.told ? QStringList{c.reason} : QStringList());
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(books(), before);
    }
    // Loaded as it stands, the issue saves; it is audited by its posting alone.
    HeldBill form(*dm, 3, false);
    form.setline({{"qty", 1}, {"dprice", 5}, {"rdprice", 5}});
    messages.clear();
    EXPECT_TRUE(form.save().done()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(apply(PostOut, 3)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(table("select brecorded from ebmaster where fid=3"), QStringLiteral("1"));
}

// A bill dated where no datetime reaches (the year 202 of a mistyped 2020-03-01, the day before
// 1753) is refused with the engine's Chinese reason, and the bill as stored stays as it was.
TEST_F(BillSave, ABillDatedPastWhatADatetimeHoldsIsRefused)
{
    for (const bool stockin : {true, false}) {
        for (const TDateTime date : {EncodeDate(202, 3, 1), EncodeDate(1752, 12, 31)}) {
            SCOPED_TRACE(stockin ? "stock-in" : "stock-out");
            const int id = stockin ? 2 : 3;
            HeldBill form(*dm, id, stockin);
            form.sethead("bdate", Variant(date));
            const QString before = stored(stockin, id);
            messages.clear();
            const UnitOutcome saved = form.save();
            EXPECT_FALSE(saved.committed());
            EXPECT_TRUE(saved.reason.contains(QStringLiteral("日期超出了 datetime 能存的范围（1753-01-01 至 9999-12-31）")))
                << saved.reason.toStdString();
            EXPECT_EQ(stored(stockin, id), before);
        }
    }
}

// The bill tables are the save of a bill's alone: the writer of master rows refuses them, whatever
// its change log holds, and writes nothing.
TEST_F(BillSave, TheMasterRowsWriterRefusesTheBillTables)
{
    for (const char* bill : {"ibmaster", "ibdetail", "ebmaster", "ebdetail"}) {
        SCOPED_TRACE(bill);
        const QString name = QString::fromLatin1(bill);
        const QString all = QStringLiteral("select * from %1 order by 1").arg(name);
        TClientDataSet rows;
        rows.SetData(dm->gettabledata(name, QStringLiteral("fid"), QStringLiteral("1=1"), 20));
        ASSERT_FALSE(rows.IsEmpty());
        rows.First();
        rows.Edit();
        rows.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("改"));
        rows.Post();
        rows.Last();
        rows.Delete();
        const QString before = table(all);
        messages.clear();
        const UnitOutcome saved = dm->applymasterdelta(rows.Delta(), name, QStringLiteral("fid"));
        EXPECT_FALSE(saved.committed());
        EXPECT_EQ(saved.reason, QStringLiteral("票据的行只能由票据的保存写入，这里不能改动它们，本次没有保存！"));
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(table(all), before);
    }
}

// A bill may be dated at most a month after today. Further ahead, a receipt or an issue is refused
// at its save, and at its audit when it was saved so before (by an older version); dated on the
// last day it reaches, it saves and posts.
TEST_F(BillSave, ABillIsDatedAtMostAMonthAfterToday)
{
    dpxtest::SetClock([] { return TDateTime(EncodeDate(2024, 3, 10).Value + 0.6); });
    struct ClockBack {
        ~ClockBack() { dpxtest::SetClock({}); }
    } back;
    const QString far = QStringLiteral("票据日期(2024-04-11)比今天(2024-03-10)晚一个月以上：票据日期不能晚于2024-04-10，"
                                       "请改正票据日期，");
    for (const bool stockin : {true, false}) {
        SCOPED_TRACE(stockin ? "stock-in" : "stock-out");
        const int id = stockin ? 2 : 3;
        const QString head = stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
        HeldBill form(*dm, id, stockin);
        form.sethead("bdate", Variant(EncodeDate(2024, 4, 11)));
        messages.clear();
        EXPECT_FALSE(form.save().committed());
        EXPECT_EQ(messages, QStringList{far + QStringLiteral("票据不能保存！")});

        exec(QStringLiteral("update %1 set bdate='2024-04-11' where fid=%2").arg(head).arg(id));
        messages.clear();
        EXPECT_FALSE(apply(stockin ? PostIn : PostOut, id));
        EXPECT_EQ(messages, QStringList{far + QStringLiteral("票据不能记帐！")});
        EXPECT_EQ(table(QStringLiteral("select brecorded from %1 where fid=%2").arg(head).arg(id)), QStringLiteral("0"));

        exec(QStringLiteral("update %1 set bdate='2024-03-05' where fid=%2").arg(head).arg(id));
        HeldBill honest(*dm, id, stockin);
        honest.sethead("bdate", Variant(EncodeDate(2024, 4, 10)));
        messages.clear();
        EXPECT_TRUE(honest.save().done()) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(apply(stockin ? PostIn : PostOut, id)) << messages.join(u'\n').toStdString();
    }
}

// The other workstation adds a line to the bill after this one loaded it: this one's save, which
// changes a line both have, is refused and the added line stays.
TEST_F(BillSave, ALineAnotherWorkstationAddedMeanwhileRefusesTheSave)
{
    for (const bool stockin : {true, false}) {
        SCOPED_TRACE(stockin ? "stock-in" : "stock-out");
        const int id = stockin ? 2 : 3;
        HeldBill form(*dm, id, stockin);
        HeldBill meanwhile(other(), id, stockin);
        meanwhile.edited.Append();
        meanwhile.edited.FieldByName(stockin ? QStringLiteral("iid") : QStringLiteral("eid"))->SetAsInteger(id);
        meanwhile.edited.FieldByName(QStringLiteral("mid"))->SetAsInteger(Cement);
        meanwhile.edited.FieldByName(QStringLiteral("qty"))->SetAsFloat(1);
        meanwhile.edited.FieldByName(QStringLiteral("sprice"))->SetAsFloat(12);
        meanwhile.edited.FieldByName(QStringLiteral("dprice"))->SetAsFloat(12);
        meanwhile.edited.Post();
        ASSERT_TRUE(meanwhile.save().done()) << messages.join(u'\n').toStdString();
        const QString added = stored(stockin, id);
        form.setline({{"qty", 1}, {"dprice", stockin ? 12.0 : 5.0}, {"rdprice", stockin ? 24.0 : 5.0}});
        messages.clear();
        rmtDM = dm.get();
        EXPECT_FALSE(form.save().committed());
        EXPECT_EQ(messages, QStringList{QStringLiteral("此票据已被其他工作站修改，本次修改没有保存！请退出后重新打开此票据再修改。")});
        EXPECT_EQ(stored(stockin, id), added);
    }
}

// Receipt 2's 4 t of cement at 12, its quantity changed with no form: on a single-currency set of
// the layout without actual prices the line's total (amount, read by the actual-price layout of
// the stock-in query and the statistics by currency) follows its amount; on the layout with actual
// prices, or on an overseas set, the clerk's total stays.
TEST_F(BillSave, AReceiptLinesTotalFollowsItsAmountWhereTheLayoutHasNoActualPrice)
{
    const struct {
        const char* what;
        TSystype sys;
        quint8 layout;
        double qty;
        const char* stored;   // qty|dprice|amount
    } cases[] = {
        {"layout without actual prices", TSystype::local, 0, 5, "5|60|60"},
        {"layout with actual prices", TSystype::local, 1, 6, "6|72|60"},
        {"overseas", TSystype::overseas, 0, 7, "7|84|60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        systype = c.sys;
        imbilltype = c.layout;
        HeldBill form(*dm, 2, true);
        form.setline({{"qty", c.qty}, {"dprice", c.qty * 12}, {"rdprice", c.qty * 24}});
        messages.clear();
        EXPECT_TRUE(form.save().done()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(table("select qty,dprice,amount from ibdetail where iid=2"), QString::fromLatin1(c.stored));
    }
    systype = TSystype::local;
    imbilltype = 0;
}

// A form put into edit and saved with every value as it was hands over change logs that write
// nothing: no failure, nothing written, and the save says so when asked.
TEST_F(BillSave, AChangeLogThatWritesNothingIsNoFailure)
{
    for (const bool stockin : {true, false}) {
        SCOPED_TRACE(stockin ? "stock-in" : "stock-out");
        const int id = stockin ? 2 : 3;
        HeldBill form(*dm, id, stockin);
        form.editedhead.First();
        form.editedhead.Edit();
        form.editedhead.FieldByName(QStringLiteral("remark"))->SetValue(form.editedhead.FieldByName(QStringLiteral("remark"))->Value());
        form.editedhead.Post();
        form.setline({{"qty", stockin ? 4.0 : 2.0}});
        const QString before = stored(stockin, id);
        QStringList sent;
        dm->OnSQL = [&sent](const QString& sql) { sent << sql; };
        bool unchanged = false;
        EXPECT_TRUE(form.save(&unchanged).done());
        EXPECT_TRUE(unchanged);
        dm->OnSQL = nullptr;
        EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^\\s*(update|insert|delete)"),
                                                   QRegularExpression::CaseInsensitiveOption))
                        .isEmpty())
            << sent.join(u'\n').toStdString();
        EXPECT_EQ(stored(stockin, id), before);
        // A real change is one; the save reads the columns of the bill's two tables once.
        form.setline({{"qty", 1}, {"dprice", stockin ? 12.0 : 5.0}, {"rdprice", stockin ? 24.0 : 5.0}});
        form.sethead("remark", Variant(QStringLiteral("改")));
        const int reads = dpxtest::inside(*dm).columnreads();
        EXPECT_TRUE(form.save(&unchanged).done()) << messages.join(u'\n').toStdString();
        EXPECT_FALSE(unchanged);
        EXPECT_EQ(dpxtest::inside(*dm).columnreads() - reads, 2);
    }
}

// A stock-out bill's issue lines are loaded with what they may draw: what is left of the batch as
// stored (the bill not being posted, that holds what it draws), less what other open bills draw on
// it; a moving-average line the stock as stored; a return line keeps its own.
TEST_F(BillSave, AStockOutBillsLinesAreLoadedWithWhatTheyMayDraw)
{
    // Cement in stock at its moving average: 4 t worth 48; bill 3 also issues 1 t of it.
    ASSERT_TRUE(apply(PostIn, 2));
    // Bill 8 has issued 1 t of the batch and is posted: the batch as stored has given it already.
    outhead(8);
    outline(81, 8, Rebar, 1, 5, batch);
    ASSERT_TRUE(apply(PostOut, 8)) << messages.join(u'\n').toStdString();
    outline(32, 3, Cement, 1, 12);
    // Bill 4, not posted, draws 3 t of the batch too (as another workstation's bill saved
    // before the holds).
    outhead(4);
    outline(41, 4, Rebar, 3, 5, batch);
    // Return bill 5 gives back 1 t of an issue.
    outhead(5);
    outline(51, 5, Rebar, -1, 5, batch);
    exec("update ebdetail set tempqty=1 where fid=51");
    const auto snapshot = [this](int eid) {
        TClientDataSet lines;
        rmtDM = dm.get();
        lines.SetData(dm->issuesnapshots(dm->gettabledata(QStringLiteral("vebdetail"), QStringLiteral("fid"),
                                                          QStringLiteral("eid=%1").arg(eid), 20),
                                         eid));
        EXPECT_EQ(lines.ChangeCount(), 0);
        QStringList out;
        for (lines.First(); !lines.Eof(); lines.Next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(lines.FieldByName(QStringLiteral("qty"))->AsFloat())
                       .arg(lines.FieldByName(QStringLiteral("tempqty"))->AsFloat())
                       .arg(lines.FieldByName(QStringLiteral("tempdprice"))->AsFloat())
                       .arg(lines.FieldByName(QStringLiteral("temprdprice"))->AsFloat());
        return out.join(u'\n');
    };
    // The batch: 9 t worth 45 in either currency; bill 4 draws 3 t worth 15, bill 3 2 t worth 10.
    ASSERT_EQ(table(QStringLiteral("select qty,dprice,rdprice from mrplist where fid=%1").arg(batch)), QStringLiteral("9|45|45"));
    EXPECT_EQ(snapshot(3), QStringLiteral("2|6|30|30\n1|4|48|0"));
    EXPECT_EQ(snapshot(4), QStringLiteral("3|7|35|35"));
    EXPECT_EQ(snapshot(5), QStringLiteral("-1|1|0|0"));
}

// On the server, between the save's check of the bill as loaded and its write: the save holds the
// account set's write lock whole, which a posting must take shared to begin, and the bill's head
// row, which another save or a deletion of the bill reads locked. Neither can come in between
// and change the bill the check has just read.
TEST_F(BillSave, OnTheServerNothingComesBetweenTheChecksAndTheWrite)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine runs one writing transaction at a time";
    std::unique_ptr<DbEngine> session = OpenDbEngine(serverName(), 30);
    session->UseDatabase(QStringLiteral("acct"));
    auto& native = dynamic_cast<pgdb::PgEngine&>(*session);
    const auto ask = [&native](const QString& sql) {
        DbResult r;
        native.ExecuteNative(sql, r);
        return r.rows.value(0).value(0).ToString();
    };
    for (const bool stockin : {true, false}) {
        SCOPED_TRACE(stockin ? "stock-in" : "stock-out");
        const int id = stockin ? 2 : 3;
        const QString head = stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
        HeldBill form(*dm, id, stockin);
        form.setline({{"qty", 1}, {"dprice", stockin ? 12.0 : 5.0}, {"rdprice", stockin ? 24.0 : 5.0}});
        // What the other session finds when the save sends its first write.
        QString writelock, headrow;
        dm->OnSQL = [&](const QString& sql) {
            if (!writelock.isEmpty() || !sql.contains(QRegularExpression(QStringLiteral("^\\s*update\\s+[ie]bdetail"),
                                                                         QRegularExpression::CaseInsensitiveOption)))
                return;
            writelock = ask(QStringLiteral("select count(*) from pg_locks l join pg_database d on d.oid = l.database "
                                           "where d.datname = current_database() and l.locktype = 'advisory' "
                                           "and l.objsubid = 1 and l.granted and l.mode = 'ExclusiveLock'"));
            try {
                ask(QStringLiteral("select fid from %1 where fid=%2 for update nowait").arg(head).arg(id));
                headrow = QStringLiteral("free");
            } catch (const Exception&) {
                headrow = QStringLiteral("locked");
            }
        };
        messages.clear();
        const bool saved = form.save().done();
        dm->OnSQL = nullptr;
        EXPECT_TRUE(saved) << messages.join(u'\n').toStdString();
        EXPECT_EQ(writelock, QStringLiteral("1"));
        EXPECT_EQ(headrow, QStringLiteral("locked"));
    }
}
