// The posting's read-ahead answers by the text of the names a caller gives, wherever that text
// lives, and keeps a row read again after a write made it forgotten.
#include "PostingLookups.h"
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

// One row per material: mid (or another key column), qty.
DbResult stock(std::initializer_list<std::pair<int, int>> rows, const QString& key = QStringLiteral("mid"))
{
    DbResult r;
    r.columns = {DbColumn{key}, DbColumn{QStringLiteral("QTY")}};
    for (const auto& [mid, qty] : rows)
        r.rows.append(DbRow{Variant(mid), Variant(qty)});
    return r;
}

int qty(const PostingRows* kept)
{
    const Variant* v = kept && kept->count == 1 ? kept->value(u"Qty") : nullptr;
    return v ? v->ToInt() : -1;
}

} // namespace

TEST(PostingLookups, NamesAreReadByTheirTextWhereverItLives)
{
    PostingLookups lookups;
    const QString table = QStringLiteral("msrglist");
    lookups.take(table, {QStringLiteral("mid")}, {1, 2}, stock({{1, 5}}));
    // The same buffer holding another field name later: a call site's address is no name.
    char16_t text[] = u"mid";
    const QString field = QString::fromRawData(reinterpret_cast<const QChar*>(text), 3);
    EXPECT_EQ(qty(lookups.find(table, {field}, {1})), 5);
    text[0] = u'f';
    EXPECT_EQ(lookups.find(table, {field}, {1}), nullptr);
    text[0] = u'M';
    EXPECT_EQ(qty(lookups.find(QStringLiteral("MSRGLIST"), {field}, {1})), 5);
    // A key read without rows is known to have none.
    const PostingRows* none = lookups.find(table, {QStringLiteral("mid")}, {2});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
}

TEST(PostingLookups, ASpellingIsKeptByItsTextNotByTheCallersBuffer)
{
    PostingLookups lookups;
    const QString table = QStringLiteral("msrglist");
    // A field name in a buffer of the caller's, named once and then changed: what was kept of
    // "xid" (its spelling, its key fields) stays "xid".
    char16_t text[] = u"xid";
    lookups.expect(table, {QString::fromRawData(reinterpret_cast<const QChar*>(text), 3)}, {1});
    text[0] = u'b';
    // Many names more: what the lookups keep of them grows and is laid out again.
    for (int i = 0; i < 300; ++i)
        lookups.expect(table, {QStringLiteral("f%1").arg(i)}, {1});
    lookups.take(table, {QStringLiteral("bid")}, {1}, stock({{1, 5}}, QStringLiteral("bid")));
    EXPECT_EQ(qty(lookups.find(table, {QStringLiteral("bid")}, {1})), 5);
    EXPECT_EQ(lookups.find(table, {QStringLiteral("xid")}, {1}), nullptr);
}

TEST(PostingLookups, ARowForgottenByAWriteIsKeptAgainWhenReadAgain)
{
    PostingLookups lookups;
    const QString table = QStringLiteral("msrglist");
    const QString mid = QStringLiteral("mid");
    lookups.take(table, {mid}, {1, 2}, stock({{1, 5}, {2, 6}}));
    lookups.expect(table, {mid}, {1});
    lookups.write(PostingVerb::Update, table);
    EXPECT_EQ(lookups.find(table, {mid}, {1}), nullptr);
    EXPECT_EQ(qty(lookups.find(table, {mid}, {2})), 6);
    lookups.take(table, {mid}, {1, 2}, stock({{1, 7}, {2, 8}}));
    EXPECT_EQ(qty(lookups.find(table, {mid}, {1})), 7);
    EXPECT_EQ(qty(lookups.find(table, {mid}, {2})), 6);   // kept as first read
    // A statement that says nothing of what it does forgets everything.
    lookups.forgetall();
    EXPECT_EQ(lookups.find(table, {mid}, {1}), nullptr);
    EXPECT_EQ(lookups.find(table, {mid}, {2}), nullptr);
}

