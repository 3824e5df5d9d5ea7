/*
 * Keeps the rows of values compactly. Each row is a slice of a block, holding its eight-byte cells
 * followed by its tag bytes, and rowAt finds row r in block r >> m_shift at offset (r & m_mask) *
 * m_rowBytes. encode turns a Variant into a cell and tag, and valueOf turns them back. Texts go to
 * a chunked buffer through addText, and other values go to m_aside by index. grow makes room,
 * while copyRow and Append move rows between stores, rewriting the cells that point at texts or
 * aside values.
 */
#include "RowStore.h"
#include <algorithm>
#include <bit>
#include <new>
#include <utility>

namespace {

constexpr qsizetype FirstRows = 8;
// The text buffer's chunks: below the allocator's threshold for mapping fresh memory. A text
// larger than a quarter of one has a chunk of its own.
constexpr qsizetype TextChunk = 32 * 1024;

// A text's entry in the buffer: its length (bytes of UTF-8, characters of UTF-16) in four bytes,
// then its bytes; entries start at multiples of four.
quint32 lengthAt(const char* entry)
{
    quint32 n;
    std::memcpy(&n, entry, sizeof n);
    return n;
}

const char* entryOf(quint64 cell)
{
    return reinterpret_cast<const char*>(quintptr(cell));
}

} // namespace

char* TRowStore::newBlock(qsizetype bytes)
{
    return static_cast<char*>(::operator new(size_t(std::max<qsizetype>(8, bytes))));
}

void TRowStore::freeBlocks() noexcept
{
    ::operator delete(m_first);
    for (char* block : m_blocks) ::operator delete(block);
    // m_first is already null once blocks are listed, because grow clears it, so each block is
    // freed once. Resetting m_index makes the store index its own empty slot again.
    m_first = nullptr;
    m_blocks.clear();
    m_index = &m_first;
    m_capacity = 0;
}

void TRowStore::freeTexts() noexcept
{
    for (char* chunk : m_texts) ::operator delete(chunk);
    m_texts.clear();
    m_textBytes = 0;
    m_textAt = m_textEnd = nullptr;
    m_aside.clear();
}

void TRowStore::take(TRowStore& other) noexcept
{
    m_columns = other.m_columns;
    m_rowBytes = other.m_rowBytes;
    m_shift = other.m_shift;
    m_mask = other.m_mask;
    m_rows = std::exchange(other.m_rows, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_first = std::exchange(other.m_first, nullptr);
    m_blocks = std::exchange(other.m_blocks, {});
    // m_index cannot be copied from other, since it points at other's m_first or other's vector
    // buffer. A moved vector keeps its buffer, so data() is right here.
    m_index = m_blocks.empty() ? &m_first : m_blocks.data();
    other.m_index = &other.m_first;
    m_texts = std::exchange(other.m_texts, {});
    m_textBytes = std::exchange(other.m_textBytes, 0);
    m_textAt = std::exchange(other.m_textAt, nullptr);
    m_textEnd = std::exchange(other.m_textEnd, nullptr);
    m_aside = std::exchange(other.m_aside, {});
}

TRowStore::TRowStore(int columns) : m_columns(std::max(0, columns))
{
    // Each column takes eight bytes of cell plus one byte of tag, with the tags rounded up to
    // eight. For 3 columns that is 24 + 8 = 32 bytes, and for 10 columns 80 + 16 = 96.
    m_rowBytes = std::max<qsizetype>(8, 8 * qsizetype(m_columns) + ((qsizetype(m_columns) + 7) & ~qsizetype(7)));
    // Rows per whole block are a power of two, so a row number splits by shift and mask. With 3
    // columns, 4096 / 3 = 1365 rounds down to 1024, giving m_shift 10 and m_mask 1023.
    const qsizetype rows = std::bit_floor(size_t(std::max<qsizetype>(1, BlockValues / std::max(1, m_columns))));
    m_shift = std::countr_zero(size_t(rows));
    m_mask = rows - 1;
}

TRowStore::TRowStore(const TRowStore& other) : TRowStore(other.m_columns)
{
    // The rows are added again one by one, so texts and aside values are copied into this store's
    // own buffer rather than shared with other's.
    AppendFrom(other, 0, other.m_rows);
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
        freeBlocks();
        freeTexts();
        take(other);
    }
    return *this;
}

TRowStore::~TRowStore()
{
    if (m_capacity != 0)   // most stores given up have no block: moved from, or never filled
        freeBlocks();
    if (!m_texts.empty() || !m_aside.empty())
        freeTexts();
}

Variant TRowStore::valueOf(quint64 cell, quint8 tag) const
{
    switch (tag) {
    case TagUnassigned: return Variant();
    case TagNull: return Variant::Null();
    case TagBoolean: return Variant(cell != 0);
    case TagInteger: return Variant(qint64(cell));
    case TagDouble: return Variant(std::bit_cast<double>(cell));
    case TagCurrency: return Variant(Currency::FromRaw(qint64(cell)));
    case TagDate: return Variant(TDateTime(std::bit_cast<double>(cell)));
    case TagUtf8: {
        const char* entry = entryOf(cell);
        return Variant::FromUtf8(entry + 4, qsizetype(lengthAt(entry)));
    }
    case TagUtf16: {
        const char* entry = entryOf(cell);
        return VariantAccess::Short(reinterpret_cast<const char16_t*>(entry + 4), int(lengthAt(entry)));
    }
    default: return m_aside[size_t(cell)];
    }
}

