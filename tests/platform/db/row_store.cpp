// The row store: rows kept in blocks as they are added, copied, appended and handed over whole.
#include "platform/db/RowStore.h"
#include <gtest/gtest.h>
#include <bit>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include "testmain/testvariant.h"

namespace {

// Texts of 0 to 16 characters, Chinese and ASCII: short ones kept in the value itself, longer
// ones on the heap.
Variant textAt(qint64 n)
{
    const QString digits = QString::number(n);
    QString s;
    for (int i = 0; s.size() < std::abs(n) % 17; ++i)
        s += i % 3 == 1 ? QChar(u'料') : digits[i % digits.size()];
    const QByteArray utf8 = s.toUtf8();
    return Variant::FromUtf8(utf8.constData(), utf8.size());
}

Variant valueAt(qsizetype row, int col)
{
    const qint64 n = row * 10000 + col;
    switch (col % 3) {
    case 0: return Variant(n);
    case 1: return Variant(QString::number(n));
    default: return textAt(n / 3);
    }
}

void addRows(TRowStore& s, qsizetype from, qsizetype to)
{
    for (qsizetype r = from; r < to; ++r) {
        TRowStore::NewRow row(s);
        for (int c = 0; c < s.Columns(); ++c)
            row.Put(valueAt(r, c));
        row.Done();
    }
}

// The store's rows are rows from..from+Rows() of valueAt.
void expectRows(const TRowStore& s, qsizetype from)
{
    for (qsizetype r = 0; r < s.Rows(); ++r)
        for (int c = 0; c < s.Columns(); ++c) {
            const Variant expected = valueAt(from + r, c);
            ASSERT_EQ(s.Value(r, c), expected) << "row " << r << " column " << c;
            ASSERT_EQ(dpxtest::IsShortText(s.Value(r, c)), dpxtest::IsShortText(expected)) << "row " << r << " column " << c;
        }
}

} // namespace

TEST(RowStore, RowsKeepTheirValuesAcrossBlocks)
{
    // Widths that give blocks of many rows, of a few and of one row; enough rows for the first
    // block's doubling and several whole blocks after it.
    for (const int columns : {1, 3, 300, 3000}) {
        SCOPED_TRACE(columns);
        const qsizetype rows = 3 * TRowStore::BlockValues / columns + 21;
        TRowStore s(columns);
        addRows(s, 0, rows);
        ASSERT_EQ(s.Rows(), rows);
        expectRows(s, 0);

        const TRowStore copy(s);
        addRows(s, rows, rows + 5);   // the copy is a value of its own
        EXPECT_EQ(copy.Rows(), rows);
        expectRows(copy, 0);

        // Appended rows go on from the store's last row; an empty store takes the rows whole.
        TRowStore head(columns), tail(columns);
        addRows(head, 0, 7);
        addRows(tail, 7, rows);
        head.Append(std::move(tail));
        EXPECT_EQ(tail.Rows(), 0);
        ASSERT_EQ(head.Rows(), rows);
        expectRows(head, 0);
        TRowStore empty(columns);
        empty.Append(std::move(head));
        ASSERT_EQ(empty.Rows(), rows);
        expectRows(empty, 0);

        // A store moved while it has one block, and while it has several, goes on growing;
        // the store moved from starts again.
        TRowStore few(columns);
        addRows(few, 0, 2);
        TRowStore moved(std::move(few));
        addRows(moved, 2, rows);
        TRowStore movedAgain(std::move(moved));
        addRows(movedAgain, rows, rows + 3);
        ASSERT_EQ(movedAgain.Rows(), rows + 3);
        expectRows(movedAgain, 0);
        EXPECT_EQ(few.Rows(), 0);
        addRows(few, 0, 3);
        expectRows(few, 0);
    }
    // A row given as values is filled up with Null.
    TRowStore s(3);
    s.AddRow({Variant(1)});
    EXPECT_EQ(s.Value(0, 0), Variant(1));
    EXPECT_TRUE(s.Value(0, 1).IsNull());
    EXPECT_TRUE(s.Value(0, 2).IsNull());
}

