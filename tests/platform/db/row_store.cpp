// The row store: rows kept in blocks as they are added, copied, appended and handed over whole.
#include "platform/db/RowStore.h"
#include <gtest/gtest.h>
#include <cstdlib>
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
        Variant* row = s.AddRow();
        for (int c = 0; c < s.Columns(); ++c)
            row[c] = valueAt(r, c);
    }
}

// The store's rows are rows from..from+Rows() of valueAt.
void expectRows(const TRowStore& s, qsizetype from)
{
    for (qsizetype r = 0; r < s.Rows(); ++r)
        for (int c = 0; c < s.Columns(); ++c) {
            const Variant expected = valueAt(from + r, c);
            ASSERT_EQ(s.Row(r)[c], expected) << "row " << r << " column " << c;
            ASSERT_EQ(dpxtest::IsShortText(s.Row(r)[c]), dpxtest::IsShortText(expected)) << "row " << r << " column " << c;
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
    EXPECT_EQ(s.Row(0)[0], Variant(1));
    EXPECT_TRUE(s.Row(0)[1].IsNull());
    EXPECT_TRUE(s.Row(0)[2].IsNull());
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
    EXPECT_EQ(s.Row(rows)[0], Variant(5));
    EXPECT_TRUE(s.Row(rows)[2].IsNull());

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
        {"written into rows given out", [](TRowStore& s, const Variant& with, qsizetype n) {
             for (qsizetype r = 0; r < n; ++r) {
                 TRowStore::NewRow row(s);
                 row.Put(Variant(r));
                 row.Done();
             }
             for (qsizetype r = 0; r < n; r += 7)
                 s.Row(r)[2] = with;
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
