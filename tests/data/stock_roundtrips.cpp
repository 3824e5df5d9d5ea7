// On the server a posting sends its statements together: the writes whose results it does not
// read go with its next read or with the commit, and its reads go out together, so auditing a
// bill takes a handful of round trips however many lines it has.
#include "stock_fixture.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/EngineExchanges.h"
#include <algorithm>

using namespace stocktest;

namespace stock_roundtrips_test {

class StockRoundTrips : public StockTest {
protected:
    // A stock-in bill 1 and a stock-out bill 2 of n lines each, on n materials of their own over
    // every price model and both turnover kinds.
    void bills(int n)
    {
        for (int i = 0; i < n; ++i)
            exec(QStringLiteral("insert into mtrlist (fid, bid,code, mname, mtype, munit,remark) values (%1,%2,'%3','材料%1','','吨','')")
                     .arg(10 + i)
                     .arg(2 + i % 5)
                     .arg(2 + i % 5, 6, 10, QLatin1Char('0')));
        inhead(1);
        outhead(2);
        for (int i = 0; i < n; ++i) {
            inline_(100 + i, 1, 10 + i, 10, 4);
            outline(200 + i, 2, 10 + i, 3, 4);
        }
    }
};

} // namespace stock_roundtrips_test
using namespace stock_roundtrips_test;

TEST_F(StockRoundTrips, APostingTakesAHandfulOfRoundTripsOnTheServer)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine is in the process: it has no round trips";
    // Forty lines on forty materials over every price model and both turnover kinds.
    bills(40);
    auto& server = dynamic_cast<DbExchanges&>(dm->ADOCon->Engine());
    // Twice: the first cycle makes the batches and stock rows, the second finds them.
    for (int round = 0; round < 2; ++round)
        for (const auto& [op, fid] : {std::pair{PostIn, 1}, std::pair{PostOut, 2}, std::pair{ReverseOut, 2},
                                      std::pair{ReverseIn, 1}}) {
            // Each issue line draws on the batch its material's receipt line made.
            if (round == 0 && op == PostOut)
                exec("update ebdetail set rpid=(select fid from mrplist where iid=ebdetail.fid-100) where eid=2");
            qint64 before = 0;
            ASSERT_TRUE(audit(*dm, op, fid, [&] { before = server.Exchanges(); })) << messages.join(u'\n').toStdString();
            if (op == PostIn || op == PostOut) {
                EXPECT_LE(server.Exchanges() - before, 15) << "round " << round << " op " << op;
            }
        }
    EXPECT_EQ(table(kLedgerChain), QString());
}

// A bill naming few materials on many lines: each line finds what the lines before it wrote to
// the same rows (the stock, the average, the turnover rows, the batch it draws on) without
// reading them again, so the posting takes as few round trips as one naming each material once.
TEST_F(StockRoundTrips, AMaterialOnManyLinesIsNotReadAgainOnTheServer)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine is in the process: it has no round trips";
    // Forty lines on five materials, one of each price model and turnover kind.
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("insert into mtrlist (fid, bid,code, mname, mtype, munit,remark) values (%1,%2,'%3','材料%1','','吨','')")
                 .arg(10 + i)
                 .arg(2 + i)
                 .arg(2 + i, 6, 10, QLatin1Char('0')));
    inhead(1);
    outhead(2);
    for (int i = 0; i < 40; ++i) {
        inline_(100 + i, 1, 10 + i % 5, 10, 4.25 + i % 3);
        outline(200 + i, 2, 10 + i % 5, 1, 4.25 + i % 5 % 3);
    }
    auto& server = dynamic_cast<DbExchanges&>(dm->ADOCon->Engine());
    for (int round = 0; round < 2; ++round)
        for (const auto& [op, fid] : {std::pair{PostIn, 1}, std::pair{PostOut, 2}, std::pair{ReverseOut, 2},
                                      std::pair{ReverseIn, 1}}) {
            // The issue lines of a material all draw on the batch of its first receipt line, at its price.
            if (round == 0 && op == PostOut)
                exec("update ebdetail set rpid=(select fid from mrplist where iid=100+(ebdetail.fid-200)%5) where eid=2");
            qint64 before = 0;
            ASSERT_TRUE(audit(*dm, op, fid, [&] { before = server.Exchanges(); })) << messages.join(u'\n').toStdString();
            EXPECT_LE(server.Exchanges() - before, 15) << "round " << round << " op " << op;
            EXPECT_EQ(table(kLedgerChain), QString()) << "round " << round << " op " << op;
        }
}

// The checks of a posting (stock and batches enough for the bill) and its lookups line by line
// read the stock and the batches in one statement each, on both engines.
TEST_F(StockRoundTrips, APostingReadsTheStockAndTheBatchesOnce)
{
    bills(10);
    QStringList sqls;
    dm->OnSQL = [&sqls](const QString& s) { sqls << s; };
    const auto reads = [&sqls](const char* table) {
        const QString name = QString::fromLatin1(table);
        // A posting also reads the materials of the batches it draws on (on the server to lock
        // them; a stock-out's lines bring them, joined): no read of the batches themselves.
        const bool batches = name == QLatin1String("mrplist");
        return std::count_if(sqls.begin(), sqls.end(), [&name, batches](const QString& s) {
            return s.startsWith(QLatin1String("select")) && s.contains(name) && !s.startsWith(QLatin1String("select distinct mid"))
                && !(batches && s.contains(QLatin1String(" join mrplist p on ")));
        });
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& [op, fid] : {std::pair{PostIn, 1}, std::pair{PostOut, 2}, std::pair{ReverseOut, 2},
                                      std::pair{ReverseIn, 1}}) {
            if (round == 0 && op == PostOut)
                exec("update ebdetail set rpid=(select fid from mrplist where iid=ebdetail.fid-100) where eid=2");
            sqls.clear();
            ASSERT_TRUE(audit(*dm, op, fid)) << messages.join(u'\n').toStdString();
            EXPECT_EQ(reads("msrglist"), 1) << "round " << round << " op " << op << "\n" << sqls.join(u'\n').toStdString();
            EXPECT_EQ(reads("mrplist"), 1) << "round " << round << " op " << op << "\n" << sqls.join(u'\n').toStdString();
        }
    dm->OnSQL = nullptr;
    EXPECT_EQ(table(kLedgerChain), QString());
}
