#include "TextIndexes.h"
#include "SqliteFunctions.h"
#include "platform/db/EngineNotice.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/rtl/TextOrder.h"
#include <QString>
#include <cstring>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

// The header's mark of a database whose text indexes are in pinyin order.
constexpr int kPinyinIndexes = 1;

// The first column of every row of sql, as text.
QStringList column(sqlite3* db, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The present order, with texts it takes as equal told apart by their bytes: a refinement of
// it, so an index built by it is in the present order too.
int tiesApart(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const char*>(p1);
    const auto* b = static_cast<const char*>(p2);
    if (const int c = rtl::CompareTextsUtf8(a, n1, b, n2); c != 0) return c;
    const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
    return c != 0 ? c : n1 - n2;
}

} // namespace

TextIndexMend TextIndexMendOf(sqlite3* db)
{
    const QStringList version = column(db, QStringLiteral("PRAGMA main.user_version"));
    const int mark = version.value(0).toInt();
    if (mark & kPinyinIndexes) return {};
    TextIndexMend mend;
    // Every index with a column in the program's text collation; the unique ones apart.
    mend.unique = column(db, QStringLiteral("select distinct m.name from main.sqlite_master m, pragma_index_xinfo(m.name, 'main') x, "
                                            "pragma_index_list(m.tbl_name, 'main') l where m.type = 'index' and x.coll = 'dpxci' "
                                            "and l.name = m.name and l.\"unique\" order by m.name"));
    for (const QString& name : column(db, QStringLiteral("select distinct m.name from main.sqlite_master m, "
                                                         "pragma_index_xinfo(m.name, 'main') x where m.type = 'index' "
                                                         "and x.coll = 'dpxci' order by m.name")))
        if (!mend.unique.contains(name))
            mend.statements << QStringLiteral("REINDEX main.") + tsql::QuoteAlways(name);
    mend.statements << QStringLiteral("PRAGMA main.user_version = %1").arg(mark | kPinyinIndexes);
    return mend;
}

bool RebuildUniqueTextIndexes(sqlite3* db, const QStringList& indexes)
{
    if (indexes.isEmpty()) return true;
    if (sqlite3_create_collation(db, "dpxci", SQLITE_UTF8, nullptr, tiesApart) != SQLITE_OK) return false;
    bool built = true;
    for (const QString& name : indexes)
        built = built && sqlite3_exec(db, (QStringLiteral("REINDEX main.") + tsql::QuoteAlways(name)).toUtf8().constData(),
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
    RegisterFunctions(db);   // the collation as it is
    return built;
}

QString UniqueTextClashes(sqlite3* db, const QStringList& indexes, const QString& database)
{
    QStringList found;
    for (const QString& name : indexes) {
        const QString table =
            column(db, QStringLiteral("select tbl_name from main.sqlite_master where type = 'index' and name = %1").arg(tsql::QuoteString(name)))
                .value(0);
        const QStringList columns = column(db, QStringLiteral("select name from pragma_index_info(%1, 'main') order by seqno")
                                                   .arg(tsql::QuoteString(name)));
        if (table.isEmpty() || columns.isEmpty() || columns.contains(QString())) continue;   // an expression's index
        QStringList quoted, present, key;
        for (const QString& c : columns) {
            quoted << tsql::QuoteAlways(c);
            present << tsql::QuoteAlways(c) + QStringLiteral(" is not null");
            key << QStringLiteral("'“' || ") + tsql::QuoteAlways(c) + QStringLiteral(" || '”'");
        }
        // Read from the table itself, grouped by the present order (a row with a NULL in its key
        // is refused by no other).
        const QStringList groups = column(
            db, QStringLiteral("select group_concat(%1, '与') from main.%2 not indexed where %3 group by %4 having count(*) > 1")
                    .arg(key.join(QStringLiteral(" || '/' || ")), tsql::QuoteAlways(table), present.join(QStringLiteral(" and ")),
                         quoted.join(u',')));
        if (groups.isEmpty()) continue;
        // The index by the name it was made with (the engine's name puts the table before it).
        const QString made = name.startsWith(table + u'$', Qt::CaseInsensitive) ? name.mid(table.size() + 1) : name;
        found << UniqueTextClashLine(table, made, columns, groups);
    }
    if (found.isEmpty()) return QString();
    return QStringLiteral("帐套“%1”已按现在的文字顺序重建了索引。现在比较文字不分大小写和全角半角，下面这些原来算作不同的值现在算作相同：\n%2\n"
                          "这些行都已保留，没有丢失任何数据。但在把其中的值改成互不相同之前，再写入与它们相同的值（新增或改成这样的值）"
                          "会被拒绝，按这一栏的值查找时可能只找到其中一行，改掉之前做的备份在还原时也会因此被拒绝。请到相应的资料中把其中一个改成别的值。")
        .arg(database, found.join(u'\n'));
}

} // namespace sqlitedb
