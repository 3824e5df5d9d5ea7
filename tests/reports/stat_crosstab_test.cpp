// The category cross-tabs of the stock-in and stock-out reports (by currency, supplier, material
// source, using unit, project) equal, cell by cell, what they gave when every cell was its own
// statement (getinnumcostbycid, getnumcostbycode of the kind, GetType…numcost for the rows): on
// a generated tree whose codes end in 9, z and 中 and on the sample account set, for the closed
// and the open period. Those statements read the lines of the period each; the report reads them
// once. The custom report (categories against items of any kind) and the reports' item lists
// (the nodes with figures) likewise.
#include "stat_fixture.h"

#include "data/ReportGrid.h"
#include "platform/rtl/Format.h"
#include "reports/StatConsumeReport.h"

#include <QRandomGenerator>

using namespace stattest;

namespace stat_crosstab_test {

struct Report {
    const char* name;
    quint8 kind;   // getcrossfigures's: 1 currency, 2 source, 3 supplier, 4 unit, 5 project
    const char* table;
    void (*fill)(TStringGrid*, const TNodeList&, const TNodeList&, int);
};

const Report kReports[] = {
    {"by currency", 1, "currencyset", fillinbycurrency}, {"by source", 2, "cflist", fillinbysource},
    {"by supplier", 3, "suplist", fillinbysupplier},     {"by unit", 4, "dptlist", fillexbydepartment},
    {"by project", 5, "pjtlist", fillexbyproject},
};

// The grid as the statements of one cell each filled it.
void fillonebyone(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, quint8 kind, int period)
{
    fillcrosstab(
        grid, nodes, items,
        [&](double& num, double& cost, const QString& code) {
            if (kind <= 3)
                rmtDM->GetTypeInnumcost(num, cost, code, period);
            else
                rmtDM->GetTypeexnumcost(num, cost, code, period);
        },
        [&](double& num, double& cost, const QString& code, const tnodelist& item) {
            if (kind == 1)
                rmtDM->getinnumcostbycid(num, cost, code, item.fid, period);
            else
                rmtDM->getnumcostbycode(num, cost, code, item.code, period, kind);
        });
}

QStringList cells(const TStringGrid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.RowCount(); ++r)
        out << grid.Rows(r).join(u'|');
    return out;
}

class CrossTabTest : public StatTest {
protected:
    // Every report of every period from 0 to last, both ways; the number of cells with figures.
    int expectonebyone(int last)
    {
        TNodeList nodes;
        dm->gettreenodelistdef(QStringLiteral("breedlist"), nodes, 0, 3);
        int figures = 0;
        for (const Report& report : kReports) {
            TNodeList items;
            if (report.kind == 1)
                dm->getnodelist(QStringLiteral("currencyset"), items);
            else
                dm->gettreenodelistdef(QString::fromLatin1(report.table), items, 0, 3);
            for (int period = 0; period <= last; ++period) {
                SCOPED_TRACE(std::string(report.name) + " period " + std::to_string(period));
                TStringGrid before, after;
                for (TStringGrid* g : {&before, &after}) {
                    g->SetFixedRows(2);
                    g->SetColCount(3);
                    g->SetRowCount(3);
                }
                int linereads = 0;
                dm->OnSQL = [&](const QString& sql) {
                    if (sql.contains(QLatin1String("ibdetail")) || sql.contains(QLatin1String("ebdetail")))
                        ++linereads;
                };
                fillonebyone(&before, nodes, items, report.kind, period);
                const int old = linereads;
                linereads = 0;
                report.fill(&after, nodes, items, period);
                dm->OnSQL = {};
                EXPECT_EQ(cells(after), cells(before));
                EXPECT_EQ(linereads, 1);
                EXPECT_EQ(old, int(nodes.size() * (items.size() + 1)));
                for (const QString& row : cells(before))
                    figures += row.count(QRegularExpression(QStringLiteral("\\|[-0-9][^|]*")));
            }
        }
        return figures;
    }

