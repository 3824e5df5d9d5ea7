// The embedded engine's reading of a date and time text (ParseDateTime): the texts it writes
// itself are read by their places, any other spelling by a scan; both read a text alike.
#include "platform/db/sqlite/SqliteFunctions.h"
#include <gtest/gtest.h>

namespace dpxtest {
namespace {

struct Read {
    bool ok = false;
    qint64 msecs = 0;
};

Read readText(const QByteArray& text)
{
    Read r;
    r.ok = sqlitedb::ParseDateTime(text.constData(), int(text.size()), r.msecs);
    return r;
}

TEST(SqliteDateTimeText, TheEnginesOwnSpellingsReadAsTheScanReadsThem)
{
    // Texts of the lengths the engine writes (10, 19, 23 characters), taken and refused; the same
    // text between blanks is read by the scan alone.
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"2024-01-05", true},
        {"2024-02-29", true},
        {"2023-02-29", false},
        {"2024-13-01", false},
        {"2024-00-10", false},
        {"2024-01-00", false},
        {"0000-01-01", false},
        {"2024/01/05", true},
        {"2024-01/05", false},
        {"2024-1-05 ", true},
        {"20240105  ", true},
        {"2024-01-05 10:20:30", true},
        {"2024-01-05T10:20:30", true},
        {"2024-01-05 23:59:59", true},
        {"2024-01-05 24:00:00", false},
        {"2024-01-05 10:60:00", false},
        {"2024-01-05 10:00:60", false},
        {"2024-01-05 10-20-30", false},
        {"2024-01-05 10:2:300", false},
        {"2024-01-05 10:20:30.400", true},
        {"2024-01-05 10:20:30.004", true},
        {"2024-01-05 10:20:30,400", false},
        {"2024-01-05 10:20:30.4x0", false},
        {"2024-01-05  10:20:30.40", true},
        {"9999-12-31 23:59:59.999", true},
        {"2024-01-0a", false},
        {"2024-01-05 1a:20:30", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text(c.text);
        const Read placed = readText(text);
        const Read scanned = readText(' ' + text + ' ');
        EXPECT_EQ(placed.ok, c.ok);
        EXPECT_EQ(scanned.ok, c.ok);
        if (placed.ok && scanned.ok) { EXPECT_EQ(placed.msecs, scanned.msecs); }
    }
}

TEST(SqliteDateTimeText, AnInstantReadsBackFromItsCanonicalText)
{
    // Days, seconds and milliseconds each land where they belong.
    const qint64 day = 86400000;
    for (const qint64 msecs : {qint64(0), day * 45000 + 37230400, day * 45000 + 4, day * 45000 + 86399999, day * 2 + 1000}) {
        SCOPED_TRACE(msecs);
        const QString text = sqlitedb::CanonicalDateTime(msecs);
        const Read r = readText(text.toLatin1());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.msecs, msecs);
    }
}

} // namespace
} // namespace dpxtest
