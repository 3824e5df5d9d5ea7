#pragma once
// TRowStore: the values of records, row-major, Columns() values a row, kept in blocks of rows
// that never move once written. The store grows without copying what it holds, its blocks are
// small enough to come from (and go back to) the heap that the next load reuses, and a packet's
// store is handed to a dataset whole.
//
// The first block starts small and doubles while it is the only one (a lookup's few rows take
// little); after it, whole blocks of BlockValues values are added.
#include "platform/rtl/Variant.h"
#include <QtGlobal>
#include <memory>
#include <vector>

class TRowStore {
public:
    explicit TRowStore(int columns = 0);
    TRowStore(const TRowStore& other);
    TRowStore& operator=(const TRowStore& other);
    // A store moved from is an empty store of its columns.
    TRowStore(TRowStore&& other) noexcept;
    TRowStore& operator=(TRowStore&& other) noexcept;

    int Columns() const { return m_columns; }
    qsizetype Rows() const { return m_rows; }
    Variant* Row(qsizetype row) { return m_blocks[size_t(row >> m_shift)].get() + (row & m_mask) * m_columns; }
    const Variant* Row(qsizetype row) const { return m_blocks[size_t(row >> m_shift)].get() + (row & m_mask) * m_columns; }

    // A new row at the end, its values Unassigned.
    Variant* AddRow();
    // A new row with values; missing ones at its end are Null, extra ones are left out.
    void AddRow(std::vector<Variant>&& values);
    // Moves the rows of other, which has the same columns, to the end; an empty store takes
    // other whole.
    void Append(TRowStore&& other);
    // Memory of the blocks and of the texts they hold, for measurements.
    qint64 MemoryBytes() const;

    // Values in a block: 64 KiB of them, below the allocator's threshold for mapping fresh memory.
    static constexpr qsizetype BlockValues = 2048;

private:
    void grow();
    int m_columns = 0;
    int m_shift = 0;             // rows of a whole block = 1 << m_shift
    qsizetype m_mask = 0;
    qsizetype m_rows = 0;
    qsizetype m_capacity = 0;    // rows the blocks hold
    std::vector<std::unique_ptr<Variant[]>> m_blocks;
};
