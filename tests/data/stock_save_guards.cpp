// Two workstations on one account set, each its own session: a bill form's save writes only over
// the bill it loaded, and a deletion or a reversal works on the bill as it is stored. One clerk
// opens an unposted stock-out bill of 1 t cement and changes it while the other posts, deletes or
// saves it; the first clerk's save is then refused with what happened, writes nothing, and the
// stock, the ledger and the bills agree afterwards. Nor does a save write a line on a material
// the other workstation deleted after the clerk picked it.
#include "stock_fixture.h"

using namespace stocktest;

namespace stock_save_guards_test {

// What a bill form holds of bill id on session m (a stock-out bill unless stockin): the head and
// lines as it loaded them from the bill views (none for a bill not stored yet), and the head and
// lines as the clerk changes them.
struct BillForm {
    BillForm(TrmtDM& session, int bill, bool in = false) : m(session), id(bill), stockin(in)
    {
        rmtDM = &m;
        head = m.gettabledata(stockin ? QStringLiteral("vibmaster") : QStringLiteral("vebmaster"), QStringLiteral("fid"),
                              QStringLiteral("fid=%1").arg(id), 20);
        lines = m.gettabledata(stockin ? QStringLiteral("vibdetail") : QStringLiteral("vebdetail"), QStringLiteral("fid"),
                               (stockin ? QStringLiteral("iid=%1") : QStringLiteral("eid=%1")).arg(id), 20);
        editedhead.SetData(head);
        edited.SetData(lines);
    }
    void setqty(double qty)
    {
        edited.First();
        edited.Edit();
        edited.FieldByName(QStringLiteral("qty"))->SetAsFloat(qty);
        edited.Post();
    }
    // A bill not stored yet: its head as the form begins it.
    void begin()
    {
        editedhead.Append();
        editedhead.FieldByName(QStringLiteral("fid"))->SetValue(id);
        editedhead.FieldByName(QStringLiteral("pid"))->SetValue(0);
        editedhead.FieldByName(QStringLiteral("billnum"))->SetAsString(QStringLiteral("XZ%1").arg(id));
        editedhead.FieldByName(QStringLiteral("bdate"))->SetValue(EncodeDate(2024, 3, 7));
        editedhead.FieldByName(QStringLiteral("brecorded"))->SetValue(false);
        if (!stockin) {
            editedhead.FieldByName(QStringLiteral("dptid"))->SetValue(2);
            editedhead.FieldByName(QStringLiteral("pjtid"))->SetValue(2);
        }
        editedhead.Post();
    }
    // The material of a line, as the material picker fills it in: the last line when added.
    void pick(int mid, const char* name)
    {
        edited.FieldByName(QStringLiteral("mid"))->SetValue(mid);
        edited.FieldByName(QStringLiteral("mname"))->SetAsString(QString::fromUtf8(name));
        edited.Post();
    }
    void addline(int mid, const char* name, double qty)
    {
        edited.Append();
        edited.FieldByName(stockin ? QStringLiteral("iid") : QStringLiteral("eid"))->SetValue(id);
        edited.FieldByName(QStringLiteral("qty"))->SetAsFloat(qty);
        pick(mid, name);
    }
    void changematerial(int mid, const char* name)
    {
        edited.First();
        edited.Edit();
        pick(mid, name);
    }
    // The changes written as the bill form writes them, after the check that the bill is still
    // the one loaded.
    bool save()
    {
        rmtDM = &m;
        const TDataPacket changes = edited.ChangeCount() > 0 ? edited.Delta() : TDataPacket();
        const TrmtDM::LoadedBill loaded{stockin, id, head, lines, changes, TDataPacket()};
        const auto first = [&] { return dpxtest::inside(m).billasloaded(loaded); };
        const QString detail = stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
        if (editedhead.ChangeCount() > 0)
            return dpxtest::inside(m).ApplyUpdateMD(editedhead.Delta(), stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster"),
                                   QStringLiteral("fid"), changes, detail, QStringLiteral("fid"), {}, {}, first)
                .done();
        return dpxtest::inside(m).ApplyUpdateDelta(changes, detail, QStringLiteral("fid"), {}, {}, first).done();
    }

