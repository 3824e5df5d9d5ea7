#include "RowStore.h"
#include <algorithm>
#include <bit>
#include <new>
#include <utility>

namespace {

constexpr qsizetype FirstRows = 8;

// Ends the values of a run of cells. Only a value that owns memory runs its destructor: the
// others are given up as they are, without writing to their cells (a large store's rows are
// mostly numbers and short texts, and are not brought back into the cache to be marked).
void endValues(Variant* values, qsizetype count) noexcept
{
    for (Variant* v = values; v != values + count; ++v)
        if (VariantAccess::OwnsMemory(*v))
            std::destroy_at(v);
}

} // namespace

void TRowStore::freeBlock(Variant* block) noexcept
{
    ::operator delete(static_cast<void*>(block));
}

Variant* TRowStore::newBlock(qsizetype values)
{
    return static_cast<Variant*>(::operator new(size_t(std::max<qsizetype>(1, values)) * sizeof(Variant)));
}

void TRowStore::freeBlocks() noexcept
{
    freeBlock(m_first);
    for (Variant* block : m_blocks) freeBlock(block);
    m_first = nullptr;
    m_blocks.clear();
    m_index = &m_first;
    m_capacity = 0;
}

void TRowStore::take(TRowStore& other) noexcept
{
    m_columns = other.m_columns;
    m_shift = other.m_shift;
    m_mask = other.m_mask;
    m_rows = std::exchange(other.m_rows, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_first = std::exchange(other.m_first, nullptr);
    m_mayOwn = std::exchange(other.m_mayOwn, false);
    m_blocks = std::exchange(other.m_blocks, {});
    m_index = m_blocks.empty() ? &m_first : m_blocks.data();
    other.m_index = &other.m_first;
}

TRowStore::TRowStore(int columns) : m_columns(std::max(0, columns))
{
    const qsizetype rows = std::bit_floor(size_t(std::max<qsizetype>(1, BlockValues / std::max(1, m_columns))));
    m_shift = std::countr_zero(size_t(rows));
    m_mask = rows - 1;
}

TRowStore::TRowStore(const TRowStore& other) : TRowStore(other.m_columns)
{
    for (qsizetype r = 0; r < other.m_rows; ++r) {
        NewRow row(*this);
        for (const Variant* v = other.cells(r); v != other.cells(r) + m_columns; ++v)
            row.Put(Variant(*v));
        row.Done();
    }
}

TRowStore& TRowStore::operator=(const TRowStore& other)
{
    if (this != &other)
        *this = TRowStore(other);
    return *this;
}

TRowStore::TRowStore(TRowStore&& other) noexcept
{
    take(other);
}

TRowStore& TRowStore::operator=(TRowStore&& other) noexcept
{
    if (this != &other) {
        destroyRows();
        if (m_capacity != 0)
            freeBlocks();
        take(other);
    }
    return *this;
}

TRowStore::~TRowStore()
{
    destroyRows();
    if (m_capacity != 0)   // most stores given up have no block: moved from, or never filled
        freeBlocks();
}

void TRowStore::destroyRows() noexcept
{
    if (m_rows != 0)   // most stores given up are empty: moved from, or never filled
        Truncate(0);
}

void TRowStore::Truncate(qsizetype rows)
{
    // Block by block: the rows of a block lie one after the other.
    for (qsizetype from = std::max<qsizetype>(0, rows); m_mayOwn && from < m_rows;) {
        const qsizetype end = std::min((from | m_mask) + 1, m_rows);   // the end of from's block
        endValues(cells(from), (end - from) * m_columns);
        from = end;
    }
    m_rows = std::clamp<qsizetype>(rows, 0, m_rows);
    if (m_rows == 0)
        m_mayOwn = false;
}

void TRowStore::grow()
{
    const qsizetype blockRows = m_mask + 1;
    if (!m_first && m_blocks.empty()) {   // the first block
        m_first = newBlock(std::min(FirstRows, blockRows) * m_columns);
        m_capacity = std::min(FirstRows, blockRows);
        return;
    }
    if (m_blocks.empty() && m_capacity < blockRows) {   // the only block, doubled
        const qsizetype rows = std::min(m_capacity * 2, blockRows);
        Variant* block = newBlock(rows * m_columns);
        std::uninitialized_move_n(m_first, m_rows * m_columns, block);
        if (m_mayOwn)
            endValues(m_first, m_rows * m_columns);
        freeBlock(std::exchange(m_first, block));
        m_capacity = rows;
        return;
    }
    // A whole block more: from the second one on, the blocks are listed.
    Variant* block = newBlock(blockRows * m_columns);
    try {
        if (m_blocks.empty()) {
            m_blocks.reserve(4);
            m_blocks.push_back(m_first);
        }
        m_blocks.push_back(block);
    } catch (...) {
        freeBlock(block);
        throw;
    }
    m_first = nullptr;
    m_index = m_blocks.data();
    m_capacity += blockRows;
}

Variant* TRowStore::nextRow()
{
    if (m_rows == m_capacity)
        grow();
    return cells(m_rows);
}

Variant* TRowStore::AddRow()
{
    m_mayOwn = true;   // the row is given out to be written
    Variant* row = nextRow();
    std::uninitialized_value_construct_n(row, m_columns);
    ++m_rows;
    return row;
}

void TRowStore::AddRow(std::vector<Variant>&& values)
{
    NewRow row(*this);
    for (size_t c = 0; c < std::min(values.size(), size_t(m_columns)); ++c)
        row.Put(std::move(values[c]));
    row.Done();
}

void TRowStore::Append(TRowStore&& other)
{
    if (m_rows == 0) {
        *this = std::move(other);
        return;
    }
    TRowStore taken(std::move(other));   // other is left empty
    AppendFrom(taken, 0, taken.m_rows);
}

void TRowStore::AppendFrom(TRowStore& other, qsizetype from, qsizetype count)
{
    m_mayOwn = m_mayOwn || other.m_mayOwn;
    for (qsizetype r = from; r < from + count; ++r) {
        std::uninitialized_move_n(other.cells(r), m_columns, nextRow());
        ++m_rows;
    }
}

qint64 TRowStore::MemoryBytes() const
{
    qint64 bytes = qint64(m_capacity) * m_columns * qint64(sizeof(Variant)) + qint64(m_blocks.capacity() * sizeof(Variant*));
    for (qsizetype r = 0; r < m_rows; ++r)
        for (const Variant* v = cells(r); v != cells(r) + m_columns; ++v) {
            // A short text's characters are kept in the value itself; a longer one's on the heap.
            if (v->Type() == VarType::String && VariantAccess::OwnsMemory(*v) && !v->AsStringView().isEmpty())
                bytes += qint64(v->AsStringRaw().capacity()) * 2 + 24;   // character data and its header
        }
    return bytes;
}
