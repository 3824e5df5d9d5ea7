/*
 * Replaces SQLite's like() with one that decodes pattern and value from UTF-8 and compares
 * characters folded by rtl::LikeFolded. fnLike gives NULL for any NULL argument, reads the escape
 * character, turns the pattern into Char, Any and One elements, and runs matches() on the folded
 * value. RegisterLike installs it on a connection for both argument counts.
 */
#include "SqliteLike.h"
#include "platform/rtl/TextOrder.h"
#include <QVarLengthArray>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

using Chars = QVarLengthArray<char32_t, 128>;

// The characters of a UTF-8 text, folded as LIKE matches them unless raw; n bytes.
void decode(const unsigned char* s, int n, Chars& out, bool raw)
{
    // A lead byte without enough bytes after it, or a stray byte, stands as one character of its
    // own value; continuation bytes are not checked.
    for (int i = 0; i < n;) {
        const unsigned char b = s[i];
        char32_t c;
        int len = 1;
        if (b < 0x80) c = b;
        else if ((b & 0xE0) == 0xC0 && i + 1 < n) { c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F); len = 2; }
        else if ((b & 0xF0) == 0xE0 && i + 2 < n) { c = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); len = 3; }
        else if ((b & 0xF8) == 0xF0 && i + 3 < n) {
            c = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        } else c = b;
        out.append(raw ? c : rtl::LikeFolded(c));
        i += len;
    }
}

// One element of a pattern: a character to match, or one of the signs.
struct Element {
    char32_t c;
    enum Kind : unsigned char { Char, Any, One } kind;
};

// Whether value matches pattern: % any run of characters, _ one character.
bool matches(const QVarLengthArray<Element, 64>& pattern, const Chars& value)
{
    // star is the last % seen and resume the value position it has taken up to. On a mismatch the
    // % takes one more character and matching restarts after it. Example, "a%c" against "abc": 'a'
    // matches, % sets star=1 and resume=1, 'c' fails on 'b', so v=2, and 'c' matches.
    qsizetype p = 0, v = 0, star = -1, resume = 0;
    while (v < value.size()) {
        if (p < pattern.size() && pattern[p].kind == Element::Any) {
            star = p++;
            resume = v;
        } else if (p < pattern.size() && (pattern[p].kind == Element::One || pattern[p].c == value[v])) {
            ++p;
            ++v;
        } else if (star >= 0) {
            p = star + 1;
            v = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Element::Any) ++p;
    return p == pattern.size();
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    bool escaping = false;
    if (argc > 2) {
        Chars e;
        decode(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]), e, true);
        // An empty escape text or one of two characters is refused.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
        escaping = true;
    }
    Chars raw;
    // Decoded raw so that %, _ and the escape character are compared before folding.
    decode(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), raw, true);
    QVarLengthArray<Element, 64> pattern;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i];
        // An escape character at the pattern's end falls through to the other cases and is read as
        // if unescaped.
        if (escaping && c == escape && i + 1 < raw.size()) pattern.append({rtl::LikeFolded(raw[++i]), Element::Char});
        else if (c == U'%') { if (pattern.isEmpty() || pattern.last().kind != Element::Any) pattern.append({0, Element::Any}); }
        else if (c == U'_') pattern.append({0, Element::One});
        else pattern.append({rtl::LikeFolded(c), Element::Char});
    }
    Chars value;
    decode(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), value, false);
    sqlite3_result_int(ctx, matches(pattern, value) ? 1 : 0);
}

} // namespace

void RegisterLike(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Both arities are registered, so LIKE with and without ESCAPE both reach fnLike.
    sqlite3_create_function(db, "like", 2, flags, nullptr, fnLike, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, fnLike, nullptr, nullptr);
}

} // namespace sqlitedb