    // The item lists of the reports (the nodes of a tree with figures of the kind) against the
    // whole tree kept node by node by its one-statement figures, for every period from 0 to last.
    void expectitemlistsonebyone(int last)
    {
        int kept = 0;
        for (const Report& report : kReports) {
            if (report.kind == 1)
                continue;
            for (const int deep : {1, 3})
                for (int period = 0; period <= last; ++period) {
                    SCOPED_TRACE(std::string(report.name) + " depth " + std::to_string(deep) + " period " + std::to_string(period));
                    const QString table = QString::fromLatin1(report.table);
                    TNodeList all, list;
                    dm->gettreenodelistdef(table, all, 0, deep);
                    QStringList expected;
                    for (const tnodelist& node : all) {
                        double n = 0, c = 0;
                        dm->getnumcostbycode(n, c, QStringLiteral("0"), node.code, period, report.kind);
                        if ((n != 0 || c != 0) && (!node.bparent || node.level == deep))
                            expected << QStringLiteral("%1 %2 %3 %4 %5").arg(node.fid).arg(node.code).arg(node.level).arg(node.count).arg(node.text);
                    }
                    int linereads = 0;
                    dm->OnSQL = [&](const QString& sql) {
                        if (sql.contains(QLatin1String("ibdetail")) || sql.contains(QLatin1String("ebdetail")))
                            ++linereads;
                    };
                    dm->gettreenodelist(table, list, 0, deep, report.kind, 0, period);
                    dm->OnSQL = {};
                    QStringList got;
                    for (const tnodelist& node : list)
                        got << QStringLiteral("%1 %2 %3 %4 %5").arg(node.fid).arg(node.code).arg(node.level).arg(node.count).arg(node.text);
                    EXPECT_EQ(got, expected);
                    EXPECT_EQ(linereads, 1);
                    kept += int(expected.size());
                }
        }
        EXPECT_GT(kept, 4);
    }

    // The custom report of every category against every item of the four kinds, both ways
    // round, for every period from 0 to last, against its cells one statement each.
    void expectconsumeonebyone(int last)
    {
        Tfrmconsumereport form;   // its making empties the lists
        int withfigures = 0;
        show(&form);
        dm->gettreenodelistdef(QStringLiteral("breedlist"), reportbreedlist, 0, 3);
        for (const Report& report : kReports) {
            if (report.kind == 1)
                continue;
            TNodeList items;
            dm->gettreenodelistdef(QString::fromLatin1(report.table), items, 0, 3);
            for (tnodelist& item : items)
                item.billtype = report.kind;
            reportitemlist << items;
        }
        for (const bool breedrows : {true, false})
            for (int period = 0; period <= last; ++period) {
                SCOPED_TRACE(std::string(breedrows ? "categories across" : "items across") + " period " + std::to_string(period));
                reportbreedrows = breedrows;
                const TNodeList& columns = breedrows ? reportbreedlist : reportitemlist;
                const TNodeList& rowlist = breedrows ? reportitemlist : reportbreedlist;
                QStringList expected;
                for (int i = 0; i < rowlist.size(); ++i) {
                    QStringList row{QString::number(i + 1), rowlist[i].text};
                    for (int j = 0; j < columns.size(); ++j) {
                        const tnodelist& breed = breedrows ? columns[j] : rowlist[i];
                        const tnodelist& item = breedrows ? rowlist[i] : columns[j];
                        double num = 0, cost = 0;
                        dm->getnumcostbycode(num, cost, breed.code, item.code, period, item.billtype);
                        row << (num != 0 ? FloatToStr(num) : QString()) << (cost != 0 ? FloatToStr(cost) : QString());
                    }
                    QString text = row.join(u'|');
                    while (text.endsWith(u'|'))
                        text.chop(1);
                    expected << text;
                }
                int linereads = 0;
                dm->OnSQL = [&](const QString& sql) {
                    if (sql.contains(QLatin1String("ibdetail")) || sql.contains(QLatin1String("ebdetail")))
                        ++linereads;
                };
                const int saved = curpid;
                curpid = period;   // the form's period: the open one
                form.calsdata();
                curpid = saved;
                dm->OnSQL = {};
                EXPECT_EQ(gridrows(form.StringGrid1), expected);
                EXPECT_EQ(linereads, 4);   // once for each kind
                for (const QString& row : expected)
                    withfigures += row.count(u'|') > 1;
            }
        EXPECT_GT(withfigures, 4);
    }
};

} // namespace stat_crosstab_test
using namespace stat_crosstab_test;

