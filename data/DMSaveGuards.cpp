// What a bill's save and deletion read of the bill as it is stored, inside their own transaction
// (the account set's write lock held, the head row locked on the server), before they change it:
// - a save writes only over the bill its form loaded: still there, not posted, and not changed
//   by another workstation since (its head and lines as stored hold what the form read);
// - a save writes no line naming a material that another workstation deleted after the clerk
//   picked it: the books would hold a line no list shows;
// - a deletion deletes a bill that is still there and not posted, and frees the number slot the
//   stored bill names, not the one a form may still show.
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"

#include <QHash>
#include <QSet>

namespace {

// A value as the comparison sees it: Null and an empty text alike, a bit as 0 or 1, numbers and
// dates by their value rounded to six decimals, finer than the four the tables keep.
QString comparable(const Variant& v)
{
    switch (v.Type()) {
    case VarType::Unassigned:
    case VarType::Null:
        return QString();
    case VarType::Boolean:
        return v.AsBoolRaw() ? QStringLiteral("1") : QStringLiteral("0");
    case VarType::Integer:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
        return QString::number(roundtodigits(6, v.ToDouble()), 'f', 6);
    default:
        return v.ToString().trimmed();
    }
}

// Rows by the value of their key column, each its columns by lower-case name.
using Rows = QHash<QString, QHash<QString, QString>>;

Rows loadedrows(const TDataPacket& packet, const QString& key)
{
    Rows rows;
    TClientDataSet cds;
    cds.SetData(packet);
    for (cds.First(); !cds.Eof(); cds.Next()) {
        QHash<QString, QString> row;
        for (TField* f : cds.Fields())
            row.insert(f->FieldName().trimmed().toLower(), comparable(f->IsNull() ? Variant::Null() : f->Value()));
        rows.insert(row.value(key), row);
    }
    return rows;
}

Rows storedrows(const DbResult& r, const QString& key)
{
    Rows rows;
    for (const DbRow& values : r.rows) {
        QHash<QString, QString> row;
        for (qsizetype i = 0; i < r.columns.size() && i < values.size(); ++i)
            row.insert(r.columns[i].name.trimmed().toLower(), comparable(values[i]));
        rows.insert(row.value(key), row);
    }
    return rows;
}

// Whether the rows hold the same keys and, in every column both sides have, the same values.
bool samerows(const Rows& loaded, const Rows& stored)
{
    if (loaded.size() != stored.size())
        return false;
    for (auto row = loaded.cbegin(); row != loaded.cend(); ++row) {
        const auto other = stored.constFind(row.key());
        if (other == stored.cend())
            return false;
        for (auto column = row->cbegin(); column != row->cend(); ++column) {
            const auto value = other->constFind(column.key());
            if (value != other->cend() && *value != *column)
                return false;
        }
    }
    return true;
}

Verdict refuse(const char* text)
{
    return Verdict::refused(QString::fromUtf8(text));
}

} // namespace

Verdict TrmtDM::billasloaded(const LoadedBill& bill)
{
    const Variant id(bill.id);
    const QString head = bill.stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
    const QString lines = bill.stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
    const QString billcolumn = bill.stockin ? QStringLiteral("iid") : QStringLiteral("eid");
    if (Verdict v = logsofbill(bill, lines, billcolumn); !v)
        return v;
    // The head locked first, as the deletion and the posting take it; the lines the bill view
    // shows (those whose material exists).
    const DbResult storedhead =
        fetch(DbStatement(QStringLiteral("select * from ") + head + QStringLiteral(" with (updlock) where fid=?"), {id}), 1, false);
    // Whether the bill is new is the table's to say, not the caller's: a bill is new only while
    // no row carries its key; then its rows go in as new ones.
    const bool loaded = !bill.head.IsNull() && bill.head.RecordCount() > 0;
    if (storedhead.rows.isEmpty()) {
        if (!loaded)
            return linematerialsexist(bill.changes);
        return refuse("此票据已被其他工作站删除，本次修改没有保存！");
    }
    const Rows stored = storedrows(storedhead, QStringLiteral("fid"));
    if (stored.cbegin()->value(QStringLiteral("brecorded")) == QLatin1String("1")) {
        return refuse("此票据已被其他工作站记帐，不能再修改，本次修改没有保存！");
    }
    // A stored bill is written only over what its writer read of it.
    if (!loaded)
        return refuse("此票据已经保存过，本次修改没有保存！请重新打开此票据再修改。");
    const DbResult storedlines = fetch(DbStatement(QStringLiteral("select d.* from ") + lines
                                                       + QStringLiteral(" d inner join mtrlist m on d.mid=m.fid where d.")
                                                       + billcolumn + QStringLiteral("=?"),
                                                   {id}),
                                       0, false);
    if (!samerows(loadedrows(bill.head, QStringLiteral("fid")), stored)
        || !samerows(loadedrows(bill.lines, QStringLiteral("fid")), storedrows(storedlines, QStringLiteral("fid")))) {
        return refuse("此票据已被其他工作站修改，本次修改没有保存！请退出后重新打开此票据再修改。");
    }
    return linematerialsexist(bill.changes);
}

