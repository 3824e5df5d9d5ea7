/*
 * Sorts keys and removes repeats, and builds an in condition that carries every key as one list
 * value.
 */
#include "KeyConditions.h"
#include <algorithm>

QList<int> distinctkeys(QList<int> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

DbStatement keysin(const QString& column, const QList<int>& keys)
{
    return DbStatement(column + QStringLiteral(" in (?)"), {keysvalue(keys)});
}
