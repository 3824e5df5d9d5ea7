#pragma once
// Conditions on integer keys as statement values: the keys go as one value, a key list
// (platform/db/KeyLists.h), whatever their number.
#include "platform/db/KeyLists.h"
#include "platform/db/Statement.h"

// The key list of keys, as one value of a statement.
inline Variant keysvalue(const QList<int>& keys)
{
    return KeyListValue(keys);
}
// keys in ascending order, each once.
QList<int> distinctkeys(QList<int> keys);
// "column in (?)" with the key list of keys. Without keys it matches no row (and so does its
// negation): a caller that wants every row then leaves the condition out.
DbStatement keysin(const QString& column, const QList<int>& keys);
