// The stock ledger primitives of the data module: one statement each on the ledger, the
// stock, the price batches, the average and planned prices, the turnover tables and the
// bill heads. Adding and subtracting steps read the current values first (one SELECT per
// column) and write the result back; they rely on the caller's transaction.
// Each statement text is put together in one piece.
#define QT_USE_QSTRINGBUILDER
#include "DM.h"
#include "PostingLookups.h"
#include "StockSql.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/EngineExchanges.h"
#include "platform/rtl/Format.h"
#include <QRegularExpression>
#include <cmath>

using stocksql::numbertext;
using stocksql::quotedvalue;
using stocksql::value;

namespace {

// What a read of a stock column (numeric, four decimals) on the embedded engine gives back
// after a write of the value: the same four decimals, when the value's text has at most four
// and the value is well inside the exact range of a double scaled by 10,000 (the engine keeps
// the nearest double of the text, and a read rounds it to four decimals). False when that is
// not certain: the caller then reads the row.
bool storedvalue(double value, double& out)
{
    if (!(std::abs(value) < 1e11))
        return false;
    const stocksql::NumberText t = numbertext(value);
    int i = t.size > 0 && t.text[0] == u'-' ? 1 : 0;
    const int first = i;
    while (i < t.size && t.text[i] >= u'0' && t.text[i] <= u'9')
        ++i;
    if (i == first)
        return false;
    if (i < t.size) {
        if (t.text[i] != u'.')
            return false;
        const int point = i++;
        while (i < t.size && t.text[i] >= u'0' && t.text[i] <= u'9')
            ++i;
        if (i != t.size || i - point - 1 < 1 || i - point - 1 > 4)
            return false;
    }
    Currency c;
    if (!TryStrToCurr(t, c))
        return false;
    out = doublevalue(Variant(c));
    return true;
}

// The quantity and cost of the material's stock row (zeros when it has none), in one read;
// none when the posting's last statement set them in the row.
std::pair<double, double> stock(TrmtDM& dm, PostingLookups* lookups, int materialid, bool* found = nullptr)
{
    static const QString table = QStringLiteral("msrglist");
    if (const PostingLookups::Written* w = lookups ? lookups->written(table, materialid) : nullptr) {
        std::pair<double, double> v;
        if (storedvalue(w->a, v.first) && storedvalue(w->b, v.second)) {
            if (found)
                *found = true;
            return v;
        }
    }
    const TrmtDM::TableValues v = dm.gettablevalues(QStringLiteral("msrglist"), {QStringLiteral("mid")}, {materialid},
                                                {QStringLiteral("qty"), QStringLiteral("cost")}, found);
    return {v[0], v[1]};
}

// The stock row that an update of an existing row has just set, kept for the posting's next
// lookups as the engine holds it now: what a read of the row would give, without the read.
// A server keeps the values exactly when their text has at most four decimals (the column's
// scale); others are read back.
void keepstock(PostingLookups* lookups, TADOConnection& con, const DbExchanges* server, int materialid, double qty,
               double cost)
{
    if (!lookups || !con.Connected())
        return;
    if (!server) {
        // On the embedded engine the values stay as the statement gave them until the next
        // statement: the stock lookup that follows at once finds them (see stock).
        lookups->wrote(QStringLiteral("msrglist"), materialid, qty, cost);
        return;
    }
    static const QRegularExpression exact(QStringLiteral("^-?\\d{1,14}(\\.\\d{1,4})?$"));
    DbResult r;
    r.hasResultSet = true;
    DbRow row;
    DbColumn key;
    key.name = QStringLiteral("mid");
    key.type = DbColumnType::Integer;
    r.columns << key;
    row << Variant(materialid);
    for (const auto& [name, value] : {std::pair{QStringLiteral("qty"), qty}, std::pair{QStringLiteral("cost"), cost}}) {
        const QString text = numbertext(value);
        Currency c;
        if (!exact.match(text).hasMatch() || !TryStrToCurr(text, c))
            return;
        DbColumn column;
        column.name = name;
        column.type = DbColumnType::Bcd;
        r.columns << column;
        row << Variant(c);
    }
    r.rows << row;
    lookups->take(QStringLiteral("msrglist"), {QStringLiteral("mid")}, {materialid}, std::move(r));
}

// The one row of a table as the posting had kept it before a write of it; count -1 when it kept
// nothing of those keys, 0 when it knew there was no row.
struct KeptRow {
    int count = -1;
    const PostingColumns* columns = nullptr;   // of the row, when count is 1
    DbRow row;
};

KeptRow keptrow(const PostingRows* rows)
{
    if (!rows || rows->count < 0 || rows->count > 1)
        return {};
    if (rows->count == 0)
        return {0, nullptr, {}};
    if (!rows->columns || !rows->row || rows->row->size() < rows->columns->size())
        return {};
    return {1, rows->columns, *rows->row};
}

// A column of a row the posting keeps after writing it: a value the write gave (a number, as a
// double or as its text) or one kept from before.
struct KeptColumn {
    QString name;
    Variant value;
    bool written = true;
};

// The one row of table whose keyfields hold keys, as the server holds it after the posting's
// write, kept for the posting's next lookups as keepstock keeps a stock row: a posting names one
// material on many lines, and each line then finds the row here rather than reading it from the
// server. columns: the key fields first, in their order. A number written is kept exactly when
// its text has at most four decimals (the columns' scale); another is left out, and a lookup of
// it reads the row. The embedded engine keeps nothing here.
void keeprow(PostingLookups* lookups, TADOConnection& con, const DbExchanges* server, const QString& table,
             std::initializer_list<QString> keyfields, std::initializer_list<int> keys, const QList<KeptColumn>& columns)
{
    if (!lookups || !server || !con.Connected() || columns.size() < qsizetype(keyfields.size()))
        return;
    for (qsizetype i = 0; i < qsizetype(keyfields.size()); ++i)
        if (columns[i].name.compare(keyfields.begin()[i], Qt::CaseInsensitive) != 0)
            return;
    static const QRegularExpression exact(QStringLiteral("^-?\\d{1,14}(\\.\\d{1,4})?$"));
    DbResult r;
    r.hasResultSet = true;
    DbRow row;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const KeptColumn& k = columns[i];
        Variant value = k.value;
        if (k.written && i >= qsizetype(keyfields.size())) {
            QString text;
            if (k.value.Type() == VarType::Double)
                text = numbertext(k.value.AsDoubleRaw());
            else if (k.value.Type() == VarType::String)
                text = k.value.AsStringView().toString();
            Currency c;
            if (text.isEmpty() || !exact.match(text).hasMatch() || !TryStrToCurr(text, c))
                continue;
            value = Variant(c);
        }
        DbColumn column;
        column.name = k.name;
        r.columns << column;
        row << value;
    }
    r.rows << row;
    lookups->take(table, keyfields, QList<int>(keys), std::move(r));
}

