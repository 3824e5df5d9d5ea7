// Receipts given back to the supplier on an overseas account set: a receipt in a second currency
// written and posted through the bill form, then returned through the return picker in two
// bills, the first of one ton of three, the second of the rest. Each return line carries its
// amounts in both currencies negated, its share of the line, the last what is left; the batch,
// the stock and the ledger end where they began. The same for an issue from a batch received in
// the second currency, given back through the stock-out return picker.
#include "exbill_support.h"

#include "app/ExReturnPicker.h"
#include "app/ReturnPicker.h"

class OverseasReturn : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        Overseas();
        X(QStringLiteral("insert into currencyset (cryname,tobalance,isbalance,visibled) values ('EUR',0.8,0,1)"));
        eur = Q(QStringLiteral("select fid from currencyset where cryname='EUR'")).value(0).toInt();
        usd = Q(QStringLiteral("select fid from currencyset where cryname='美元'")).value(0).toInt();
    }

    // A bill of the supplier in EUR; a return bill when reverse.
    std::unique_ptr<Tfrmbasicimbill> EurBill(bool reverse)
    {
        auto bill = OpenBill();
        FillHead(*bill);
        bill->cdsmaster.FieldByName(QStringLiteral("cid"))->SetAsInteger(eur);
        if (reverse)
            bill->cdsmaster.FieldByName(QStringLiteral("breverse"))->SetAsBoolean(true);
        return bill;
    }
    // The figures of the bill's current line: quantity, purchase price, expenses, their total,
    // purchase unit price and amount, settlement unit price and amount.
    static QString Figures(Tfrmbasicimbill& bill)
    {
        QStringList out;
        for (const char* f : {"qty", "rprice", "expense", "amount", "rsprice", "rdprice", "sprice", "dprice"})
            out << Num(bill.CDSdetail.FieldByName(QString::fromLatin1(f)));
        return out.join(u'|');
    }
    // Where the books stand for the steel: its batches, its stock, its ledger.
    QStringList Books()
    {
        return {Q(QStringLiteral("select count(*),coalesce(sum(qty),0),coalesce(sum(rdprice),0),coalesce(sum(dprice),0) from mrplist where mid=7")).join(u','),
                Q(QStringLiteral("select coalesce(sum(qty),0),coalesce(sum(cost),0) from msrglist where mid=7")).join(u','),
                Q(QStringLiteral("select coalesce(sum(iqty),0),coalesce(sum(idprice),0) from imexsrglist where Mid=7")).join(u',')};
    }

    int eur = 0, usd = 0;
};

// 3 t of steel bought for 90 EUR and 10 of expenses (100 EUR; at 0.8 EUR a dollar and 10% of
// administration 137.5 dollars, 45.83 a ton: 137.49), given back 1 t and then the other 2.
TEST_F(OverseasReturn, AReceiptInASecondCurrencyReturnedInPartsThroughThePicker)
{
    const QStringList before = Books();
    auto received = EurBill(false);
    TClientDataSet& r = received->CDSdetail;
    r.Append();
    r.FieldByName(QStringLiteral("mid"))->SetAsInteger(7);
    r.FieldByName(QStringLiteral("qty"))->SetAsFloat(3);
    r.FieldByName(QStringLiteral("rprice"))->SetAsFloat(90);
    r.FieldByName(QStringLiteral("expense"))->SetAsFloat(10);
    r.Post();
    EXPECT_EQ(Figures(*received), QStringLiteral("3|90|10|100|33.33|100|45.83|137.49"));
    SaveAndPost(*received);

    const struct {
        double qty;                // typed over what the picker gives, 0 to keep it
        const char* picked;        // the line as the picker gives it
        const char* returned;      // and as it is saved
    } parts[] = {
        {-1, "-3|-90|-10|-100|33.33|-100|45.83|-137.49", "-1|-30|-3.33|-33.33|33.33|-33.33|45.83|-45.83"},
        {0, "-2|-60|-6.67|-66.67|33.34|-66.67|45.83|-91.66", "-2|-60|-6.67|-66.67|33.34|-66.67|45.83|-91.66"},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.picked);
        auto bill = EurBill(true);
        ReturnPicked(*bill, QStringLiteral("钢材"));
        TClientDataSet& d = bill->CDSdetail;
        EXPECT_EQ(Figures(*bill), QString::fromLatin1(part.picked));
        if (part.qty != 0) {
            d.Edit();
            d.FieldByName(QStringLiteral("qty"))->SetAsFloat(part.qty);
            d.Post();
        } else {
            // Choosing the currency again prices the lines again: a return keeps what it gives back.
            bill->cdsmaster.FieldByName(QStringLiteral("cid"))->SetAsInteger(usd);
            bill->cdsmaster.FieldByName(QStringLiteral("cid"))->SetAsInteger(eur);
        }
        EXPECT_EQ(Figures(*bill), QString::fromLatin1(part.returned));
        SaveAndPost(*bill);
    }
    EXPECT_EQ(Books(), (QStringList{QStringLiteral("1|0|0|0"), before[1], before[2]}));
}

