// Held writes in groups: which writes go together, as which statement with which values, and
// which stay alone or keep their places.
#include "platform/db/postgres/PgBatch.h"
#include "platform/db/tsql/SqlLexer.h"
#include <gtest/gtest.h>

namespace {

// A held write as the server engine holds a bound one: its text with each value written in, and
// its shape, each string and number that stands as a value (with a minus before it) a parameter
// of the type the engine binds it as (a whole number int4, or int8 past 32 bits; another number
// numeric; a text of no type, its place deciding).
pgdb::PgBoundStatement HeldStatement(const QString& write)
{
    using tsql::SqlKind;
    pgdb::PgBoundStatement s;
    tsql::SqlLexer lex(write);
    qsizetype copied = 0, minusAt = -1;
    QString prev, beforePrev;
    for (tsql::SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        const QString raw = lex.text(t).toString();
        if (t.kind == SqlKind::String || t.kind == SqlKind::Number) {
            const bool negated = t.kind == SqlKind::Number && prev == u"-"
                              && (beforePrev == u"=" || beforePrev == u"," || beforePrev == u"(");
            const qsizetype from = negated ? minusAt : t.from;
            s.text += write.mid(copied, from - copied) + u'$' + QString::number(s.values.size() + 1);
            copied = t.to;
            if (t.kind == SqlKind::String) {
                s.values << tsql::StringValue(lex, t).toUtf8();
                s.types << 0;
            } else {
                const QByteArray value = (negated ? QByteArray("-") : QByteArray()) + raw.toLatin1();
                bool whole = false;
                const qlonglong v = value.toLongLong(&whole);
                s.values << value;
                s.types << (!whole ? 1700u : v >= INT32_MIN && v <= INT32_MAX ? 23u : 20u);
            }
        }
        beforePrev = prev;
        prev = raw;
        if (raw == u"-") minusAt = t.from;
    }
    s.text += QStringView(write).mid(copied);
    return s;
}

// The held writes in groups, each held as it is bound (HeldStatement).
std::vector<pgdb::PgBatchWrite> BatchWrites(const QStringList& writes, const pgdb::ColumnType& typeOf)
{
    std::vector<pgdb::PgBoundStatement> shapes;
    for (const QString& w : writes) shapes.push_back(HeldStatement(w));
    return pgdb::BatchWrites(writes, shapes, typeOf);
}

// The column types the server would give, without length or precision: only s.bnum, s.code
// and s.iid are known.
QString typeOf(const QString& table, const QString& column)
{
    if (table != u"s") return QString();
    return column == u"bnum" ? QStringLiteral("timestamp without time zone")
         : column == u"code" ? QStringLiteral("bpchar")
         : column == u"iid"  ? QStringLiteral("integer")
                             : QString();
}

// A grouped update as the server gets it: set, the unnest parameters' columns and where filled in.
std::string groupedUpdate(const char* set, int params, const char* where)
{
    QStringList p, c;
    for (int i = 1; i <= params; ++i) {
        p << QStringLiteral("$%1").arg(i);
        c << QStringLiteral("dpx_p%1").arg(i);
    }
    return QStringLiteral("with dpx_u as (update s set %1 from unnest(%2) with ordinality as dpx_v(%3,dpx_n) where %4 "
                          "returning dpx_v.dpx_n) select 1 / (count(distinct dpx_n) / cardinality($1)) from dpx_u")
        .arg(QString::fromUtf8(set), p.join(u','), c.join(u','), QString::fromUtf8(where))
        .toStdString();
}

struct BatchCase {
    const char* name;
    std::vector<const char*> writes;
    // Per statement sent: its text ("" : the write as it stands, alone) and the writes it carries.
    std::vector<std::pair<std::string, std::vector<int>>> sent;
};

const BatchCase kCases[] = {
    {"inserts of one shape: one VALUES list, the parameters of each row after the last row's",
     {"insert into t (a,b) values (1,'x')", "insert into t (a,b) values (2,'y''s')", "insert into t (a,b) values (3,'z')"},
     {{"insert into t (a,b) values ($1,$2),($3,$4)", {0, 1}}, {"", {2}}}},
    {"updates by key: one update from the unnested values; the keys' column is compared; the writes that matched "
     "a row are counted, and the statement fails when one matched none",
     {"update s set qty=1.5,cost=2 where mid=7", "update s set qty=-3.25,cost=4 where mid=8"},
     {{groupedUpdate("qty=dpx_v.dpx_p1,cost=dpx_v.dpx_p2", 3, "mid=dpx_v.dpx_p3"), {0, 1}}}},
    {"deletes by one key: any of the keys", {"delete from d where eid=5", "delete from d where eid=6"},
     {{"delete from d where eid = any($1)", {0, 1}}}},
    {"writes of other tables between: the group takes its later writes along; others keep their order",
     {"update s set qty=1 where mid=1", "insert into l (m) values (1)", "update s set qty=2 where mid=2",
      "insert into l (m) values (2)"},
     {{groupedUpdate("qty=dpx_v.dpx_p1", 2, "mid=dpx_v.dpx_p2"), {0, 2}},
      {"insert into l (m) values ($1),($2)", {1, 3}}}},
    {"a write of the same table in another shape ends the group",
     {"update s set qty=1 where mid=1", "update s set cost=1 where mid=1", "update s set qty=2 where mid=2"},
     {{"", {0}}, {"", {1}}, {"", {2}}}},
    {"the same key again in the same shape takes the place of the earlier write; a key that is assigned, a text "
     "for a column of unknown type or a numeric key never groups",
     {"update s set qty=1 where mid=1", "update s set qty=2 where mid=1", "update s set mid=3 where mid=4",
      "update s set mid=5 where mid=6", "update s set remark='a' where iid=1", "update s set remark='b' where iid=2",
      "update s set qty=1 where k=1.5", "update s set qty=1 where k=2.5"},
     {{"", {1}}, {"", {2}}, {"", {3}}, {"", {4}}, {"", {5}}, {"", {6}}, {"", {7}}}},
    {"an update group writes each row once, with the values of its last write; the rows keep their places",
     {"update s set qty=1,cost=1 where mid=1", "insert into l (m) values (1)", "update s set qty=2,cost=2 where mid=2",
      "update s set qty=3,cost=3.5 where mid=1", "update s set qty=4,cost=4 where mid=1"},
     {{groupedUpdate("qty=dpx_v.dpx_p1,cost=dpx_v.dpx_p2", 3, "mid=dpx_v.dpx_p3"), {4, 2}}, {"", {1}}}},
    {"a write of the table in another shape between keeps both writes of the row",
     {"update s set qty=1 where mid=1", "update s set cost=1 where mid=1", "update s set qty=2 where mid=1",
      "update s set qty=5 where mid=5"},
     {{"", {0}}, {"", {1}}, {groupedUpdate("qty=dpx_v.dpx_p1", 2, "mid=dpx_v.dpx_p2"), {2, 3}}}},
    {"numbers of several types group (as numeric); a text is cast to its column's type without length or "
     "precision, which the column then applies as to the literal",
     {"update s set bnum='a',qty=1 where iid=1", "update s set bnum='b''s',qty=2.5 where iid=2",
      "insert into l (m) values (1)", "insert into l (m) values (1.5)", "update s set code='abc' where iid=1",
      "update s set code='abcdefgh' where iid=2"},
     {{groupedUpdate("bnum=cast(dpx_v.dpx_p1 as timestamp without time zone),qty=dpx_v.dpx_p2", 3, "iid=dpx_v.dpx_p3"),
       {0, 1}},
      {"insert into l (m) values ($1),($2)", {2, 3}},
      {groupedUpdate("code=cast(dpx_v.dpx_p1 as bpchar)", 2, "iid=dpx_v.dpx_p2"), {4, 5}}}},
    {"a key given as a text of an integer column groups (as its number: '05' is the row of '5' again); one that is "
     "no plain number does not",
     {"update s set bnum='a' where iid='5'", "update s set bnum='b' where iid='05'", "update s set bnum='a' where iid='6'",
      "update s set bnum='c' where iid='7.5'"},
     {{groupedUpdate("bnum=cast(dpx_v.dpx_p1 as timestamp without time zone)", 2, "iid=cast(dpx_v.dpx_p2 as integer)"),
       {1, 2}},
      {"", {3}}}},
    {"a write that reads another table or is not one of the forms is a barrier",
     {"update s set qty=1 where mid=1", "update x set b=0 where fid in (select f from s)", "update s set qty=2 where mid=2",
      "insert into l (m) select 1", "update s set qty=3 where mid=3"},
     {{"", {0}}, {"", {1}}, {"", {2}}, {"", {3}}, {"", {4}}}},
};

TEST(PgBatch, GroupsHeldWritesOfOneText)
{
    for (const BatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QStringList writes;
        for (const char* w : c.writes) writes << QString::fromUtf8(w);
        const std::vector<pgdb::PgBatchWrite> sent = BatchWrites(writes, typeOf);
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(QVector<int>(c.sent[i].second.begin(), c.sent[i].second.end()), sent[i].members);
            if (sent[i].members.size() == 1)
                EXPECT_EQ(sent[i].text, writes[sent[i].members[0]]);
            else
                EXPECT_EQ(sent[i].shape.text.toStdString(), c.sent[i].first);
        }
    }
}

