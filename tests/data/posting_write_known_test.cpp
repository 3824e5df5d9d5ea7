// A write the posting is told about by what it does (its verb and table, the rows named before
// it): the posting forgets what that write may change, and reads nothing of the statement's text
// for it.
#include "PostingLookups.h"
#include <gtest/gtest.h>

namespace {

DbResult rows(const QString& key, std::initializer_list<std::pair<int, int>> values)
{
    DbResult r;
    r.columns = {DbColumn{key}, DbColumn{QStringLiteral("qty")}};
    for (const auto& [k, q] : values)
        r.rows.append(DbRow{Variant(k), Variant(q)});
    return r;
}

// What is kept of key k of table: its qty, "none" for a key known to have no row, "-" when forgotten.
std::string kept(PostingLookups& lookups, const QString& table, const QString& field, int k)
{
    const PostingRows* r = lookups.find(table, {field}, {k});
    if (!r)
        return "-";
    if (r->count == 0)
        return "none";
    const Variant* v = r->value(u"qty");
    return v ? std::to_string(v->ToInt()) : "?";
}

} // namespace

TEST(PostingWriteKnown, ForgetsWhatTheWriteMayChange)
{
    const QString stock = QStringLiteral("msrglist"), other = QStringLiteral("mrplist");
    const QString mid = QStringLiteral("mid"), fid = QStringLiteral("fid"), iid = QStringLiteral("iid");
    const struct {
        PostingVerb verb;
        const char* text;   // the write
        QString table;
        std::string want;   // msrglist 1, 2, 3 by mid; mrplist 1 by fid, 9 by iid
    } cases[] = {
        {PostingVerb::Update, "update msrglist set qty=? where mid=?", stock, "- 6 none 50 none"},
        {PostingVerb::Delete, "delete from msrglist where mid=?", stock, "- 6 none 50 none"},
        {PostingVerb::Insert, "insert into msrglist (mid, qty) values (?, ?)", stock, "- 6 none 50 none"},
        {PostingVerb::Update, "update mrplist set qty=? where fid=?", other, "5 6 none - none"},
        // a new row may hold any value in the keys the statement leaves to the table
        {PostingVerb::Insert, "insert into mrplist (fid, qty) values (?, ?)", other, "5 6 none - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PostingLookups lookups;
        lookups.take(stock, {mid}, {1, 2, 3}, rows(mid, {{1, 5}, {2, 6}}));
        lookups.take(other, {fid}, {1}, rows(fid, {{1, 50}}));
        lookups.take(other, {iid}, {9}, rows(iid, {}));
        lookups.expect(c.table, {c.table == stock ? mid : fid}, {1});
        lookups.write(c.verb, c.table);
        const std::string seen = kept(lookups, stock, mid, 1) + ' ' + kept(lookups, stock, mid, 2) + ' '
                               + kept(lookups, stock, mid, 3) + ' ' + kept(lookups, other, fid, 1) + ' '
                               + kept(lookups, other, iid, 9);
        EXPECT_EQ(seen, c.want);
    }
}

// Told what the write does, the posting does not go by the text: a text whose start names
// another table (a comment, a table the statement names first) forgets no more than the write.
TEST(PostingWriteKnown, TheVerbAndTableGivenAreWhatCounts)
{
    const QString stock = QStringLiteral("msrglist"), mid = QStringLiteral("mid");
    PostingLookups lookups;
    lookups.take(stock, {mid}, {1, 2}, rows(mid, {{1, 5}, {2, 6}}));
    lookups.expect(stock, {mid}, {2});
    lookups.write(PostingVerb::Update, stock);
    EXPECT_EQ(kept(lookups, stock, mid, 1), "5");
    EXPECT_EQ(kept(lookups, stock, mid, 2), "-");
    // a write of a table no posting call named keeps everything of the others
    lookups.write(PostingVerb::Insert, QStringLiteral("imexsrglist"));
    EXPECT_EQ(kept(lookups, stock, mid, 1), "5");
}