void TRowStore::encode(quint64& cell, quint8& tag, Variant&& v)
{
    switch (v.Type()) {
    case VarType::Unassigned: cell = 0; tag = TagUnassigned; return;
    case VarType::Null: cell = 0; tag = TagNull; return;
    case VarType::Boolean: cell = v.AsBoolRaw() ? 1 : 0; tag = TagBoolean; return;
    case VarType::Integer: cell = quint64(v.AsIntRaw()); tag = TagInteger; return;
    case VarType::Double: cell = std::bit_cast<quint64>(v.AsDoubleRaw()); tag = TagDouble; return;
    case VarType::Currency: cell = quint64(v.AsCurrencyRaw().Raw()); tag = TagCurrency; return;
    case VarType::Date: cell = std::bit_cast<quint64>(v.AsDateRaw().Value); tag = TagDate; return;
    case VarType::String:
        if (VariantAccess::IsShort(v)) {
            const QStringView s = v.AsStringView();
            // The size is in bytes, two per character, while the length written before the text
            // counts characters, which is what valueOf hands back to VariantAccess::Short.
            cell = addText(s.utf16(), s.size() * qsizetype(sizeof(char16_t)), s.size());
            tag = TagUtf16;
            return;
        }
        break;
    case VarType::Array: break;
    }
    // A text of its own on the heap (shared, not copied) or an array: kept as it is.
    const size_t at = m_aside.size();
    m_aside.push_back(std::move(v));
    cell = at;
    tag = TagAside;
}

quint64 TRowStore::addText(const void* bytes, qsizetype size, qsizetype length)
{
    // The entry is four bytes of length plus the text, rounded up to four. For example, 5 bytes of
    // UTF-8 need (4 + 5 + 3) & ~3 = 12.
    const qsizetype need = (4 + size + 3) & ~qsizetype(3);
    char* entry;
    // A text needing more than 8192 bytes gets a chunk of exactly its size, and the current chunk
    // keeps its room. A smaller text that does not fit opens a new 32 KiB chunk, and the old
    // chunk's leftover room goes unused.
    if (need > TextChunk / 4 || m_textEnd - m_textAt < need) {
        const qsizetype chunk = need > TextChunk / 4 ? need : TextChunk;
        m_texts.reserve(m_texts.size() + 1);
        entry = static_cast<char*>(::operator new(size_t(chunk)));
        m_texts.push_back(entry);
        m_textBytes += chunk;
        if (need <= TextChunk / 4) {   // the new chunk is where the next texts go
            m_textAt = entry + need;
            m_textEnd = entry + chunk;
        }
    } else {
        entry = m_textAt;
        m_textAt += need;
    }
    const quint32 n = quint32(length);
    std::memcpy(entry, &n, sizeof n);
    if (size > 0)
        std::memcpy(entry + 4, bytes, size_t(size));
    return quint64(quintptr(entry));
}

void TRowStore::Set(qsizetype row, int col, Variant&& value)
{
    char* at = rowAt(row);
    quint64 cell;
    quint8 tag;
    encode(cell, tag, std::move(value));
    // The new value is encoded first, so an exception from encode leaves the old value in place.
    // Only after that is an old aside value released, its slot left empty.
    if (tagsOf(at)[col] == TagAside)
        m_aside[size_t(cellsOf(at)[col])] = Variant();   // the value it held is let go
    cellsOf(at)[col] = cell;
    tagsOf(at)[col] = tag;
}

void TRowStore::Truncate(qsizetype rows)
{
    rows = std::clamp<qsizetype>(rows, 0, m_rows);
    // With no rows left, all texts and aside values go, but the blocks stay for rows added later.
    if (rows == 0) {
        m_rows = 0;
        if (!m_texts.empty() || !m_aside.empty())
            freeTexts();
        return;
    }
    // The values kept aside for the rows dropped are let go (each is one cell's).
    for (qsizetype r = rows; !m_aside.empty() && r < m_rows; ++r) {
        const char* at = rowAt(r);
        for (int c = 0; c < m_columns; ++c)
            if (tagsOf(at)[c] == TagAside)
                m_aside[size_t(cellsOf(at)[c])] = Variant();
    }
    m_rows = rows;
}

