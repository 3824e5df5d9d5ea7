/*
 * Checks a bound statement for untyped blank text values and builds the key that tells prepared
 * statements apart from the text and its value types.
 */
#include "PgBoundStatement.h"

namespace pgdb {

bool HasBlankText(const PgBoundStatement& statement)
{
    // Values past the end of nulls count as not NULL.
    for (qsizetype i = 0; i < statement.values.size(); ++i)
        if (statement.types[i] == 0 && !(i < statement.nulls.size() && statement.nulls[i])
            && QString::fromUtf8(statement.values[i]).trimmed().isEmpty())
            return true;
    return false;
}

QString PreparedKey(const PgBoundStatement& statement)
{
    // One character per text character, a 0 separator, then two per type: a 10-character text with
    // 3 types gives 17.
    QString key(statement.text.size() + 1 + 2 * statement.types.size(), Qt::Uninitialized);
    QChar* to = key.data();
    to = std::copy(statement.text.cbegin(), statement.text.cend(), to);
    *to++ = QChar(0);
    // The low 16 bits go first, then the high 16.
    for (const unsigned type : statement.types) {   // two characters that no other type gives
        *to++ = QChar(char16_t(type & 0xffff));
        *to++ = QChar(char16_t(type >> 16));
    }
    return key;
}

} // namespace pgdb
