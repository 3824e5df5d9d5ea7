#pragma once
// The sample account set's books: the master data of a small construction project and two
// months of its stock-in and stock-out bills, and the writer that saves the bills the way the bill
// forms save them, audits them through the data module's posting and closes a month the way the
// period-close form does. Every value goes into its statement as a "?".
#include "DM.h"
#include "DataProcess.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Statement.h"
#include "platform/rtl/Currency.h"

#include <QDate>

#include <stdexcept>
#include <vector>

namespace samplebooks {

// An insert of one row into the named columns of table, each value as a "?".
inline DbStatement row(const char* table, const char* columns, QVector<Variant> values)
{
    QString marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return DbStatement(QStringLiteral("insert into ") + QLatin1String(table) + QStringLiteral(" (") + QLatin1String(columns)
                           + QStringLiteral(") values (") + marks + u')',   // sql-values: marks
                       std::move(values));
}

inline DbStatement setting(const char* name, int value)
{
    return DbStatement(QStringLiteral("update systemset set ivalue=? where name=?"), {value, name});
}

// The last key handed out of a key of the IDlist.
inline DbStatement lastid(const char* name, int id)
{
    return DbStatement(QStringLiteral("update IDlist set ID=? where IDname=?"), {id, name});
}

// The root of a tree table becomes a parent.
inline DbStatement rootparent(const char* table)
{
    return DbStatement(QStringLiteral("update ") + QLatin1String(table) + QStringLiteral(" set bparent=? where fid=?"), {1, 1});
}

// A user sharing the administrator's starting password.
inline DbStatement user(const char* name)
{
    return DbStatement(QStringLiteral("insert into userpw (Uname,Password,isadmin,visibled) select ?,Password,0,1 from userpw "
                                      "where Uname=?"),
                       {name, "admin"});
}

inline const char* const kBreed = "fid,pfid,code,tlevel,bparent,prtname,remark,pricemodal,breedtype,adminrate";
inline const char* const kMaterial = "fid,bid,code,mname,mtype,munit,remark";
inline const char* const kNode = "fid,pfid,code,tlevel,bparent,prtname,visibled,expanded,ischecked";

inline const QList<DbStatement>& masterdata()
{
    static const QList<DbStatement> list = {
        // Account-set parameters: a domestic account set, prices and amounts to two decimals, and
        // receipts with a unit price and an amount per line (the bills below are written so).
        setting("systype", 0),
        setting("imbilltype", 0),
        setting("monthid", 10),
        row("currencyset", "cryname,tobalance,isbalance,visibled", {"人民币", 1, 1, 1}),
        // Material categories: price lots, moving average, planned price, turnover materials.
        rootparent("breedlist"),
        row("breedlist", kBreed, {2, 1, "000002", 1, 0, "钢材", "按批次计价", 0, 0, 0}),
        row("breedlist", kBreed, {3, 1, "000003", 1, 0, "水泥", "移动平均", 1, 0, 0}),
        row("breedlist", kBreed, {4, 1, "000004", 1, 0, "砂石", "移动平均", 1, 0, 0}),
        row("breedlist", kBreed, {5, 1, "000005", 1, 0, "木材", "计划价", 2, 0, 0}),
        row("breedlist", kBreed, {6, 1, "000006", 1, 0, "周转材料", "脚手架", 0, 1, 0}),
        lastid("BID", 6),
        row("mtrlist", kMaterial, {1, 2, "000002", "螺纹钢", "HRB400 Φ20", "吨", ""}),
        row("mtrlist", kMaterial, {2, 2, "000002", "盘圆", "HPB300 Φ8", "吨", ""}),
        row("mtrlist", kMaterial, {3, 3, "000003", "普通硅酸盐水泥", "P.O42.5", "吨", ""}),
        row("mtrlist", kMaterial, {4, 4, "000004", "中砂", "", "立方米", ""}),
        row("mtrlist", kMaterial, {5, 4, "000004", "碎石", "5-31.5", "立方米", ""}),
        row("mtrlist", kMaterial, {6, 5, "000005", "方木", "50*100", "立方米", ""}),
        row("mtrlist", kMaterial, {7, 5, "000005", "木胶板", "1830*915*15", "张", ""}),
        row("mtrlist", kMaterial, {8, 6, "000006", "钢管", "Φ48*3.5", "米", ""}),
        row("mtrlist", kMaterial, {9, 6, "000006", "扣件", "直角", "个", ""}),
        lastid("MID", 9),
        // Using units, projects, suppliers.
        rootparent("dptlist"),
        row("dptlist", kNode, {2, 1, "000002", 1, 1, "项目经理部", 1, 0, 0}),
        row("dptlist", kNode, {3, 2, "000002003", 2, 0, "钢筋班", 1, 0, 0}),
        row("dptlist", kNode, {4, 2, "000002004", 2, 0, "木工班", 1, 0, 0}),
        row("dptlist", kNode, {5, 1, "000005", 1, 0, "土建分包队", 1, 0, 0}),
        lastid("DLID", 5),
        rootparent("pjtlist"),
        row("pjtlist", kNode, {2, 1, "000002", 1, 0, "1号住宅楼", 1, 0, 0}),
        row("pjtlist", kNode, {3, 1, "000003", 1, 0, "2号住宅楼", 1, 0, 0}),
        row("pjtlist", kNode, {4, 1, "000004", 1, 0, "地下车库", 1, 0, 0}),
        lastid("PLID", 4),
        rootparent("suplist"),
        row("suplist", kNode, {2, 1, "000002", 1, 0, "华北钢铁贸易公司", 1, 0, 0}),
        row("suplist", kNode, {3, 1, "000003", 1, 0, "冀东水泥经销部", 1, 0, 0}),
        row("suplist", kNode, {4, 1, "000004", 1, 0, "城南建材市场", 1, 0, 0}),
        row("suplist", kNode, {5, 1, "000005", 1, 0, "鑫达木业", 1, 0, 0}),
        lastid("SUPID", 5),
        // Persons and users (the users share the administrator's starting password).
        row("emylist", "emyname,tel,remark,visibled", {"张建国", "13800000001", "材料员", 1}),
        row("emylist", "emyname,tel,remark,visibled", {"李明", "13800000002", "保管员", 1}),
        row("emylist", "emyname,tel,remark,visibled", {"王芳", "13800000003", "统计", 1}),
        user("张建国"),
        user("李明"),
        // Bill categories and their number pool.
        row("billtype", "TypeName,code,ibnum,ebnum", {"主材", "A3", 1, 1}),
        row("billtype", "TypeName,code,ibnum,ebnum", {"地材", "A4", 1, 1}),
        lastid("SCID", 4),
    };
    return list;
}

struct Line {
    int mid;
    double qty;
    double price; // receipts only: the unit price on the invoice
};

struct Bill {
    bool in;
    const char* date;
    int party;   // receipts: supplier; issues: using unit
    int second;  // receipts: material source; issues: project
    std::vector<Line> lines;
    bool audit = true;
};

// The bill category of every bill of the sample (主材).
inline const char* const kCategory = "A3";

inline const char* const kPartyCodes[] = {"", "000", "000002", "000003", "000004", "000005"};

// Two months of a building site: October is closed, November is open with a bill of each kind
// still waiting for its audit.
inline const std::vector<Bill>& bills()
{
    static const std::vector<Bill> list = {
        {true, "2024-10-03", 2, 3, {{1, 25, 4150}, {2, 8, 4080}}},
        {true, "2024-10-05", 3, 3, {{3, 120, 420}}},
        {true, "2024-10-08", 4, 3, {{4, 300, 95}, {5, 260, 88}}},
        {false, "2024-10-09", 3, 2, {{1, 18, 0}, {2, 5, 0}}},
        {true, "2024-10-10", 5, 3, {{6, 40, 2200}, {7, 600, 62}}},
        {false, "2024-10-11", 5, 2, {{3, 90, 0}, {4, 200, 0}, {5, 180, 0}}},
        {true, "2024-10-12", 2, 2, {{1, 30, 4120}}},
        {false, "2024-10-14", 4, 3, {{6, 25, 0}, {7, 350, 0}}},
        {true, "2024-10-15", 4, 3, {{8, 6000, 16.5}, {9, 8000, 5.8}}},
        {false, "2024-10-18", 5, 2, {{8, 3500, 0}, {9, 5000, 0}}},
        {true, "2024-10-20", 3, 3, {{3, 80, 435}}},
        {false, "2024-10-22", 3, 3, {{1, 20, 0}}},
        {false, "2024-10-24", 5, 4, {{3, 70, 0}, {5, 50, 0}}},
        {true, "2024-10-25", 4, 3, {{4, 150, 98}}},
        {false, "2024-10-28", 2, 4, {{8, 1000, 0}}},
        // the close of October runs here
        {true, "2024-11-02", 2, 3, {{1, 20, 4200}, {2, 6, 4100}}},
        {false, "2024-11-04", 3, 2, {{1, 15, 0}, {2, 6, 0}}},
        {true, "2024-11-06", 3, 3, {{3, 100, 440}}},
        {false, "2024-11-08", 5, 3, {{3, 110, 0}, {4, 150, 0}}},
        {true, "2024-11-09", 5, 3, {{6, 20, 2250}}},
        {false, "2024-11-12", 4, 3, {{6, 20, 0}, {7, 200, 0}}},
        {true, "2024-11-15", 4, 3, {{9, 3000, 5.9}}},
        {false, "2024-11-16", 5, 4, {{9, 2000, 0}, {8, 1500, 0}}},
        {true, "2024-11-20", 4, 3, {{4, 200, 100}}},
        {false, "2024-11-21", 5, 2, {{5, 25, 0}}},
        {true, "2024-11-26", 2, 3, {{1, 10, 4180}}, false},
        {false, "2024-11-27", 3, 4, {{1, 5, 0}}, false},
    };
    return list;
}

[[noreturn]] inline void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Writes bills into the account set open on con as the bill forms save them (numbered from the
// pool, the prices of issues taken from the moving average or the oldest price lot that holds
// them), and audits and closes through the data module, logged in by the caller.
class SampleBooks {
public:
    explicit SampleBooks(TADOConnection& con) : m_con(con) {}

    void exec(const DbStatement& statement)
    {
        TADOQuery q(&m_con);
        q.SetStatement(statement);
        q.ExecSQL();
    }

    Variant value(const DbStatement& statement)
    {
        TADOQuery q(&m_con);
        q.SetStatement(statement);
        q.Open();
        if (q.IsEmpty())
            return Variant::Null();
        q.First();
        return q.Fields()[0]->Value();
    }

    static double money(double v) { return roundtodigits(2, v); }
    // A quantity, price or amount of a bill line as the bill's dataset holds it: exact to the
    // four decimals of its column, whatever its digits.
    static Variant figure(double v) { return Variant(Currency::FromDouble(v)); }
    static Variant code(int node) { return Variant(kPartyCodes[node]); }

    // The bill's number taken from the pool of its category and direction, as the bill form takes
    // it when the clerk picks the category: the lowest free slot (the pool grows by a block when
    // none is free), the number the category's start number plus the slot less one.
    struct Number {
        QString billnum;
        int slot;
        QString column;
    };
    static Number reserve(TrmtDM& dm, bool in)
    {
        const QString code = QString::fromLatin1(kCategory);
        Number n;
        n.column = (in ? QStringLiteral("im") : QStringLiteral("ex")) + code;
        n.slot = dm.getbillcodeid(n.column);
        if (n.slot == 0 && dm.Addnewcodeidline(n.column))
            n.slot = dm.getbillcodeid(n.column);
        if (n.slot == 0)
            fail(QStringLiteral("no bill number in the pool"));
        const int start = dm.getbillcodebnum(code, !in);
        n.billnum = QStringLiteral("主材 %1-%2").arg(monthid).arg(start + n.slot - 1);
        return n;
    }

    void save(TrmtDM& dm, const Bill& b)
    {
        const Variant date(b.date);
        const Number number = reserve(dm, b.in);
        const QString billnum = number.billnum;
        if (b.in) {
            const int fid = dm.GetnewID(QStringLiteral("IID"));
            exec(DbStatement(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,ckid,lister,assessor,"
                                            "dirctor,remark,brecorded,breverse,bcodeid,bcode,cfcode,supcode) values (?,?,1,?,?,"
                                            "?,?,0,?,'',?,'',0,0,?,?,?,?)"),
                             {fid, curpid, billnum, date, b.second, b.party, "张建国", "李明", number.slot, number.column,
                              code(b.second), code(b.party)}));
            for (const Line& l : b.lines) {
                const Variant price = figure(l.price), amount = figure(money(l.qty * l.price));
                exec(DbStatement(QStringLiteral("insert into ibdetail (iid,pfid,idid,mid,qty,rprice,amount,rsprice,rdprice,"
                                                "sprice,dprice,remark) values (?,0,0,?,?,?,?,?,?,?,?,'')"),
                                 {fid, l.mid, figure(l.qty), price, amount, price, amount, price, amount}));
            }
            m_pending.append({true, fid, b.audit});
            return;
        }
        const int fid = dm.GetnewID(QStringLiteral("EID"));
        const Variant dptcode = value(DbStatement(QStringLiteral("select code from dptlist where fid=?"), {b.party}));
        exec(DbStatement(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,rcid,lister,assessor,dirctor,"
                                        "remark,brecorded,breverse,bcodeid,bcode,bcylm,breb,dptcode,pjtcode) values (?,?,?,?,?,"
                                        "?,0,?,'',?,'',0,0,?,?,0,0,?,?)"),
                         {fid, curpid, date, b.party, b.second, billnum, "李明", "张建国", number.slot, number.column,
                          dptcode.ToString(), code(b.second)}));
        for (const Line& l : b.lines) {
            const int model = dm.getpricemodal(l.mid);
            int rpid = 0;
            double price = 0;
            int cfid = 3;
            int supid = 0;
            if (model == 1) {
                price = value(DbStatement(QStringLiteral("select maprice from maplist where mid=?"), {l.mid})).ToDouble();
            } else {
                // The oldest price lot that still holds the quantity, as the lot picker offers it.
                TADOQuery q(&m_con);
                q.SetStatement(DbStatement(QStringLiteral("select fid,sprice,cfid,supid from mrplist where mid=? and qty>=? "
                                                          "order by fid"),
                                           {l.mid, l.qty}));
                q.Open();
                if (q.IsEmpty())
                    fail(QStringLiteral("no price lot for material %1").arg(l.mid));
                q.First();
                rpid = q.FieldByName(QStringLiteral("fid"))->AsInteger();
                price = q.FieldByName(QStringLiteral("sprice"))->AsFloat();
                cfid = q.FieldByName(QStringLiteral("cfid"))->AsInteger();
                supid = q.FieldByName(QStringLiteral("supid"))->AsInteger();
            }
            const Variant sprice = figure(price), amount = figure(money(l.qty * price));
            exec(DbStatement(QStringLiteral("insert into ebdetail (eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,"
                                            "cid,cfid,supid) values (?,?,0,?,?,?,?,?,?,'',1,?,?)"),
                             {fid, rpid, l.mid, figure(l.qty), sprice, amount, sprice, amount, cfid, supid}));
            // A saved bill holds the lots it draws until it is audited, as the bill's save does.
            if (rpid != 0 && !b.audit)
                exec(DbStatement(QStringLiteral("update mrplist set block=1 where fid=?"), {rpid}));
        }
        m_pending.append({false, fid, b.audit});
    }

