#pragma once
// TMemDataSet: a dataset whose records live in memory. It is the common base of
// TClientDataSet and of datasets filled from elsewhere (the ADO query fills one from an
// engine result).
//
// Filling a subclass: override LoadData(). Open calls it with the dataset empty; it fills
// FieldDefs() and adds the rows with AddLoadedValues(), all of them in one row store (values
// in FieldDefs order; each value is converted to its field's type, so an engine may hand
// integers for a BCD column, text for a date, and so on). Loaded rows are "unmodified": they
// are the baseline of the change log.
//
//     class TADOQuery : public TMemDataSet {
//     protected:
//         void LoadData() override {
//             FieldDefs().Clear();
//             for (const DbColumn& c : result.columns) FieldDefs().Add(c.name, ftInteger /*...*/, c.size);
//             AddLoadedValues(std::move(result.values));   // rows read into a store (intoStore)
//         }
//     };
//
// A read-only subclass (a static cursor) calls SetReadOnly(true) or overrides CanModify().
// Records can also be added to an open dataset later with AppendLoadedRecords() (packets
// appended); the current record stays current.
//
// Sorting: IndexFieldNames "a;b DESC" (each name optionally followed by ASC or DESC; texts in
// the order of the databases' text columns, rtl/TextOrder.h). Bookmarks stay valid across
// sorting and filtering.
#include "DataSet.h"
#include "RowStore.h"
#include <QVarLengthArray>
#include <memory>
#include <unordered_map>
#include <vector>

class TMemDataSet : public TDataSet {
public:
    TMemDataSet();
    ~TMemDataSet() override;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool CanModify() const override { return !m_readOnly; }

    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);

    // When false, edits are not recorded in the change log (client dataset).
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool v) { m_logChanges = v; }

    TUpdateStatus UpdateStatus() const override;

    // Memory taken by the records (values and bookkeeping), for measurements.
    qint64 RecordMemoryBytes() const;

    // The conversion of loaded values to their fields' types: one converter field per
    // definition; a value that is Null or of its field's type already stays as it is.
    using TValueConverters = std::vector<std::unique_ptr<TField>>;
    static TValueConverters ValueConverters(const TFieldDefs& defs);
    static void ConvertValue(const TField& converter, Variant& value);
    // ConvertValue on every value of rows [from, to) of a store as wide as the converters,
    // where they are; an Unassigned value becomes Null, as a field reads it.
    static void ConvertRows(const TValueConverters& converters, TRowStore& values, qsizetype from, qsizetype to);

