#pragma once
// A random sequence of receipts, returns, issues (to departments and as consumables), reversals
// and re-postings over materials of every price model and turnover materials, with a period
// close every twenty operations, drawn from a seed: the same seed plays the same sequence on
// any account set. After every operation the stock agrees with the ledger, the batches with the
// stock and the turnover tables with each other; reversing every bill of the open period at the
// end brings every table back to its state after the last close.
#include "stock_fixture.h"
#include "DataProcess.h"

#include <algorithm>
#include <random>
#include <vector>

namespace stocktest {


// Opening stock of every material and the price its lines use (fixed for moving-average
// materials, so that reversals restore their average exactly).
struct Opening {
    int mid;
    double price;
};
inline const Opening kOpening[] = {{Rebar, 5}, {Cement, 12}, {Timber, 25}, {Formwork, 30}, {Scaffold, 2}};
inline constexpr double kOpeningQty = 1000;
// The seeds of the sequences the tests play, and how many operations each has.
inline constexpr unsigned kSequenceSeeds[] = {20240305, 7};
inline constexpr int kSequenceOperations = 60;

// Queries that list what breaks an invariant; each must come back empty.
inline const char* const kInvariants[] = {
    // Current stock is the sum of the ledger's moves ...
    "select s.mid from msrglist s where abs(s.qty - (select isnull(sum(iqty),0) - isnull(sum(eqty),0) from imexsrglist l "
    "where l.Mid=s.mid)) > 0.00005 or abs(s.cost - (select isnull(sum(idprice),0) - isnull(sum(edprice),0) from "
    "imexsrglist l where l.Mid=s.mid)) > 0.00005",
    // ... and the balance of its last ledger row, each row's balance the one before plus its move.
    "select s.mid from msrglist s where abs(s.qty - (select l.srgqty from imexsrglist l where l.fid=(select max(fid) "
    "from imexsrglist m where m.Mid=s.mid))) > 0.00005",
    kLedgerChain,
    // Batch-priced and planned-price materials: the batches hold the stock.
    "select s.mid from msrglist s, mtrlist m, breedlist b where s.mid=m.FID and m.bID=b.FID and b.pricemodal in (0,2) "
    "and (abs(s.qty - (select isnull(sum(qty),0) from mrplist r where r.mid=s.mid)) > 0.00005 or abs(s.cost - "
    "(select isnull(sum(dprice),0) from mrplist r where r.mid=s.mid)) > 0.00005)",
    // Turnover materials: total = in store + in use; in store = stock; in use = the departments'
    // rows = the issue rows.
    "select mid from cyldb where abs(qty - srgqty - eqty) > 0.00005 or abs(cost - srgcost - ecost) > 0.00005",
    "select c.mid from cyldb c, msrglist s where c.mid=s.mid and (abs(c.srgqty-s.qty) > 0.00005 or "
    "abs(c.srgcost-s.cost) > 0.00005)",
    "select c.mid from cyldb c where abs(c.eqty - (select isnull(sum(qty),0) from cyldptlist d where d.mid=c.mid)) > "
    "0.00005 or abs(c.ecost - (select isnull(sum(cost),0) from cyldptlist d where d.mid=c.mid)) > 0.00005",
    "select d.mid from cyldptlist d where abs(d.qty - (select isnull(sum(qty),0) from cyldetaillist e where "
    "e.mid=d.mid and e.dptid=d.dptid)) > 0.00005 or abs(d.cost - (select isnull(sum(cost),0) from cyldetaillist e "
    "where e.mid=d.mid and e.dptid=d.dptid)) > 0.00005",
};

// The tables as reversing everything must bring them back; rows that postings created and
// reversals left at zero count as absent.
inline const char* const kRestored[] = {
    "select mid,qty,cost from msrglist order by mid",
    "select mid,maprice from maplist order by mid",
    "select mid,pprice from mpplist order by mid",
    "select mid,qty,cost,srgqty,srgcost,eqty,ecost from cyldb order by mid",
    "select dptid,mid,qty,cost from cyldptlist where qty<>0 or cost<>0 order by dptid,mid",
    "select eid,mid,qty,cost from cyldetaillist order by eid",
    "select fid,mid,qty,dprice,rdprice from mrplist where qty<>0 or dprice<>0 or rdprice<>0 order by fid",
    "select fid from ibmaster where brecorded=1",
    "select fid from ebmaster where brecorded=1",
};

class StockSequence : public StockTest {
protected:
    struct Bill {
        bool in;
        int fid;
        bool audited = false;
        bool closed = false;   // belongs to a closed period: neither audited nor reversed again
        bool carried = false;  // moved on to the next period by the close under way
    };
    struct Receipt {
        int fid, mid;
        double qty, price;
    };

