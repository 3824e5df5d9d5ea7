/*
 * Splits T-SQL text into tokens one at a time. Each SqlLexer::next call skips the blanks and
 * comments from m_at and records in the token's gap flags what it skipped. It then classifies the
 * next run of characters as a string, word, quoted name, number, parameter or operator, and moves
 * m_at past it. Tokens carry offsets and flags rather than text, so their text and string values
 * are read back through the lexer. SameWord and SameTokens compare single words and whole
 * statements on top of this.
 */
#include "SqlLexer.h"

namespace tsql {

// Case-insensitive match against an all-lowercase Latin-1 word; only ASCII A to Z are folded (OR
// 0x20 turns 'S' into 's').
bool SameWord(QStringView word, QLatin1String lower)
{
    if (word.size() != lower.size()) return false;
    const char* l = lower.data();
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t u = word[k].unicode();
        if ((u >= u'A' && u <= u'Z' ? u | 0x20 : u) != char16_t(l[k])) return false;
    }
    return true;
}

SqlToken SqlLexer::next()
{
    const qsizetype n = m_s.size();
    const QChar* p = m_s.data();
    SqlToken t;
    qsizetype i = m_at;
    // Blanks and comments.
    for (;;) {
        if (i >= n) {
            // At the end of the text the token is empty at n but still carries the gap flags of
            // any trailing blanks.
            t.from = t.to = m_at = n;
            return t;
        }
        const char16_t u = p[i].unicode();
        // Unsigned wraparound makes this one test cover U+0009 to U+000D: '\r' gives 13 - 9 = 4,
        // while 0x08 wraps to a huge value.
        if (u == u' ' || unsigned(u) - u'\t' < 5u) {
            t.gap |= GapBlank;
            ++i;
        } else if (u >= 0x80 && p[i].isSpace()) {
            t.gap |= GapBlank | GapWideBlank;
            ++i;
        } else if (u == u'-' && i + 1 < n && p[i + 1] == u'-') {
            t.gap |= GapComment;
            while (i < n && p[i] != u'\n') ++i;
        } else if (u == u'/' && i + 1 < n && p[i + 1] == u'*') {
            // Block comments nest: "/* a /* b */ c */" is one comment.
            t.gap |= GapComment;
            const qsizetype open = i;
            int depth = 0;
            do {
                if (i + 1 < n && p[i] == u'/' && p[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (i + 1 < n && p[i] == u'*' && p[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (depth > 0 && i < n);
            // An unclosed block comment becomes an Unclosed token from its opening mark to the
            // end; with m_at at n, the next call returns the end.
            if (depth > 0) {
                t.kind = SqlKind::Unclosed;
                t.from = open;
                t.to = m_at = n;
                return t;
            }
        } else {
            break;
        }
    }
    t.from = i;
    const QChar c = p[i];
    const char16_t u = c.unicode();
    // A string, a quoted name: up to the closing mark, a doubled one staying inside.
    const auto quoted = [&](SqlKind kind, qsizetype open, QChar close) {
        t.kind = kind;
        qsizetype j = open;
        for (;;) {
            while (j < n && p[j] != close) ++j;
            if (j >= n) {
                t.kind = SqlKind::Unclosed;
                j = n;
                break;
            }
            // A doubled mark stays inside: 'it''s' is one token, flagged doubled so StringValue
            // knows to collapse it.
            if (j + 1 < n && p[j + 1] == close) {
                t.doubled = true;
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        t.to = m_at = j;
        return t;
    };
    if (u == u'\'') return quoted(SqlKind::String, i + 1, u'\'');
    // The token starts at the N, so its text includes the prefix.
    if ((u == u'N' || u == u'n') && i + 1 < n && p[i + 1] == u'\'') {
        t.national = true;
        return quoted(SqlKind::String, i + 2, u'\'');
    }
    if (IsWordStart(c)) {
        qsizetype j = i + 1;
        // Any UTF-16 unit of 0x80 or more sets a bit at 0x80 or above, so bits stays below 0x80
        // only when every character is ASCII.
        char16_t bits = u;   // 0x80 or more when a character is not ASCII
        while (j < n && IsWordChar(p[j])) bits |= p[j++].unicode();
        t.kind = SqlKind::Word;
        t.ascii = bits < 0x80;
        t.to = m_at = j;
        return t;
    }
    if (u == u'[') return quoted(SqlKind::Bracketed, i + 1, u']');
    if (u == u'"') return quoted(SqlKind::Quoted, i + 1, u'"');
    if (u == u'`') return quoted(SqlKind::Backquoted, i + 1, u'`');
    if (IsDigit(c) || (u == u'.' && i + 1 < n && IsDigit(p[i + 1]))) {
        qsizetype j = i;
        while (j < n && IsDigit(p[j])) ++j;
        if (j < n && p[j] == u'.') {
            t.real = true;
            ++j;
            while (j < n && IsDigit(p[j])) ++j;
        }
        // An exponent is taken only when digits follow it: "1e+5" is one real number, but "2e" is
        // the number 2 followed by the word e.
        if (j < n && (p[j] == u'e' || p[j] == u'E')) {
            qsizetype k = j + 1;
            if (k < n && (p[k] == u'+' || p[k] == u'-')) ++k;
            if (k < n && IsDigit(p[k])) {
                while (k < n && IsDigit(p[k])) ++k;
                t.real = t.exponent = true;
                j = k;
            }
        }
        t.kind = SqlKind::Number;
        t.to = m_at = j;
        return t;
    }
    const QChar d = i + 1 < n ? p[i + 1] : QChar();
    // Parameters: ?, ?3, $3, $name, :name (but "::", a cast).
    if (u == u'?' || (u == u'$' && IsWordChar(d)) || (u == u':' && d != u':' && IsWordChar(d))) {
        qsizetype j = i + 1;
        while (j < n && IsWordChar(p[j])) ++j;
        t.kind = SqlKind::Parameter;
        t.to = m_at = j;
        return t;
    }
    t.kind = SqlKind::Op;
    qsizetype len = 1;
    switch (u) {
    // Two-character operators are <> <= << >= >> != !< !> == => || and ::; anything else is a
    // one-character operator.
    case u'<': len = d == u'>' || d == u'=' || d == u'<' ? 2 : 1; break;
    case u'>': len = d == u'=' || d == u'>' ? 2 : 1; break;
    case u'!': len = d == u'=' || d == u'<' || d == u'>' ? 2 : 1; break;
    case u'=': len = d == u'=' || d == u'>' ? 2 : 1; break;
    case u'|': len = d == u'|' ? 2 : 1; break;
    case u':': len = d == u':' ? 2 : 1; break;
    default: break;
    }
    // A pair of UTF-16 halves is one character.
    if (c.isHighSurrogate() && d.isLowSurrogate()) len = 2;
    t.to = m_at = i + len;
    return t;
}

QString StringValue(const SqlLexer& lex, const SqlToken& t)
{
    const QStringView in = lex.inner(t);
    if (!t.doubled) return in.toString();
    QString v = in.toString();
    // Only doubled apostrophes are collapsed: 'it''s' gives it's.
    v.replace(QLatin1String("''"), QLatin1String("'"));
    return v;
}

bool SameTokens(QStringView a, QStringView b)
{
    SqlLexer x(a), y(b);
    for (;;) {
        const SqlToken s = x.next(), t = y.next();
        if (s.kind != t.kind || x.text(s) != y.text(t)) return false;
        // Both sides reached the same End or Unclosed token, since their kinds were already found
        // equal.
        if (s.kind == SqlKind::End || s.kind == SqlKind::Unclosed) return true;
    }
}

} // namespace tsql
