#include "RowLimit.h"
#include "Tokenizer.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

namespace {

// Whether sql is a single SELECT that returns rows and writes nothing; limited: it sets a limit
// of its own.
bool plainSelect(const QString& sql, bool& limited)
{
    limited = false;
    if (sql.contains(QLatin1String("--")))
        return false;
    QVector<Token> toks;
    try {
        toks = Tokenize(sql);
    } catch (const Exception&) {
        return false;   // the engine reports the text as it is
    }
    int at = 0;
    while (at < toks.size() && toks[at].isOp("("))
        ++at;   // "(select ...) union (select ...)"
    if (at >= toks.size() || !toks[at].isWord("select"))
        return false;
    int depth = 0;
    for (const Token& t : toks) {
        if (t.isOp("(")) {
            ++depth;
        } else if (t.isOp(")")) {
            --depth;
        } else if (depth == 0 && (t.isOp(";") || t.isWord("into") || t.isWord("for"))) {
            return false;
        } else if (depth == 0 && (t.isWord("limit") || t.isWord("offset") || t.isWord("fetch"))) {
            limited = true;
        }
    }
    return true;
}

} // namespace

QString WithRowLimit(const QString& sql, int n)
{
    bool limited = false;
    if (n <= 0 || !plainSelect(sql, limited) || limited)
        return sql;
    return sql + QStringLiteral(" limit ") + QString::number(n);
}

bool IsPlainSelect(const QString& sql)
{
    bool limited = false;
    return plainSelect(sql, limited);
}

} // namespace tsql