    TrmtDM& m;
    int id;
    bool stockin;
    TDataPacket head, lines;
    TClientDataSet editedhead, edited;
};

class SaveGuards : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        // 10 t of cement in stock; bill 1 issues 1 t of it, saved and not posted.
        inhead(900);
        inline_(9001, 900, Cement, 10, 12);
        ASSERT_TRUE(apply(PostIn, 900));
        outhead(1);
        outline(11, 1, Cement, 1, 12);
        exec("update ebmaster set bcode='exA3', bcodeid=1 where fid=1");
        exec("insert into billtypelist (exA3) values (1)");
        second = std::make_unique<TrmtDM>();
        ASSERT_TRUE(dbconnected);
        login(*second, QStringLiteral("acct"));
        rmtDM = dm.get();
    }
    void TearDown() override
    {
        second.reset();
        rmtDM = dm.get();
        StockTest::TearDown();
    }

    // The cement's stock, its ledger's last balance, and the line and posting of bill id as stored.
    QString books(int id = 1)
    {
        return table("select qty,cost from msrglist where mid=2") + u'/'
               + table("select srgqty from imexsrglist where fid=(select max(fid) from imexsrglist where Mid=2)") + u'/'
               + table(QStringLiteral("select qty from ebdetail where eid=%1").arg(id)) + u'/'
               + table(QStringLiteral("select brecorded from ebmaster where fid=%1").arg(id));
    }

public:
    bool post(TrmtDM& m, Op op, int id)
    {
        rmtDM = &m;
        const bool done = audit(m, op, id);
        rmtDM = dm.get();
        return done;
    }

    std::unique_ptr<TrmtDM> second;   // the other workstation's session, on its own connection
};

} // namespace stock_save_guards_test
using namespace stock_save_guards_test;

TEST_F(SaveGuards, ASaveOverABillChangedSinceItWasLoadedIsRefused)
{
    const struct {
        const char* name;
        std::function<void(SaveGuards&, TrmtDM&, int)> meanwhile;   // what the other workstation does
        const char* refusal;
        const char* books;
    } cases[] = {
        {"posted meanwhile", [](SaveGuards& t, TrmtDM& m, int id) { ASSERT_TRUE(t.post(m, PostOut, id)); },
         "此票据已被其他工作站记帐，不能再修改，本次修改没有保存！", "9|108/9/1/1"},
        {"deleted meanwhile",
         [](SaveGuards&, TrmtDM& m, int id) {
             rmtDM = &m;
             ASSERT_TRUE(m.deletebill(QStringLiteral("ebmaster"), QStringLiteral("ebdetail"), QStringLiteral("eid"), id, true));
         },
         "此票据已被其他工作站删除，本次修改没有保存！", "9|108/9//"},
        {"saved meanwhile",
         [](SaveGuards&, TrmtDM& m, int id) {
             BillForm other(m, id);
             other.setqty(2);
             ASSERT_TRUE(other.save());
         },
         "此票据已被其他工作站修改，本次修改没有保存！请退出后重新打开此票据再修改。", "9|108/9/2/0"},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (++id > 1) {
            outhead(id);
            outline(id * 10 + 1, id, Cement, 1, 12);
        }
        BillForm form(*second, id);
        form.setqty(9);
        c.meanwhile(*this, *dm, id);
        if (HasFatalFailure())
            return;
        messages.clear();
        EXPECT_FALSE(form.save());
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_FALSE(second->IntransAction());
        EXPECT_EQ(books(id), QString::fromUtf8(c.books));
        EXPECT_EQ(table(kLedgerChain), QString());
    }
    // A form that loaded the bill as it stands saves it.
    BillForm form(*second, id);
    form.setqty(3);
    messages.clear();
    EXPECT_TRUE(form.save()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("select qty from ebdetail where eid=%1").arg(id)), QStringLiteral("3"));
}