TEST(RowStore, NewRowsAreMadeInPlaceOrNotAtAll)
{
    // Rows made value by value, across blocks; one left unfinished by an exception is taken
    // back whole, and the rows after it go on where it stood.
    const int columns = 3;
    const qsizetype rows = 2 * TRowStore::BlockValues / columns + 5;
    TRowStore s(columns);
    for (qsizetype r = 0; r < rows; ++r) {
        if (r % 100 == 7) {
            try {
                TRowStore::NewRow row(s);
                row.Put(valueAt(-1, 1));
                row.Put(textAt(16));   // a text on the heap, given back with the row
                throw std::runtime_error("a value that cannot be read");
            } catch (const std::runtime_error&) {
            }
            ASSERT_EQ(s.Rows(), r);
        }
        TRowStore::NewRow row(s);
        for (int c = 0; c < columns; ++c)
            row.Put(valueAt(r, c));
        row.Done();
    }
    ASSERT_EQ(s.Rows(), rows);
    expectRows(s, 0);

    // Values not put are Null.
    {
        TRowStore::NewRow row(s);
        row.Put(qint64(5));
        row.Done();
    }
    EXPECT_EQ(s.Value(rows, 0), Variant(5));
    EXPECT_TRUE(s.Value(rows, 2).IsNull());

    // Rows dropped from the end make room for new ones; rows moved from another store follow.
    s.Truncate(10);
    ASSERT_EQ(s.Rows(), 10);
    addRows(s, 10, rows);
    expectRows(s, 0);
    TRowStore tail(columns);
    addRows(tail, 0, rows);
    s.Truncate(700);
    s.AppendFrom(tail, 700, rows - 700);
    EXPECT_EQ(tail.Rows(), rows);
    ASSERT_EQ(s.Rows(), rows);
    expectRows(s, 0);
}

TEST(RowStore, DroppedRowsLetGoOfTheTextsTheyShare)
{
    // A text on the heap put in many rows (as a text or inside an array) is shared by them;
    // whichever way it came into the rows (put in a new row, written into a row given out,
    // moved from another store row by row or whole, among rows holding no memory of their own)
    // and whichever way the rows are dropped (from the end, the store's end, another store
    // taking its place, the first block moving to a larger one), every share is let go.
    const QString shared = QString::fromUtf8("一段放在堆上的较长文字，由许多行共用");
    const qsizetype rows = 3 * TRowStore::BlockValues;
    // Rows of numbers and short texts only.
    const auto plainRows = [](TRowStore& s, qsizetype count) {
        for (qsizetype r = 0; r < count; ++r) {
            TRowStore::NewRow row(s);
            row.Put(Variant(r));
            row.Put(textAt(r % 11));
            row.Done();
        }
    };
    const struct {
        const char* how;
        void (*fill)(TRowStore&, const Variant&, qsizetype);
    } ins[] = {
        {"put in new rows", [](TRowStore& s, const Variant& with, qsizetype n) {
             for (qsizetype r = 0; r < n; ++r) {
                 TRowStore::NewRow row(s);
                 row.Put(Variant(r));
                 row.Put(textAt(r % 11));
                 row.Put(with);
                 row.Done();
             }
         }},
        {"set in rows", [](TRowStore& s, const Variant& with, qsizetype n) {
             for (qsizetype r = 0; r < n; ++r) {
                 TRowStore::NewRow row(s);
                 row.Put(Variant(r));
                 row.Done();
             }
             for (qsizetype r = 0; r < n; r += 7)
                 s.Set(r, 2, with);
         }},
        {"moved in row by row", [](TRowStore& s, const Variant& with, qsizetype n) {
             TRowStore other(s.Columns());
             for (qsizetype r = 0; r < n; ++r) {
                 TRowStore::NewRow row(other);
                 row.Put(Variant(r));
                 row.Put(Variant(r));
                 row.Put(r % 5 == 0 ? with : Variant(r));
                 row.Done();
             }
             TRowStore::NewRow first(s);
             first.Done();
             s.Append(std::move(other));   // a store with a row takes the others one by one
         }},
        {"taken whole", [](TRowStore& s, const Variant& with, qsizetype n) {
             TRowStore other(s.Columns());
             for (qsizetype r = 0; r < n; ++r) {
                 TRowStore::NewRow row(other);
                 row.Put(with);
                 row.Done();
             }
             s.Append(std::move(other));
         }},
    };
    const struct {
        const char* how;
        void (*drop)(TRowStore&);
    } outs[] = {
        {"truncated", [](TRowStore& s) { s.Truncate(0); }},
        {"cut short", [](TRowStore& s) { s.Truncate(1); s.Truncate(0); }},
        {"destroyed", [](TRowStore& s) { TRowStore gone(std::move(s)); }},
        {"replaced", [](TRowStore& s) { s = TRowStore(s.Columns()); }},
    };
    // The text itself, or an array holding it (the rows then share the array).
    const struct {
        const char* how;
        Variant (*make)(const QString&);
    } values[] = {
        {"a text", [](const QString& t) { return Variant(t); }},
        {"an array", [](const QString& t) { return VarArrayOf({Variant(1), Variant(t)}); }},
    };
    ASSERT_TRUE(shared.isDetached());   // a text of its own, counted as it is shared
    for (const auto& value : values)
        for (const auto& in : ins)
            for (const auto& out : outs) {
                SCOPED_TRACE(std::string(value.how) + ", " + in.how + ", " + out.how);
                {
                    TRowStore s(3);
                    plainRows(s, 20);
                    s.Truncate(0);   // a store that held only numbers and short texts
                    in.fill(s, value.make(shared), rows);
                    EXPECT_FALSE(shared.isDetached());
                    out.drop(s);
                    EXPECT_TRUE(shared.isDetached());
                    // The cells given up take new rows.
                    addRows(s, 0, 40);
                    expectRows(s, 0);
                }
                EXPECT_TRUE(shared.isDetached());
            }
}

