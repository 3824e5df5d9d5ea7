// Editing a saved bill of the sample account set as a clerk does, in the bill forms: the
// receipt of 10 t rebar at 4180 and the stock-out of 5 t rebar, both saved and not posted. A
// quantity, price or amount typed into the grid is saved with the figures that follow from it; a
// stock-out line may take up to what is left of its batch, which still holds what the line takes;
// 修改 then 保存 with nothing changed is no failure; and 放弃 shows the bill's sums again. New
// stock-out bills leave money with what they leave of a moving-average stock, and take a whole
// batch's amounts whole.
#include "sample_support.h"

namespace {

QLineEdit* Editor()
{
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// Puts the grid's editor on a cell of the current line with its text selected.
void GoTo(Tfrmbasicbill& bill, const char* field)
{
    TDBGridGx* grid = bill.DBGridGx1;
    QApplication::setActiveWindow(&bill);
    grid->setFocus();
    int column = 0;
    while (column < grid->Columns()->Count() && grid->Columns()->Items(column)->FieldName() != QLatin1String(field))
        ++column;
    ASSERT_LT(column, grid->Columns()->Count()) << field;
    grid->SetSelectedIndex(column);
    grid->SetEditorMode(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Editor());
    Editor()->selectAll();
}

// Types text over the editor's selection and commits it with Enter.
void Type(const QString& text)
{
    QLineEdit* e = Editor();
    ASSERT_TRUE(e);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace

class SampleSiteSave : public SampleSite {
protected:
    bool SampleRestoredByTheFirstStart() const override { return false; }

    // Opens bill id in a form of its kind and starts editing it (修改).
    template <class Bill>
    std::unique_ptr<Bill> Edit(std::unique_ptr<Bill> bill, int id)
    {
        bill->showbill(id);
        bill->acEdit->trigger();
        EXPECT_EQ(bill->btnState(), 2);
        return bill;
    }
    static QString Footer(Tfrmbasicbill& bill, const char* field)
    {
        TDBGridGx* grid = bill.DBGridGx1;
        return grid->GetFooterValue(0, grid->Columns()->Items(ColumnOf(grid, field)));
    }
    int Unposted(const char* table)
    {
        return Q(QStringLiteral("select fid from %1 where brecorded=0").arg(QLatin1String(table))).value(0).toInt();
    }
    // A moving-average material's line as the stock-out picker makes it from the material list: at
    // the average price, with the stock as its snapshot, all of it issued.
    void AddAverageLine(Tfrmbasicexbill& bill, int mid)
    {
        const QStringList s = Averaged(mid).split(u'|');
        ASSERT_EQ(s.size(), 3);
        TClientDataSet& d = bill.CDSdetail;
        d.Append();
        d.FieldByName(QStringLiteral("mid"))->SetAsInteger(mid);
        d.FieldByName(QStringLiteral("sprice"))->SetAsFloat(s[2].toDouble());
        d.FieldByName(QStringLiteral("tempqty"))->SetAsFloat(s[0].toDouble());
        d.FieldByName(QStringLiteral("tempdprice"))->SetAsFloat(s[1].toDouble());
        d.FieldByName(QStringLiteral("qty"))->SetAsFloat(s[0].toDouble());
    }
    // A moving-average material's stock and average price.
    QString Averaged(int mid)
    {
        return Q(QStringLiteral("select s.qty,s.cost,a.maprice from msrglist s,maplist a where s.mid=%1 and a.mid=%1").arg(mid))
            .value(0);
    }
    // Figures of the current line of a bill form.
    static QString Figures(Tfrmbasicbill& bill, std::initializer_list<const char*> fields)
    {
        QStringList out;
        for (const char* f : fields)
            out << QString::number(bill.CDSdetail.FieldByName(QString::fromLatin1(f))->AsFloat(), 'g', 15);
        return out.join(u'|');
    }
};

// The receipt's quantity, unit price and amount, each typed in turn and saved: the amount follows
// quantity and price, a typed amount gives the price, and the purchase-currency figures and the
// line's total (none of them shown in this layout of a single-currency set; the total is what the
// stock-in query's actual-price layout and the statistics by currency read) follow the settlement
// ones into the bill and into the batch its audit makes.
TEST_F(SampleSiteSave, ASavedReceiptsQuantityPriceAndAmountCanBeChanged)
{
    const int id = Unposted("ibmaster");
    const QString line = QStringLiteral("select qty,sprice,dprice,rsprice,rdprice,amount from ibdetail where iid=%1").arg(id);
    ASSERT_EQ(Q(line), QStringList{QStringLiteral("10|4180|41800|4180|41800|41800")});
    const struct {
        const char* cell;
        const char* typed;
        const char* stored;
    } steps[] = {
        {"qty", "12", "12|4180|50160|4180|50160|50160"},
        {"sprice", "4100", "12|4100|49200|4100|49200|49200"},
        {"dprice", "45600", "12|3800|45600|3800|45600|45600"},
        {"qty", "10", "10|3800|38000|3800|38000|38000"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.cell) + " " + s.typed);
        auto bill = Edit(OpenBill(), id);
        ASSERT_NO_FATAL_FAILURE(GoTo(*bill, s.cell));
        ASSERT_NO_FATAL_FAILURE(Type(QString::fromLatin1(s.typed)));
        DialogScript::ClearLog();
        bill->acSave->trigger();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
        EXPECT_EQ(Q(line), QStringList{QString::fromLatin1(s.stored)});
        EXPECT_EQ(bill->btnState(), 6);
    }
    auto bill = OpenBill();
    bill->showbill(id);
    DialogScript::ClearLog();
    bill->acAuditingExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("数据记帐成功！")});
    EXPECT_EQ(Q(QStringLiteral("select qty,sprice,dprice,rsprice,rdprice from mrplist where iid=(select fid from ibdetail "
                               "where iid=%1)")
                    .arg(id)),
              QStringList{QStringLiteral("10|3800|38000|3800|38000")});
}