TEST(PostingLookups, AWriteNamingNoRowsForgetsItsTableByItsName)
{
    const QString table = QStringLiteral("msrglist");
    const QString mid = QStringLiteral("mid");
    const struct {
        PostingVerb verb;
        const char* table;
        bool forgets;   // the row of material 1 (a write that names no rows)
    } cases[] = {
        {PostingVerb::Update, "msrglist", true},
        {PostingVerb::Update, "MSRGLIST", true},
        {PostingVerb::Delete, "msrglist", true},
        {PostingVerb::Insert, "msrglist", true},
        {PostingVerb::Update, "msrglistx", false},
        {PostingVerb::Update, "msrglist_2", false},
        {PostingVerb::Update, "msrglist中", false},
        {PostingVerb::Delete, "imexsrglist", false},
    };
    for (const auto& c : cases) {
        PostingLookups lookups;
        lookups.take(table, {mid}, {1, 2}, stock({{1, 5}, {2, 6}}));
        // A write that names its row first: the other row stays.
        lookups.expect(table, {mid}, {2});
        lookups.write(PostingVerb::Update, table);
        ASSERT_EQ(qty(lookups.find(table, {mid}, {1})), 5);
        lookups.write(c.verb, QString::fromUtf8(c.table));
        EXPECT_EQ(lookups.find(table, {mid}, {1}) == nullptr, c.forgets) << c.table;
    }
}

TEST(PostingLookups, AWriteOfATableNamedOnlyLaterForgetsWhatItChanges)
{
    const QString mid = QStringLiteral("mid");
    const QString msrglist = QStringLiteral("msrglist"), cyldb = QStringLiteral("cyldb");
    PostingLookups lookups;
    lookups.take(msrglist, {mid}, {1, 2}, stock({{1, 5}, {2, 6}}));
    // A write of a table before any posting call named it: once the table is named, its writes
    // forget what they change.
    lookups.write(PostingVerb::Update, cyldb);
    EXPECT_EQ(qty(lookups.find(msrglist, {mid}, {1})), 5);
    lookups.take(cyldb, {mid}, {1, 2}, stock({{1, 5}, {2, 6}}));
    lookups.expect(cyldb, {mid}, {1});
    lookups.write(PostingVerb::Update, cyldb);
    EXPECT_EQ(lookups.find(cyldb, {mid}, {1}), nullptr);
    EXPECT_EQ(qty(lookups.find(cyldb, {mid}, {2})), 6);
    // A table name in a buffer of the caller's, changed in place after it was used: it is read
    // by what it says now.
    char16_t text[] = u"msrglist";
    const QString name = QString::fromRawData(reinterpret_cast<const QChar*>(text), qsizetype(std::size(text) - 1));
    lookups.expect(msrglist, {mid}, {2});
    lookups.write(PostingVerb::Update, name);
    EXPECT_EQ(lookups.find(msrglist, {mid}, {2}), nullptr);
    EXPECT_EQ(qty(lookups.find(msrglist, {mid}, {1})), 5);
    text[7] = u'x';   // "msrglisx": a table no posting call has named
    lookups.write(PostingVerb::Update, name);
    EXPECT_EQ(qty(lookups.find(msrglist, {mid}, {1})), 5);
    EXPECT_EQ(qty(lookups.find(cyldb, {mid}, {2})), 6);
}

TEST(PostingLookups, AColumnIsFoundByItsNameWhereverTheNameLives)
{
    PostingLookups lookups;
    const QString table = QStringLiteral("msrglist");
    lookups.take(table, {QStringLiteral("mid")}, {1}, stock({{1, 5}}));
    const PostingRows* kept = lookups.find(table, {QStringLiteral("mid")}, {1});
    ASSERT_NE(kept, nullptr);
    char16_t text[] = u"qty";
    const QStringView column(text, 3);
    ASSERT_NE(kept->value(column), nullptr);
    EXPECT_EQ(kept->value(column)->ToInt(), 5);
    text[0] = u'm';
    text[1] = u'I';
    text[2] = u'd';
    ASSERT_NE(kept->value(column), nullptr);
    EXPECT_EQ(kept->value(column)->ToInt(), 1);
    text[0] = u'x';
    EXPECT_EQ(kept->value(column), nullptr);
}

TEST(PostingLookups, ColumnsAskedFromManyPlacesAreEachFoundByTheirText)
{
    // Callers' names, each asked twice, then each changed in place to another name (a column
    // missing before is there now, and the other way): as few as a kept result remembers, and
    // more than it has places for.
    struct Case {
        const char16_t* before;
        int was;   // -1: no such column
        const char16_t* after;
        int is;
    };
    const Case cases[] = {
        {u"qty", 5, u"mid", 1},
        {u"xty", -1, u"QTY", 5},
        {u"Mid", 1, u"mix", -1},
        {u"cost", -1, u"qty", 5},
    };
    constexpr size_t kMost = 96;
    for (const size_t count : {size_t(4), kMost}) {
        PostingLookups lookups;
        const QString table = QStringLiteral("msrglist");
        lookups.take(table, {QStringLiteral("mid")}, {1}, stock({{1, 5}}));
        const PostingRows* kept = lookups.find(table, {QStringLiteral("mid")}, {1});
        ASSERT_NE(kept, nullptr);
        char16_t names[kMost][8] = {};
        const auto ask = [&](size_t i) {
            const Variant* v = kept->value(QStringView(names[i], qsizetype(std::char_traits<char16_t>::length(names[i]))));
            return v ? v->ToInt() : -1;
        };
        const auto put = [&](size_t i, const char16_t* text) {
            std::char_traits<char16_t>::copy(names[i], text, std::char_traits<char16_t>::length(text) + 1);
        };
        for (size_t i = 0; i < count; ++i)
            put(i, cases[i % std::size(cases)].before);
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(ask(i), cases[i % std::size(cases)].was) << "name " << i << " of " << count;
        for (size_t i = 0; i < count; ++i)
            put(i, cases[i % std::size(cases)].after);
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(ask(i), cases[i % std::size(cases)].is) << "name " << i << " of " << count;
    }
}

