// A second currency on an overseas account set: typed into the settings' exchange-rate grid in
// the row that Tab past the last column appends (a typed key starts the row, a click on it keeps
// it), saved, and a receipt written in it and posted with both currencies' figures.
#include "app/SysSetForm.h"
#include "bill_support.h"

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