TEST_F(CrossTabTest, OfAGeneratedTreeEqualsItsStatementsOneByOne)
{
    systype = TSystype::overseas;
    QRandomGenerator random(17);
    const QStringList endings = {QStringLiteral("9"), QStringLiteral("z"), QStringLiteral("中")};
    // Categories 7<e> with children 7<e><f>; items 8<e> with children 8<e><f> in every item tree.
    QList<int> leaves;
    QList<QPair<int, QString>> itemnodes;
    int fid = 40;
    for (const QString& e : endings) {
        const int top = fid++;
        exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                            "values (%1,1,'7%2',1,1,'大类%2',0,0)").arg(top).arg(e));
        for (const char* table : {"cflist", "suplist", "dptlist", "pjtlist"})
            exec(QStringLiteral("insert into %1 (fid,pfid,code,tlevel,bparent,prtname) values (%2,1,'8%3',1,1,'项%3')")
                     .arg(QLatin1String(table)).arg(top).arg(e));
        itemnodes << qMakePair(top, QStringLiteral("8") + e);
        for (const QString& f : endings) {
            const int leaf = fid++;
            exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                                "values (%1,%2,'7%3%4',2,0,'小类%3%4',0,0)").arg(leaf).arg(top).arg(e, f));
            for (const char* table : {"cflist", "suplist", "dptlist", "pjtlist"})
                exec(QStringLiteral("insert into %1 (fid,pfid,code,tlevel,bparent,prtname) values (%2,%3,'8%4%5',2,0,'项%4%5')")
                         .arg(QLatin1String(table)).arg(leaf).arg(top).arg(e, f));
            leaves << leaf;
            itemnodes << qMakePair(leaf, QStringLiteral("8") + e + f);
        }
    }
    QStringList currencies = rows(QStringLiteral("select fid from currencyset order by fid")).split(u'\n');
    const auto figure = [&] { return QString::number(random.bounded(-20000, 200000) / 10000.0, 'f', 4); };
    // A bill's item: mostly a node with its own code, sometimes with another node's code.
    const auto item = [&] {
        const auto node = itemnodes[random.bounded(itemnodes.size())];
        const QString code = random.bounded(5) == 0 ? itemnodes[random.bounded(itemnodes.size())].second : node.second;
        return qMakePair(node.first, code);
    };
    for (int bill = 500; bill < 540; ++bill) {
        const int pid = bill % 2, recorded = bill % 5 != 4 ? 1 : 0;
        const auto a = item(), b = item();
        exec(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,brecorded,cfid,cfcode,supid,supcode) "
                            "values (%1,%2,%3,'G%1',%4,%5,'%6',%7,'%8')")
                 .arg(bill).arg(pid).arg(currencies[bill % currencies.size()]).arg(recorded)
                 .arg(a.first).arg(a.second).arg(b.first).arg(b.second));
        exec(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,brecorded,bcylm,breb,dptcode,pjtcode) "
                            "values (%1,%2,'2024-11-05',%3,%4,'G%1',%5,0,0,'%6','%7')")
                 .arg(bill).arg(pid).arg(a.first).arg(b.first).arg(recorded).arg(a.second, b.second));
    }
    for (int m = 100; m < 140; ++m) {
        const int leaf = leaves[random.bounded(leaves.size())];
        // Most materials carry their category's code; some another category's.
        const int coded = random.bounded(4) == 0 ? leaves[random.bounded(leaves.size())] : leaf;
        exec(QStringLiteral("insert into mtrlist (fid,bid,code,mname,mtype,munit) "
                            "values (%1,%2,(select code from breedlist where fid=%3),'料%1','型','个')")
                 .arg(m).arg(leaf).arg(coded));
        for (int k = random.bounded(5); k > 0; --k) {
            const int bill = 500 + random.bounded(40);
            exec(QStringLiteral("insert into ibdetail (iid,mid,qty,amount,dprice) values (%1,%2,%3,%4,%5)")
                     .arg(bill).arg(m).arg(figure(), figure(), figure()));
            exec(QStringLiteral("insert into ebdetail (eid,mid,qty,dprice) values (%1,%2,%3,%4)")
                     .arg(500 + random.bounded(40)).arg(m).arg(figure(), figure()));
        }
    }
    EXPECT_GT(expectonebyone(1), 200);
    expectconsumeonebyone(1);
    expectitemlistsonebyone(1);
}

TEST_F(CrossTabTest, OfTheSampleEqualsItsStatementsOneByOne)
{
    ASSERT_EQ(newAccountSet(QStringLiteral("smp"), dpxtest::sampleFile()), QString());
    ASSERT_EQ(run(QStringLiteral("Use smp")), QString());
    dbname = QStringLiteral("smp");
    curpid = dm->GetID(QStringLiteral("pid"));
    EXPECT_GT(expectonebyone(curpid), 10);
    expectconsumeonebyone(curpid);
    expectitemlistsonebyone(curpid);
}
