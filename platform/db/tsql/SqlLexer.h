#pragma once
// The one scanner of SQL text: every reader of a statement (the T-SQL tokenizer, the plain
// check, the statement shapes of both engines, the server's write groups, the posting's
// lookups) takes its tokens from here, so that all of them agree on what a word, a string, a
// quoted name, a number and a comment are. Each keeps only what it does with the tokens.
//
// A token is a range of the text, not a copy: reading a statement allocates nothing.
//   word        letters (of any script), digits, '_', '#', '@' and '$', not beginning with a
//               digit or '$' (T-SQL's @variables and #tables are words)
//   string      '...' with a quote doubled inside; N'...' is a national string
//   quoted name [name], "name" or `name`, the closing mark doubled inside
//   number      12, 340.5, .5, 1e5 (an exponent only when digits follow); a number glued to a
//               word ("340.5where") ends before the word, which is a token of its own
//   parameter   ?, ?3, $3, :name, $name
//   operator    one character, or one of <> != >= <= !< !> || == << >> :: =>
// Blanks and comments (-- to the end of the line, /* ... */, nested) are no tokens: the token after
// them tells that they stood before it.
#include <QString>
#include <QStringView>

namespace tsql {

enum class SqlKind : unsigned char { End, Word, String, Bracketed, Quoted, Backquoted, Number, Parameter, Op, Unclosed };

// What stood between a token and the one before it (bits).
enum SqlGap : unsigned char { GapNone = 0, GapBlank = 1, GapComment = 2, GapWideBlank = 4 };

struct SqlToken {
    SqlKind kind = SqlKind::End;
    unsigned char gap = GapNone;
    bool national = false;   // String: N'...'
    bool doubled = false;    // String, quoted name: a doubled closing mark inside
    bool real = false;       // Number: with a point or an exponent
    bool exponent = false;   // Number: with an exponent
    bool ascii = true;       // Word: of ASCII characters only
    qsizetype from = 0, to = 0;   // the token in the text, marks included

    bool is(SqlKind k) const { return kind == k; }
    bool isName() const { return kind == SqlKind::Word || kind == SqlKind::Bracketed || kind == SqlKind::Quoted || kind == SqlKind::Backquoted; }
    qsizetype size() const { return to - from; }
};

// Whether c begins a word, and whether it goes on one.
inline bool IsWordStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return unsigned(u | 0x20) - u'a' < 26u || u == u'_' || u == u'#' || u == u'@';
    return c.isLetter();
}
inline bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return unsigned(u | 0x20) - u'a' < 26u || unsigned(u) - u'0' < 10u || u == u'_' || u == u'#' || u == u'@' || u == u'$';
    return c.isLetterOrNumber();
}
inline bool IsDigit(QChar c) { return unsigned(c.unicode()) - u'0' < 10u; }

// Whether word is lower (an ASCII word in lower case) but for the case of its letters.
bool SameWord(QStringView word, QLatin1String lower);
// Whether a and b are the same tokens, whatever stands between them.
bool SameTokens(QStringView a, QStringView b);
template <qsizetype N>
bool SameWord(QStringView word, const char (&lower)[N]) { return SameWord(word, QLatin1String(lower, N - 1)); }

class SqlLexer {
public:
    explicit SqlLexer(QStringView text) : m_s(text) {}

    // The next token; End at the end of the text, Unclosed for a string, quoted name or
    // comment that the text ends inside (the scan ends there).
    SqlToken next();

    QStringView source() const { return m_s; }
    QStringView text(const SqlToken& t) const { return m_s.mid(t.from, t.to - t.from); }
    // A string's or a quoted name's text between its marks (a doubled mark stays doubled).
    QStringView inner(const SqlToken& t) const
    {
        const qsizetype open = t.national ? 2 : 1;
        return m_s.mid(t.from + open, t.to - t.from - open - 1);
    }
    // The character right after the token (none at the end).
    QChar after(const SqlToken& t) const { return t.to < m_s.size() ? m_s[t.to] : QChar(); }
    // A token glued to a word: followed at once by a word character ("340.5where", "0x1f").
    bool glued(const SqlToken& t) const { return t.to < m_s.size() && IsWordChar(m_s[t.to]); }
    // Goes on from position at (a reader that takes several characters as one token).
    void seek(qsizetype at) { m_at = at; }
    qsizetype position() const { return m_at; }

private:
    QStringView m_s;
    qsizetype m_at = 0;
};

// The value of a string token: its inner text with doubled quotes made single.
QString StringValue(const SqlLexer& lex, const SqlToken& t);

} // namespace tsql
