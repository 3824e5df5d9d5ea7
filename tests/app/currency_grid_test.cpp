// A second currency on an overseas account set: typed into the settings' exchange-rate grid in
// the row that Tab past the last column appends (a typed key starts the row, a click on it keeps
// it), saved, and a receipt written in it and posted with both currencies' figures.
#include "app/SysSetForm.h"
#include "exbill_support.h"

#include <QInputMethodEvent>

class CurrencyGrid : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        Overseas();
    }

    // Keys typed as the clerk types them: into whatever has the focus.
    static void Type(const QString& text)
    {
        for (QChar c : text) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QApplication::processEvents();
        }
    }
    // Chinese as the input method commits it, a character at a time, into whatever has the focus.
    static void Commit(const QString& text)
    {
        for (QChar c : text) {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &e);
            QApplication::processEvents();
        }
    }
    static void Key(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
    static void ClickCell(TDBGridGx* grid, int column, int record)
    {
        const TRect cell = grid->CellRect(column + grid->FixedCols(), grid->TopRow() + record);
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        QApplication::processEvents();
    }
    // Tab past the last column of the grid's last row, then the currency typed into the row that
    // appends, begun by a click on it when click; rows: the rows the grid held before.
    static void AppendCurrency(TDBGridGx* grid, const QString& name, const QString& rate, bool click, int rows)
    {
        grid->SetSelectedIndex(grid->Columns()->Count() - 1);
        Key(Qt::Key_Tab);
        TDataSet* rates = grid->DataSource()->DataSet();
        ASSERT_EQ(rates->State(), dsInsert);
        ASSERT_EQ(grid->SelectedIndex(), 0);
        if (click) {
            ClickCell(grid, 0, rows);
            EXPECT_EQ(rates->State(), dsInsert);
            EXPECT_EQ(rates->RecordCount(), rows);
        }
        Type(name);
        Key(Qt::Key_Tab);
        Type(rate);
        Key(Qt::Key_Tab);
        EXPECT_EQ(rates->FieldByName(QStringLiteral("cryname"))->AsString(), name);
    }
    // The check boxes of a column as the grid shows them, row by row: "1" ticked, "0" empty, "?" Null.
    static QString Boxes(TDBGridGx* grid, int column)
    {
        TDataSet* d = grid->DataSource()->DataSet();
        if (d->State() == dsInsert || d->State() == dsEdit)
            d->Post();
        QString out;
        for (d->First(); !d->Eof(); d->Next()) {
            const TCheckBoxState state = grid->Columns()->Items(column)->GetCheckboxState();
            out += state == cbChecked ? u'1' : state == cbUnchecked ? u'0' : u'?';
        }
        return out;
    }
    // The head filled and in currency eur, a line of 10 t of cement bought for 920 and 92 of expenses.
    static void EuroReceipt(Tfrmbasicimbill& bill, int eur)
    {
        FillHead(bill);
        bill.cdsmaster.FieldByName(QStringLiteral("cid"))->SetAsInteger(eur);
        TClientDataSet& d = bill.CDSdetail;
        d.Append();
        d.FieldByName(QStringLiteral("mid"))->SetAsInteger(8);
        d.FieldByName(QStringLiteral("qty"))->SetAsFloat(10);
        d.FieldByName(QStringLiteral("rprice"))->SetAsFloat(920);
        d.FieldByName(QStringLiteral("expense"))->SetAsFloat(92);
        d.Post();
    }
    static QStringList Currencies(TClientDataSet& d)
    {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next())
            out << d.FieldByName(QStringLiteral("cryname"))->AsString() + u'|' + d.FieldByName(QStringLiteral("tobalance"))->AsString();
        return out;
    }
};

// Tab past the last column of row 1 appends a row; then the first key typed, or a click on the new
// row, begins it: the row stays, the key goes into it and row 1 keeps 美元.
TEST_F(CurrencyGrid, TheRowTabAppendsTakesTheFirstKeyAndTheFirstClick)
{
    Tfrmsystemset f;
    apptest::showActive(&f);
    f.PageControl1->setCurrentWidget(f.TabSheet3);
    TDBGridGx* grid = f.DBGridGx1;
    TClientDataSet& rates = f.cdscurrency;
    grid->setFocus();
    QApplication::processEvents();
    const struct {
        const char* how;
        bool click;
        const char* name;
        const char* rate;
    } cases[] = {{"a key", false, "EUR", "0.8"}, {"a click", true, "JPY", "150"}};
    int rows = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(AppendCurrency(grid, QString::fromLatin1(c.name), QString::fromLatin1(c.rate), c.click, rows++));
    }
    EXPECT_EQ(Currencies(rates), (QStringList{QStringLiteral("美元|1"), QStringLiteral("EUR|0.8"), QStringLiteral("JPY|150")}));
    DialogScript::ClearLog();
    f.Button1->Click();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    EXPECT_EQ(Q(QStringLiteral("select cryname,tobalance,isbalance from currencyset order by fid")),
              (QStringList{QStringLiteral("美元|1|1"), QStringLiteral("EUR|0.8|0"), QStringLiteral("JPY|150|0")}));
}

