// The change-log writer's statements carry their values apart from their text: the text holds a
// "?" where each value goes, and the text with the values written in is the statement it always
// wrote (each value the literal vartosqlvalue gives it).
#include "DeltaSql.h"
#include "DataProcess.h"
#include "platform/rtl/DateTime.h"
#include <gtest/gtest.h>

TEST(DeltaStatements, ValuesGoApartAndTheDisplayTextIsTheLiteralOne)
{
    const QStringList names{QStringLiteral("fid"), QStringLiteral("bnum"), QStringLiteral("qty"),
                            QStringLiteral("bdate"), QStringLiteral("shown"), QStringLiteral("ok")};
    // The column flags mark "shown" as not a column, so the builder leaves it out of every
    // statement: six names in, five columns and five values out.
    const QList<bool> isColumn{true, true, true, true, false, true};
    const TDateTime day = EncodeDate(2024, 3, 5);
    const QList<Variant> values{Variant(12), Variant(QStringLiteral(" it's ")), Variant(2.5), Variant(day),
                                Variant(QStringLiteral("view only")), Variant(true)};
    // The expected insert literals are each value's vartosqlvalue joined by commas, skipping
    // values[4] because it is not a column.
    const QString literals = vartosqlvalue(values[0]) + u',' + vartosqlvalue(values[1]) + u',' + vartosqlvalue(values[2])
                           + u',' + vartosqlvalue(values[3]) + u',' + vartosqlvalue(values[5]);
    // Both styles must pass the same checks; only the spacing in the update's where clause differs
    // between them.
    for (const TDeltaStyle style : {TDeltaStyle::SingleTable, TDeltaStyle::HeadAndLines}) {
        TDeltaSqlBuilder b(QStringLiteral("mrplist"), QStringLiteral("fid"), style);
        const DbStatement insert = b.rowStatement(usInserted, names, isColumn, values);
        // The quote-bearing text " it's " must not appear in the statement text; it travels in
        // values behind a "?".
        EXPECT_FALSE(insert.text.contains(QLatin1String("it's")));
        EXPECT_EQ(insert.values.size(), 5);
        EXPECT_TRUE(insert.display().endsWith(QStringLiteral("Insert into mrplist(fid,bnum,qty,bdate,ok) values(") + literals + u')'))
            << insert.display().toStdString();
        // An unmodified row produces no statement, so its text is empty.
        EXPECT_EQ(b.rowStatement(usUnmodified, names, isColumn, values).text, QString());
        // Only non-null entries count as changed, so the update should set just bnum.
        const QList<Variant> changed{Variant::Null(), Variant(QStringLiteral("B2")), Variant::Null(), Variant::Null(),
                                     Variant::Null(), Variant::Null()};
        const DbStatement update = b.rowStatement(usModified, names, isColumn, changed);
        // The update carries two values, the new bnum and the key 12, even though changed holds
        // null at fid's place.
        EXPECT_EQ(update.values.size(), 2);
        EXPECT_EQ(update.display().trimmed(),
                  style == TDeltaStyle::SingleTable ? QStringLiteral("update mrplist set bnum = 'B2' where fid = 12")
                                                    : QStringLiteral("update mrplist set bnum = 'B2' where fid=12"));
        const DbStatement remove = b.rowStatement(usDeleted, names, isColumn, values);
        // A delete keeps only the key as a placeholder, and its display puts back
        // vartosqlvalue(12).
        EXPECT_EQ(remove.text, QStringLiteral("Delete mrplist where fid=?"));
        EXPECT_EQ(remove.display(), QStringLiteral("Delete mrplist where fid=") + vartosqlvalue(values[0]));
    }
}
