// Held writes in groups: which writes go together, as which statement with which values, and
// which stay alone or keep their places.
#include "platform/db/postgres/PgBatch.h"
#include <gtest/gtest.h>

namespace {

struct BatchCase {
    const char* name;
    std::vector<const char*> writes;
    // Per statement sent: its text ("" : the write as it stands, alone) and the writes it carries.
    std::vector<std::pair<const char*, std::vector<int>>> sent;
};

const BatchCase kCases[] = {
    {"inserts of one shape: one VALUES list, the parameters of each row after the last row's",
     {"insert into t (a,b) values (1,'x')", "insert into t (a,b) values (2,'y''s')", "insert into t (a,b) values (3,'z')"},
     {{"insert into t (a,b) values ($1,$2),($3,$4)", {0, 1}}, {"", {2}}}},
    {"updates by key: one update from the unnested values; the keys' column is compared",
     {"update s set qty=1.5,cost=2 where mid=7", "update s set qty=-3.25,cost=4 where mid=8"},
     {{"update s set qty=dpx_v.dpx_p1,cost=dpx_v.dpx_p2 from unnest($1,$2,$3) as dpx_v(dpx_p1,dpx_p2,dpx_p3) "
       "where mid=dpx_v.dpx_p3", {0, 1}}}},
    {"deletes by one key: any of the keys", {"delete from d where eid=5", "delete from d where eid=6"},
     {{"delete from d where eid = any($1)", {0, 1}}}},
    {"writes of other tables between: the group takes its later writes along; others keep their order",
     {"update s set qty=1 where mid=1", "insert into l (m) values (1)", "update s set qty=2 where mid=2",
      "insert into l (m) values (2)"},
     {{"update s set qty=dpx_v.dpx_p1 from unnest($1,$2) as dpx_v(dpx_p1,dpx_p2) where mid=dpx_v.dpx_p2", {0, 2}},
      {"insert into l (m) values ($1),($2)", {1, 3}}}},
    {"a write of the same table in another shape ends the group",
     {"update s set qty=1 where mid=1", "update s set cost=1 where mid=1", "update s set qty=2 where mid=2"},
     {{"", {0}}, {"", {1}}, {"", {2}}}},
    {"the same key again ends an update group; a key that is assigned, a text value or a numeric key never groups",
     {"update s set qty=1 where mid=1", "update s set qty=2 where mid=1", "update s set mid=3 where mid=4",
      "update s set mid=5 where mid=6", "update s set bnum='a' where iid=1", "update s set bnum='b' where iid=2",
      "update s set qty=1 where k=1.5", "update s set qty=1 where k=2.5"},
     {{"", {0}}, {"", {1}}, {"", {2}}, {"", {3}}, {"", {4}}, {"", {5}}, {"", {6}}, {"", {7}}}},
    {"a write that reads another table or is not one of the forms is a barrier",
     {"update s set qty=1 where mid=1", "update x set b=0 where fid in (select f from s)", "update s set qty=2 where mid=2",
      "insert into l (m) select 1", "update s set qty=3 where mid=3"},
     {{"", {0}}, {"", {1}}, {"", {2}}, {"", {3}}, {"", {4}}}},
};

TEST(PgBatch, GroupsHeldWritesOfOneShape)
{
    for (const BatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QStringList writes;
        for (const char* w : c.writes) writes << QString::fromUtf8(w);
        const std::vector<pgdb::PgBatchWrite> sent = pgdb::BatchWrites(writes);
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(QVector<int>(c.sent[i].second.begin(), c.sent[i].second.end()), sent[i].members);
            if (sent[i].members.size() == 1)
                EXPECT_EQ(sent[i].text, writes[sent[i].members[0]]);
            else
                EXPECT_EQ(sent[i].shape.text.toStdString(), std::string(c.sent[i].first));
        }
    }
}

TEST(PgBatch, CarriesEveryRowsValues)
{
    const QStringList updates{QStringLiteral("update s set qty=1.5,cost=2 where mid=7"),
                              QStringLiteral("update s set qty=-3,cost=4 where mid=3000000000")};
    // A shape goes with its values' types: these two differ in their keys' (int4, int8) and
    // do not group.
    std::vector<pgdb::PgBatchWrite> sent = pgdb::BatchWrites(updates);
    ASSERT_EQ(sent.size(), 2u);
    // Per column one array, of the type of the column's literals: numeric (1231), int4 (1007).
    sent = pgdb::BatchWrites({QStringLiteral("update s set qty=1.5,cost=2 where mid=7"),
                              QStringLiteral("update s set qty=-3.25,cost=4 where mid=9")});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].shape.values, (QVector<QByteArray>{"{1.5,-3.25}", "{2,4}", "{7,9}"}));
    EXPECT_EQ(sent[0].shape.types, (QVector<unsigned>{1231, 1007, 1007}));
    // 100 inserts: 64 + 32 rows, and 4 more
    QStringList inserts;
    for (int i = 0; i < 100; ++i) inserts << QStringLiteral("insert into l (m,c) values (%1,'x')").arg(i);
    sent = pgdb::BatchWrites(inserts);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].members.size(), 64);
    EXPECT_EQ(sent[1].members.size(), 32);
    EXPECT_EQ(sent[2].members.size(), 4);
    EXPECT_EQ(sent[2].shape.values, (QVector<QByteArray>{"96", "x", "97", "x", "98", "x", "99", "x"}));
    EXPECT_TRUE(sent[0].shape.text.endsWith(QLatin1String(",($127,$128)")));
}

} // namespace