Verdict TrmtDM::logsofbill(const LoadedBill& bill, const QString& lines, const QString& billcolumn)
{
    // Every row a log names by its bill or by its own key, as it was or as it is to be: the head's
    // key, a line's bill.
    QList<int> linekeys;
    bool others = false;
    const auto walk = [&](const TDataPacket& changes, const QString& column, bool keys) {
        if (changes.IsNull())
            return;
        TClientDataSet log;
        log.SetData(changes);
        TField* named = log.FindField(column);
        TField* key = keys ? log.FindField(QStringLiteral("fid")) : nullptr;
        for (log.First(); !log.Eof(); log.Next()) {
            if (named && !named->IsNull() && named->AsInteger() != bill.id)
                others = true;
            const TUpdateStatus status = log.UpdateStatus();
            if (key && !key->IsNull() && (status == usUnmodified || status == usDeleted))
                linekeys << key->AsInteger();
        }
    };
    walk(bill.headchanges, QStringLiteral("fid"), false);
    walk(bill.changes, billcolumn, true);
    // The lines it changes or deletes are this bill's as they are stored.
    if (!others && !linekeys.isEmpty())
        others = !fetch(DbStatement(QStringLiteral("select top 1 fid from ") + lines + QStringLiteral(" where "))
                            + keysin(QStringLiteral("fid"), linekeys)
                            + DbStatement(QStringLiteral(" and ") + billcolumn + QStringLiteral("<>?"), {Variant(bill.id)}),
                        1, false)
                      .rows.isEmpty();
    if (others)
        return refuse("修改记录里有不属于此票据的行，本次修改没有保存！");
    return true;
}

Verdict TrmtDM::linematerialsexist(const TDataPacket& changes)
{
    if (changes.IsNull())
        return true;
    // The materials of the lines added and of those whose material was changed, in the order of
    // the change log, each with the name its line shows. A changed line holds only what changed:
    // its name, when the same, is the one of its old values just before it.
    QList<int> materials;
    QHash<int, QString> names;
    TClientDataSet log;
    log.SetData(changes);
    TField* mid = log.FindField(QStringLiteral("mid"));
    TField* mname = log.FindField(QStringLiteral("mname"));
    QString oldname;
    for (log.First(); mid && !log.Eof(); log.Next()) {
        const QString name = mname && !mname->IsNull() ? mname->AsString().trimmed() : QString();
        const TUpdateStatus status = log.UpdateStatus();
        if (status == usUnmodified)
            oldname = name;
        if (status == usUnmodified || status == usDeleted || mid->IsNull() || materials.contains(mid->AsInteger()))
            continue;
        materials << mid->AsInteger();
        names.insert(mid->AsInteger(), status == usModified && name.isEmpty() ? oldname : name);
    }
    if (materials.isEmpty())
        return true;
    const DbResult there = fetch(DbStatement(QStringLiteral("select fid from mtrlist with (updlock) where "))
                                     + keysin(QStringLiteral("fid"), materials),
                                 0, false);
    QSet<int> found;
    for (const DbRow& row : there.rows)
        found.insert(intvalue(row.value(0)));
    for (int m : materials) {
        if (found.contains(m))
            continue;
        const QString name = names.value(m).isEmpty() ? QString::number(m) : names.value(m);
        return Verdict::refused(QStringLiteral("材料“") + name
                                + QStringLiteral("”已被其他工作站删除，票据不能保存！请删除这一行后重新选择材料！"));
    }
    return true;
}

Verdict TrmtDM::billdeletable(const QString& mastertable, int id, int& bcodeid, QString& bcode)
{
    const DbResult r = fetch(DbStatement(QStringLiteral("select brecorded,bcodeid,bcode from ") + mastertable
                                             + QStringLiteral(" with (updlock) where fid=?"),
                                         {Variant(id)}),
                             1, false);
    if (r.rows.isEmpty()) {
        return refuse("此票据已被其他工作站删除！");
    }
    // The form's copy may be older than the bill: one audited meanwhile on another workstation
    // has posted its rows, and deleting it would leave them without a bill.
    if (comparable(r.rows[0][0]) == QLatin1String("1")) {
        return Verdict::refused(QStringLiteral("此票据已经记帐，不能删除！"), MsgKind::Warning);
    }
    bcodeid = intvalue(r.rows[0][1]);
    bcode = VarToStr(r.rows[0][2]);
    return true;
}