// keeprow of the row an update of the row kept as before has just set: set names the columns
// it gave the first of values; the rest of the row is as before (a column not kept before stays
// unkept).
void keepupdated(PostingLookups* lookups, TADOConnection& con, const DbExchanges* server, const QString& table,
                 std::initializer_list<QString> keyfields, std::initializer_list<int> keys, const KeptRow& before,
                 std::initializer_list<QString> set, const QVector<Variant>& values)
{
    if (!lookups || !server || before.count != 1 || set.size() == 0 || qsizetype(set.size()) > values.size())
        return;
    QList<KeptColumn> columns;
    for (qsizetype i = 0; i < before.columns->size(); ++i) {
        const QStringView name = before.columns->name(i);
        KeptColumn k{name.toString(), before.row[i], false};
        for (qsizetype c = 0; c < qsizetype(set.size()); ++c)
            if (name.compare(set.begin()[c], Qt::CaseInsensitive) == 0)
                k = KeptColumn{k.name, values[c], true};
        columns << k;
    }
    keeprow(lookups, con, server, table, keyfields, keys, columns);
}

} // namespace

// ----- ledger rows -----

namespace {

// A ledger row of a bill line moving qty of a material, at unit price and amount as given, and
// the stock it leaves (stockqty, stockcost); sql names the columns of the move's side.
bool ledgerrow(TrmtDM& dm, const QString& sql, int materialid, int periodid, int detailid, TDateTime billdate,
               const QString& billnum, const QString& comment, const QString& dptprj, double qty, double price,
               double cost, double stockqty, double stockcost, const QString& remark)
{
    return dm.execwrite(PostingVerb::Insert, QStringLiteral("imexsrglist"),
                        DbStatement(sql, {value(materialid), value(periodid), value(detailid), quotedvalue(billdate),
                                          quotedvalue(billnum), quotedvalue(comment), quotedvalue(dptprj), value(qty),
                                          value(price), value(cost), value(stockqty), value(stockcost), quotedvalue(remark)}));
}

} // namespace