    // Opening stock as the opening-stock import writes it, in one transaction.
    void opening()
    {
        dm->BeginTrans();
        for (const Opening& o : kOpening) {
            const double cost = kOpeningQty * o.price;
            ASSERT_TRUE(dm->imaddimexsrglist(0, 0, o.mid, QStringLiteral("QC"), TDateTime(45352), QStringLiteral("期初"),
                                             QString(), kOpeningQty, o.price, cost, QString()));
            ASSERT_TRUE(dm->addnewstorage(o.mid, kOpeningQty, cost));
            const int model = dm->getpricemodal(o.mid);
            if (model == 1)
                ASSERT_TRUE(dm->addnewavgprice(o.mid, o.price));
            else
                ASSERT_TRUE(dm->addpricelist(0, o.mid, QStringLiteral("QC"), TDateTime(45352), 0, 0, kOpeningQty,
                                             o.price, cost, o.price, cost, 1, 3, 2, QString()));
            if (model == 2) {
                ASSERT_TRUE(dm->addnewplanprice(o.mid, o.price));
            }
            if (dm->getbreedtype(o.mid) == 1) {
                ASSERT_TRUE(dm->addnewcycledatabase(o.mid, kOpeningQty, cost));
            }
        }
        dm->CommitTrans();
    }

    QStringList tables(const char* const* queries, size_t n)
    {
        QStringList out;
        for (size_t i = 0; i < n; ++i)
            out << table(queries[i]);
        return out;
    }

    void checkinvariants(const std::string& where)
    {
        for (const char* q : kInvariants)
            ASSERT_EQ(table(q), QString()) << where << "\n" << q;
    }

    // Whether a posted return of another bill gives back one of the bill's lines.
    bool givenback(const Bill& b)
    {
        return b.in
            && table(QStringLiteral("select count(*) from ibdetail c inner join ibmaster r on c.iid=r.fid inner join "
                                    "ibdetail d on c.idid=d.fid where d.iid=%1 and c.iid<>%1 and r.brecorded=1")
                         .arg(b.fid))
                   != QLatin1String("0");
    }

    // Runs op on bill fid: whether it went through. A posting may only be refused for leaving the
    // books below zero (or a batch above what it received), or, for a reversal, while a posted
    // return gives back one of its lines; a refusal leaves every table as it was.
    bool posted(Op op, int fid, const std::string& where)
    {
        const QStringList before = state();
        messages.clear();
        if (apply(op, fid))
            return true;
        const QString told = messages.value(messages.size() - 1);
        EXPECT_EQ(messages.size(), 1) << where << " " << messages.join(u'\n').toStdString();
        const bool stock = told.startsWith(QStringLiteral("材料“"))
                        && (told.endsWith(QStringLiteral("，票据不能记帐！")) || told.endsWith(QStringLiteral("，票据不能反记帐！")));
        const bool returned = (op == ReverseIn || op == ReverseOut) && told.startsWith(QStringLiteral("本单的材料已由"))
                           && told.endsWith(QStringLiteral("，本单不能反记帐！"));
        EXPECT_TRUE(stock || returned) << where << " " << told.toStdString();
        EXPECT_EQ(state(), before) << where;
        return false;
    }

    const Opening& pick(std::mt19937& rng) { return kOpening[rng() % std::size(kOpening)]; }
    double price(std::mt19937& rng, const Opening& o)
    {
        return dm->getpricemodal(o.mid) == 1 ? o.price : o.price + int(rng() % 5) * 0.25;
    }