void TRowStore::grow()
{
    const qsizetype blockRows = m_mask + 1;
    if (!m_first && m_blocks.empty()) {   // the first block
        m_first = newBlock(std::min(FirstRows, blockRows) * m_rowBytes);
        m_capacity = std::min(FirstRows, blockRows);
        return;
    }
    if (m_blocks.empty() && m_capacity < blockRows) {   // the only block, doubled
        // The single block doubles: with 3 columns it goes 8, 16, 32 and on up to 1024 rows,
        // copying its rows each time. Every row then has row >> m_shift == 0, so &m_first indexes
        // it.
        const qsizetype rows = std::min(m_capacity * 2, blockRows);
        char* block = newBlock(rows * m_rowBytes);
        std::memcpy(block, m_first, size_t(m_rows * m_rowBytes));
        ::operator delete(std::exchange(m_first, block));
        m_capacity = rows;
        return;
    }
    // A whole block more: from the second one on, the blocks are listed.
    char* block = newBlock(blockRows * m_rowBytes);
    try {
        if (m_blocks.empty()) {
            m_blocks.reserve(4);
            m_blocks.push_back(m_first);
        }
        m_blocks.push_back(block);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    m_first = nullptr;
    // m_index is taken after push_back, because push_back may move the list's buffer.
    m_index = m_blocks.data();
    m_capacity += blockRows;
}

char* TRowStore::nextRow()
{
    // grow runs only when every block is full. The row returned is not counted until the caller
    // increments m_rows.
    if (m_rows == m_capacity)
        grow();
    return rowAt(m_rows);
}

void TRowStore::AddRow(std::vector<Variant>&& values)
{
    NewRow row(*this);
    for (size_t c = 0; c < std::min(values.size(), size_t(m_columns)); ++c)
        row.Put(std::move(values[c]));
    row.Done();
}

void TRowStore::copyRow(char* to, const TRowStore& other, qsizetype row)
{
    const char* from = other.rowAt(row);
    // The raw copy is correct for numbers and dates. Cells pointing at texts or aside values are
    // rewritten below to point at this store's own copies.
    std::memcpy(to, from, size_t(m_rowBytes));
    quint64* cells = cellsOf(to);
    const quint8* tags = tagsOf(to);
    for (int c = 0; c < m_columns; ++c) {
        if (tags[c] == TagUtf8 || tags[c] == TagUtf16) {
            const char* entry = entryOf(cells[c]);
            const qsizetype n = lengthAt(entry);
            cells[c] = addText(entry + 4, tags[c] == TagUtf8 ? n : n * qsizetype(sizeof(char16_t)), n);
        } else if (tags[c] == TagAside) {
            Variant v = other.m_aside[size_t(cells[c])];   // (other may be this store)
            cells[c] = m_aside.size();
            m_aside.push_back(std::move(v));
        }
    }
}

void TRowStore::AddRowOf(const TRowStore& other, qsizetype row)
{
    char* to = nextRow();   // before the row is read: the row may be this store's
    copyRow(to, other, row);
    ++m_rows;
}

void TRowStore::Append(TRowStore&& other)
{
    if (m_rows == 0) {
        *this = std::move(other);
        return;
    }
    TRowStore taken(std::move(other));   // other is left empty
    // The texts of its rows stay where they are, their chunks kept by this store; its values kept
    // aside come after this store's.
    m_texts.reserve(m_texts.size() + taken.m_texts.size());
    m_aside.reserve(m_aside.size() + taken.m_aside.size());
    // Aside indices from taken's rows are shifted by this store's count. With 5 values already
    // here, taken's index 2 becomes 7.
    const quint64 asideBase = m_aside.size();
    m_texts.insert(m_texts.end(), taken.m_texts.begin(), taken.m_texts.end());
    m_textBytes += std::exchange(taken.m_textBytes, 0);
    // The list is cleared so that taken's destructor does not free chunks this store now owns. New
    // texts still go to this store's current chunk, not to taken's leftover room.
    taken.m_texts.clear();
    taken.m_textAt = taken.m_textEnd = nullptr;
    std::move(taken.m_aside.begin(), taken.m_aside.end(), std::back_inserter(m_aside));
    const bool aside = !taken.m_aside.empty();
    taken.m_aside.clear();
    for (qsizetype r = 0; r < taken.m_rows; ++r) {
        char* to = nextRow();
        std::memcpy(to, taken.rowAt(r), size_t(m_rowBytes));
        if (aside) {
            quint64* cells = cellsOf(to);
            const quint8* tags = tagsOf(to);
            for (int c = 0; c < m_columns; ++c)
                if (tags[c] == TagAside)
                    cells[c] += asideBase;
        }
        ++m_rows;
    }
}

void TRowStore::AppendFrom(const TRowStore& other, qsizetype from, qsizetype count)
{
    for (qsizetype r = from; r < from + count; ++r)
        AddRowOf(other, r);
}

qint64 TRowStore::MemoryBytes() const
{
    // This is an estimate from capacities: the blocks by the rows they hold, the text chunks in
    // full, and the lists by their reserved sizes.
    qint64 bytes = qint64(m_capacity) * m_rowBytes + qint64(m_blocks.capacity() * sizeof(char*)) + m_textBytes
                   + qint64(m_texts.capacity() * sizeof(char*)) + qint64(m_aside.capacity() * sizeof(Variant));
    for (const Variant& v : m_aside)
        if (v.Type() == VarType::String && !v.AsStringView().isEmpty())
            bytes += qint64(v.AsStringRaw().capacity()) * 2 + 24;   // character data and its header
    return bytes;
}
