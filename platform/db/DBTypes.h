#pragma once
// Shared types of the data access layer: field types, dataset states, data events,
// update statuses, locate options, bookmarks, and the database error texts.
#include "platform/rtl/Exceptions.h"
#include <QString>
#include <QtGlobal>

// Field data types. The fill and export routines branch on these.
enum TFieldType {
    ftUnknown,
    ftString,          // varchar
    ftSmallint,        // smallint
    ftInteger,         // int
    ftWord,
    ftBoolean,         // bit
    ftFloat,           // float expressions
    ftCurrency,        // money shown as currency (held as double)
    ftBCD,             // numeric(18,4): exact, held as Currency
    ftDate,
    ftTime,
    ftDateTime,        // datetime
    ftAutoInc,         // identity int
    ftMemo,            // text
    ftFixedChar,       // char: fixed width, blanks kept
    ftWideString,      // nvarchar
    ftLargeint,        // bigint
    ftFixedWideChar,   // nchar: fixed width, blanks kept
    ftWideMemo,        // ntext
    ftFMTBcd,          // numeric with another scale, still exact to 4 decimals here
    ftVariant
};

// Where a field's value comes from.
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
    dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// Notifications a dataset sends to the data links of its data sources.
enum TDataEvent {
    deFieldChange,          // info: the TField* that changed
    deRecordChange,         // info: the TField* (or 0 for the whole record)
    deDataSetChange,        // the records in the buffer window changed (jump, post, delete, ...)
    deDataSetScroll,        // info: how many rows the buffer window moved
    deLayoutChange,         // fields were added, removed or re-ordered
    deUpdateRecord,         // controls must store their pending edits (UpdateData)
    deUpdateState,          // the dataset's state changed
    deCheckBrowseMode,      // before leaving edit/insert
    dePropertyChange,
    deFieldListChange,
    deFocusControl,         // info: TField** to focus; the handler sets it to nullptr
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange   // info: 0 when controls were disabled, 1 when enabled again
};

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Locate options (combine with |).
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Filter options (combine with |).
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

// Provider flags of a field: how a resolver uses it.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;

// A bookmark names one record of a dataset for as long as the record exists, across
// sorting and filtering. An empty bookmark names nothing.
class TBookmark {
public:
    TBookmark() = default;
    explicit TBookmark(qint64 id) : m_id(id) {}
    bool IsEmpty() const { return m_id < 0; }
    qint64 Id() const { return m_id; }
    bool operator==(const TBookmark& o) const { return m_id == o.m_id; }
    bool operator!=(const TBookmark& o) const { return m_id != o.m_id; }
private:
    qint64 m_id = -1;
};

// Texts of the dataset layer's errors (all raised as EDatabaseError); a clerk may read any of them.
namespace DBText {
inline const char* const DataSetClosed = "数据集未打开，不能执行此操作";
inline const char* const DataSetOpen = "数据集已打开，不能执行此操作";
inline const char* const NotEditing = "数据集不在编辑或插入状态";
inline const char* const FieldNotFound = "找不到字段“%1”";
inline const char* const FieldRequired = "字段“%1”必须有值";
inline const char* const FieldReadOnly = "字段“%1”不能修改";
inline const char* const DataSetReadOnly = "数据集是只读的，不能修改";
inline const char* const DataSetEmpty = "数据集没有记录，不能执行此操作";
inline const char* const RecordNotFound = "找不到记录";
inline const char* const BookmarkNotFound = "找不到书签所指的记录";
inline const char* const MissingDataPacket = "缺少数据提供者或数据包";
inline const char* const NoFieldDefs = "没有定义字段，不能创建数据集";
inline const char* const DuplicateFieldName = "字段名“%1”重复";
inline const char* const FieldTypeMismatch = "字段“%1”的类型不符，应为 %2，实为 %3";
inline const char* const FieldRange = "%1 不是字段“%2”的有效值，允许的范围是 %3 至 %4";
inline const char* const NotBoolean = "“%1”不是字段“%2”的有效逻辑值，应为 True 或 False";
inline const char* const FieldIndexOutOfRange = "字段序号超出范围";
inline const char* const CircularDataLink = "数据链接不能循环";
inline const char* const FilterParse = "过滤表达式结尾不完整";
inline const char* const FilterUnknownField = "找不到字段“%1”";
inline const char* const FilterSyntax = "无效的过滤表达式：%1";
inline const char* const NoProviderDataSet = "缺少数据提供者或数据包";
inline const char* const NotDelta = "不是有效的更改数据包";
} // namespace DBText

// Raises EDatabaseError with the text (arguments fill %1, %2, ...).
[[noreturn]] void DatabaseError(const QString& message);
[[noreturn]] void DatabaseErrorFmt(const char* text, const QString& a1);
[[noreturn]] void DatabaseErrorFmt(const char* text, const QString& a1, const QString& a2);
