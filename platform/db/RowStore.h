#pragma once
// TRowStore: the values of records, row-major, Columns() values a row, kept in blocks of rows.
// Once the store has a second block, no row moves again: it grows by whole blocks without
// copying what it holds. Its blocks are small enough to come from (and go back to) the heap
// that the next load reuses, and a packet's store is handed to a dataset whole.
//
// The first block starts small and doubles while it is the only one (a lookup's few rows take
// little): each doubling moves its rows into the larger block, so a pointer into the store's
// rows holds only until the next row is added. After it, whole blocks of BlockValues values are
// added. A block's cells are raw memory until a row is added there: a reader puts each value in
// its place once (NewRow), nothing being written there before it.
//
// A store whose values hold no memory of their own (numbers, dates, short texts: most loads)
// is given up without reading its cells again. Anything that may put such a value in a row
// (a row given out to be written, a value put that holds memory) marks the store as holding
// them; until it is marked, dropping rows is only a change of count.
#include "platform/rtl/Variant.h"
#include <QtGlobal>
#include <memory>
#include <vector>

// What the row store reads of a value beyond its public face.
class VariantAccess {
public:
    // Whether the value may hold memory of its own, to be let go by its destructor: a text kept
    // apart from the value (even an empty one) or an array.
    static bool OwnsMemory(const Variant& v) noexcept
    {
        const size_t i = v.m_v.index();
        return i == size_t(VarType::String) || i == size_t(VarType::Array);
    }
};

class TRowStore {
public:
    explicit TRowStore(int columns = 0);
    TRowStore(const TRowStore& other);
    TRowStore& operator=(const TRowStore& other);
    // A store moved from is an empty store of its columns.
    TRowStore(TRowStore&& other) noexcept;
    TRowStore& operator=(TRowStore&& other) noexcept;
    ~TRowStore();

    int Columns() const { return m_columns; }
    qsizetype Rows() const { return m_rows; }
    // A row to be written: the store may hold values with memory of their own from now on.
    Variant* Row(qsizetype row)
    {
        m_mayOwn = true;
        return cells(row);
    }
    const Variant* Row(qsizetype row) const { return cells(row); }

    // A new row at the end, its values Unassigned.
    Variant* AddRow();
    // A new row with values; missing ones at its end are Null, extra ones are left out.
    void AddRow(std::vector<Variant>&& values);
    // Moves the rows of other, which has the same columns, to the end; an empty store takes
    // other whole.
    void Append(TRowStore&& other);
    // Moves count rows of other, which has the same columns, from its row `from` on to the end;
    // other keeps its rows, those moved holding what their values were left as.
    void AppendFrom(TRowStore& other, qsizetype from, qsizetype count);
    // Drops the rows from row `rows` on (their blocks stay for rows added later).
    void Truncate(qsizetype rows);
    // Memory of the blocks and of the texts they hold, for measurements.
    qint64 MemoryBytes() const;

    // A row being added at the end of a store: its values are put in column order, each made
    // in its place once; Done makes it a row of the store (values not put are Null). Nothing
    // else may use the store meanwhile. A row left before Done (an exception while a value was
    // read) takes back the values put, and the store stays as it was.
    class NewRow {
    public:
        explicit NewRow(TRowStore& store) : m_store(store), m_at(store.nextRow()) {}
        ~NewRow() { std::destroy_n(m_at, m_put); }
        NewRow(const NewRow&) = delete;
        NewRow& operator=(const NewRow&) = delete;
        // The next value, made in its place from value (a Variant or what a Variant is made of).
        template <class V>
        void Put(V&& value)
        {
            const Variant* v = new (m_at + m_put) Variant(std::forward<V>(value));
            ++m_put;
            if (VariantAccess::OwnsMemory(*v))
                m_store.m_mayOwn = true;
        }
        // The next value, made in its place by make() (a function returning a Variant): made
        // there directly, not moved from elsewhere.
        template <class Make>
        void PutMade(Make&& make)
        {
            const Variant* v = new (m_at + m_put) Variant(make());
            ++m_put;
            if (VariantAccess::OwnsMemory(*v))
                m_store.m_mayOwn = true;
        }
        void Done()
        {
            while (m_put < m_store.m_columns) Put(Variant::Null());
            m_put = 0;
            ++m_store.m_rows;
        }

    private:
        TRowStore& m_store;
        Variant* m_at;
        int m_put = 0;
    };

    // Values in a block: 64 KiB of them, below the allocator's threshold for mapping fresh memory.
    static constexpr qsizetype BlockValues = 2048;

private:
    Variant* cells(qsizetype row) const { return m_index[row >> m_shift] + (row & m_mask) * m_columns; }
    // A block is raw memory for values, given back without running any destructor (the store
    // destroys the values of its rows itself).
    static Variant* newBlock(qsizetype values);
    static void freeBlock(Variant* block) noexcept;
    // Takes other's blocks and rows, leaving it without either.
    void take(TRowStore& other) noexcept;
    void freeBlocks() noexcept;
    // The raw cells of the row after the last, made room for.
    Variant* nextRow();
    void grow();
    void destroyRows() noexcept;
    int m_columns = 0;
    int m_shift = 0;             // rows of a whole block = 1 << m_shift
    qsizetype m_mask = 0;
    qsizetype m_rows = 0;
    qsizetype m_capacity = 0;    // rows the blocks hold
    // The blocks: a store of one block (most are) keeps it in m_first, without a list; once it
    // has a second one, m_blocks lists them all. m_index is where they are listed.
    Variant* m_first = nullptr;
    std::vector<Variant*> m_blocks;
    Variant* const* m_index = &m_first;
    // Whether a row may hold a value with memory of its own (else its values are given up
    // without being read).
    bool m_mayOwn = false;
};