namespace {

// The same value in the same form: type, representation of a text, the bits of a number.
::testing::AssertionResult sameValue(const Variant& got, const Variant& want)
{
    if (got.Type() != want.Type())
        return ::testing::AssertionFailure() << "type " << got.TypeName().toStdString() << ", not " << want.TypeName().toStdString();
    bool same = true;
    switch (want.Type()) {
    case VarType::Boolean: same = got.AsBoolRaw() == want.AsBoolRaw(); break;
    case VarType::Integer: same = got.AsIntRaw() == want.AsIntRaw(); break;
    case VarType::Double: same = std::bit_cast<quint64>(got.AsDoubleRaw()) == std::bit_cast<quint64>(want.AsDoubleRaw()); break;
    case VarType::Currency: same = got.AsCurrencyRaw().Raw() == want.AsCurrencyRaw().Raw(); break;
    case VarType::Date: same = std::bit_cast<quint64>(got.AsDateRaw().Value) == std::bit_cast<quint64>(want.AsDateRaw().Value); break;
    case VarType::String:
        same = got.AsStringView() == want.AsStringView() && got.AsStringRaw().isNull() == want.AsStringRaw().isNull()
               && dpxtest::IsShortText(got) == dpxtest::IsShortText(want);
        break;
    case VarType::Array: same = got == want; break;
    default: break;
    }
    if (!same)
        return ::testing::AssertionFailure() << "'" << got.ToString().toStdString() << "', not '" << want.ToString().toStdString() << "'";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(RowStore, ValuesComeBackAsTheyWerePut)
{
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    const QString pair = QString::fromUtf8("\xF0\xA0\x80\x80\xE6\x9D\x90");   // a character past 16 bits, then 材
    const Variant values[] = {
        Variant(),
        Variant::Null(),
        Variant(true),
        Variant(false),
        Variant(qint64(0)),
        Variant(qint64(-1)),
        Variant(std::numeric_limits<qint64>::min()),
        Variant(std::numeric_limits<qint64>::max()),
        Variant(1.5),
        Variant(-0.0),
        Variant(1e300),
        Variant(std::numeric_limits<double>::quiet_NaN()),
        Variant(Currency::FromRaw(123456789)),
        Variant(Currency::FromRaw(std::numeric_limits<qint64>::min())),
        Variant(Currency::FromRaw(-1)),
        Variant(TDateTime(45000.5)),
        Variant(TDateTime(-1.25)),
        Variant(QString()),
        Variant(QString::fromUtf8("")),
        Variant(QStringLiteral("a")),
        Variant(lone),
        Variant(pair),
        Variant(QString(200, QChar(u'料'))),
        Variant::FromUtf8("\xE6\x9D\x90\xE6\x96\x99" "12345", 11),
        Variant::FromUtf8("abcdefghijk", 11),
        Variant::FromUtf8("abcdefghijkl", 12),
        VarArrayOf({Variant(1), Variant(QStringLiteral("两个"))}),
    };
    // Texts given as UTF-8 bytes, read as Variant::FromUtf8 reads them.
    const QByteArray bytes[] = {
        QByteArray(),
        QByteArray("a"),
        QByteArray("\xE6\x9D\x90\xE6\x96\x99" "12345"),
        QByteArray("\xF0\xA0\x80\x80" "x"),
        QByteArray("\xFF\xFE" "bad"),
        QByteArray("\xE6\x9D"),                  // cut short
        QByteArray("\xC0\x80" "overlong"),
        QByteArray("\xED\xA0\x80" "half"),       // a surrogate written as UTF-8
        QByteArray("a\0b", 3),
        QByteArray(100, 'z'),
        QByteArray("\xE6\x9D\x90").repeated(11),
        QByteArray("\xE6\x9D\x90").repeated(12),
    };
    const int n = int(std::size(values)), m = int(std::size(bytes));
    const auto expected = [&](int c) {
        return c < n ? values[c] : Variant::FromUtf8(bytes[c - n].constData(), bytes[c - n].size());
    };
    const int columns = n + m;
    const qsizetype rows = 2 * TRowStore::BlockValues / columns + 3;   // the first block's doublings, then whole blocks
    TRowStore s(columns);
    for (qsizetype r = 0; r < rows; ++r) {
        TRowStore::NewRow row(s);
        for (int c = 0; c < n; ++c) row.Put(values[c]);
        for (int c = 0; c < m; ++c) row.PutUtf8(bytes[c].constData(), bytes[c].size());
        row.Done();
    }
    const auto check = [&](const TRowStore& t, qsizetype count, const char* how) {
        SCOPED_TRACE(how);
        ASSERT_EQ(t.Rows(), count);
        for (qsizetype r = 0; r < count; r += std::max<qsizetype>(1, count / 7))
            for (int c = 0; c < columns; ++c) {
                ASSERT_TRUE(sameValue(t.Value(r, c), expected(c))) << "row " << r << " column " << c;
                ASSERT_EQ(t.TypeAt(r, c), expected(c).Type()) << "row " << r << " column " << c;
            }
    };
    check(s, rows, "put");
    const TRowStore copy(s);
    check(copy, rows, "copied");
    TRowStore some(columns);
    some.AppendFrom(s, 1, 5);
    check(some, 5, "rows added from another store");
    some.Append(TRowStore(copy));
    check(some, 5 + rows, "a store appended to one with rows");
    some.Truncate(3);
    check(some, 3, "rows dropped");
    // Values set in place of others, each in a row of another value.
    TRowStore set(copy);
    for (int c = 0; c < columns; ++c)
        for (qsizetype r = 0; r < rows; ++r)
            set.Set(r, c, expected((c + 1) % columns));
    for (int c = 0; c < columns; ++c)
        for (qsizetype r = 0; r < rows; ++r)
            set.Set(r, c, expected(c));
    check(set, rows, "set");
    TRowStore moved(std::move(set));
    check(moved, rows, "moved");
}