// −5 t on a plain receipt is refused for its sign, in words about what the clerk typed, and the
// bill stays as stored.
TEST_F(SampleSiteSave, ANegativeQuantityOnAPlainReceiptIsRefusedForItsSign)
{
    const int id = Unposted("ibmaster");
    auto bill = Edit(OpenBill(), id);
    ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("-5")));
    DialogScript::ClearLog();
    bill->acSave->trigger();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("第1行材料“螺纹钢”的数量(-5)不大于0：只有标明“冲帐或退货”的票据才能有这样的行，"
                                                  "票据不能保存！")});
    EXPECT_EQ(bill->btnState(), 2);
    EXPECT_EQ(Q(QStringLiteral("select qty,dprice,rdprice from ibdetail where iid=%1").arg(id)),
              QStringList{QStringLiteral("10|41800|41800")});
}

// The stock-out line of 5 t drawn from a batch that has 2 t more: 3 t and then the whole batch
// (its 2 t left plus the line's 5) are saved, the whole batch at the batch's amount; more than that
// is refused at the cell and the quantity goes back to what the batch has, not to 0.
TEST_F(SampleSiteSave, ASavedStockOutsQuantityCanBeChangedUpToWhatItsBatchHas)
{
    const int id = Unposted("ebmaster");
    const QString line = QStringLiteral("select qty,dprice from ebdetail where eid=%1").arg(id);
    ASSERT_EQ(Q(line), QStringList{QStringLiteral("5|20750")});
    const int rpid = Q(QStringLiteral("select rpid from ebdetail where eid=%1").arg(id)).value(0).toInt();
    const QStringList batch = Q(QStringLiteral("select qty,dprice,block from mrplist where fid=%1").arg(rpid)).value(0).split(u'|');
    ASSERT_EQ(batch.size(), 3);
    ASSERT_EQ(batch[2], QStringLiteral("1"));   // held for the bill
    const double whole = batch[0].toDouble();
    ASSERT_GT(whole, 5);
    const QString over = QString::number(whole + 1);
    const struct {
        QString typed;
        QStringList shown;   // the messages: the cell's, then the save's
        QString stored;
    } steps[] = {
        {QStringLiteral("3"), {QStringLiteral("哈哈，保存成功！")}, QStringLiteral("3|12450")},
        {QString::number(whole), {QStringLiteral("哈哈，保存成功！")}, QString::number(whole) + u'|' + batch[1]},
        {over,
         {QStringLiteral("出库量(") + over + QStringLiteral(")>制单时的库存量(") + QString::number(whole) + QStringLiteral(")！"),
          QStringLiteral("票据没有修改，不需要保存。")},
         QString::number(whole) + u'|' + batch[1]},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed.toStdString());
        auto bill = Edit(OpenExBill(), id);
        ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
        DialogScript::ClearLog();
        ASSERT_NO_FATAL_FAILURE(Type(s.typed));
        bill->acSave->trigger();
        EXPECT_EQ(Texts(), s.shown);
        EXPECT_EQ(Q(line), QStringList{s.stored});
        EXPECT_EQ(Q(QStringLiteral("select block from mrplist where fid=%1").arg(rpid)), QStringList{QStringLiteral("1")});
    }
    // The bill posts the whole batch.
    auto bill = OpenExBill();
    bill->showbill(id);
    DialogScript::ClearLog();
    bill->acAuditingExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("数据记帐成功！")});
    EXPECT_EQ(Q(QStringLiteral("select qty,dprice from mrplist where fid=%1").arg(rpid)), QStringList{QStringLiteral("0|0")});
}

