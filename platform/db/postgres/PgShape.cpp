/*
 * Finds whether a shape lifts a blank, non-NULL text of undecided type, and builds the key of a
 * shape: its text, a zero character, then two characters per value type.
 */
#include "PgShape.h"

namespace pgdb {

bool HasBlankText(const PgShape& shape)
{
    // A shorter or empty nulls list counts the values past its end as not NULL.
    for (qsizetype i = 0; i < shape.values.size(); ++i)
        if (shape.types[i] == 0 && !(i < shape.nulls.size() && shape.nulls[i])
            && QString::fromUtf8(shape.values[i]).trimmed().isEmpty())
            return true;
    return false;
}

QString ShapeKey(const PgShape& shape)
{
    // The size is exact: for a text of 10 characters and 3 types, 10 + 1 + 6 = 17.
    QString key(shape.text.size() + 1 + 2 * shape.types.size(), Qt::Uninitialized);
    QChar* to = key.data();
    to = std::copy(shape.text.cbegin(), shape.text.cend(), to);
    *to++ = QChar(0);
    for (const unsigned type : shape.types) {   // two characters that no other type gives
        *to++ = QChar(char16_t(type & 0xffff));
        *to++ = QChar(char16_t(type >> 16));
    }
    return key;
}

} // namespace pgdb