bool TrmtDM::imaddimexsrglist(int periodid, int imdetailid, int materialid, const QString& billnum,
                              TDateTime billdate, const QString& comment, const QString& dptprj, double imqty,
                              double imprice, double imcost, const QString& remark)
{
    const auto [qty, cost] = stock(*this, m_lookups.get(), materialid);
    static const QString sql = QStringLiteral("insert into imexsrglist (mid,pid,iid,bdate,bnum,comment,dptprj,iqty,isprice,"
                                              "idprice,srgqty,srgcost,remark) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return ledgerrow(*this, sql, materialid, periodid, imdetailid, billdate, billnum, comment, dptprj, imqty, imprice,
                     imcost, qty + imqty, cost + imcost, remark);
}

bool TrmtDM::exaddimexsrglist(int periodid, int exdetailid, int materialid, const QString& billnum,
                              TDateTime billdate, const QString& comment, const QString& dptprj, double exqty,
                              double exprice, double excost, const QString& remark)
{
    const auto [qty, cost] = stock(*this, m_lookups.get(), materialid);
    static const QString sql = QStringLiteral("insert into imexsrglist (mid,pid,eid,bdate,bnum,comment,dptprj,eqty,esprice,"
                                              "edprice,srgqty,srgcost,remark) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return ledgerrow(*this, sql, materialid, periodid, exdetailid, billdate, billnum, comment, dptprj, exqty, exprice,
                     excost, qty - exqty, cost - excost, remark);
}

bool TrmtDM::imdelimexsrglist(int imdetialid)
{
    static const QString sql = QStringLiteral("delete imexsrglist where iid=?");
    return execwrite(PostingVerb::Delete, QStringLiteral("imexsrglist"), DbStatement(sql, {value(imdetialid)}));
}

bool TrmtDM::exdelimexsrglist(int imdetialid)
{
    static const QString sql = QStringLiteral("delete imexsrglist where eid=?");
    return execwrite(PostingVerb::Delete, QStringLiteral("imexsrglist"), DbStatement(sql, {value(imdetialid)}));
}

// The ledger has no column rid: this statement fails and returns False.
bool TrmtDM::redelimexsrglist(int imdetialid)
{
    static const QString sql = QStringLiteral("delete imexsrglist where rid=?");
    return execwrite(PostingVerb::Delete, QStringLiteral("imexsrglist"), DbStatement(sql, {value(imdetialid)}));
}

bool TrmtDM::writekeyedrow(const QString& table, std::initializer_list<QString> keyfields, std::initializer_list<int> keys,
                           const QString& bykeys, const QString& byfid, QVector<Variant> values, Variant (*fidvalue)(int),
                           std::initializer_list<QString> set)
{
    const int fid = postedfid(table, keyfields, keys);
    const KeptRow before = m_heldserver && set.size() > 0 ? keptrow(postedrows(table, keyfields, keys)) : KeptRow{};
    if (!fid) {
        if (!execwrite(PostingVerb::Update, table, keyfields, keys, DbStatement(bykeys, values)))
            return false;
    } else {
        values.resize(values.size() - qsizetype(keys.size()) + 1);
        values.last() = fidvalue(fid);
        if (!execwrite(PostingVerb::Update, table, keyfields, keys, DbStatement(byfid, values)))
            return false;
    }
    keepupdated(m_lookups.get(), *ADOCon, m_heldserver, table, keyfields, keys, before, set, values);
    return true;
}

// ----- stock -----

bool TrmtDM::addnewstorage(int materialid, double quantity, double cost)
{
    const KeptRow before = m_heldserver ? keptrow(postedrows(QStringLiteral("msrglist"), {QStringLiteral("mid")}, {materialid}))
                                        : KeptRow{};
    static const QString sql = QStringLiteral("insert into msrglist (mid,qty,cost) values (?,?,?)");
    if (!execwrite(PostingVerb::Insert, QStringLiteral("msrglist"), {QStringLiteral("mid")}, {materialid},
                   DbStatement(sql, {value(materialid), value(quantity), value(cost)})))
        return false;
    if (before.count == 0)
        keeprow(m_lookups.get(), *ADOCon, m_heldserver, QStringLiteral("msrglist"), {QStringLiteral("mid")}, {materialid},
                {{QStringLiteral("mid"), materialid}, {QStringLiteral("qty"), quantity}, {QStringLiteral("cost"), cost}});
    return true;
}