TEST(PostingLookups, KeyFieldsAreOneNameHoweverACallerSpellsOrOrdersThem)
{
    // Rows of (fid, mid, qty), read by the pair (fid, mid).
    DbResult rows;
    rows.columns = {DbColumn{QStringLiteral("fid")}, DbColumn{QStringLiteral("mid")}, DbColumn{QStringLiteral("qty")}};
    rows.rows.append(DbRow{Variant(1), Variant(2), Variant(9)});
    PostingLookups lookups;
    const QString table = QStringLiteral("mtrglist");
    lookups.take(table, {QStringLiteral("fid"), QStringLiteral("mid")}, {1, 2, 2, 1}, rows);
    const struct {
        const char16_t* table;
        const char16_t* first;
        const char16_t* second;
        int a, b;
        int qty;   // -1: nothing kept
    } cases[] = {
        {u"mtrglist", u"fid", u"mid", 1, 2, 9},
        {u"MtrgList", u"FID", u"Mid", 1, 2, 9},
        {u"mtrglist", u"mid", u"fid", 2, 1, 9},
        {u"mtrglist", u"MID", u"fid", 2, 1, 9},
        {u"mtrglist", u"mid", u"fid", 1, 2, -1},   // known to have no row: count 0
        {u"mtrglist", u"fid", u"eid", 1, 2, -1},   // never read: nothing kept
    };
    for (const auto& c : cases) {
        // Each spelling in a string of its own, gone before the next one is asked.
        const PostingRows* kept = lookups.find(QString::fromUtf16(c.table), {QString::fromUtf16(c.first), QString::fromUtf16(c.second)}, {c.a, c.b});
        EXPECT_EQ(qty(kept), c.qty) << QString::fromUtf16(c.first).toStdString() << ',' << QString::fromUtf16(c.second).toStdString();
    }
    const PostingRows* none = lookups.find(table, {QStringLiteral("mid"), QStringLiteral("fid")}, {1, 2});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(lookups.find(table, {QStringLiteral("fid"), QStringLiteral("eid")}, {1, 2}), nullptr);
}

TEST(PostingLookups, AWriteForgetsTheKeptRowsItNamesByAnyOfTheirKeys)
{
    // Batches (iid, fid, eid, qty), read by their line's key iid.
    DbResult batches;
    batches.columns = {DbColumn{QStringLiteral("iid")}, DbColumn{QStringLiteral("fid")}, DbColumn{QStringLiteral("eid")},
                       DbColumn{QStringLiteral("qty")}};
    batches.rows.append(DbRow{Variant(1), Variant(501), Variant(7), Variant(5)});
    batches.rows.append(DbRow{Variant(2), Variant(502), Variant(8), Variant(6)});
    const QString table = QStringLiteral("mrplist");
    const QString iid = QStringLiteral("iid");
    const struct {
        const char* field;
        int key;
        bool first, second;   // still kept afterwards: the batches of iid 1 and 2
    } cases[] = {
        {"iid", 1, false, true},
        {"fid", 502, true, false},
        {"eid", 7, false, true},
        {"fid", 503, true, true},
        {"eid", 9, true, true},
    };
    for (const auto& c : cases) {
        PostingLookups lookups;
        lookups.take(table, {iid}, {1, 2}, batches);
        lookups.expect(table, {QString::fromUtf8(c.field)}, {c.key});
        lookups.write(PostingVerb::Update, table);
        EXPECT_EQ(lookups.find(table, {iid}, {1}) != nullptr, c.first) << c.field << '=' << c.key;
        EXPECT_EQ(lookups.find(table, {iid}, {2}) != nullptr, c.second) << c.field << '=' << c.key;
    }
}
