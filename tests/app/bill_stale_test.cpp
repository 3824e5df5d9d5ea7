// A stock-in bill open in two forms, as on two workstations: what one does to the bill after the
// other loaded it makes the other's save refused with what happened, and the refused form keeps
// what its clerk typed, still in 修改; and so does a form whose line names a material deleted
// since the clerk picked it.
#include "bill_support.h"

#include <functional>

TEST_F(BillTest, ARefusedSaveKeepsTheClerksTyping)
{
    const struct {
        const char* name;
        std::function<void(Tfrmbasicimbill&)> meanwhile;   // on the bill in the first form
        const char* refusal;
    } cases[] = {
        {"saved meanwhile",
         [](Tfrmbasicimbill& b) {
             b.acEditExecute();
             b.CDSdetail.Edit();
             b.CDSdetail.FieldByName(QStringLiteral("qty"))->SetAsFloat(12);
             b.CDSdetail.Post();
             b.acSaveExecute();
         },
         "此票据已被其他工作站修改，本次修改没有保存！请退出后重新打开此票据再修改。"},
        {"posted meanwhile", [](Tfrmbasicimbill& b) { b.acAuditingExecute(); },
         "此票据已被其他工作站记帐，不能再修改，本次修改没有保存！"},
        {"deleted meanwhile",
         [](Tfrmbasicimbill& b) {
             DialogScript::Answer(mrYes);
             b.acDeleteExecute();
         },
         "此票据已被其他工作站删除，本次修改没有保存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = OpenBill();
        FillHead(*first);
        AddLine(*first, 7, 10, 3.5);
        first->acSaveExecute();
        const int id = first->billid();
        auto other = OpenBill();
        other->showbill(id);
        DialogScript::ClearLog();
        c.meanwhile(*first);
        const QString after = Q(QStringLiteral("select remark from ibmaster where fid=%1").arg(id)).join(u'\n')
                              + u'/' + Q(QStringLiteral("select qty from ibdetail where iid=%1").arg(id)).join(u'\n');
        ASSERT_FALSE(Texts().isEmpty()) << "the first form did nothing";

        // The other clerk types a remark and 20 t, and saves.
        other->acEditExecute();
        other->cdsmaster.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("改为二十吨"));
        other->CDSdetail.Edit();
        other->CDSdetail.FieldByName(QStringLiteral("qty"))->SetAsFloat(20);
        other->CDSdetail.Post();
        DialogScript::ClearLog();
        other->acSaveExecute();
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(Q(QStringLiteral("select remark from ibmaster where fid=%1").arg(id)).join(u'\n') + u'/'
                      + Q(QStringLiteral("select qty from ibdetail where iid=%1").arg(id)).join(u'\n'),
                  after);
        // What the clerk typed is on screen, and the form is still being edited.
        EXPECT_EQ(other->btnState(), 2);
        EXPECT_FALSE(other->dataReadOnly());
        EXPECT_EQ(other->cdsmaster.FieldByName(QStringLiteral("remark"))->AsString(), QStringLiteral("改为二十吨"));
        EXPECT_EQ(other->CDSdetail.RecordCount(), 1);
        EXPECT_EQ(Num(other->CDSdetail.FieldByName(QStringLiteral("qty"))), QStringLiteral("20"));
        EXPECT_GT(other->CDSdetail.ChangeCount(), 0);
        EXPECT_TRUE(other->acSave->isEnabled());
        // Closing without saving, as the message says, loses nothing stored.
        DialogScript::Answer(mrNo);
        other->Close();
    }
}

// A line on a material that another workstation deleted after the clerk picked it: the save is
// refused with the material's name, nothing is stored, and the form keeps the line, still new.
TEST_F(BillTest, ALineOnAMaterialDeletedMeanwhileIsNotSaved)
{
    auto bill = OpenBill();
    FillHead(*bill);
    TClientDataSet& d = bill->CDSdetail;
    d.Append();
    d.FieldByName(QStringLiteral("mid"))->SetAsInteger(7);
    d.FieldByName(QStringLiteral("mname"))->SetAsString(QStringLiteral("圆钢"));
    d.FieldByName(QStringLiteral("qty"))->SetAsFloat(3);
    d.FieldByName(QStringLiteral("sprice"))->SetAsFloat(4);
    d.Post();
    Exec(QStringLiteral("acct"), QStringLiteral("delete from mtrlist where fid=7"));
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("材料“圆钢”已被其他工作站删除，票据不能保存！请删除这一行后重新选择材料！")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")) + Q(QStringLiteral("select count(*) from ibdetail")),
              (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(bill->btnState(), 1);
    EXPECT_FALSE(bill->dataReadOnly());
    EXPECT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.FieldByName(QStringLiteral("mname"))->AsString(), QStringLiteral("圆钢"));
    EXPECT_EQ(Num(d.FieldByName(QStringLiteral("qty"))), QStringLiteral("3"));
    EXPECT_TRUE(bill->acSave->isEnabled());
    DialogScript::Answer(mrNo);
    bill->Close();
}
