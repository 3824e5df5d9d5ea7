// The statistics of a tree node select its rows by its code as a prefix (and by its parent
// links where codes begin alike). Whatever the code's last character (each digit, letters of
// either case, '-', '_', a Chinese character), every statistic of every tree table reads what
// the same sum written plainly over the node's subtree reads.
#include "close_fixture.h"
#include "DataProcess.h"
#include "platform/db/postgres/PgDialect.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/tsql/Translator.h"

using namespace closetest;

namespace stats_code_ends_test {

// The last characters of the nodes' codes, one node under a common parent for each.
const QStringList& codeEndings()
{
    static const QStringList e = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                  QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("a"), QStringLiteral("B"),
                                  QStringLiteral("z"), QStringLiteral("Y"), QStringLiteral("-"), QStringLiteral("_"),
                                  QStringLiteral("中")};
    return e;
}

// Node k: fid 60+k under the parent 50 (code "000050"), its child 80+k; materials 200+k and
// 300+k of the two as categories.
QString endingNodeCode(int k) { return QStringLiteral("0000501000") + codeEndings()[k]; }
QString endingChildCode(int k) { return endingNodeCode(k) + QStringLiteral("001"); }
QString endingSubtree(int k) { return QStringLiteral("(%1,%2)").arg(60 + k).arg(80 + k); }

class CodeEndsTest : public CloseTest {
protected:
    void SetUp() override
    {
        CloseTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const QString& table : {QStringLiteral("breedlist"), QStringLiteral("suplist"), QStringLiteral("dptlist"),
                                    QStringLiteral("pjtlist"), QStringLiteral("cflist")}) {
            const QString extra = table == u"breedlist" ? QStringLiteral(",pricemodal,breedtype") : QString();
            const QString extraValues = table == u"breedlist" ? QStringLiteral(",1,0") : QString();
            const auto node = [&](int fid, int pfid, const QString& code, int level, int parent) {
                ASSERT_EQ(run(QStringLiteral("insert into %1 (fid,pfid,code,tlevel,bparent,prtname%2) values (%3,%4,'%5',%6,%7,'%8'%9)")
                                  .arg(table, extra)
                                  .arg(fid)
                                  .arg(pfid)
                                  .arg(code)
                                  .arg(level)
                                  .arg(parent)
                                  .arg(QStringLiteral("节点") + code, extraValues)),
                          QString())
                    << table.toStdString() << " " << code.toStdString();
            };
            node(50, 1, QStringLiteral("000050"), 1, 1);
            for (int k = 0; k < codeEndings().size(); ++k) {
                node(60 + k, 50, endingNodeCode(k), 2, 1);
                node(80 + k, 60 + k, endingChildCode(k), 3, 0);
            }
        }
        for (int k = 0; k < codeEndings().size(); ++k) {
            const QString n = endingNodeCode(k), c = endingChildCode(k);
            const QString sql[] = {
                QStringLiteral("insert into mtrlist (fid,bid,code,mname) values (%1,%2,'%3','材料%1')").arg(200 + k).arg(60 + k).arg(n),
                QStringLiteral("insert into mtrlist (fid,bid,code,mname) values (%1,%2,'%3','材料%1')").arg(300 + k).arg(80 + k).arg(c),
                QStringLiteral("insert into msrglist (mid,qty,cost,preqty,precost) values (%1,%2,%3,%4,%5)")
                    .arg(200 + k).arg(k + 1).arg(10 * (k + 1)).arg(k + 2).arg(3 * (k + 2)),
                QStringLiteral("insert into msrglist (mid,qty,cost,preqty,precost) values (%1,1.5,7,2,9)").arg(300 + k),
                // receipts: source k, supplier k's child; issues: unit k's child, project k
                QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,brecorded,cfcode,supcode) "
                               "values (%1,0,1,'材料 %1','2024-11-02',%2,%3,1,'%4','%5')")
                    .arg(1000 + k).arg(60 + k).arg(80 + k).arg(n, c),
                QStringLiteral("insert into ibdetail (iid,mid,qty,amount,dprice) values (%1,%2,%3,%4,%5)")
                    .arg(1000 + k).arg(200 + k).arg(k + 1).arg(11 * (k + 1)).arg(12 * (k + 1)),
                QStringLiteral("insert into ibdetail (iid,mid,qty,amount,dprice) values (%1,%2,2,5,6)").arg(1000 + k).arg(300 + k),
                QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,brecorded,dptcode,pjtcode) "
                               "values (%1,0,'2024-11-05',%2,%3,1,'%4','%5')")
                    .arg(1000 + k).arg(80 + k).arg(60 + k).arg(c, n),
                QStringLiteral("insert into ebdetail (eid,mid,qty,dprice) values (%1,%2,%3,%4)")
                    .arg(1000 + k).arg(200 + k).arg(k + 2).arg(4 * (k + 2)),
                QStringLiteral("insert into ebdetail (eid,mid,qty,dprice) values (%1,%2,0.5,3)").arg(1000 + k).arg(300 + k),
            };
            for (const QString& s : sql)
                ASSERT_EQ(run(s), QString()) << s.toStdString();
        }
    }

    // The plan of the T-SQL statement sql as the module's engine makes it (the server is made to
    // take an index where one serves: its plan for a few rows is a scan).
    QString plan(const QString& sql)
    {
        QString out;
        DbResult r;
        if (!dpxtest::onServer()) {
            auto& embedded = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine());
            embedded.ExecuteNative(QStringLiteral("explain query plan ") + tsql::TranslateBatch(sql, false).first().sql.join(u';'), r);
            for (const DbRow& row : r.rows)
                out += VarToStr(row[3]) + u'\n';
            return out;
        }
        auto& server = dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine());
        server.ExecuteNative(QStringLiteral("set enable_seqscan=off"), r);
        server.ExecuteNative(QStringLiteral("explain ") + pgdb::PgDialect(tsql::TranslateBatch(sql, false, tsql::Target::Server).first().sql.first()), r);
        for (const DbRow& row : r.rows)
            out += VarToStr(row[0]) + u'\n';
        server.ExecuteNative(QStringLiteral("reset enable_seqscan"), r);
        return out;
    }

    // Two sums of a plain statement, as the statistics give them.
    QString plain(const QString& sums, const QString& from)
    {
        return rows(QStringLiteral("select coalesce(") + sums.section(u',', 0, 0) + QStringLiteral(",0),coalesce(")
                    + sums.section(u',', 1, 1) + QStringLiteral(",0) from ") + from);
    }
};