// Leaving the grid from the appended row before anything was typed drops the row.
TEST_F(CurrencyGrid, LeavingTheGridDropsAnUntouchedAppendedRow)
{
    Tfrmsystemset f;
    apptest::showActive(&f);
    f.PageControl1->setCurrentWidget(f.TabSheet3);
    TDBGridGx* grid = f.DBGridGx1;
    grid->setFocus();
    grid->SetSelectedIndex(grid->Columns()->Count() - 1);
    Key(Qt::Key_Tab);
    ASSERT_EQ(f.cdscurrency.State(), dsInsert);
    f.Button2->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.cdscurrency.State(), dsBrowse);
    EXPECT_EQ(Currencies(f.cdscurrency), QStringList{QStringLiteral("美元|1")});
}

// A receipt in the second currency, saved and posted through the bill form: the batch holds the
// line in the purchase currency (480 EUR and 20 of expenses: 500 at 100) and in the settlement one (at 0.8 EUR a dollar,
// 625 at 125), the stock the settlement amount.
TEST_F(CurrencyGrid, AReceiptInTheSecondCurrencyPostsBothCurrencies)
{
    {
        Tfrmsystemset f;
        apptest::showActive(&f);
        f.PageControl1->setCurrentWidget(f.TabSheet3);
        f.DBGridGx1->setFocus();
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(AppendCurrency(f.DBGridGx1, QStringLiteral("EUR"), QStringLiteral("0.8"), false, 1));
        f.Button1->Click();
        ASSERT_EQ(f.ModalResult(), mrOk) << Texts().join(u'\n').toStdString();
    }
    const int eur = Q(QStringLiteral("select fid from currencyset where cryname='EUR'")).value(0).toInt();
    ASSERT_GT(eur, 0);
    auto bill = OpenBill();
    FillHead(*bill);
    bill->cdsmaster.FieldByName(QStringLiteral("cid"))->SetAsInteger(eur);
    ASSERT_EQ(bill->currencyrate(), 0.8);
    ASSERT_EQ(bill->settlementrate(), 1);
    TClientDataSet& d = bill->CDSdetail;
    d.Append();
    d.FieldByName(QStringLiteral("mid"))->SetAsInteger(8);
    d.FieldByName(QStringLiteral("qty"))->SetAsFloat(5);
    // The line's purchase amount and its expenses, in the bill's currency.
    d.FieldByName(QStringLiteral("rprice"))->SetAsFloat(480);
    d.FieldByName(QStringLiteral("expense"))->SetAsFloat(20);
    d.Post();
    DialogScript::ClearLog();
    bill->acSaveExecute();
    bill->acAuditingExecute();
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("哈哈，保存成功！"), QStringLiteral("数据记帐成功！")}));
    EXPECT_EQ(Q(QStringLiteral("select qty,sprice,dprice,rsprice,rdprice,cid from mrplist where mid=8")),
              QStringList{QStringLiteral("5|125|625|100|500|%1").arg(eur)});
    EXPECT_EQ(Q(QStringLiteral("select qty,cost from msrglist where mid=8")), QStringList{QStringLiteral("5|625")});
    EXPECT_EQ(Q(QStringLiteral("select iqty,isprice,idprice from imexsrglist where Mid=8")), QStringList{QStringLiteral("5|125|625")});
}

