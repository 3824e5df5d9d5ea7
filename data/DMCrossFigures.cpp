// The figures of the category cross-tabs (stock-in by currency, supplier and material source,
// stock-out by using unit and project) for a whole report at once. Cell by cell, each figure was
// a statement over the lines of the period (the lines keep no index by material): here the
// posted lines of the period are read once, grouped by bill and material, and each cell is the
// exact sum of the groups of its categories' materials and its item's bills. Which materials a
// category holds and which bills an item holds are read as the statements of one cell select
// them, from the material list and from the period's bill masters.
#include "DM.h"
#include "DataProcess.h"
#include "ExactSum.h"

#include <QSet>

QString TrmtDM::TCrossFigures::itemkey(quint8 kind, const tnodelist& item)
{
    return kind == 1 ? QString::number(item.fid) : item.code;
}

TrmtDM::TCrossFigures TrmtDM::getcrossfigures(const TNodeList& nodes, const TNodeList& items, quint8 kind,
                                              int periodno)
{
    const bool receipts = kind <= 3;
    const Variant p(periodno);
    const QString masters = receipts ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
    const QString posted = QStringLiteral(" a where a.pid=? and a.brecorded=1");

    // The period's posted lines: bill, material, quantity, the row's amount (dprice) and the
    // cells' (amount for the currencies, else dprice).
    struct Group {
        int bill, mid;
        double qty, rowamount, cellamount;
    };
    QList<Group> groups;
    {
        const QString sql = QStringLiteral("select a.fid,b.mid,sum(b.qty),sum(b.dprice)")
                            + (kind == 1 ? QStringLiteral(",sum(b.amount)") : QString()) + QStringLiteral(" from ") + masters
                            + (receipts ? QStringLiteral(" a,ibdetail b where a.fid=b.iid") : QStringLiteral(" a,ebdetail b where a.fid=b.eid"))
                            + QStringLiteral(" and a.pid=? and a.brecorded=1 group by a.fid,b.mid");
        for (const DbRow& row : fetch(DbStatement(sql, {p}), 0, false).rows) {
            const double amount = doublevalue(row[3]);
            groups << Group{intvalue(row[0]), intvalue(row[1]), doublevalue(row[2]), amount,
                            kind == 1 ? doublevalue(row[4]) : amount};
        }
    }

    // The bills of each item, as a cell's statement selects them.
    const int m = int(items.size());
    QHash<int, QList<int>> billitems;   // bill → the items that hold it
    for (int j = 0; j < m; ++j) {
        DbStatement sql(QStringLiteral("select a.fid from ") + masters + posted, {p});
        if (kind == 1) {
            sql.text += QStringLiteral(" and a.cid =?");
            sql.values << sqlvalue(items[j].fid);
        } else {
            const TItemTerms t = itemterms(kind);
            sql = sql + QStringLiteral(" and ") + prefixstatement(t.column, items[j].code, false)
                + subtreecondition(t.table, items[j].code, t.idcolumn);
        }
        for (const DbRow& row : fetch(sql, 0, false).rows)
            billitems[intvalue(row[0])] << j;
    }

    // Each material's sums: its row pair, and its pair under each item.
    struct Sums {
        ExactSum row[2];
        QList<std::array<ExactSum, 2>> cells;
    };
    QHash<int, Sums> materials;
    for (const Group& g : groups) {
        Sums& s = materials[g.mid];
        if (s.cells.isEmpty())
            s.cells.resize(m);
        s.row[0].add(g.qty);
        s.row[1].add(g.rowamount);
        const auto it = billitems.constFind(g.bill);
        if (it != billitems.constEnd())
            for (int j : *it) {
                s.cells[j][0].add(g.qty);
                s.cells[j][1].add(g.cellamount);
            }
    }

    // Each node's materials, as its statements select them (the code prefix, narrowed to the
    // real subtree where the prefix reaches other nodes); its figures the exact sums of theirs.
    TCrossFigures out;
    QSet<QString> done;
    for (const tnodelist& node : nodes) {
        if (done.contains(node.code))
            continue;
        done.insert(node.code);
        const DbStatement sql = DbStatement(QStringLiteral("select c.fid from mtrlist c where "))
                                + codecondition(QStringLiteral("c.code"), node.code)
                                + subtreecondition(QStringLiteral("breedlist"), node.code, QStringLiteral("c.bid"));
        ExactSum row[2];
        QList<std::array<ExactSum, 2>> cells(m);
        for (const DbRow& r : fetch(sql, 0, false).rows) {
            const auto it = materials.constFind(intvalue(r[0]));
            if (it == materials.constEnd())
                continue;
            for (int i = 0; i < 2; ++i)
                row[i].add(it->row[i].value());
            for (int j = 0; j < m; ++j)
                for (int i = 0; i < 2; ++i)
                    cells[j][i].add(it->cells[j][i].value());
        }
        out.rows.insert(node.code, {row[0].value(), row[1].value()});
        QHash<QString, std::array<double, 2>>& line = out.cells[node.code];
        for (int j = 0; j < m; ++j)
            line.insert(TCrossFigures::itemkey(kind, items[j]), {cells[j][0].value(), cells[j][1].value()});
    }
    return out;
}
