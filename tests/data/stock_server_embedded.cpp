// The same bills posted on the server and on the embedded engine leave the same rows in every
// table posting writes. The bills have many lines of the same kinds, so that the server sends
// its held writes in groups of one shape; the embedded engine writes them one by one.
#include "stock_fixture.h"

#include <vector>

using namespace stocktest;

namespace stock_server_embedded_test {

// Every table posting writes, its rows in their fixed order, one text per table.
QStringList Tables(StockTest& t)
{
    QStringList all;
    for (const char* sql : kStockTables)
        all << t.table(sql);
    return all;
}

// A stock-in bill of 15 lines over every material, each material three times, and a stock-out
// bill of 10 lines, each from the batch of its material's last receipt line at that batch's price
// (a moving-average line names one too, which its posting leaves alone).
void Bills(StockTest& t)
{
    t.inhead(1);
    const auto price = [](int line) { return 3 + line % 4; };
    for (int i = 0; i < 15; ++i)
        t.inline_(11 + i, 1, Rebar + i % 5, 2 + i, price(i));
    t.outhead(2);
    for (int i = 0; i < 10; ++i)
        t.outline(31 + i, 2, Rebar + i % 5, 1 + i % 3, price(10 + i % 5), 11 + i % 5);
}

const std::pair<Op, int> kSteps[] = {{PostIn, 1}, {PostOut, 2}, {ReverseOut, 2}, {PostOut, 2}, {ReverseOut, 2}, {ReverseIn, 1}};

class ServerAndEmbedded : public StockTest {
protected:
    // The tables after each step, posted by m on the account set the test's connection is in.
    std::vector<QStringList> Post(TrmtDM& m)
    {
        std::vector<QStringList> after;
        for (const auto& [op, fid] : kSteps) {
            messages.clear();
            EXPECT_TRUE(audit(m, op, fid)) << messages.join(u'\n').toStdString();
            after.push_back(Tables(*this));
        }
        return after;
    }
};

} // namespace stock_server_embedded_test
using namespace stock_server_embedded_test;

TEST_F(ServerAndEmbedded, ABillPostedOnTheServerLeavesTheRowsItLeavesEmbedded)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "compares the server with the embedded engine: runs on the server";
    // On the server: the fixture's account set, connection and data module.
    Bills(*this);
    const std::vector<QStringList> served = Post(*dm);

    // The same on the embedded engine, in the same program folder: the test's connection moved
    // to it, an account set restored from the build's template, a data module of its own.
    TADOConnection& con = connection();
    con.Close();
    con.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                           "Initial Catalog=master;Data Source=\\sqlexpress"));
    con.Open();
    ASSERT_TRUE(con.Connected());
    ASSERT_EQ(run(restoreStatement(QStringLiteral("acct"), QStringLiteral(DPX_BIN_DIR "/dpxdata/materialdb"))), QString());
    ASSERT_EQ(run(QStringLiteral("Use acct")), QString());
    dpxtest::writeSettings(programDir(), QStringLiteral("\\sqlexpress"));
    auto local = std::make_unique<TrmtDM>();
    dpxtest::writeSettings(programDir(), serverName());
    std::vector<QStringList> kept;
    if (dbconnected) {
        login(*local, QStringLiteral("acct"));
        for (const char* s : kMasterData)
            exec(s);
        Bills(*this);
        kept = Post(*local);
    }
    local.reset();
    ASSERT_EQ(kept.size(), served.size()) << "the embedded data module did not connect";
    for (size_t s = 0; s < served.size(); ++s)
        for (qsizetype t = 0; t < served[s].size(); ++t)
            EXPECT_EQ(served[s][t], kept[s][t]) << "after step " << s + 1 << ": " << kStockTables[t];
}
