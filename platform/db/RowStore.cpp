#include "RowStore.h"
#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr qsizetype FirstRows = 8;

} // namespace

TRowStore::TRowStore(int columns) : m_columns(std::max(0, columns))
{
    const qsizetype rows = std::bit_floor(size_t(std::max<qsizetype>(1, BlockValues / std::max(1, m_columns))));
    m_shift = std::countr_zero(size_t(rows));
    m_mask = rows - 1;
}

TRowStore::TRowStore(const TRowStore& other) : TRowStore(other.m_columns)
{
    for (qsizetype r = 0; r < other.m_rows; ++r)
        std::copy_n(other.Row(r), m_columns, AddRow());
}

TRowStore& TRowStore::operator=(const TRowStore& other)
{
    if (this != &other)
        *this = TRowStore(other);
    return *this;
}

TRowStore::TRowStore(TRowStore&& other) noexcept
    : m_columns(other.m_columns), m_shift(other.m_shift), m_mask(other.m_mask),
      m_rows(std::exchange(other.m_rows, 0)), m_capacity(std::exchange(other.m_capacity, 0)),
      m_blocks(std::exchange(other.m_blocks, {}))
{
}

TRowStore& TRowStore::operator=(TRowStore&& other) noexcept
{
    if (this != &other) {
        m_columns = other.m_columns;
        m_shift = other.m_shift;
        m_mask = other.m_mask;
        m_rows = std::exchange(other.m_rows, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_blocks = std::exchange(other.m_blocks, {});
    }
    return *this;
}

void TRowStore::grow()
{
    const qsizetype blockRows = m_mask + 1;
    if (m_blocks.size() == 1 && m_capacity < blockRows) {
        const qsizetype rows = std::min(m_capacity * 2, blockRows);
        auto block = std::make_unique<Variant[]>(size_t(rows * m_columns));
        std::move(m_blocks[0].get(), m_blocks[0].get() + m_rows * m_columns, block.get());
        m_blocks[0] = std::move(block);
        m_capacity = rows;
        return;
    }
    const qsizetype rows = m_blocks.empty() ? std::min(FirstRows, blockRows) : blockRows;
    m_blocks.push_back(std::make_unique<Variant[]>(size_t(rows * m_columns)));
    m_capacity += rows;
}

Variant* TRowStore::AddRow()
{
    if (m_rows == m_capacity)
        grow();
    return Row(m_rows++);
}

void TRowStore::AddRow(std::vector<Variant>&& values)
{
    values.resize(size_t(m_columns), Variant::Null());
    std::move(values.begin(), values.end(), AddRow());
}

void TRowStore::Append(TRowStore&& other)
{
    if (m_rows == 0) {
        *this = std::move(other);
        return;
    }
    TRowStore taken(std::move(other));   // other is left empty
    for (qsizetype r = 0; r < taken.m_rows; ++r)
        std::move(taken.Row(r), taken.Row(r) + m_columns, AddRow());
}

qint64 TRowStore::MemoryBytes() const
{
    qint64 bytes = qint64(m_capacity) * m_columns * qint64(sizeof(Variant)) + qint64(m_blocks.capacity() * sizeof(void*));
    for (qsizetype r = 0; r < m_rows; ++r)
        for (const Variant* v = Row(r); v != Row(r) + m_columns; ++v)
            if (v->Type() == VarType::String && !v->AsStringRaw().isEmpty())
                bytes += qint64(v->AsStringRaw().capacity()) * 2 + 24;   // character data and its header
    return bytes;
}