protected:
    virtual void LoadData() = 0;
    // Adds the rows of a store as wide as FieldDefs as unmodified records: an empty dataset
    // takes the store over whole; the values are converted in place, unless the caller knows
    // them converted already (for FieldDefs' own types).
    void AddLoadedValues(TRowStore&& values, bool asConverted = false);
    // The same for the open dataset; the current record stays.
    void AppendLoadedRecords(TRowStore&& values);

    // ----- record store -----
    enum : quint8 { FlagDeleted = 1, FlagDead = 2, FlagDeltaRow = 4 };
    // Twelve bytes a record: a large load keeps one for each of its rows.
    struct RecordMeta {
        TUpdateStatus status : 8 = usUnmodified;
        quint8 flags = 0;
        int changes = 0;          // change-log entries of this record
        int viewPos = -1;         // position in the view, -1 hidden
    };
    static_assert(sizeof(RecordMeta) == 12, "a record's bookkeeping stays small");
    int DataFieldCount() const { return m_columns; }
    qsizetype StoreSize() const { return m_values.Rows(); }
    // A record's bookkeeping. The records past those listed in m_meta (a load's, as loaded) have
    // the bookkeeping of a loaded record without changes; the first record changed lists them
    // all, so that a reference given out stays valid until a record is added.
    const RecordMeta& Meta(TRecordId id) const
    {
        return qsizetype(id) < m_meta.size() ? m_meta[qsizetype(id)] : LoadedMeta;
    }
    RecordMeta& Meta(TRecordId id)
    {
        if (qsizetype(id) >= m_meta.size())
            listMeta();
        return m_meta[qsizetype(id)];
    }
    Variant Cell(TRecordId id, int col) const { return m_values.Value(id, col); }
    void SetCell(TRecordId id, int col, Variant&& v) { m_values.Set(id, col, std::move(v)); }
    const TRowStore& StoreValues() const { return m_values; }
    // Original values of a changed record (empty when it has none).
    const std::vector<Variant>* Original(TRecordId id) const;
    std::unordered_map<TRecordId, std::vector<Variant>>& Originals() { return m_original; }
    const std::vector<TRecordId>& NaturalOrder() const;
    std::vector<TRecordId>& LogOrder() { return m_logOrder; }
    const std::vector<TRecordId>& LogOrder() const { return m_logOrder; }
    int& ChangeCounter() { return m_changeCount; }
    int ChangeCounter() const { return m_changeCount; }
    TRecordId NewStoreRecord(std::vector<Variant>&& values, TUpdateStatus status, quint8 flags);
    void ClearStore();
    // Visible in views: not deleted, not dead (delta rows are always visible).
    bool IsLive(TRecordId id) const;

    // TDataSet storage interface
    void InternalOpen() override;
    void InternalClose() override;
    int ViewCount() const override { return m_viewById ? int(m_viewCount) : int(m_view.size()); }
    TRecordId ViewRecord(int pos) const override { return m_viewById ? TRecordId(pos) : m_view[pos]; }
    int ViewPos(TRecordId id) const override;
    bool RecordExists(TRecordId id) const override;
    Variant StoredValue(TRecordId id, int fieldNo) const override;
    TRecordId StoreRecord(TRecordId id, std::vector<Variant>&& values, bool inserting,
                          TRecordId insertBefore) override;
    void RemoveRecord(TRecordId id) override;
    Variant OriginalValue(TRecordId id, int fieldNo) const override;
    Variant DeltaNewValue(TRecordId id, int fieldNo) const override;
    void RebuildView() override;

private:
    struct SortKey { int col; bool desc; };
    void ParseIndex();
    static int CompareKeys(const Variant& x, const Variant& y);
    bool Less(TRecordId a, TRecordId b) const;
    // Sorts the view by the sort keys, a stable sort.
    void SortView();
    int SortedInsertPos(TRecordId id) const;
    void RebuildPositions(size_t from);
    void ConvertLoaded(Variant& v, const TFieldDef& d, int col);
    void RemoveFromView(TRecordId id);
    // The natural order: its size, the record at position i, the position of a record.
    qsizetype orderSize() const { return m_orderById ? StoreSize() : qsizetype(m_order.size()); }
    TRecordId orderAt(qsizetype i) const { return m_orderById ? TRecordId(i) : m_order[size_t(i)]; }
    qsizetype orderPos(TRecordId id) const;
    // Makes m_order the list of the natural order (before a record goes elsewhere than at the end).
    void listOrder();
    void PlaceInView(TRecordId id, TRecordId before);
    // Lists the bookkeeping of every record in m_meta.
    void listMeta();
    // Makes m_view the list of the view (before it becomes anything but the first records by id),
    // each record's viewPos set.
    void listView();
    static const RecordMeta LoadedMeta;
    std::vector<std::unique_ptr<TField>> m_converters;   // convert loaded values per column

    int m_columns = 0;
    TRowStore m_values;                       // m_columns per record
    // The records' bookkeeping and the view: most datasets (a query's one row) hold few records,
    // kept without a heap block.
    QVarLengthArray<RecordMeta, 4> m_meta;
    std::unordered_map<TRecordId, std::vector<Variant>> m_original;
    // The natural order of all records: the records by id (m_orderById: loaded or appended at
    // the end, the usual case, kept without a list) or the list m_order.
    mutable std::vector<TRecordId> m_order;
    bool m_orderById = true;
    // The view: the first m_viewCount records by id (m_viewById: a load's view, all its records
    // live, kept without a list and without their viewPos) or the list m_view, each record's
    // place in it its viewPos.
    QVarLengthArray<TRecordId, 4> m_view;     // visible records in view order
    bool m_viewById = true;
    qsizetype m_viewCount = 0;
    std::vector<TRecordId> m_logOrder;        // records in the order of their first change
    int m_changeCount = 0;
    bool m_readOnly = false;
    bool m_logChanges = true;
    QString m_indexFieldNames;
    std::vector<SortKey> m_sortKeys;
};