// 修改 then 保存 with nothing changed, on either kind of bill: the clerk is told there is nothing
// to save, the form shows the bill as saved, and nothing is written.
TEST_F(SampleSiteSave, ASaveWithNothingChangedIsNoFailure)
{
    for (const bool stockin : {true, false}) {
        SCOPED_TRACE(stockin ? "receipt" : "stock-out");
        const int id = Unposted(stockin ? "ibmaster" : "ebmaster");
        const QString stored = stockin ? QStringLiteral("select * from ibdetail where iid=%1").arg(id)
                                       : QStringLiteral("select * from ebdetail where eid=%1").arg(id);
        const QStringList before = Q(stored);
        std::unique_ptr<Tfrmbasicbill> bill;
        if (stockin)
            bill = Edit(OpenBill(), id);
        else
            bill = Edit(OpenExBill(), id);
        DialogScript::ClearLog();
        bill->acSave->trigger();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("票据没有修改，不需要保存。")});
        EXPECT_EQ(bill->btnState(), 6);
        EXPECT_TRUE(bill->dataReadOnly());
        EXPECT_EQ(Q(stored), before);
    }
}

// 放弃 after a new quantity on the stock-out, its line committed: the footer shows the line as stored
// again.
TEST_F(SampleSiteSave, TheFooterAfterCancelShowsTheBillAgain)
{
    auto bill = Edit(OpenExBill(), Unposted("ebmaster"));
    EXPECT_EQ(Footer(*bill, "qty"), QStringLiteral("5"));
    EXPECT_EQ(Footer(*bill, "dprice"), QStringLiteral("20750"));
    ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("3")));
    EXPECT_EQ(Footer(*bill, "qty"), QStringLiteral("3"));
    EXPECT_EQ(Footer(*bill, "dprice"), QStringLiteral("12450"));
    // The line is committed, as moving to another line commits it.
    bill->CDSdetail.Post();
    EXPECT_EQ(Footer(*bill, "qty"), QStringLiteral("3"));
    bill->acCancel->trigger();
    EXPECT_EQ(Num(bill->CDSdetail.FieldByName(QStringLiteral("qty"))), QStringLiteral("5"));
    EXPECT_EQ(Footer(*bill, "qty"), QStringLiteral("5"));
    EXPECT_EQ(Footer(*bill, "dprice"), QStringLiteral("20750"));
}

