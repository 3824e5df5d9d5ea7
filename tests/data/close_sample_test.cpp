// The sample account set of the build (backdata/materialdbsample): restored like any backup, it
// holds a closed October and an open November whose books add up and replay to the cent.
#include "close_fixture.h"
#include "data/schema/SampleBooks.h"
#include "platform/db/ADOQuery.h"
#include "platform/rtl/Currency.h"

#include <QFileInfo>

using namespace closetest;

class SampleTest : public CloseTest {
protected:
    void SetUp() override
    {
        CloseTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString backup = dpxtest::sampleFile();
        ASSERT_TRUE(QFileInfo::exists(backup));
        ASSERT_EQ(newAccountSet(QStringLiteral("smp"), backup), QString());
        ASSERT_EQ(run(QStringLiteral("Use smp")), QString());
        dbname = QStringLiteral("smp");
        curpid = dm->GetID(QStringLiteral("pid"));
    }
};

TEST_F(SampleTest, OneClosedPeriodAndPostedBills)
{
    EXPECT_EQ(curpid, 1);
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select pid,crtdate,enddate from periodlist", "0|2024-10-01|2024-10-31"},
        {"select periodid,crtdate from currentpid", "1|2024-11-01"},
        {"select ivalue from systemset where name='monthid'", "11"},
        {"select count(*) from userpw where isadmin=1", "1"},
        {"select pid,count(*),sum(cast(brecorded as int)) from ibmaster group by pid order by pid", "0|8|8\n1|6|5"},
        {"select pid,count(*),sum(cast(brecorded as int)) from ebmaster group by pid order by pid", "0|7|7\n1|6|5"},
        {"select count(distinct pricemodal) from breedlist where fid>1", "3"},
        {"select count(*) from breedlist where breedtype=1", "1"},
        {"select count(*) from premsrglist where pid=0", "9"},
        {"select count(*) from imexsrglist where pid=1 and comment='期末结转'", "9"},
        {"select count(*) from cyldetaillist where remark='上月结存'", "3"},
        // Stock equals the new period's opening plus its posted receipts less its issues.
        {"select count(*) from msrglist m where qty <> preqty + (select isnull(sum(isnull(iqty,0)-isnull(eqty,0)),0) "
         "from imexsrglist l where l.mid=m.mid and l.pid=1 and l.comment<>'期末结转')",
         "0"},
        // Price lots hold the stock of the price-lot categories.
        {"select count(*) from msrglist m,mtrlist t,breedlist b where m.mid=t.fid and t.bid=b.fid and b.pricemodal=0 "
         "and m.qty <> (select sum(qty) from mrplist p where p.mid=m.mid)",
         "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

TEST_F(SampleTest, ClosedPeriodStatisticsMatchTheSnapshotAndOpenTheNextPeriod)
{
    for (int m = 1; m <= 9; ++m) {
        double n0 = -1, c0 = -1, n1 = -1, c1 = -1;
        dm->Getmtrendnumcost(n0, c0, 0, m);
        dm->Getmtrinitnumcost(n1, c1, 1, m);
        EXPECT_EQ(rows(QStringLiteral("select qty,cost from premsrglist where pid=0 and mid=%1").arg(m)),
                  QStringLiteral("%1|%2").arg(n0, 0, 'g', 15).arg(c0, 0, 'g', 15))
            << m;
        EXPECT_DOUBLE_EQ(n1, n0) << m;
        EXPECT_DOUBLE_EQ(c1, c0) << m;
        // Opening + receipts - issues of October = its closing.
        double ni, ci, ne, ce, np, cp;
        dm->Getmtrinitnumcost(np, cp, 0, m);
        dm->Getmtrinnumcost(ni, ci, 0, m);
        dm->Getmtrexnumcost(ne, ce, 0, m);
        EXPECT_NEAR(np + ni - ne, n0, 1e-9) << m;
        EXPECT_NEAR(cp + ci - ce, c0, 0.005 * 4) << m;
    }
}

// The sample's settings are ones the forms know: receipts with a unit price and an amount per
// line (the stock-in layout the settings form shows as "成品型入库单"), and its lines are so.
TEST_F(SampleTest, SettingsMatchTheBillsLayout)
{
    EXPECT_EQ(rows(QStringLiteral("select ivalue from systemset where name='imbilltype'")), QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from ibdetail where dprice <> round(qty*sprice, 2)")), QStringLiteral("0"));
}

// Every bill of the open period holds the pool slot its number was made from, so the next bill
// of a category gets a number no bill has yet.
TEST_F(SampleTest, BillsAreNumberedThroughThePool)
{
    const struct {
        const char* table;
        const char* column;
    } kinds[] = {{"ibmaster", "imA3"}, {"ebmaster", "exA3"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.table);
        const QString table = QString::fromLatin1(k.table);
        const QString column = QString::fromLatin1(k.column);
        const QStringList bills =
            rows(QStringLiteral("select billnum,bcodeid,bcode from %1 where pid=1 order by fid").arg(table)).split(u'\n');
        ASSERT_EQ(bills.size(), 6);
        QStringList numbers;
        for (const QString& b : bills) {
            const QStringList f = b.split(u'|');
            ASSERT_EQ(f.size(), 3) << b.toStdString();
            EXPECT_EQ(f[0], QStringLiteral("主材 11-") + f[1]);
            EXPECT_EQ(f[2], column);
            EXPECT_EQ(rows(QStringLiteral("select %1 from billtypelist where fid=%2").arg(column, f[1])), QStringLiteral("1"))
                << b.toStdString();
            numbers << f[0];
        }
        numbers.removeDuplicates();
        EXPECT_EQ(numbers.size(), bills.size());
        // The next reservation, as a bill form makes it.
        const int slot = dm->getbillcodeid(column);
        const QString next = QStringLiteral("主材 11-%1").arg(dm->getbillcodebnum(QStringLiteral("A3"), table == QLatin1String("ebmaster")) + slot - 1);
        EXPECT_GT(slot, 0);
        EXPECT_FALSE(numbers.contains(next)) << next.toStdString();
    }
}

// The books replay to the cent, as the build's tool writes them and after more bills it writes
// the same way.
class SampleBooksTest : public SampleTest {
protected:
    // Figures as the numeric(18,4) columns hold them: in ten-thousandths.
    using Raw = qint64;
    using Rows = QList<QVector<Raw>>;

    // a ÷ b to the nearest whole number, halves away from zero (b > 0).
    static Raw divided(Raw a, Raw b)
    {
        return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
    }

    // A quantity times a unit price, to the cent.
    static Raw amount(Raw qty, Raw price)
    {
        return divided(qty * price, Currency::Scale * 100) * 100;
    }

    // A cost over a quantity, to the cent.
    static Raw average(Raw cost, Raw qty)
    {
        return divided(cost * 100, qty) * 100;
    }

    static QString figure(Raw raw)
    {
        return Currency::FromRaw(raw).ToString();
    }

    static int whole(Raw raw)
    {
        return int(raw / Currency::Scale);
    }

    // The line of lines whose key (its first column) is fid.
    static const QVector<Raw>* line(const Rows& lines, Raw fid)
    {
        for (const auto& l : lines)
            if (whole(l[0]) == whole(fid))
                return &l;
        return nullptr;
    }

    // The rows of a statement, every column a figure (a null as 0).
    Rows read(const DbStatement& sql)
    {
        Rows out;
        TADOQuery q(&connection());
        q.SetStatement(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QVector<Raw> r;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const Variant v = q.Fields()[i]->Value();
                r << (v.IsNull() ? 0 : v.ToCurrency().Raw());
            }
            out << r;
        }
        return out;
    }

    // Every bill line's amount is its quantity times its unit price, to the cent; each material's
    // ledger adds up, row by row, to the stock it records after the row and at the end to the
    // stock table; each ledger row holds the figures of its bill line; a moving-average
    // material's issues are priced at the average of the stock before them, and its listed price
    // is the average of the stock it has left.
    void expectReplay(int receiptLines, int issueLines, int averagedIssues)
    {
        const Rows receipts = read(QStringLiteral("select fid,qty,sprice,dprice,rsprice,rdprice,rprice,amount from ibdetail "
                                                  "order by fid"));
        const Rows issues = read(QStringLiteral("select fid,qty,sprice,dprice,rsprice,rdprice from ebdetail order by fid"));
        ASSERT_EQ(receipts.size(), receiptLines);
        ASSERT_EQ(issues.size(), issueLines);
        for (const auto& r : receipts) {
            SCOPED_TRACE(QStringLiteral("receipt line %1").arg(whole(r[0])).toStdString());
            EXPECT_EQ(figure(r[3]), figure(amount(r[1], r[2])));
            EXPECT_EQ(figure(r[5]), figure(amount(r[1], r[4])));
            EXPECT_EQ(figure(r[7]), figure(amount(r[1], r[6])));
        }
        for (const auto& r : issues) {
            SCOPED_TRACE(QStringLiteral("issue line %1").arg(whole(r[0])).toStdString());
            EXPECT_EQ(figure(r[3]), figure(amount(r[1], r[2])));
            EXPECT_EQ(figure(r[5]), figure(amount(r[1], r[4])));
        }

        const Rows materials = read(QStringLiteral("select t.fid,b.pricemodal from mtrlist t inner join breedlist b on "
                                                   "t.bid=b.fid order by t.fid"));
        ASSERT_EQ(materials.size(), 9);
        int averaged = 0;
        for (const auto& m : materials) {
            const int mid = whole(m[0]);
            const bool moving = whole(m[1]) == 1;
            SCOPED_TRACE(QStringLiteral("material %1").arg(mid).toStdString());
            Raw qty = 0, cost = 0;
            const Rows ledger = read({QStringLiteral("select fid,case when comment='期末结转' then 1 else 0 end,iid,iqty,isprice,"
                                                     "idprice,eid,eqty,esprice,edprice,srgqty,srgcost from imexsrglist where "
                                                     "mid=? order by fid"),
                                      {mid}});
            ASSERT_FALSE(ledger.isEmpty());
            for (const auto& l : ledger) {
                SCOPED_TRACE(QStringLiteral("ledger row %1").arg(whole(l[0])).toStdString());
                if (l[1] != 0) {
                    // The opening of the next period carries the closing stock.
                    EXPECT_EQ(figure(l[10]), figure(qty));
                    EXPECT_EQ(figure(l[11]), figure(cost));
                    continue;
                }
                const bool in = l[2] != 0;
                const QVector<Raw>* b = line(in ? receipts : issues, in ? l[2] : l[6]);
                ASSERT_NE(b, nullptr);
                const int at = in ? 3 : 7;   // the ledger's quantity, unit price and amount of the side
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(figure(l[at + i]), figure((*b)[1 + i])) << i;
                EXPECT_EQ(figure(l[at + 2]), figure(amount(l[at], l[at + 1])));
                if (moving && !in) {
                    ASSERT_GT(qty, 0);
                    EXPECT_EQ(figure(l[8]), figure(average(cost, qty)));
                    ++averaged;
                }
                qty += l[3] - l[7];
                cost += l[5] - l[9];
                EXPECT_EQ(figure(l[10]), figure(qty));
                EXPECT_EQ(figure(l[11]), figure(cost));
            }
            const Rows stock = read({QStringLiteral("select qty,cost from msrglist where mid=?"), {mid}});
            ASSERT_EQ(stock.size(), 1);
            EXPECT_EQ(figure(stock[0][0]), figure(qty));
            EXPECT_EQ(figure(stock[0][1]), figure(cost));
            if (moving) {
                const Rows listed = read({QStringLiteral("select maprice from maplist where mid=?"), {mid}});
                ASSERT_EQ(listed.size(), 1);
                ASSERT_GT(qty, 0);
                EXPECT_EQ(figure(listed[0][0]), figure(average(cost, qty)));
            }
        }
        EXPECT_EQ(averaged, averagedIssues);
    }
};

// The sample as the build makes it: 19 receipt lines and 23 issue lines, eight of them issues of
// the cement, the sand and the gravel at their moving average.
TEST_F(SampleBooksTest, TheBooksReplayToTheCent)
{
    expectReplay(19, 23, 8);
}

// Figures of more than six digits are written whole: 3 t of cement received at 24,997.26
// (74,991.78), then 31 t issued at the average that leaves (2,670.12, 82,773.72), written and
// audited as the tool writes the sample's bills.
TEST_F(SampleBooksTest, BillsOfLongFiguresKeepEveryDigit)
{
    // The decimals and the month the tool logs in with, put back however the test ends.
    struct Login {
        int kept[3] = {spricedots, dpricedots, monthid};
        Login() { spricedots = dpricedots = 2, monthid = 11; }
        ~Login() { spricedots = kept[0], dpricedots = kept[1], monthid = kept[2]; }
    } login;
    samplebooks::SampleBooks books(connection());
    books.save(*dm, {true, "2024-11-28", 3, 3, {{3, 3, 24997.26}}});
    books.audit(*dm);
    books.save(*dm, {false, "2024-11-29", 3, 2, {{3, 31, 0}}});
    books.audit(*dm);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(rows(QStringLiteral("select qty,rprice,amount,sprice,dprice from ibdetail where fid=(select max(fid) from ibdetail)")),
              QStringLiteral("3|24997.26|74991.78|24997.26|74991.78"));
    EXPECT_EQ(rows(QStringLiteral("select qty,sprice,dprice,rsprice,rdprice from ebdetail where fid=(select max(fid) from ebdetail)")),
              QStringLiteral("31|2670.12|82773.72|2670.12|82773.72"));
    EXPECT_EQ(rows(QStringLiteral("select qty,cost from msrglist where mid=3")), QStringLiteral("2|5340.36"));
    expectReplay(20, 24, 9);
}