class OverseasExReturn : public ExBillTest {
protected:
    void SetUp() override
    {
        ExBillTest::SetUp();
        systype = TSystype::overseas;
        X(QStringLiteral("insert into currencyset (cryname,tobalance,isbalance,visibled) values ('EUR',0.8,0,1)"));
    }
};

// A batch received in EUR (3 t: 100 EUR, 137.49 dollars) issued whole, then given back 1 t and
// the other 2 through the stock-out return picker: each part its share in both currencies, the
// last what is left, and the batch, the stock and the ledger where they were before the issue.
TEST_F(OverseasExReturn, AnIssueOfASecondCurrencyBatchReturnedInPartsThroughThePicker)
{
    const QString eur = Q(QStringLiteral("select fid from currencyset where cryname='EUR'")).value(0);
    X(QStringLiteral("insert into mrplist (mid,bnum,orgqty,qty,sprice,dprice,rsprice,rdprice,block,pid,cid,cfid,supid) "
                     "values (7,'E 1',3,3,45.83,137.49,33.33,100,0,1,%1,2,2)")
          .arg(eur));
    X(QStringLiteral("update msrglist set qty=qty+3,cost=cost+137.49 where mid=7"));
    const int batch = Q(QStringLiteral("select fid from mrplist where bnum='E 1'")).value(0).toInt();
    auto books = [&] {
        return QStringList{Q(QStringLiteral("select qty,rdprice,dprice from mrplist where fid=%1").arg(batch)).value(0),
                           Q(QStringLiteral("select qty,cost from msrglist where mid=7")).value(0),
                           Q(QStringLiteral("select coalesce(sum(eqty),0),coalesce(sum(edprice),0) from imexsrglist where Mid=7")).value(0)};
    };
    const QStringList before = books();
    auto issued = OpenExBill();
    FillExHead(*issued);
    AddBatchLine(*issued, batch);
    ASSERT_NO_FATAL_FAILURE(SaveAndPost(*issued));

    const struct {
        double qty;             // typed over what the picker gives, 0 to keep it
        const char* returned;   // qty, purchase unit price and amount, settlement ones
    } parts[] = {{-1, "-1|33.33|-33.33|45.83|-45.83"}, {0, "-2|33.33|-66.67|45.83|-91.66"}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.returned);
        auto bill = OpenExBill();
        FillExHead(*bill);
        bill->cdsmaster.FieldByName(QStringLiteral("breverse"))->SetAsBoolean(true);
        DialogScript::AnswerForm([](TForm& f) {
            auto& p = dynamic_cast<Tfrmexdetail_R&>(f);
            ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("钢材")));
            p.Button2Click();
            return mrOk;
        });
        bill->btlistaddClick();
        TClientDataSet& d = bill->CDSdetail;
        d.First();
        if (part.qty != 0) {
            d.Edit();
            d.FieldByName(QStringLiteral("qty"))->SetAsFloat(part.qty);
            d.Post();
        }
        QStringList figures;
        for (const char* f : {"qty", "rsprice", "rdprice", "sprice", "dprice"})
            figures << Num(d.FieldByName(QString::fromLatin1(f)));
        EXPECT_EQ(figures.join(u'|'), QString::fromLatin1(part.returned));
        SaveAndPost(*bill);
    }
    EXPECT_EQ(books(), before);
}