// A line that gives back an earlier receipt's line keeps that receipt's unit price: an amount typed
// on it stays as typed and gives no new price, while on an ordinary line it gives the price.
TEST_F(BillTest, AReturnLinesPriceIsNotDerivedFromATypedAmount)
{
    const struct {
        const char* name;
        int idid;   // the receipt line given back
        double qty;
        const char* typed;
        const char* shown;   // unit price, amount
    } cases[] = {
        {"return line", 99, -2, "-6", "3.5|-6"},
        {"ordinary line", 0, 2, "6", "3|6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bill = OpenBill();
        FillHead(*bill);
        TClientDataSet& d = bill->CDSdetail;
        d.Append();
        d.FieldByName(QStringLiteral("mid"))->SetAsInteger(7);
        d.FieldByName(QStringLiteral("idid"))->SetAsInteger(c.idid);
        d.FieldByName(QStringLiteral("qty"))->SetAsFloat(c.qty);
        d.FieldByName(QStringLiteral("sprice"))->SetAsFloat(3.5);
        d.Post();
        ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "dprice"));
        ASSERT_NO_FATAL_FAILURE(Type(QString::fromLatin1(c.typed)));
        EXPECT_EQ(Num(d.FieldByName(QStringLiteral("sprice"))) + u'|' + Num(d.FieldByName(QStringLiteral("dprice"))),
                  QString::fromLatin1(c.shown));
    }
}

// Materials in stock at their moving average, issued on new bills: sand, 350 m³ worth 34,680
// (99.09), and the cement as the sample's bills leave it, 30 t worth 13,122.3 (437.41). 349.99 m³
// of the sand at the average come to more than the stock's money: the amount cut back is the
// quantity's share, which leaves money for the 0.01 m³ left, and the bill is saved and posted.
// 29 t of the cement with the whole 13,122.3 typed as the amount (no more than the stock's money)
// is refused at the save: it would leave 1 t without money.
TEST_F(SampleSiteSave, AnAveragePricedIssueLeavesMoneyWithTheQuantityLeft)
{
    X(QStringLiteral("update msrglist set qty=350,cost=34680 where mid=4"));
    X(QStringLiteral("update maplist set maprice=99.09 where mid=4"));
    ASSERT_EQ(Averaged(3), QStringLiteral("30|13122.3|437.41"));
    {
        auto bill = OpenExBill();
        const QString number = WriteHead(*bill, QStringLiteral("钢筋班"), QStringLiteral("1号住宅楼"), QStringLiteral("ebmaster"));
        ASSERT_NO_FATAL_FAILURE(AddAverageLine(*bill, 4));
        ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
        DialogScript::ClearLog();
        ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("349.99")));
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("出库金额(34680.51)>库存金额(34680)！")});
        EXPECT_EQ(Figures(*bill, {"qty", "dprice", "rdprice"}), QStringLiteral("349.99|34679.01|34679.01"));
        SaveAndAudit(*bill, number, QStringLiteral("ebmaster"));
        EXPECT_EQ(Averaged(4), QStringLiteral("0.01|0.99|99"));
    }
    auto bill = OpenExBill();
    const QString number = WriteHead(*bill, QStringLiteral("钢筋班"), QStringLiteral("1号住宅楼"), QStringLiteral("ebmaster"));
    ASSERT_NO_FATAL_FAILURE(AddAverageLine(*bill, 3));
    ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("29")));
    ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "dprice"));
    DialogScript::ClearLog();
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("13122.3")));
    EXPECT_EQ(Texts(), QStringList());
    bill->acSave->trigger();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("第1行材料“普通硅酸盐水泥”出库后，库存尚余数量(1)，金额却只剩(0)：按移动平均价计价的材料有数量就要"
                                                  "有金额，请按出库数量填写本行的复价，或将余下的数量一并出库，票据不能保存！")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ebmaster where billnum='%1'").arg(number)), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Averaged(3), QStringLiteral("30|13122.3|437.41"));
}