    void run(unsigned seed, int operations)
    {
        std::mt19937 rng(seed);
        opening();
        QStringList start = tables(kRestored, std::size(kRestored));
        std::vector<Bill> bills;
        std::vector<Receipt> receipts;   // ordinary receipt lines, for return lines
        int nextin = 1, nextout = 1, nextline = 100;
        // A bill of a later period is dated in it, four days after it starts, as its clerk dates it.
        const auto dated = [&](bool in, int fid, int pid) {
            if (pid > 0)
                exec(QStringLiteral("update %1 set bdate=%2 where fid=%3")
                         .arg(in ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster"))
                         .arg(vartosqlvalue(Variant(TDateTime(45352 + 30.0 * pid + 4))))
                         .arg(fid));
        };
        for (int step = 0; step < operations; ++step) {
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            if (step % 20 == 19) {
                // Close the month: the carry-over rows keep every invariant, the bills so far
                // belong to the closed period, and the new period's bills start from here.
                const double pbdate = 45352 + 30.0 * (step / 20);
                // The close refuses while bills of the period are unposted: the reversed ones
                // are posted again first, and those the books no longer cover wait in the next
                // period, as a clerk would date them again.
                const int before = curpid;
                for (Bill& b : bills) {
                    if (b.closed || b.audited)
                        continue;
                    if (posted(b.in ? PostIn : PostOut, b.fid, where + " before the close")) {
                        b.audited = true;
                        continue;
                    }
                    b.carried = true;
                    exec(QStringLiteral("update %1 set pid=%2 where fid=%3")
                             .arg(b.in ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster"))
                             .arg(before + 1)
                             .arg(b.fid));
                    dated(b.in, b.fid, before + 1);
                }
                if (HasFatalFailure())
                    return;
                checkinvariants(where + " before the close");
                messages.clear();
                ASSERT_TRUE(dm->billbalance(TDateTime(pbdate), TDateTime(pbdate + 29), TDateTime(pbdate + 30)))
                    << where << " " << messages.join(u'\n').toStdString();
                curpid = dm->GetID(QStringLiteral("pid"));
                ASSERT_EQ(curpid, before + 1) << where;
                for (Bill& b : bills) {
                    b.closed = !b.carried;
                    b.carried = false;
                }
                checkinvariants(where + " after the close");
                start = tables(kRestored, std::size(kRestored));
                continue;
            }
            const unsigned r = rng() % 100;
            Bill* bill = nullptr;
            Op op = PostIn;
            if (r < 35 || (r < 50 && receipts.empty())) {
                const int fid = nextin++;
                inhead(fid, curpid);
                dated(true, fid, curpid);
                for (int n = 1 + rng() % 3; n > 0; --n) {
                    const Opening& o = pick(rng);
                    const double qty = 1 + rng() % 20;
                    const double at = price(rng, o);
                    inline_(nextline, fid, o.mid, qty, at);
                    receipts.push_back({nextline++, o.mid, qty, at});
                }
                bills.push_back({true, fid});
            } else if (r < 50) {
                const Receipt& back = receipts[rng() % receipts.size()];
                const int fid = nextin++;
                inhead(fid, curpid);
                dated(true, fid, curpid);
                // A return gives back at the price the line came in at: its share of the line.
                inline_(nextline++, fid, back.mid, -double(1 + rng() % 3), back.price, back.fid);
                bills.push_back({true, fid});
            } else if (r < 80) {
                const int fid = nextout++;
                outhead(fid, rng() % 4 == 0, curpid, 2 + int(rng() % 2));
                dated(false, fid, curpid);
                for (int n = 1 + rng() % 3; n > 0; --n) {
                    const Opening& o = pick(rng);
                    const double qty = 1 + rng() % 10;
                    int rpid = 0;
                    double at = price(rng, o);
                    // A batch-priced line draws on a batch that held its quantity when the bill was
                    // written, as the batch picker offers them, at the batch's price.
                    if (dm->getpricemodal(o.mid) != 1) {
                        const QStringList batch = table(QStringLiteral("select fid,dprice/qty from mrplist where mid=%1 and "
                                                                       "qty>=%2 order by fid")
                                                            .arg(o.mid)
                                                            .arg(qty))
                                                      .section(u'\n', 0, 0)
                                                      .split(u'|');
                        rpid = batch.value(0).toInt();
                        if (rpid > 0)
                            at = roundtodigits(2, batch.value(1).toDouble());
                    }
                    outline(nextline++, fid, o.mid, qty, at, rpid);
                }
                bills.push_back({false, fid});
            } else {
                // Reverse an audited bill, or post again one that was reversed.
                const bool repost = r >= 95;
                std::vector<Bill*> candidates;
                for (Bill& b : bills)
                    if (!b.closed && b.audited != repost)
                        candidates.push_back(&b);
                if (candidates.empty())
                    continue;
                bill = candidates[rng() % candidates.size()];
                op = repost ? (bill->in ? PostIn : PostOut) : (bill->in ? ReverseIn : ReverseOut);
            }
            if (!bill) {
                bill = &bills.back();
                op = bill->in ? PostIn : PostOut;
            }
            // A receipt that a posted return gives back is not reversed before the return.
            const bool kept = (op == ReverseIn || op == ReverseOut) && givenback(*bill);
            const bool ok = posted(op, bill->fid, where);
            if (kept) {
                EXPECT_FALSE(ok) << where;
            }
            if (ok)
                bill->audited = op == PostIn || op == PostOut;
            if (HasFatalFailure())
                return;
            checkinvariants(where);
        }
        // Reverse every audited bill, in random order; a reversal that would take out what later
        // bills have drawn, or whose lines a posted return gives back, waits until they are reversed.
        std::shuffle(bills.begin(), bills.end(), rng);
        for (bool progress = true; progress;) {
            progress = false;
            for (Bill& b : bills)
                if (b.audited && !b.closed && posted(b.in ? ReverseIn : ReverseOut, b.fid, "reversing everything")) {
                    b.audited = false;
                    progress = true;
                }
            if (HasFatalFailure())
                return;
        }
        for (const Bill& b : bills)
            EXPECT_FALSE(b.audited && !b.closed) << (b.in ? "stock-in " : "stock-out ") << b.fid;
        checkinvariants("after reversing everything");
        EXPECT_EQ(tables(kRestored, std::size(kRestored)), start);
    }
};


} // namespace stocktest