QString statisticFigures(const std::function<void(double&, double&)>& f)
{
    double n = -1, c = -1;
    f(n, c);
    return QString::number(n, 'g', 15) + u'|' + QString::number(c, 'g', 15);
}

} // namespace stats_code_ends_test
using namespace stats_code_ends_test;

TEST_F(CodeEndsTest, EveryStatisticOfEveryTreeTableReadsThePlainSum)
{
    const QString in = QStringLiteral("ibmaster a,ibdetail b,mtrlist c where a.fid=b.iid and b.mid=c.fid and a.pid=0 and a.brecorded=1");
    const QString ex = QStringLiteral("ebmaster a,ebdetail b,mtrlist c where a.fid=b.eid and b.mid=c.fid and a.pid=0 and a.brecorded=1");
    const QString lines = QStringLiteral("sum(b.qty),sum(b.dprice)");
    int compared = 0;
    for (int k = 0; k < codeEndings().size(); ++k) {
        const QString code = endingNodeCode(k), tree = endingSubtree(k), mids = QStringLiteral("(%1,%2)").arg(200 + k).arg(300 + k);
        const struct {
            const char* name;
            std::function<void(double&, double&)> statistic;
            QString sums;
            QString from;
        } cases[] = {
            {"category opening", [&](double& n, double& c) { dm->GetTypeinitnumcost(n, c, code, 0); },
             QStringLiteral("sum(preqty),sum(precost)"), QStringLiteral("msrglist where mid in ") + mids},
            {"category stock", [&](double& n, double& c) { dm->GetTypeendnumcost(n, c, code, 0); },
             QStringLiteral("sum(qty),sum(cost)"), QStringLiteral("msrglist where mid in ") + mids},
            {"category receipts", [&](double& n, double& c) { dm->GetTypeInnumcost(n, c, code, 0); }, lines,
             in + QStringLiteral(" and c.bid in ") + tree},
            {"category issues", [&](double& n, double& c) { dm->GetTypeexnumcost(n, c, code, 0); }, lines,
             ex + QStringLiteral(" and c.bid in ") + tree},
            {"category by currency", [&](double& n, double& c) { dm->getinnumcostbycid(n, c, code, 1, 0); },
             QStringLiteral("sum(b.qty),sum(b.amount)"), in + QStringLiteral(" and a.cid=1 and c.bid in ") + tree},
            {"category by source", [&](double& n, double& c) { dm->getinnumcostbycf(n, c, code, 60 + k, 0); }, lines,
             in + QStringLiteral(" and a.cfid=%1 and c.bid in ").arg(60 + k) + tree},
            {"category by unit", [&](double& n, double& c) { dm->Getexnumcostbydpt(n, c, code, 80 + k, 0); }, lines,
             ex + QStringLiteral(" and a.dptid=%1 and c.bid in ").arg(80 + k) + tree},
            {"category by project", [&](double& n, double& c) { dm->GetExnumcostbypjt(n, c, code, 60 + k, 0); }, lines,
             ex + QStringLiteral(" and a.pjtid=%1 and c.bid in ").arg(60 + k) + tree},
            {"source", [&](double& n, double& c) { dm->getnumcostbycode(n, c, QStringLiteral("0"), code, 0, 2); }, lines,
             in + QStringLiteral(" and a.cfid in ") + tree},
            {"supplier", [&](double& n, double& c) { dm->getnumcostbycode(n, c, QStringLiteral("0"), code, 0, 3); }, lines,
             in + QStringLiteral(" and a.supid in ") + tree},
            {"unit", [&](double& n, double& c) { dm->getnumcostbycode(n, c, QStringLiteral("0"), code, 0, 4); }, lines,
             ex + QStringLiteral(" and a.dptid in ") + tree},
            {"project", [&](double& n, double& c) { dm->getnumcostbycode(n, c, QStringLiteral("0"), code, 0, 5); }, lines,
             ex + QStringLiteral(" and a.pjtid in ") + tree},
            {"category and supplier", [&](double& n, double& c) { dm->getnumcostbycode(n, c, code, code, 0, 3); }, lines,
             in + QStringLiteral(" and a.supid in %1 and c.bid in %1").arg(tree)},
            {"category and unit", [&](double& n, double& c) { dm->getnumcostbycode(n, c, code, code, 0, 4); }, lines,
             ex + QStringLiteral(" and a.dptid in %1 and c.bid in %1").arg(tree)},
        };
        for (const auto& c : cases) {
            const QString want = plain(c.sums, c.from);
            ASSERT_FALSE(want.startsWith(QStringLiteral("ERROR"))) << want.toStdString();
            EXPECT_NE(want, QStringLiteral("0|0")) << c.name << " " << code.toStdString();
            EXPECT_EQ(statisticFigures(c.statistic), want) << c.name << " of " << code.toStdString();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 14 * codeEndings().size());
}

// The lists of a node's materials that the reports read by the category's code hold the
// materials of its subtree, and of no other node.
TEST_F(CodeEndsTest, ANodesMaterialsAreFoundByItsCode)
{
    for (int k = 0; k < codeEndings().size(); ++k) {
        const DbStatement sql = DbStatement(QStringLiteral("select a.fid from mtrlist a,breedlist b where a.bid=b.fid and "))
                                + dm->codecondition(QStringLiteral("b.code"), endingNodeCode(k)) + DbStatement(QStringLiteral(" order by a.fid"));
        EXPECT_EQ(rows(sql), QStringLiteral("%1\n%2").arg(200 + k).arg(300 + k)) << endingNodeCode(k).toStdString();
        EXPECT_EQ(rows(DbStatement(QStringLiteral("select count(*) from mtrlist where ")) + dm->codecondition(QStringLiteral("code"), endingChildCode(k))),
                  QStringLiteral("1"))
            << endingChildCode(k).toStdString();
    }
}

// A node's materials are found through the code index as a range, whatever the code's last
// character, on both engines (the server is made to take the index: its plan for a few rows is
// a scan).
TEST_F(CodeEndsTest, TheCodeIndexServesANodesRange)
{
    double n = 0, c = 0;
    dm->GetTypeendnumcost(n, c, QStringLiteral("000"), 0);   // the module's connection in the account set
    for (int k = 0; k < codeEndings().size(); ++k) {
        SCOPED_TRACE(endingNodeCode(k).toStdString());
        const DbStatement sql = DbStatement(QStringLiteral("select count(*) from mtrlist b where "))
                                + dm->codecondition(QStringLiteral("b.code"), endingNodeCode(k));
        const QString used = plan(sql.display());
        EXPECT_TRUE(used.contains(dpxtest::onServer() ? QLatin1String("Index Cond: ((code >= ")
                                                      : QLatin1String("INDEX mtrlist$IX_mtrlist_code (code>? AND code<?)")))
            << used.toStdString();
    }
}

// A code of 8 digits has the shape of a date ('00010203', and '20240306', which is a day): compared
// with a code it is a text all the same. The answers are a text's, and the code index serves the
// bounds a statement writes and the range of a node's code, on both engines.
TEST_F(CodeEndsTest, AnEightDigitCodeIsComparedAsAText)
{
    const struct {
        int fid;
        const char* code;
    } materials[] = {{400, "00010202"}, {401, "00010203"}, {402, "0001020301"}, {403, "00010204"}, {404, "20240306"}, {405, "202403061"}};
    for (const auto& m : materials)
        ASSERT_EQ(run(QStringLiteral("insert into mtrlist (fid,bid,code,mname) values (%1,60,'%2','材料%1')")
                          .arg(m.fid)
                          .arg(QLatin1String(m.code))),
                  QString());
    const DbStatement bounds(QStringLiteral("code >= '00010203' and code < '00010204'"));
    const struct {
        DbStatement where;
        const char* fids;
    } cases[] = {
        {bounds, "401\n402"},
        {dm->codecondition(QStringLiteral("code"), QStringLiteral("00010203")), "401\n402"},
        {dm->codecondition(QStringLiteral("code"), QStringLiteral("20240306")), "404\n405"},
        {QStringLiteral("code = '20240306'"), "404"},
        {QStringLiteral("code between '00010202' and '00010203'"), "400\n401"},
        {QStringLiteral("code in ('00010204', '20240306')"), "403\n404"},
        {QStringLiteral("code > '20240306' and fid >= 400"), "405"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(DbStatement(QStringLiteral("select fid from mtrlist where ")) + c.where + DbStatement(QStringLiteral(" order by fid"))),
                  QLatin1String(c.fids))
            << c.where.display().toStdString();
    double n = 0, cost = 0;
    dm->GetTypeendnumcost(n, cost, QStringLiteral("000"), 0);   // the module's connection in the account set
    for (const DbStatement& where : {bounds, dm->codecondition(QStringLiteral("b.code"), QStringLiteral("00010203"))}) {
        SCOPED_TRACE(where.display().toStdString());
        const QString used = plan(QStringLiteral("select count(*) from mtrlist b where ") + where.display());
        if (dpxtest::onServer()) {
            EXPECT_TRUE(used.contains(QLatin1String("Index Cond: ((code >= "))) << used.toStdString();
            EXPECT_TRUE(used.contains(QLatin1String("(code < "))) << used.toStdString();
        } else {
            EXPECT_TRUE(used.contains(QLatin1String("INDEX mtrlist$IX_mtrlist_code (code>? AND code<?)"))) << used.toStdString();
        }
    }
}