namespace {

bool storageupdate(TrmtDM& dm, int materialid, double qty, double cost)
{
    static const QString sql = QStringLiteral("update msrglist set qty=?,cost=? where mid=?");
    return dm.execwrite(PostingVerb::Update, QStringLiteral("msrglist"), {QStringLiteral("mid")}, {materialid},
                        DbStatement(sql, {value(qty), value(cost), value(materialid)}));
}

} // namespace

bool TrmtDM::imaddstorage(int materialid, double quantity, double cost)
{
    bool found = false;
    const auto [q, c] = stock(*this, m_lookups.get(), materialid, &found);
    if (!storageupdate(*this, materialid, q + quantity, c + cost))
        return false;
    if (found)
        keepstock(m_lookups.get(), *ADOCon, m_heldserver, materialid, q + quantity, c + cost);
    return true;
}

bool TrmtDM::exaddstorage(int materialid, double quantity, double cost)
{
    bool found = false;
    const auto [q, c] = stock(*this, m_lookups.get(), materialid, &found);
    if (!storageupdate(*this, materialid, q - quantity, c - cost))
        return false;
    if (found)
        keepstock(m_lookups.get(), *ADOCon, m_heldserver, materialid, q - quantity, c - cost);
    return true;
}

bool TrmtDM::readdstorage(int materialid, double quantity, double cost)
{
    return imaddstorage(materialid, quantity, cost);
}

// ----- price batches -----

