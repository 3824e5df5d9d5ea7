// The sample account set as the first start registers it (scripts/first-accountset.sh on a
// program folder that lists no account set): its settings are ones the forms show, its print
// templates are chosen, and a new clerk writes, audits and prints a stock-in and a stock-out
// bill in it without visiting the settings, under numbers no bill of the set has.
#include "sample_support.h"

TEST_F(SampleSite, ItsSettingsAreOnesTheFormsShowAndItsTemplatesAreChosen)
{
    EXPECT_EQ(imbillprintfile, QStringLiteral("材料入库单（成品型）.prt"));
    EXPECT_EQ(exbillprintfile, QStringLiteral("材料出库单（普通型）.prt"));
    // The settings form shows the stock-in layout the bill form lays out.
    {
        Tfrmsystemset settings;
        apptest::showActive(&settings);
        EXPECT_EQ(settings.RadioGroup1->ItemIndex(), int(imbilltype));
    }
    // Its currency list settles in one currency, so the set may be switched to convert.
    EXPECT_EQ(currencylistfault(dm->currencylist()), QString());
    ASSERT_TRUE(imbilltype == 0 || imbilltype == 1) << int(imbilltype);
    const QStringList layouts[2] = {
        {QStringLiteral("mname"), QStringLiteral("mtype"), QStringLiteral("munit"), QStringLiteral("qty"),
         QStringLiteral("sprice"), QStringLiteral("dprice"), QStringLiteral("remark")},
        {QStringLiteral("mname"), QStringLiteral("mtype"), QStringLiteral("munit"), QStringLiteral("qty"),
         QStringLiteral("rprice"), QStringLiteral("expense"), QStringLiteral("amount"), QStringLiteral("sprice"),
         QStringLiteral("dprice"), QStringLiteral("remark")},
    };
    // Both bill forms open without asking for the templates.
    DialogScript::ClearLog();
    auto in = OpenBill();
    EXPECT_EQ(Fields(in->DBGridGx1), layouts[imbilltype]);
    auto out = OpenExBill();
    EXPECT_EQ(Texts(), QStringList());
}

// A workstation whose folder has no print settings, on a registry that lists the sample already
// (a second workstation of the server, or a folder whose settings were lost): the first start
// leaves the account set as it is and chooses the folder's templates.
TEST_F(SampleSite, AFolderWithoutPrintSettingsGetsThemWhenTheSampleIsRegisteredAlready)
{
    const QString ini = Path(QStringLiteral("log/printsetting.ini"));
    ASSERT_TRUE(QFile::remove(ini));
    const QStringList registered = Q(QStringLiteral("select accname from Master..materialdblist"));
    RunFirstStart();
    EXPECT_EQ(Q(QStringLiteral("select accname from Master..materialdblist")), registered);
    EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("sample"), QStringLiteral("imbillprint"), QString()),
              QStringLiteral("材料入库单（成品型）.prt"));
    EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("sample"), QStringLiteral("exbillprint"), QString()),
              QStringLiteral("材料出库单（普通型）.prt"));
    // Run again, the folder's settings stay as they are: one section.
    RunFirstStart();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count(QStringLiteral("[sample]")), 1);
}

TEST_F(SampleSite, ANewClerkWritesAuditsAndPrintsAStockInBill)
{
    const QString before = Stock(1);
    auto bill = OpenBill();
    const QString number = WriteHead(*bill, QStringLiteral("甲供"), QStringLiteral("华北钢铁贸易公司"), QStringLiteral("ibmaster"));
    // 10 t of 螺纹钢 at 4000: the price rules of the layout give the amount.
    AddLine(*bill, 1, 10, 4000);
    EXPECT_EQ(Num(bill->CDSdetail.FieldByName(QStringLiteral("dprice"))), QStringLiteral("40000"));
    SaveAndAudit(*bill, number, QStringLiteral("ibmaster"));
    EXPECT_EQ(Stock(1).toDouble(), before.toDouble() + 10);
    const QString text = Printed(*bill, QStringLiteral("sample_stockin_print.pdf"));
    for (const QString& s : {number, QStringLiteral("甲供"), QStringLiteral("螺纹钢"), QStringLiteral("40000")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
}

TEST_F(SampleSite, ANewClerkWritesAuditsAndPrintsAStockOutBill)
{
    const QStringList batch =
        Q(QStringLiteral("select fid,mid,qty from mrplist where qty>0 and block=0 and mid=1 order by fid")).value(0).split(u'|');
    ASSERT_EQ(batch.size(), 3);
    const QString before = Stock(1);
    auto bill = OpenExBill();
    const QString number = WriteHead(*bill, QStringLiteral("钢筋班"), QStringLiteral("1号住宅楼"), QStringLiteral("ebmaster"));
    AddBatchLine(*bill, batch[0].toInt());
    SaveAndAudit(*bill, number, QStringLiteral("ebmaster"));
    EXPECT_EQ(Stock(1).toDouble(), before.toDouble() - batch[2].toDouble());
    const QString text = Printed(*bill, QStringLiteral("sample_stockout_print.pdf"));
    for (const QString& s : {number, QStringLiteral("钢筋班"), QStringLiteral("1号住宅楼"), QStringLiteral("螺纹钢")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
}