// The issue as it was seen: the clerk who posted the bill reverses it after the other clerk's
// save of 9 t was refused; the reversal gives back the 1 t the bill as stored posted.
TEST_F(SaveGuards, AReversalAfterARefusedSaveGivesBackWhatWasPosted)
{
    BillForm form(*second, 1);
    form.setqty(9);
    ASSERT_TRUE(post(*dm, PostOut, 1));
    messages.clear();
    EXPECT_FALSE(form.save());
    EXPECT_EQ(books(), QStringLiteral("9|108/9/1/1"));
    // The form that posted still shows 1 t; the reversal reads the bill as stored all the same.
    ASSERT_TRUE(post(*dm, ReverseOut, 1));
    EXPECT_EQ(books(), QStringLiteral("10|120/10/1/0"));
    EXPECT_EQ(table(kLedgerChain), QString());
}

// Two edits of one bill at once: the first save goes through, the second is refused, and once its
// clerk has opened the bill again the save goes through.
TEST_F(SaveGuards, TheSecondOfTwoEditsOfOneBillIsRefused)
{
    BillForm first(*dm, 1), other(*second, 1);
    first.setqty(2);
    other.setqty(4);
    ASSERT_TRUE(first.save());
    messages.clear();
    EXPECT_FALSE(other.save());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(table("select qty from ebdetail where eid=1"), QStringLiteral("2"));
    BillForm again(*second, 1);
    again.setqty(4);
    EXPECT_TRUE(again.save());
    EXPECT_EQ(table("select qty from ebdetail where eid=1"), QStringLiteral("4"));
}

// A deletion works on the bill as stored: a bill deleted on the other workstation is not deleted
// twice (the number slot a new bill has taken since stays taken), and a posted one stays.
TEST_F(SaveGuards, ADeletionReadsTheBillAsStored)
{
    rmtDM = dm.get();
    ASSERT_TRUE(dm->deletebill(QStringLiteral("ebmaster"), QStringLiteral("ebdetail"), QStringLiteral("eid"), 1, true));
    EXPECT_EQ(table("select exA3 from billtypelist where fid=1"), QStringLiteral("0"));
    exec("update billtypelist set exA3=1 where fid=1");
    messages.clear();
    rmtDM = second.get();
    EXPECT_FALSE(dpxtest::shown(second->deletebill(QStringLiteral("ebmaster"), QStringLiteral("ebdetail"), QStringLiteral("eid"), 1, true)));
    EXPECT_EQ(messages, QStringList{QStringLiteral("此票据已被其他工作站删除！")});
    EXPECT_EQ(table("select exA3 from billtypelist where fid=1"), QStringLiteral("1"));
    EXPECT_FALSE(second->IntransAction());
}

// A save refused inside its transaction hands its refusal back; the clerk is told once the
// transaction has ended:
// while the message waits for the clerk, the other workstation's writes go through instead of
// waiting for the account set's write lock until its time-out.
TEST_F(SaveGuards, WhileARefusalIsOnScreenTheOtherWorkstationWrites)
{
    // Sessions whose lock waits end after a second, so that a wait that should not be there
    // fails the test soon.
    second.reset();
    dm.reset();
    dpxtest::writeSettings(programDir(), serverName(), QStringLiteral("1"));
    dm = std::make_unique<TrmtDM>();
    second = std::make_unique<TrmtDM>();
    ASSERT_TRUE(dbconnected);
    login(*dm, QStringLiteral("acct"));
    login(*second, QStringLiteral("acct"));
    inhead(901);
    inline_(9011, 901, Rebar, 10, 5);
    rmtDM = dm.get();
    ASSERT_TRUE(apply(PostIn, 901));
    const int batch = table("select fid from mrplist where iid=9011").toInt();
    ASSERT_TRUE(saveissue(*dm, 5, batch, 1, [&] { return dpxtest::inside(*dm).holdbatches(5, {batch}, {}); }));

    // What the refusal finds when it is shown: whether the refused save's transaction is still
    // open, and whether the other workstation's write goes through.
    QStringList shown;
    bool open = true, written = false;
    MessageSink::Set([&](MsgKind, const QString& text, const QString&) {
        shown << text;
        open = second->IntransAction();
        rmtDM = dm.get();
        written = dm->execsql(QStringLiteral("update ebmaster set remark='改' where fid=5"));
        rmtDM = second.get();
        return true;
    });
    rmtDM = second.get();
    Verdict held;
    EXPECT_FALSE(saveissue(*second, 6, batch, 1, [&] {
        held = dpxtest::inside(*second).holds(6, {batch}, {});
        return held.passed;
    }));
    EXPECT_TRUE(shown.isEmpty());
    held.orsay();   // as the form shows the save's refusal, its transaction ended
    MessageSink::Set({});
    rmtDM = dm.get();
    EXPECT_EQ(shown, QStringList{QStringLiteral("材料“螺纹钢”价格批次“RK901”已被票据“CK5”选用，请删除这一行后重新选择！")});
    EXPECT_FALSE(open);
    EXPECT_TRUE(written);
    EXPECT_EQ(table("select remark from ebmaster where fid=5"), QStringLiteral("改"));
    EXPECT_EQ(table("select count(*) from ebmaster where fid=6"), QStringLiteral("0"));
}

