// The return pickers through the bill forms: the receipt return picker offers of a line no more
// than its material's stock and its batch hold, a return of more is refused at its save; a line
// picked by a double click and then by the button is added once.
#include "exbill_support.h"

#include "app/ExReturnPicker.h"
#include "app/ReturnPicker.h"
#include "data/DataProcess.h"

namespace return_picker_test {

class ReturnPickerTest : public ExBillTest {
protected:
    // 8 t of cement (moving average) received at 3 through the form: with the 12 t seeded, 20 t
    // worth 54.
    void ReceiveCement()
    {
        auto bill = OpenBill();
        FillHead(*bill);
        AddLine(*bill, 8, 8, 3);
        SaveAndPost(*bill);
    }
    // An issue of qty t of cement worth amount, audited by the data module.
    void IssueCement(int fid, double qty, double amount)
    {
        const double price = roundtodigits(2, amount / qty);
        X(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,lister,assessor,brecorded,breverse,bcylm,"
                         "breb) values (%1,%2,%3,2,2,'CK%1','王五','',0,0,0,0)")
              .arg(fid)
              .arg(curpid)
              .arg(vartosqlvalue(Variant(datetoday()))));
        X(QStringLiteral("insert into ebdetail (eid,rpid,edid,mid,qty,tempqty,rsprice,rdprice,sprice,dprice,remark,cid,"
                         "cfid,supid) values (%1,0,0,8,%2,%2,%3,%4,%3,%4,'',1,2,2)")
              .arg(fid)
              .arg(qty)
              .arg(price)
              .arg(amount));
        rmtDM = dm.get();
        TClientDataSet h, d;
        h.SetData(dm->gettabledata(QStringLiteral("vebmaster"), QStringLiteral("fid"), QStringLiteral("fid=%1").arg(fid), 20));
        d.SetData(dm->gettabledata(QStringLiteral("vebdetail"), QStringLiteral("fid"), QStringLiteral("eid=%1").arg(fid), 20));
        ASSERT_TRUE(dm->exbillrecord(&h, &d).done()) << DialogScript::Texts().join(u'\n').toStdString();
    }
    // A return bill of the supplier; a stock-out return bill of the unit.
    std::unique_ptr<Tfrmbasicimbill> ReceiptReturn()
    {
        auto bill = OpenBill();
        FillHead(*bill);
        bill->cdsmaster.FieldByName(QStringLiteral("breverse"))->SetAsBoolean(true);
        return bill;
    }
    std::unique_ptr<Tfrmbasicexbill> IssueReturn()
    {
        auto bill = OpenExBill();
        FillExHead(*bill);
        QTest::mouseClick(bill->DBCheckBox1, Qt::LeftButton, {}, QPoint(6, bill->DBCheckBox1->height() / 2));
        return bill;
    }
    // The quantities the receipt return picker offers under a category.
    QStringList Offered(Tfrmbasicimbill& bill, const char* category)
    {
        QStringList offered;
        DialogScript::AnswerForm([&](TForm& f) {
            auto& p = dynamic_cast<Tfrmimdetail_R&>(f);
            ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QString::fromUtf8(category)));
            for (p.cdsbaseinfo.First(); !p.cdsbaseinfo.Eof(); p.cdsbaseinfo.Next())
                offered << p.cdsbaseinfo.FieldByName(QStringLiteral("rqty"))->AsString();
            p.Button1->Click();
            return mrCancel;
        });
        bill.btlistaddClick();
        return offered;
    }
    // Double-clicks the first row of the picker's list as the mouse does, then clicks button.
    static void DoubleClickThen(TfrmBasicdetail& p, TButton* button)
    {
        TDBGridGx* grid = p.DBGridGx1;
        QApplication::setActiveWindow(&p);
        grid->setFocus();
        QApplication::processEvents();
        const TRect r = grid->CellRect(std::max(grid->FixedCols(), grid->LeftCol()), grid->TopRow());
        const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static int LineCount(TClientDataSet& lines)
    {
        if (lines.State() == dsInsert || lines.State() == dsEdit)
            lines.Post();
        return lines.RecordCount();
    }
};

} // namespace return_picker_test
using namespace return_picker_test;

// 17 t of the 20 issued, 3 t worth 9 left: the picker offers 3 of the receipt's 8; 5 typed over it are
// refused at the save in the audit's words, the 3 save and post. With the stock at 0 the picker
// offers nothing of the line.
TEST_F(ReturnPickerTest, AReceiptReturnTakesNoMoreThanTheStockHolds)
{
    ReceiveCement();
    ASSERT_NO_FATAL_FAILURE(IssueCement(900, 17, 45));
    ASSERT_EQ(Q(QStringLiteral("select qty from msrglist where mid=8")), QStringList{QStringLiteral("3")});
    {
        auto back = ReceiptReturn();
        EXPECT_EQ(Offered(*back, "水泥"), QStringList{QStringLiteral("3")});
    }
    auto back = ReceiptReturn();
    ReturnPicked(*back, QStringLiteral("水泥"));
    TClientDataSet& d = back->CDSdetail;
    EXPECT_EQ(Num(d.FieldByName(QStringLiteral("qty"))), QStringLiteral("-3"));
    d.Edit();
    d.FieldByName(QStringLiteral("qty"))->SetAsFloat(-5);
    d.Post();
    DialogScript::ClearLog();
    back->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("材料“水泥”的库存量(3)不足本单冲减量(5)，票据不能保存！")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail where qty<0")), QStringList{QStringLiteral("0")});
    d.Edit();
    d.FieldByName(QStringLiteral("qty"))->SetAsFloat(-3);
    d.Post();
    SaveAndPost(*back);
    EXPECT_EQ(Q(QStringLiteral("select qty from msrglist where mid=8")), QStringList{QStringLiteral("0")});
    auto next = ReceiptReturn();
    EXPECT_EQ(Offered(*next, "水泥"), QStringList());
}

// A double click on a line of either return picker and then its button add the line once; the
// bill saves.
TEST_F(ReturnPickerTest, ALinePickedTwiceIsAddedOnce)
{
    ReceiveCement();
    ASSERT_NO_FATAL_FAILURE(IssueCement(900, 2, 5.4));
    {
        auto back = ReceiptReturn();
        DialogScript::AnswerForm([&](TForm& f) {
            auto& p = dynamic_cast<Tfrmimdetail_R&>(f);
            ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("水泥")));
            EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 1);
            DoubleClickThen(p, p.choose());
            return mrNone;
        });
        back->btlistaddClick();
        EXPECT_EQ(LineCount(back->CDSdetail), 1);
        DialogScript::ClearLog();
        back->acSaveExecute();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    }
    {
        auto back = IssueReturn();
        DialogScript::AnswerForm([&](TForm& f) {
            auto& p = dynamic_cast<Tfrmexdetail_R&>(f);
            ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("水泥")));
            EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 1);
            DoubleClickThen(p, p.Button2);
            return mrOk;
        });
        back->btlistaddClick();
        EXPECT_EQ(LineCount(back->CDSdetail), 1);
        DialogScript::ClearLog();
        back->acSaveExecute();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    }
}