TEST(PgBatch, CarriesEveryRowsValues)
{
    // Per column one array, of the type of the column's literals: numeric (1231) for numbers of
    // several types, a key of int4 and int8 as int8 (1016), texts (1009) quoted.
    std::vector<pgdb::PgBatchWrite> sent =
        BatchWrites({QStringLiteral("update s set qty=1.5,cost=2,bnum='a\"b' where mid=7"),
                           QStringLiteral("update s set qty=-3,cost=4,bnum='c\\d' where mid=3000000000")},
                          typeOf);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].shape.values, (QVector<QByteArray>{"{1.5,-3}", "{2,4}", "{\"a\\\"b\",\"c\\\\d\"}", "{7,3000000000}"}));
    EXPECT_EQ(sent[0].shape.types, (QVector<unsigned>{1231, 1007, 1009, 1016}));
    // 100 inserts: 64 + 32 rows, and 4 more
    QStringList inserts;
    for (int i = 0; i < 100; ++i) inserts << QStringLiteral("insert into l (m,c) values (%1,'x')").arg(i);
    sent = BatchWrites(inserts, typeOf);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].members.size(), 64);
    EXPECT_EQ(sent[1].members.size(), 32);
    EXPECT_EQ(sent[2].members.size(), 4);
    EXPECT_EQ(sent[2].shape.values, (QVector<QByteArray>{"96", "x", "97", "x", "98", "x", "99", "x"}));
    EXPECT_EQ(sent[2].shape.types, (QVector<unsigned>{23, 0, 23, 0, 23, 0, 23, 0}));
    EXPECT_TRUE(sent[0].shape.text.endsWith(QLatin1String(",($127,$128)")));
    // A row written again carries its last values only, in the place of its first write.
    sent = BatchWrites({QStringLiteral("update s set qty=1.5,cost=2 where mid=7"),
                              QStringLiteral("update s set qty=-3,cost=4 where mid=8"),
                              QStringLiteral("update s set qty=2.25,cost=5 where mid=7")},
                             typeOf);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].members, (QVector<int>{2, 1}));
    EXPECT_EQ(sent[0].shape.values, (QVector<QByteArray>{"{2.25,-3}", "{5,4}", "{7,8}"}));
}

} // namespace