// On this single-currency set a stock-out line's purchase-currency figures (not shown) are its
// settlement ones. The saved bill's 5 t cut to 2 t and a price of 5000 typed over the batch's 4150:
// the price is refused and put back, and both amounts are the 2 t's share of the batch, 8,300, in
// the form, in the bill and in what the audit takes from the batch. And a batch of 3 t
// worth 10 at 3.33, issued whole after the clerk first took 2 t of it, gives the line both its
// amounts whole, on a single-currency set and on an overseas one, and so does one worth 10.0049 (more
// decimals than the bill's two): the batch keeps no money.
TEST_F(SampleSiteSave, AStockOutLinesPurchaseFiguresFollowItsPriceAndAWholeBatchTakesItsAmountsWhole)
{
    const int id = Unposted("ebmaster");
    const int rpid = Q(QStringLiteral("select rpid from ebdetail where eid=%1").arg(id)).value(0).toInt();
    const QString batch = QStringLiteral("select qty,dprice,rdprice from mrplist where fid=%1");
    const QStringList before = Q(batch.arg(rpid)).value(0).split(u'|');
    ASSERT_EQ(before.size(), 3);
    ASSERT_EQ(before[1], before[2]);
    {
        auto bill = Edit(OpenExBill(), id);
        ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
        ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("2")));
        ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "sprice"));
        DialogScript::ClearLog();
        ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("5000")));
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("按批次计价的材料出库单价就是价格批次的单价(4150)，不能修改：材料的价格只能通过入库单或退库单改变！")});
        EXPECT_EQ(Figures(*bill, {"qty", "sprice", "dprice", "rsprice", "rdprice"}), QStringLiteral("2|4150|8300|4150|8300"));
        DialogScript::ClearLog();
        bill->acSave->trigger();
        bill->acAuditingExecute();
        EXPECT_EQ(Texts(), (QStringList{QStringLiteral("哈哈，保存成功！"), QStringLiteral("数据记帐成功！")}));
        EXPECT_EQ(Q(QStringLiteral("select qty,sprice,dprice,rsprice,rdprice from ebdetail where eid=%1").arg(id)),
                  QStringList{QStringLiteral("2|4150|8300|4150|8300")});
        const double left = before[1].toDouble() - 8300;
        EXPECT_EQ(Q(batch.arg(rpid)), QStringList{QStringLiteral("%1|%2|%2").arg(QString::number(before[0].toDouble() - 2, 'g', 15), QString::number(left, 'g', 15))});
    }
    // The last batch's money has more decimals than the bill shows: the line takes all of it.
    X(QStringLiteral("update msrglist set qty=qty+9,cost=cost+30.0049 where mid=2"));
    const std::pair<TSystype, const char*> wholes[] = {
        {TSystype::local, "10"}, {TSystype::overseas, "10"}, {TSystype::local, "10.0049"}};
    for (const auto& [sys, money] : wholes) {
        SCOPED_TRACE(std::string(sys == TSystype::local ? "single currency " : "overseas ") + money);
        systype = sys;
        X(QStringLiteral("insert into mrplist (mid,bnum,orgqty,qty,sprice,dprice,rsprice,rdprice,block,pid,cid,cfid,supid) "
                         "values (2,'T 1',3,3,3.33,%1,3.33,%1,0,1,1,3,2)")
              .arg(QLatin1String(money)));
        const int whole = Q(QStringLiteral("select max(fid) from mrplist")).value(0).toInt();
        auto bill = OpenExBill();
        const QString number = WriteHead(*bill, QStringLiteral("钢筋班"), QStringLiteral("1号住宅楼"), QStringLiteral("ebmaster"));
        AddBatchLine(*bill, whole);
        for (const char* typed : {"2", "3"}) {
            ASSERT_NO_FATAL_FAILURE(GoTo(*bill, "qty"));
            ASSERT_NO_FATAL_FAILURE(Type(QString::fromLatin1(typed)));
        }
        const QString taken = QStringLiteral("3|%1|%1").arg(QLatin1String(money));
        EXPECT_EQ(Figures(*bill, {"qty", "dprice", "rdprice"}), taken);
        SaveAndAudit(*bill, number, QStringLiteral("ebmaster"));
        EXPECT_EQ(Q(batch.arg(whole)), QStringList{QStringLiteral("0|0|0")});
        EXPECT_EQ(Q(QStringLiteral("select qty,dprice,rdprice from ebdetail where rpid=%1").arg(whole)), QStringList{taken});
    }
    systype = TSystype::local;
}
