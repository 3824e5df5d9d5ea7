#pragma once
// TRowStore: the values of records, row-major, Columns() values a row, kept in blocks of rows.
//
// A value is kept in a cell of eight bytes with a tag of one byte beside it, not as a Variant:
// numbers, money, dates and booleans in the cell itself; a text in the store's text buffer
// (UTF-8 as the engine gave it, or UTF-16 for a short text given as a value), the cell pointing
// at it; anything else (a longer text given as a value, an array) kept aside as the Variant it
// was. A value is made again when it is read (Value): it is the value that was put, in the same
// form (a text read from UTF-8 is decoded as Variant::FromUtf8 decodes it, when it is read).
//
// A row's cells and tags lie together: eight bytes a column and a byte a column rounded up to
// eight. The first block starts small and doubles while it is the only one (a lookup's few rows
// take little); after it, whole blocks of about BlockValues values are added and no row moves
// again. Texts are added to chunks of the text buffer that never move either, so a store moved
// to another keeps its texts where they are.
#include "platform/rtl/Variant.h"
#include <QVarLengthArray>
#include <QtGlobal>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

// What the row store reads of a value beyond its public face.
class VariantAccess {
public:
    // Whether the value is a text kept in the value itself.
    static bool IsShort(const Variant& v) noexcept { return v.m_v.index() == Variant::ShortIndex; }
    // A text kept in the value itself, of size (at most Variant::ShortChars) characters.
    static Variant Short(const char16_t* chars, int size) noexcept
    {
        Variant v;
        Variant::ShortText& t = v.m_v.emplace<Variant::ShortText>();
        std::memcpy(t.chars, chars, size_t(size) * sizeof(char16_t));
        t.size = quint8(size);
        return v;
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

    // The value of a column of a row, made from its cell.
    Variant Value(qsizetype row, int col) const
    {
        const char* at = rowAt(row);
        return valueOf(cellsOf(at)[col], tagsOf(at)[col]);
    }
    // Its type, without making the value.
    VarType TypeAt(qsizetype row, int col) const
    {
        const char* at = rowAt(row);
        return typeOf(cellsOf(at)[col], tagsOf(at)[col]);
    }
    // The number of a value of type Integer (TypeAt), without making the value.
    qint64 IntegerAt(qsizetype row, int col) const { return qint64(cellsOf(rowAt(row))[col]); }
    // The values of a row.
    QVarLengthArray<Variant, 8> RowValues(qsizetype row) const
    {
        QVarLengthArray<Variant, 8> values;
        values.reserve(m_columns);
        for (int c = 0; c < m_columns; ++c) values.append(Value(row, c));
        return values;
    }
    // Puts value in place of the value of a column of a row.
    void Set(qsizetype row, int col, Variant&& value);
    void Set(qsizetype row, int col, const Variant& value) { Set(row, col, Variant(value)); }

    // A new row with values; missing ones at its end are Null, extra ones are left out.
    void AddRow(std::vector<Variant>&& values);
    // A new row with the values of a row of other, which has the same columns.
    void AddRowOf(const TRowStore& other, qsizetype row);
    // Moves the rows of other, which has the same columns, to the end; an empty store takes
    // other whole.
    void Append(TRowStore&& other);
    // Adds count rows of other, which has the same columns, from its row `from` on to the end;
    // other keeps its rows.
    void AppendFrom(const TRowStore& other, qsizetype from, qsizetype count);
    // Drops the rows from row `rows` on (their blocks stay for rows added later).
    void Truncate(qsizetype rows);
    // Memory of the blocks, of the text buffer and of the values kept aside, for measurements.
    qint64 MemoryBytes() const;

    // A row being added at the end of a store: its values are put in column order; Done makes
    // it a row of the store (values not put are Null). Nothing else may use the store meanwhile.
    // A row left before Done (an exception while a value was read) is not added.
    class NewRow {
    public:
        explicit NewRow(TRowStore& store) : m_store(store)
        {
            char* at = store.nextRow();
            m_cells = cellsOf(at);
            m_tags = store.tagsOf(at);
        }
        NewRow(const NewRow&) = delete;
        NewRow& operator=(const NewRow&) = delete;
        void Put(qint64 i) { put(quint64(i), TagInteger); }
        void Put(double d) { put(std::bit_cast<quint64>(d), TagDouble); }
        void Put(bool b) { put(b ? 1 : 0, TagBoolean); }
        void Put(Currency c) { put(quint64(c.Raw()), TagCurrency); }
        void Put(TDateTime d) { put(std::bit_cast<quint64>(d.Value), TagDate); }
        void Put(const Variant& v) { Put(Variant(v)); }
        void Put(Variant&& v)
        {
            m_store.encode(m_cells[m_put], m_tags[m_put], std::move(v));
            ++m_put;
        }
        // Anything else a Variant is made of.
        template <class V>
        void Put(V&& value)
        {
            Put(Variant(std::forward<V>(value)));
        }
        void PutNull() { put(0, TagNull); }
        // A text as UTF-8 bytes, kept as they are and decoded when read (Variant::FromUtf8).
        void PutUtf8(const char* text, qsizetype bytes)
        {
            m_cells[m_put] = m_store.addText(text, bytes);
            m_tags[m_put] = TagUtf8;
            ++m_put;
        }
        void Done()
        {
            while (m_put < m_store.m_columns) PutNull();
            m_put = 0;
            ++m_store.m_rows;
        }

    private:
        void put(quint64 cell, quint8 tag)
        {
            m_cells[m_put] = cell;
            m_tags[m_put] = tag;
            ++m_put;
        }
        TRowStore& m_store;
        quint64* m_cells;
        quint8* m_tags;
        int m_put = 0;
    };

    // Values in a block: about 36 KiB of cells and tags, below the allocator's threshold for
    // mapping fresh memory.
    static constexpr qsizetype BlockValues = 4096;

private:
    // The tags: the first ones are VarType's values, the value in the cell.
    enum : quint8 {
        TagUnassigned = quint8(VarType::Unassigned),
        TagNull = quint8(VarType::Null),
        TagBoolean = quint8(VarType::Boolean),
        TagInteger = quint8(VarType::Integer),
        TagDouble = quint8(VarType::Double),
        TagCurrency = quint8(VarType::Currency),
        TagDate = quint8(VarType::Date),
        TagUtf8,    // the cell points at a text's UTF-8 bytes in the text buffer
        TagUtf16,   // the cell points at a short text's characters in the text buffer
        TagAside,   // the cell is the index of the value in m_aside
    };
    static quint64* cellsOf(char* row) { return reinterpret_cast<quint64*>(row); }
    static const quint64* cellsOf(const char* row) { return reinterpret_cast<const quint64*>(row); }
    quint8* tagsOf(char* row) const { return reinterpret_cast<quint8*>(row) + 8 * size_t(m_columns); }
    const quint8* tagsOf(const char* row) const { return reinterpret_cast<const quint8*>(row) + 8 * size_t(m_columns); }
    char* rowAt(qsizetype row) const { return m_index[row >> m_shift] + (row & m_mask) * m_rowBytes; }
    Variant valueOf(quint64 cell, quint8 tag) const;
    VarType typeOf(quint64 cell, quint8 tag) const
    {
        if (tag <= TagDate)
            return VarType(tag);
        return tag == TagAside ? m_aside[size_t(cell)].Type() : VarType::String;
    }
    void encode(quint64& cell, quint8& tag, Variant&& v);
    // A text's bytes (UTF-8 or UTF-16) added to the text buffer after their length: the cell
    // that points at them.
    quint64 addText(const void* bytes, qsizetype size, qsizetype length);
    quint64 addText(const char* text, qsizetype bytes) { return addText(text, bytes, bytes); }
    // The cells of row `row` of other (of the same columns) put into row `to` of this store.
    void copyRow(char* to, const TRowStore& other, qsizetype row);
    static char* newBlock(qsizetype bytes);
    void take(TRowStore& other) noexcept;
    void freeBlocks() noexcept;
    void freeTexts() noexcept;
    // The raw cells of the row after the last, made room for.
    char* nextRow();
    void grow();
    int m_columns = 0;
    qsizetype m_rowBytes = 8;
    int m_shift = 0;             // rows of a whole block = 1 << m_shift
    qsizetype m_mask = 0;
    qsizetype m_rows = 0;
    qsizetype m_capacity = 0;    // rows the blocks hold
    // The blocks: a store of one block (most are) keeps it in m_first, without a list; once it
    // has a second one, m_blocks lists them all. m_index is where they are listed.
    char* m_first = nullptr;
    std::vector<char*> m_blocks;
    char* const* m_index = &m_first;
    // The text buffer: chunks that never move, the room left in the last one.
    std::vector<char*> m_texts;
    qint64 m_textBytes = 0;
    char* m_textAt = nullptr;
    char* m_textEnd = nullptr;
    // Values kept as they are.
    std::vector<Variant> m_aside;
};