// A new overseas set's list typed by keys: 美元 at 1 and 欧元 at 0.92, Tab past the two boxes. Each
// box shows what its row will be stored with (not the settlement currency, shown); 确定 with no
// settlement currency ticked, and with two, is refused, saying which box to tick, and keeps
// nothing; with 美元 ticked it keeps the list, and a receipt in 欧元 is saved and posted at the
// settlement amounts (1012 EUR at 0.92 EUR a dollar: 1100).
TEST_F(CurrencyGrid, ANewSetsListNeedsExactlyOneSettlementCurrency)
{
    X(QStringLiteral("delete from currencyset"));
    {
        Tfrmsystemset f;
        apptest::showActive(&f);
        f.PageControl1->setCurrentWidget(f.TabSheet3);
        TDBGridGx* grid = f.DBGridGx1;
        grid->setFocus();
        QApplication::processEvents();
        Commit(QStringLiteral("美元"));
        Key(Qt::Key_Tab);
        Type(QStringLiteral("1"));
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_Tab);
        Commit(QStringLiteral("欧元"));
        Key(Qt::Key_Tab);
        Type(QStringLiteral("0.92"));
        EXPECT_EQ(Currencies(f.cdscurrency), (QStringList{QStringLiteral("美元|1"), QStringLiteral("欧元|0.92")}));
        EXPECT_EQ(Boxes(grid, 2), QStringLiteral("00"));
        EXPECT_EQ(Boxes(grid, 3), QStringLiteral("11"));

        const QString refused = QStringLiteral("汇率设置：%1设置没有保存！");
        const struct {
            const char* what;
            int tick;   // the row whose settlement box is clicked first, -1 none
            QString text;
        } cases[] = {
            {"none ticked", -1, refused.arg(QStringLiteral("币种列表里没有结算币种：请在结算币种一行的“是否为结算货种”一栏打勾（只勾一个币种）。"))},
            {"美元 ticked", 0, QString()},
            {"欧元 ticked too", 1,
             refused.arg(QStringLiteral("币种列表里有2个结算币种（“美元”、“欧元”）：“是否为结算货种”一栏只能给一个币种打勾，请去掉多余的勾。"))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.tick >= 0)
                ClickCell(grid, 2, c.tick);
            if (c.text.isEmpty())
                continue;
            DialogScript::ClearLog();
            f.SetModalResult(mrNone);
            f.Button1->Click();
            EXPECT_EQ(Texts(), QStringList{c.text});
            EXPECT_EQ(f.ModalResult(), mrNone);
            EXPECT_EQ(Q(QStringLiteral("select count(*) from currencyset")), QStringList{QStringLiteral("0")});
        }
        ClickCell(grid, 2, 1);
        EXPECT_EQ(Boxes(grid, 2), QStringLiteral("10"));
        DialogScript::ClearLog();
        f.Button1->Click();
        ASSERT_EQ(f.ModalResult(), mrOk) << Texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(Q(QStringLiteral("select cryname,tobalance,isbalance,visibled from currencyset order by fid")),
              (QStringList{QStringLiteral("美元|1|1|1"), QStringLiteral("欧元|0.92|0|1")}));
    const int eur = Q(QStringLiteral("select fid from currencyset where cryname='欧元'")).value(0).toInt();
    DialogScript::ClearLog();
    auto bill = OpenBill();
    EXPECT_TRUE(Texts().filter(QStringLiteral("汇率设置")).isEmpty()) << Texts().join(u'\n').toStdString();
    EuroReceipt(*bill, eur);
    SaveAndPost(*bill);
    EXPECT_EQ(Q(QStringLiteral("select qty,sprice,dprice,rsprice,rdprice,cid from mrplist where mid=8")),
              QStringList{QStringLiteral("10|110|1100|101.2|1012|%1").arg(eur)});
    EXPECT_EQ(Q(QStringLiteral("select qty,cost from msrglist where mid=8")), QStringList{QStringLiteral("10|1100")});
}

// A list stored without a settlement currency (by an earlier version) is told when a receipt or a
// stock-out bill is opened, and a receipt in 欧元 is not saved: its lines have no settlement
// amount to be booked at.
TEST_F(CurrencyGrid, AStoredListWithoutASettlementCurrencyIsToldAndConvertsNothing)
{
    X(QStringLiteral("update currencyset set isbalance=0"));
    X(QStringLiteral("insert into currencyset (cryname,tobalance,isbalance,visibled) values ('欧元',0.92,0,1)"));
    const int eur = Q(QStringLiteral("select fid from currencyset where cryname='欧元'")).value(0).toInt();
    const QString told = QStringLiteral("本帐套的汇率设置不能把采购币种折成结算币种：币种列表里没有结算币种：请在结算币种一行的"
                                        "“是否为结算货种”一栏打勾（只勾一个币种）。请在\"系统参数\"->\"汇率设置\"中改好，"
                                        "改好之前要折算的入库单不能保存和记帐。");
    {
        DialogScript::ClearLog();
        Tfrmbasicexbill out;
        apptest::showActive(&out);
        EXPECT_TRUE(Texts().contains(told)) << Texts().join(u'\n').toStdString();
    }
    DialogScript::ClearLog();
    auto bill = OpenBill();
    EXPECT_TRUE(Texts().contains(told)) << Texts().join(u'\n').toStdString();
    EuroReceipt(*bill, eur);
    TClientDataSet& d = bill->CDSdetail;
    EXPECT_EQ(d.FieldByName(QStringLiteral("dprice"))->AsFloat(), 0);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("本帐套的汇率设置不能把采购币种折成结算币种：币种列表里没有结算币种：请在结算币种一行的"
                                                  "“是否为结算货种”一栏打勾（只勾一个币种）。（系统参数→汇率设置），票据不能保存！")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("0")});
}
