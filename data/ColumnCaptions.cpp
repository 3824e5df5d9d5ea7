/*
 * Gives display captions for table and column names. Each name is trimmed and lowercased before it
 * is looked up. A column's caption comes from its table's own map first, then from the shared map,
 * and a column in neither comes back as its own trimmed name. Both maps are static and are built
 * on their first use.
 */
#include "ColumnCaptions.h"

#include <QHash>

namespace {

// Every lookup goes through this key, so " IBMaster " and "ibmaster" find the same entry. That is
// why the keys written below must all be lowercase.
QString key(const QString& name) { return name.trimmed().toLower(); }

// A table's caption and the names of its columns where they differ from the common ones below.
struct TableCaptions {
    QString caption;
    // Keyed by lowercase column name. These captions override the shared ones for this table only;
    // for example, "prtname" reads "分类名称" in breedlist but "名称" elsewhere.
    QHash<QString, QString> columns;
};

const QHash<QString, TableCaptions>& tables()
{
    // A function-local static, so it is built once on the first call and shared read-only after
    // that.
    static const QHash<QString, TableCaptions> names{
        {QStringLiteral("ibmaster"), {QStringLiteral("入库单"), {{QStringLiteral("dirctor"), QStringLiteral("交验员")}}}},
        {QStringLiteral("ibdetail"), {QStringLiteral("入库单明细"), {}}},
        {QStringLiteral("ebmaster"), {QStringLiteral("出库单"), {{QStringLiteral("dirctor"), QStringLiteral("领用经办")}}}},
        {QStringLiteral("ebdetail"), {QStringLiteral("出库单明细"), {}}},
        {QStringLiteral("mtrlist"), {QStringLiteral("材料"), {}}},
        {QStringLiteral("breedlist"), {QStringLiteral("材料分类"), {{QStringLiteral("prtname"), QStringLiteral("分类名称")}}}},
        {QStringLiteral("cflist"), {QStringLiteral("材料来源"), {{QStringLiteral("prtname"), QStringLiteral("来源名称")}}}},
        {QStringLiteral("dptlist"),
         {QStringLiteral("使用单位"),
          {{QStringLiteral("prtname"), QStringLiteral("单位名称")}, {QStringLiteral("dirctor"), QStringLiteral("负责人及电话")}}}},
        {QStringLiteral("pjtlist"),
         {QStringLiteral("使用项目"),
          {{QStringLiteral("prtname"), QStringLiteral("项目名称")}, {QStringLiteral("style"), QStringLiteral("项目描述")}}}},
        {QStringLiteral("suplist"), {QStringLiteral("供应厂商"), {{QStringLiteral("prtname"), QStringLiteral("厂商名称")}}}},
        {QStringLiteral("emylist"), {QStringLiteral("往来人员"), {}}},
        {QStringLiteral("userpw"), {QStringLiteral("用户"), {}}},
        {QStringLiteral("currencyset"), {QStringLiteral("币种"), {}}},
        {QStringLiteral("billtype"), {QStringLiteral("票据编号分类"), {}}},
        {QStringLiteral("mrplist"),
         {QStringLiteral("价格批次"),
          {{QStringLiteral("bnum"), QStringLiteral("编号")},
           {QStringLiteral("rsprice"), QStringLiteral("采购价")},
           {QStringLiteral("rdprice"), QStringLiteral("采购金额")}}}},
        {QStringLiteral("mpplist"), {QStringLiteral("计划价格"), {}}},
        {QStringLiteral("materialdblist"),
         {QStringLiteral("帐套"),
          {{QStringLiteral("accname"), QStringLiteral("公司名称")}, {QStringLiteral("dbname"), QStringLiteral("帐套名称")}}}},
    };
    return names;
}

const QHash<QString, QString>& columns()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("code"), QStringLiteral("编码")},
        {QStringLiteral("prtname"), QStringLiteral("名称")},
        {QStringLiteral("prtcode"), QStringLiteral("助记码")},
        {QStringLiteral("remark"), QStringLiteral("备注")},
        {QStringLiteral("mname"), QStringLiteral("材料名称")},
        {QStringLiteral("mtype"), QStringLiteral("规格型号")},
        {QStringLiteral("munit"), QStringLiteral("单位")},
        {QStringLiteral("emyname"), QStringLiteral("姓名")},
        {QStringLiteral("tel"), QStringLiteral("单位及电话")},
        {QStringLiteral("cryname"), QStringLiteral("币种名称")},
        {QStringLiteral("tobalance"), QStringLiteral("汇率")},
        {QStringLiteral("uname"), QStringLiteral("用户名")},
        {QStringLiteral("password"), QStringLiteral("密码")},
        {QStringLiteral("typename"), QStringLiteral("类别名称")},
        {QStringLiteral("billnum"), QStringLiteral("票据编号")},
        {QStringLiteral("lister"), QStringLiteral("制表人")},
        {QStringLiteral("assessor"), QStringLiteral("审核人")},
        {QStringLiteral("bnum"), QStringLiteral("批号")},
        {QStringLiteral("qty"), QStringLiteral("数量")},
        {QStringLiteral("reqty"), QStringLiteral("退货数量")},
        {QStringLiteral("rprice"), QStringLiteral("实价")},
        {QStringLiteral("expense"), QStringLiteral("运杂费")},
        {QStringLiteral("amount"), QStringLiteral("合计")},
        {QStringLiteral("sprice"), QStringLiteral("单价")},
        {QStringLiteral("dprice"), QStringLiteral("复价")},
        {QStringLiteral("rsprice"), QStringLiteral("采购币种单价")},
        {QStringLiteral("rdprice"), QStringLiteral("采购币种复价")},
        {QStringLiteral("orgqty"), QStringLiteral("原始数量")},
        {QStringLiteral("pprice"), QStringLiteral("计划价格")},
        {QStringLiteral("maprice"), QStringLiteral("移动平均价")},
    };
    return names;
}

} // namespace

// An unknown table finds a default-constructed TableCaptions, so its caption is empty, not the
// table's name.
QString tablecaption(const QString& table) { return tables().value(key(table)).caption; }

// Worked example: ("ibmaster", " DIRCTOR") gives the key "dirctor" and the table's own "交验员".
// ("mtrlist", "prtname") has no own caption and falls to the shared "名称". ("ebdetail", "foo ") is
// in neither map and returns "foo".
QString columncaption(const QString& table, const QString& column)
{
    const QString c = key(column);
    const QString own = tables().value(key(table)).columns.value(c);
    // An empty own caption counts as none, so lookup falls through to the shared map.
    if (!own.isEmpty())
        return own;
    const QString common = columns().value(c);
    // Unknown columns keep their original case; only the surrounding spaces are dropped.
    return common.isEmpty() ? column.trimmed() : common;
}
