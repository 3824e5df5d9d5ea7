// On an overseas account set a bill carries each amount twice, in its purchase currency and in the
// settlement currency. The save and the audit refuse one that would book stock at 0, or convert at
// no rate: a line with one of its two amounts 0 and the other not (of a receipt, and of a stock-out
// bill drawing on a batch a receipt left at 0), and a receipt that converts while the set has no
// usable settlement currency or its own currency no rate. A line that converts nothing, a list
// that is sound and a single-currency set pass.
#include "stock_fixture.h"

using namespace stocktest;

namespace {

// 10 t of rebar in one batch, for the stock-out bills to draw on.
class BillSettlement : public ReceivedStockTest {
protected:
    BillSettlement() : ReceivedStockTest({{Rebar, 10, 5}}) {}
    void TearDown() override
    {
        systype = TSystype::local;
        ReceivedStockTest::TearDown();
    }

    // Bill id as a form loads it, its first line's remark changed, handed to the save.
    bool saveedited(bool stockin, int id)
    {
        rmtDM = dm.get();
        const TDataPacket head = dm->gettabledata(stockin ? QStringLiteral("vibmaster") : QStringLiteral("vebmaster"),
                                                  QStringLiteral("fid"), QStringLiteral("fid=%1").arg(id), 20);
        const TDataPacket lines = dm->gettabledata(stockin ? QStringLiteral("vibdetail") : QStringLiteral("vebdetail"),
                                                   QStringLiteral("fid"),
                                                   (stockin ? QStringLiteral("iid=%1") : QStringLiteral("eid=%1")).arg(id), 20);
        TClientDataSet edited;
        edited.SetData(lines);
        edited.First();
        edited.Edit();
        edited.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("改"));
        edited.Post();
        return dpxtest::shown(dm->savebill({stockin, id, head, lines, edited.Delta(), TDataPacket()})).done();
    }

    // One operation on the books: done, or refused with the one message and every table as before.
    void expect(const std::function<bool()>& operation, const QString& refusal)
    {
        expectoutcome(operation, refusal, [this] { return state(); });
    }

    struct Case {
        const char* what;
        TSystype sys;
        const char* books;   // statements run first: the currency list as the case has it
        bool stockin;
        const char* currency;   // the receipt's purchase currency, by name (null: none)
        double qty, sprice, dprice, rsprice, rdprice;
        int idid;            // a receipt line that gives back this earlier line
        const char* refusal; // without "票据不能保存！" / "票据不能记帐！"; null: saved and posted
    };
    // The case's bill (a receipt, or a stock-out bill on the batch, of one rebar line) stored as
    // bill id, saved as a form saves it, then audited.
    void run(int id, const Case& c)
    {
        SCOPED_TRACE(c.what);
        systype = c.sys;
        for (const QString& sql : QString::fromUtf8(c.books).split(u';', Qt::SkipEmptyParts))
            exec(sql);
        const auto n = [](double v) { return QString::number(v, 'f', 4); };
        if (c.stockin) {
            inhead(id);
            const int cid = c.currency ? table(QStringLiteral("select fid from currencyset where cryname='%1'")
                                                   .arg(QString::fromUtf8(c.currency)))
                                             .toInt()
                                       : 0;
            exec(QStringLiteral("update ibmaster set cid=%1,breverse=%2 where fid=%3").arg(cid).arg(c.qty < 0 ? 1 : 0).arg(id));
            exec(QStringLiteral("insert into ibdetail (Fid,iid,pfid,idid,mid,qty,rprice,expense,amount,rsprice,rdprice,sprice,"
                                "dprice,remark) values (%8,%9,0,%1,%2,%3,%4,0,%4,%5,%4,%6,%7,'')")
                     .arg(c.idid)
                     .arg(int(Rebar))
                     .arg(n(c.qty), n(c.rdprice), n(c.rsprice), n(c.sprice), n(c.dprice))
                     .arg(id * 10 + 1)
                     .arg(id));
        } else {
            outhead(id);
            exec(QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                                "cfid,supid) values (%8,%9,%1,0,%2,%3,%4,%5,%6,%7,'',1,3,2)")
                     .arg(batch)
                     .arg(int(Rebar))
                     .arg(n(c.qty), n(c.rsprice), n(c.rdprice), n(c.sprice), n(c.dprice))
                     .arg(id * 10 + 1)
                     .arg(id));
        }
        const QString refusal = c.refusal ? QString::fromUtf8(c.refusal) : QString();
        const auto refused = [&](const char* step) { return refusal.isEmpty() ? QString() : refusal + QString::fromUtf8(step); };
        expect([&] { return saveedited(c.stockin, id); }, refused("票据不能保存！"));
        expect([&] { return apply(c.stockin ? PostIn : PostOut, id); }, refused("票据不能记帐！"));
        // The next case on the currency list as the fixture made it.
        exec("delete from currencyset where cryname<>'人民币'");
        exec("update currencyset set isbalance=1");
    }
};