bool TrmtDM::addpricelist(int pid, int materialid, const QString& billnum, TDateTime billdate, int iiD, int eid,
                          double qty, double rsprice, double rdprice, double sprice, double dprice, int cid, int cfid,
                          int supid, const QString& remark)
{
    writesrows(QStringLiteral("mrplist"), {QStringLiteral("iid")}, {iiD});
    static const QString sql = QStringLiteral("insert into mrplist (pid,mid,bdate,bnum,iid,eid,orgqty,orgrdprice,orgdprice,"
                                              "qty,sprice,dprice,rsprice,rdprice,cid,cfid,supid,remark) values "
                                              "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const Variant q = quotedvalue(qty), rd = quotedvalue(rdprice), d = quotedvalue(dprice);
    return execwrite(PostingVerb::Insert, QStringLiteral("mrplist"), {QStringLiteral("eid")}, {eid},
                     DbStatement(sql, {quotedvalue(pid), value(materialid), quotedvalue(billdate), quotedvalue(billnum),
                                       quotedvalue(iiD), quotedvalue(eid), q, rd, d, q, quotedvalue(sprice), d,
                                       quotedvalue(rsprice), rd, quotedvalue(cid), quotedvalue(cfid), quotedvalue(supid),
                                       quotedvalue(remark)}));
}

bool TrmtDM::expricelist(int pricelistID, double Qty, double rdprice, double dprice)
{
    const stocksql::Batch b = stocksql::readbatch(*this, QStringLiteral("fid"), pricelistID);
    const double q = b.qty, d = b.dprice, rd = b.rdprice;
    const KeptRow before = m_heldserver ? keptrow(postedrows(QStringLiteral("mrplist"), {QStringLiteral("fid")}, {pricelistID}))
                                        : KeptRow{};
    static const QString sql = QStringLiteral("update mrplist set qty=?,rdprice=?,dprice=? where fid=?");
    const QVector<Variant> values{value(q - Qty), value(rd - rdprice), value(d - dprice), value(pricelistID)};
    if (!execwrite(PostingVerb::Update, QStringLiteral("mrplist"), {QStringLiteral("fid")}, {pricelistID},
                   DbStatement(sql, values)))
        return false;
    keepupdated(m_lookups.get(), *ADOCon, m_heldserver, QStringLiteral("mrplist"), {QStringLiteral("fid")}, {pricelistID},
                before, {QStringLiteral("qty"), QStringLiteral("rdprice"), QStringLiteral("dprice")}, values);
    return true;
}

namespace {

// Whether the batch as the posting read it already holds the bill number and date, the prices, the
// counterparts and the remark given: only a value read and equal to the given one counts.
bool batchdescribed(const PostingRows* kept, const QString& billnum, TDateTime billdate, double rsprice, double sprice,
                    int cid, int cfid, int supid, const QString& remark)
{
    if (!kept || kept->count != 1)
        return false;
    // A value of another kind than the column's (or none) is never the same.
    const auto read = [kept](QStringView column, VarType type) {
        const Variant* v = kept->value(column);
        return v && (v->Type() == type || (type == VarType::Double && v->IsNumeric())) ? v : nullptr;
    };
    const auto sametext = [&read](QStringView column, const QString& text) {
        const Variant* v = read(column, VarType::String);
        return v && v->AsStringView() == text;
    };
    const auto samenumber = [&read](QStringView column, double number) {
        const Variant* v = read(column, VarType::Double);
        return v && v->ToDouble() == number;
    };
    const Variant* date = read(u"bdate", VarType::Date);
    return date && date->ToDateTime() == billdate && sametext(u"bnum", billnum) && sametext(u"remark", remark)
        && samenumber(u"rsprice", rsprice) && samenumber(u"sprice", sprice) && samenumber(u"cid", cid)
        && samenumber(u"cfid", cfid) && samenumber(u"supid", supid);
}

} // namespace

bool TrmtDM::updatepricelistbyiid(int IID, const QString& billnum, TDateTime billdate, double qty, double rsprice,
                                  double rdprice, double sprice, double dprice, int cid, int cfid, int supid,
                                  const QString& remark)
{
    // By the line's key or, when the posting has read the batch, by its own; [1]: the amounts
    // alone, for a line posted before (a bill audited again after its reversal) whose batch
    // holds what names, dates and prices it already.
    static const QString sql[2][2] = {
        {QStringLiteral("update mrplist set bnum=?,bdate=?,orgqty=?,orgrdprice=?,orgdprice=?,qty=?,rsprice=?,rdprice=?,"
                        "sprice=?,dprice=?,cid=?,cfid=?,supid=?,remark=? where iid=?"),
         QStringLiteral("update mrplist set bnum=?,bdate=?,orgqty=?,orgrdprice=?,orgdprice=?,qty=?,rsprice=?,rdprice=?,"
                        "sprice=?,dprice=?,cid=?,cfid=?,supid=?,remark=? where fid=?")},
        {QStringLiteral("update mrplist set orgqty=?,orgrdprice=?,orgdprice=?,qty=?,rdprice=?,dprice=? where iid=?"),
         QStringLiteral("update mrplist set orgqty=?,orgrdprice=?,orgdprice=?,qty=?,rdprice=?,dprice=? where fid=?")}};
    const bool amounts = batchdescribed(postedrows(QStringLiteral("mrplist"), {QStringLiteral("iid")}, {IID}), billnum,
                                        billdate, rsprice, sprice, cid, cfid, supid, remark);
    // The received and the remaining amounts start alike: each value's text is made once.
    const Variant q = quotedvalue(qty), rd = quotedvalue(rdprice), d = quotedvalue(dprice);
    QVector<Variant> values = amounts ? QVector<Variant>{q, rd, d, q, rd, d, quotedvalue(IID)}
                                      : QVector<Variant>{quotedvalue(billnum), quotedvalue(billdate), q, rd, d, q,
                                                         quotedvalue(rsprice), rd, quotedvalue(sprice), d, quotedvalue(cid),
                                                         quotedvalue(cfid), quotedvalue(supid), quotedvalue(remark),
                                                         quotedvalue(IID)};
    return writekeyedrow(QStringLiteral("mrplist"), {QStringLiteral("iid")}, {IID}, sql[amounts][0], sql[amounts][1],
                         std::move(values), quotedvalue);
}

namespace {

// The batch's quantity and amounts, the batch named by its line's key (iid or eid), or by its own
// key when the posting has read it as the one batch of that line.
bool batchamounts(TrmtDM& dm, bool byeid, int key, double qty, double rdprice, double dprice)
{
    static const QString byiidsql = QStringLiteral("update mrplist set qty=?,rdprice=?,dprice=? where iid=?");
    static const QString byeidsql = QStringLiteral("update mrplist set qty=?,rdprice=?,dprice=? where eid=?");
    static const QString byfidsql = QStringLiteral("update mrplist set qty=?,rdprice=?,dprice=? where fid=?");
    return dm.writekeyedrow(QStringLiteral("mrplist"), {byeid ? QStringLiteral("eid") : QStringLiteral("iid")}, {key},
                            byeid ? byeidsql : byiidsql, byfidsql,
                            {quotedvalue(qty), quotedvalue(rdprice), quotedvalue(dprice), quotedvalue(key)}, quotedvalue,
                            {QStringLiteral("qty"), QStringLiteral("rdprice"), QStringLiteral("dprice")});
}

} // namespace

bool TrmtDM::updatepricelistbyiid_1(int iid, double qty, double rdprice, double dprice)
{
    return batchamounts(*this, false, iid, qty, rdprice, dprice);
}

bool TrmtDM::updatepricelistbyeid_1(int eid, double qty, double rdprice, double dprice)
{
    return batchamounts(*this, true, eid, qty, rdprice, dprice);
}

// The batch table has no column cfcode: this statement fails and returns False.
bool TrmtDM::updatepricelist(int fID, const QString& billnum, TDateTime billdate, double qty, double sprice,
                             double dprice, const QString& cfcode, const QString& remark)
{
    static const QString sql =
        QStringLiteral("update mrplist set bnum=?,bdate=?,orgqty=?,sprice=?,dprice=?,cfcode=?,remark=? where fid=?");
    return execwrite(PostingVerb::Update, QStringLiteral("mrplist"), {QStringLiteral("fid")}, {fID},
                     DbStatement(sql, {quotedvalue(billnum), quotedvalue(billdate), quotedvalue(qty), quotedvalue(sprice),
                                       quotedvalue(dprice), quotedvalue(cfcode), quotedvalue(remark), quotedvalue(fID)}));
}

bool TrmtDM::delpricelistbyiid(int iid)
{
    static const QString sql = QStringLiteral("delete mrplist where iid=?");
    return execwrite(PostingVerb::Delete, QStringLiteral("mrplist"), {QStringLiteral("iid")}, {iid},
                     DbStatement(sql, {quotedvalue(iid)}));
}

bool TrmtDM::delpricelistbyeid(int eid)
{
    static const QString sql = QStringLiteral("delete mrplist where eid=?");
    return execwrite(PostingVerb::Delete, QStringLiteral("mrplist"), {QStringLiteral("eid")}, {eid},
                     DbStatement(sql, {quotedvalue(eid)}));
}

// ----- moving-average and planned prices -----

bool TrmtDM::addnewpricerow(const QString& table, const QString& column, int materialid, double price)
{
    const QString mid = QStringLiteral("mid");
    const KeptRow before = m_heldserver ? keptrow(postedrows(table, {mid}, {materialid})) : KeptRow{};
    if (!execwrite(PostingVerb::Insert, table, {mid}, {materialid},
                   DbStatement(QStringLiteral("insert into ") + table + QStringLiteral(" (mid,") + column
                                   + QStringLiteral(") values (?,?)"),
                               {value(materialid), value(price)})))
        return false;
    if (before.count == 0)
        keeprow(m_lookups.get(), *ADOCon, m_heldserver, table, {mid}, {materialid}, {{mid, materialid}, {column, price}});
    return true;
}

bool TrmtDM::addnewavgprice(int materialid, double avgprice)
{
    return addnewpricerow(QStringLiteral("maplist"), QStringLiteral("maprice"), materialid, avgprice);
}

bool TrmtDM::updateavgprice(int materialid, double quantity, double cost)
{
    const auto [stockqty, stockcost] = stock(*this, m_lookups.get(), materialid);
    const double c = stockcost + cost;
    const double q = stockqty + quantity;
    const double price = roundtodigits(qint8(spricedots), q != 0 ? c / q : 0.0);
    static const QString sql = QStringLiteral("update maplist set maprice=? where mid=?");
    static const QString byfid = QStringLiteral("update maplist set maprice=? where fid=?");
    return writekeyedrow(QStringLiteral("maplist"), {QStringLiteral("mid")}, {materialid}, sql, byfid,
                         {value(price), value(materialid)}, value, {QStringLiteral("maprice")});
}

bool TrmtDM::addnewplanprice(int materialid, double planprice)
{
    return addnewpricerow(QStringLiteral("mpplist"), QStringLiteral("pprice"), materialid, planprice);
}

bool TrmtDM::updateplanprice(int materialid, double planprice)
{
    static const QString sql = QStringLiteral("update mpplist set pprice=?where mid=?");
    return execwrite(PostingVerb::Update, QStringLiteral("mpplist"), {QStringLiteral("mid")}, {materialid},
                     DbStatement(sql, {value(planprice), value(materialid)}));
}

// ----- turnover materials -----

bool TrmtDM::addnewcycledatabase(int materialid, double totalqty, double totalcost)
{
    const KeptRow before = m_heldserver ? keptrow(postedrows(QStringLiteral("cyldb"), {QStringLiteral("mid")}, {materialid}))
                                        : KeptRow{};
    static const QString sql = QStringLiteral("insert into cyldb (mid,qty,cost,srgqty,srgcost,eqty,ecost) values (?,?,?,?,?,0,0)");
    if (!execwrite(PostingVerb::Insert, QStringLiteral("cyldb"), {QStringLiteral("mid")}, {materialid},
                   DbStatement(sql, {value(materialid), value(totalqty), value(totalcost), value(totalqty), value(totalcost)})))
        return false;
    if (before.count == 0)
        keeprow(m_lookups.get(), *ADOCon, m_heldserver, QStringLiteral("cyldb"), {QStringLiteral("mid")}, {materialid},
                {{QStringLiteral("mid"), materialid}, {QStringLiteral("qty"), totalqty}, {QStringLiteral("cost"), totalcost},
                 {QStringLiteral("srgqty"), totalqty}, {QStringLiteral("srgcost"), totalcost},
                 {QStringLiteral("eqty"), 0.0}, {QStringLiteral("ecost"), 0.0}});
    return true;
}

namespace {

// The four turnover columns a move changes: the pair a, b named and the in-store pair.
struct CycleValues {
    double a, b, srgqty, srgcost;
};

CycleValues cyclevalues(TrmtDM& dm, int materialid, const QString& a, const QString& b)
{
    const TrmtDM::TableValues v = dm.gettablevalues(QStringLiteral("cyldb"), {QStringLiteral("mid")}, {materialid},
                                                {a, b, QStringLiteral("srgqty"), QStringLiteral("srgcost")});
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

// Total and in store change by sign × the move (receipts, their reversal, issues as consumables).
static bool movecycletotal(TrmtDM& dm, int materialid, double qty, double cost, int sign)
{
    const CycleValues v = cyclevalues(dm, materialid, QStringLiteral("qty"), QStringLiteral("cost"));
    static const QString sql = QStringLiteral(" update cyldb set srgqty=?,srgcost=?,qty=?,cost=? where mid=?");
    static const QString byfid = QStringLiteral(" update cyldb set srgqty=?,srgcost=?,qty=?,cost=? where fid=?");
    return dm.writekeyedrow(QStringLiteral("cyldb"), {QStringLiteral("mid")}, {materialid}, sql, byfid,
                            {value(v.srgqty + sign * qty), value(v.srgcost + sign * cost), value(v.a + sign * qty),
                             value(v.b + sign * cost), value(materialid)}, value,
                            {QStringLiteral("srgqty"), QStringLiteral("srgcost"), QStringLiteral("qty"), QStringLiteral("cost")});
}

// In store changes by −sign × the move and in use by +sign × the move (issues and their reversal).
static bool movecycleuse(TrmtDM& dm, int materialid, double qty, double cost, int sign)
{
    const CycleValues v = cyclevalues(dm, materialid, QStringLiteral("eqty"), QStringLiteral("ecost"));
    static const QString sql = QStringLiteral(" update cyldb set srgqty=?,srgcost=?,eqty=?,ecost=? where mid=?");
    static const QString byfid = QStringLiteral(" update cyldb set srgqty=?,srgcost=?,eqty=?,ecost=? where fid=?");
    return dm.writekeyedrow(QStringLiteral("cyldb"), {QStringLiteral("mid")}, {materialid}, sql, byfid,
                            {value(v.srgqty - sign * qty), value(v.srgcost - sign * cost), value(v.a + sign * qty),
                             value(v.b + sign * cost), value(materialid)}, value,
                            {QStringLiteral("srgqty"), QStringLiteral("srgcost"), QStringLiteral("eqty"), QStringLiteral("ecost")});
}

bool TrmtDM::imcycledatabase(int materialid, double imqty, double imcost)
{
    return movecycletotal(*this, materialid, imqty, imcost, 1);
}

bool TrmtDM::reverseimcycledb(int materialid, double imqty, double imcost)
{
    return movecycletotal(*this, materialid, imqty, imcost, -1);
}

bool TrmtDM::excycledatabase(int materialid, double exqty, double excost)
{
    return movecycleuse(*this, materialid, exqty, excost, 1);
}

bool TrmtDM::reverseexcycledb(int materialid, double exqty, double excost)
{
    return movecycleuse(*this, materialid, exqty, excost, -1);
}

bool TrmtDM::bcylmexcycledatabase(int materialid, double exqty, double excost)
{
    return movecycletotal(*this, materialid, exqty, excost, -1);
}

bool TrmtDM::bcylmreverseexcycledb(int materialid, double exqty, double excost)
{
    return movecycletotal(*this, materialid, exqty, excost, 1);
}

bool TrmtDM::addnewcycledptlist(int departmentid, int materialid, double imqty, double imcost)
{
    const KeptRow before = m_heldserver ? keptrow(postedrows(QStringLiteral("cyldptlist"), {QStringLiteral("dptid"), QStringLiteral("mid")},
                                                             {departmentid, materialid}))
                                        : KeptRow{};
    static const QString sql = QStringLiteral("insert into  cyldptlist (dptid,mid,qty,cost) values (?,?,?,?)");
    if (!execwrite(PostingVerb::Insert, QStringLiteral("cyldptlist"), {QStringLiteral("dptid"), QStringLiteral("mid")},
                   {departmentid, materialid},
                   DbStatement(sql, {value(departmentid), value(materialid), value(imqty), value(imcost)})))
        return false;
    if (before.count == 0)
        keeprow(m_lookups.get(), *ADOCon, m_heldserver, QStringLiteral("cyldptlist"), {QStringLiteral("dptid"), QStringLiteral("mid")},
                {departmentid, materialid},
                {{QStringLiteral("dptid"), departmentid}, {QStringLiteral("mid"), materialid}, {QStringLiteral("qty"), imqty},
                 {QStringLiteral("cost"), imcost}});
    return true;
}

static bool movecycledpt(TrmtDM& dm, int departmentid, int materialid, double qty, double cost, int sign)
{
    const TrmtDM::TableValues v = dm.gettablevalues(QStringLiteral("cyldptlist"), {QStringLiteral("dptid"), QStringLiteral("mid")},
                                                {departmentid, materialid}, {QStringLiteral("qty"), QStringLiteral("cost")});
    const double q = v[0], c = v[1];
    static const QString sql = QStringLiteral("update cyldptlist set qty= ?,cost=?where dptid=? and mid=?");
    static const QString byfid = QStringLiteral("update cyldptlist set qty= ?,cost=? where fid=?");
    return dm.writekeyedrow(QStringLiteral("cyldptlist"), {QStringLiteral("dptid"), QStringLiteral("mid")},
                            {departmentid, materialid}, sql, byfid,
                            {value(q + sign * qty), value(c + sign * cost), value(departmentid), value(materialid)}, value,
                            {QStringLiteral("qty"), QStringLiteral("cost")});
}

bool TrmtDM::excycledptlist(int departmentid, int materialid, double exqty, double excost)
{
    return movecycledpt(*this, departmentid, materialid, exqty, excost, 1);
}

bool TrmtDM::reverseexcycledptlist(int departmentid, int materialid, double exqty, double excost)
{
    return movecycledpt(*this, departmentid, materialid, exqty, excost, -1);
}

bool TrmtDM::exaddnewcycledetaillist(int pid, int exdetailid, int materialid, int dptid, TDateTime bdate,
                                     double quantity, double cost, const QString& remark)
{
    static const QString sql =
        QStringLiteral("insert into cyldetaillist (eid,mid,dptid,crtdate,qty,remark,pid,cost) values (?,?,?,?,?,?,?,?)");
    return execwrite(PostingVerb::Insert, QStringLiteral("cyldetaillist"),
                     DbStatement(sql, {value(exdetailid), value(materialid), value(dptid), quotedvalue(bdate),
                                       value(quantity), quotedvalue(remark), quotedvalue(pid), value(cost)}));
}

bool TrmtDM::reverseexcycledetaillist(int exdetailid)
{
    static const QString sql = QStringLiteral("delete cyldetaillist where eid=?");
    return execwrite(PostingVerb::Delete, QStringLiteral("cyldetaillist"), DbStatement(sql, {value(exdetailid)}));
}

// ----- bill-head marks -----

bool TrmtDM::setbillaudited(const QString& table, int fid, bool audited, const QString& assessor)
{
    return execwrite(PostingVerb::Update, table,
                     DbStatement(QStringLiteral("update ") + table + QStringLiteral(" set assessor=?,brecorded=? where fid=?"),
                                 {quotedvalue(assessor), Variant(audited ? 1 : 0), value(fid)}));
}