// A line naming a material that another workstation deleted after the clerk picked it, on a new
// bill or one stored, stock-in or stock-out: the save is refused with the material's name as the
// line shows it, and the bill as stored stays as it was (a new one is not stored at all). With the
// material still there the same saves go through.
TEST_F(SaveGuards, ALineOnAMaterialDeletedMeanwhileIsNotSaved)
{
    // Bill 2: a stock-in bill of 10 t cement, saved and not posted (bill 1 is the stock-out bill).
    inhead(2);
    inline_(21, 2, Cement, 10, 12);
    const struct {
        const char* name;
        bool stockin;
        int id;
        std::function<void(BillForm&)> edit;   // the clerk picks the timber
        const char* saved;                     // the bill as stored after the save went through
    } cases[] = {
        {"new stock-in bill", true, 3,
         [](BillForm& f) {
             f.begin();
             f.addline(Timber, "方木", 2);
         },
         "1/3|2"},
        {"line added to a stock-in bill", true, 2, [](BillForm& f) { f.addline(Timber, "方木", 2); }, "1/2|10\n3|2"},
        {"new stock-out bill", false, 3,
         [](BillForm& f) {
             f.begin();
             f.addline(Timber, "方木", 1);
         },
         "1/3|1"},
        {"material of a stock-out line changed", false, 1, [](BillForm& f) { f.changematerial(Timber, "方木"); },
         "1/3|1"},
    };
    auto stored = [this](bool stockin, int id) {
        const QString head = stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
        const QString lines = stockin ? QStringLiteral("ibdetail where iid=") : QStringLiteral("ebdetail where eid=");
        return table(QStringLiteral("select count(*) from %1 where fid=%2").arg(head).arg(id)) + u'/'
               + table(QStringLiteral("select mid,qty from %1%2 order by mid").arg(lines).arg(id));
    };
    const QString timber = table("select fid,bid,code,mname,mtype,munit from mtrlist where fid=3");
    for (const bool deleted : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (deleted ? " (deleted)" : " (there)"));
            const QString before = stored(c.stockin, c.id);
            BillForm form(*second, c.id, c.stockin);
            c.edit(form);
            // What the other workstation's deletion leaves.
            if (deleted)
                exec("delete from mtrlist where fid=3");
            messages.clear();
            if (!deleted) {
                EXPECT_TRUE(form.save()) << messages.join(u'\n').toStdString();
                EXPECT_EQ(stored(c.stockin, c.id), QString::fromUtf8(c.saved));
                continue;
            }
            EXPECT_FALSE(form.save());
            EXPECT_EQ(messages,
                      QStringList{QStringLiteral("材料“方木”已被其他工作站删除，票据不能保存！请删除这一行后重新选择材料！")});
            EXPECT_FALSE(second->IntransAction());
            EXPECT_EQ(stored(c.stockin, c.id), before);
            exec("insert into mtrlist (fid,bid,code,mname,mtype,munit,remark) values (3,4,'000004','方木','50*100','方','')");
        }
    }
    EXPECT_EQ(table("select fid,bid,code,mname,mtype,munit from mtrlist where fid=3"), timber);
}