constexpr const char* kNoSettlement = "update currencyset set isbalance=0";
constexpr const char* kEuro = "insert into currencyset (cryname,tobalance,isbalance,visibled) values ('欧元',0.92,0,1)";

// A line whose settlement amount is 0 beside a purchase amount, or the reverse, is refused at the
// save and at the audit, on a receipt and on a stock-out bill alike; on a single-currency set the
// purchase pair is no second amount and the same line passes.
TEST_F(BillSettlement, ALineWithOneOfItsTwoAmountsZeroIsRefused)
{
    const char* atzero = "第1行材料“螺纹钢”的折结算币种复价是0，采购币种复价却是1100：结算金额为0的材料会按0入帐"
                         "（汇率为0或帐套没有结算币种？请检查系统参数→汇率设置），";
    const char* nopurchase = "第1行材料“螺纹钢”的采购币种复价是0，折结算币种复价却是50：两种币种的复价要么都是0，要么都不是0，";
    run(2, {"a receipt at 0 in the settlement currency", TSystype::overseas, "", true, "人民币", 10, 0, 0, 110, 1100, 0, atzero});
    run(3, {"a receipt at 0 in its purchase currency", TSystype::overseas, "", true, "人民币", 10, 5, 50, 0, 0, 0, nopurchase});
    // The batch as the receipt at 0 left it: 10 t at 0 settled, 100 in the purchase currency.
    exec(QStringLiteral("update mrplist set sprice=0,dprice=0,rsprice=110,rdprice=1100 where fid=%1").arg(batch));
    run(4, {"an issue from a batch at 0", TSystype::overseas, "", false, nullptr, 10, 0, 0, 110, 1100, 0, atzero});
}

// A receipt that converts needs one settlement currency, shown and rated, and a purchase currency
// with a rate; a receipt given for nothing converts nothing, and a sound list of two currencies
// converts.
TEST_F(BillSettlement, AReceiptConvertsOnlyAtUsableRates)
{
    const char* listed = "本帐套的汇率设置不能把采购币种折成结算币种：";
    const QString none = QString::fromUtf8(listed)
                         + QStringLiteral("币种列表里没有结算币种：请在结算币种一行的“是否为结算货种”一栏打勾（只勾一个币种）。（系统参数→汇率设置），");
    const QString two = QString::fromUtf8(listed)
                        + QStringLiteral("币种列表里有2个结算币种（“人民币”、“欧元”）：“是否为结算货种”一栏只能给一个币种打勾，请去掉多余的勾。"
                                         "（系统参数→汇率设置），");
    const QString unrated = QStringLiteral("票据的采购币种“日元”没有大于0的汇率，金额无从折成结算币种：请填入它的“1美元折本币种数”"
                                           "（系统参数→汇率设置），");
    const QString nocurrency = QStringLiteral("票据没有采购币种，金额无从折成结算币种：请选择采购币种（系统参数→汇率设置），");
    const struct {
        const char* what;
        const char* books;
        const char* currency;
        double qty, sprice, dprice, rsprice, rdprice;
        int idid;
        QString refusal;
    } cases[] = {
        {"no settlement currency", kNoSettlement, "人民币", 10, 5, 50, 5, 50, 0, none},
        {"two settlement currencies", "insert into currencyset (cryname,tobalance,isbalance,visibled) values ('欧元',0.92,1,1)",
         "人民币", 10, 5, 50, 5, 50, 0, two},
        {"a hidden purchase currency without a rate",
         "insert into currencyset (cryname,tobalance,isbalance,visibled) values ('日元',0,0,0)", "日元", 10, 5, 50, 5, 50, 0,
         unrated},
        {"no purchase currency", "", nullptr, 10, 5, 50, 5, 50, 0, nocurrency},
        {"given for nothing without a settlement currency", kNoSettlement, "人民币", 10, 0, 0, 0, 0, 0, QString()},
        {"a return of 1 t without a settlement currency", kNoSettlement, "人民币", -1, 5, -5, 10, -10, 11, QString()},
        {"a sound list of two", kEuro, "欧元", 10, 5, 50, 4.6, 46, 0, QString()},
    };
    int id = 2;
    for (const auto& c : cases) {
        const QByteArray refusal = c.refusal.toUtf8();
        run(id++, {c.what, TSystype::overseas, c.books, true, c.currency, c.qty, c.sprice, c.dprice, c.rsprice, c.rdprice,
                   c.idid, c.refusal.isEmpty() ? nullptr : refusal.constData()});
    }
}

// The same lines pass on a single-currency set, where the purchase pair follows the settlement one.
TEST_F(BillSettlement, ASingleCurrencySetHasNoSecondAmount)
{
    run(2, {"a receipt without a settlement currency", TSystype::local, kNoSettlement, true, nullptr, 10, 5, 50, 0, 0, 0, nullptr});
}

} // namespace
