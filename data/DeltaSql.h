#pragma once
// Composes the INSERT, UPDATE and DELETE statements that write a client dataset's change
// log back to one table. Only fields that are columns of the table are written, and a value
// only when it is not Null, so view-only fields never reach the table and a change to Null
// leaves the stored value alone. Every value goes apart from the text, as a "?" that stands for
// the literal of vartosqlvalue (the statement's display text is the text it always was). A value that
// the table's column cannot hold as it is (a text longer than the column, a number past its
// range) is not written cut or rounded: Unfit says why, and the writer refuses the save.
#include "platform/db/DBTypes.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Statement.h"
#include "platform/rtl/Variant.h"
#include <QList>
#include <QString>
#include <QStringList>

// The two spellings the writers use: the single-table writer puts blanks around "update",
// "Insert" and the key's "=", the head-and-lines writer does not.
enum class TDeltaStyle { SingleTable, HeadAndLines };

class TDeltaSqlBuilder {
public:
    TDeltaSqlBuilder(const QString& table, const QString& keyField, TDeltaStyle style);

    // The statement for one delta row, or one of an empty text when the row yields none.
    // names and values are the row's fields in order; isColumn tells which are columns of
    // the table. An unmodified row remembers its key for the modified row that follows.
    DbStatement rowStatement(TUpdateStatus status, const QStringList& names, const QList<bool>& isColumn,
                             const QList<Variant>& values);

    // The table's columns as the engine declares them (the field definitions of a query of the
    // table): the values Unfit checks are measured against them.
    void SetColumns(const TFieldDefs& columns) { m_columns = columns; }
    // Why a row's values cannot be written to the table as they are, in the clerk's words,
    // naming the column and what it holds; empty when they can (and for rows that write no
    // values). A text counts its characters as the column does (TStringField::TextLength); a
    // numeric(18,4) column holds less than 10^14.
    QString Unfit(TUpdateStatus status, const QStringList& names, const QList<bool>& isColumn,
                  const QList<Variant>& values) const;

private:
    QString m_table;
    QString m_key;
    TDeltaStyle m_style;
    Variant m_rememberedKey;   // as the key's "?" takes it (keyValue)
    TFieldDefs m_columns;
};