    // Audits the saved bill with the datasets the bill form loads from the bill views.
    void audit(TrmtDM& dm)
    {
        for (const Pending& p : m_pending) {
            if (!p.audit)
                continue;
            TClientDataSet head, lines;
            head.SetData(dm.gettabledata(p.in ? QStringLiteral("vibmaster") : QStringLiteral("vebmaster"),
                                         QStringLiteral("fid"), DbStatement(QStringLiteral("fid=?"), {p.fid}), 20));
            lines.SetData(dm.gettabledata(p.in ? QStringLiteral("vibdetail") : QStringLiteral("vebdetail"),
                                          QStringLiteral("fid"),
                                          DbStatement(p.in ? QStringLiteral("iid=?") : QStringLiteral("eid=?"), {p.fid}), 20));
            const bool ok = (p.in ? dm.imbillrecord(&head, &lines) : dm.exbillrecord(&head, &lines)).orraise();
            if (!ok)
                fail(QStringLiteral("the audit of %1 bill %2 failed").arg(p.in ? "stock-in" : "stock-out").arg(p.fid));
        }
        m_pending.clear();
    }

    // The period-close form: the open period's start from currentpid (the books' first day before
    // the first close), the close, the next month.
    void closeperiod(TrmtDM& dm, const QDate& first, const QDate& last)
    {
        TClientDataSet cdstemp;
        cdstemp.SetData(dm.gettabledata(QStringLiteral("currentpid"), QStringLiteral("periodid"), DbStatement(QStringLiteral("periodid>0")), 20));
        cdstemp.First();
        const TDateTime pbdate = cdstemp.IsEmpty() ? TDateTime(double(QDate(1899, 12, 30).daysTo(first)))
                                                   : cdstemp.FieldByName(QStringLiteral("crtdate"))->AsDateTime();
        const TDateTime pedate(double(QDate(1899, 12, 30).daysTo(last)));
        if (!dm.billbalance(pbdate, pedate, TDateTime(pedate.Value + 1)))
            fail(QStringLiteral("the period close failed"));
        monthid = monthid + 1;
        if (monthid == 13)
            monthid = 1;
        dm.setsystemid(QStringLiteral("monthid"), monthid);
    }

private:
    struct Pending {
        bool in;
        int fid;
        bool audit;
    };
    TADOConnection& m_con;
    QList<Pending> m_pending;
};


} // namespace samplebooks
