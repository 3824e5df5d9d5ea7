// The scanner every reader of a statement shares: what it takes as a word, a string, a quoted
// name, a number, a parameter, an operator, and what it passes over as blanks and comments.
#include "platform/db/tsql/SqlLexer.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace tsql;

namespace {

// A token as the table writes it: its kind, its text, and what stood before it
// ("_" a blank, "~" a comment).
QString lexerTokenText(const SqlLexer& lex, const SqlToken& t)
{
    static const char* const kinds[] = {"end", "w", "s", "b", "q", "bq", "n", "p", "o", "unclosed"};
    QString out;
    if (t.gap & GapComment) out += u'~';
    else if (t.gap & GapBlank) out += u'_';
    out += QLatin1String(kinds[int(t.kind)]);
    if (t.national) out += u'N';
    if (t.real) out += u'.';
    if (t.exponent) out += u'e';
    if (t.kind != SqlKind::End) out += u':' + lex.text(t).toString();
    if (t.kind == SqlKind::String) out += u'=' + StringValue(lex, t);
    return out;
}

QString lexerTokens(const QString& text)
{
    SqlLexer lex(text);
    QStringList out;
    for (;;) {
        const SqlToken t = lex.next();
        out << lexerTokenText(lex, t);
        if (t.kind == SqlKind::End || t.kind == SqlKind::Unclosed) break;
    }
    return out.join(u' ');
}

struct LexerCase {
    const char* text;
    const char* tokens;
};

const LexerCase kLexerCases[] = {
    // a line comment ends with the line, whichever way the line ends, or with the text
    {"a -- note\nb", "w:a ~w:b end"},
    {"a -- note\r\nb", "w:a ~w:b end"},
    {"a --note", "w:a ~end"},
    {"a--b\n=1", "w:a ~o:= n:1 end"},
    // block comments, nested as the server nests them, and one left open
    {"a/*x*/b", "w:a ~w:b end"},
    {"a /* x /* y */ z */ b", "w:a ~w:b end"},
    {"a /* x", "w:a ~unclosed:/* x"},
    // strings: a doubled quote stays inside; N'..' and n'..' are national strings
    {"'it''s'", "s:'it''s'=it's end"},
    {"N'名称' n'x'", "sN:N'名称'=名称 _sN:n'x'=x end"},
    {"like'a%'", "w:like s:'a%'=a% end"},
    {"'open", "unclosed:'open"},
    {"nx'a'", "w:nx s:'a'=a end"},
    // quoted names of every kind, the closing mark doubled inside
    {"[order] [a]]b] \"q\"\"x\" `c`", "b:[order] _b:[a]]b] _q:\"q\"\"x\" _bq:`c` end"},
    {"[open", "unclosed:[open"},
    // words: letters of any script, @variables, #tables, $ inside
    {"物料 @p #t a$1 _x", "w:物料 _w:@p _w:#t _w:a$1 _w:_x end"},
    // numbers: a point, an exponent only with digits after it, a number glued to a word
    {"12 340.5where .5 1e5 2E-3 1e", "n:12 _n.:340.5 w:where _n.:.5 _n.e:1e5 _n.e:2E-3 _n:1 w:e end"},
    {"1.2.3", "n.:1.2 n.:.3 end"},
    // parameters, and :: as a cast
    {"? ?3 $3 :name a::int", "p:? _p:?3 _p:$3 _p::name _w:a o::: w:int end"},
    // operators of two characters, and of one
    {"<> != >= <= !< !> || == << >> => < = ( ) , . ;",
     "o:<> _o:!= _o:>= _o:<= _o:!< _o:!> _o:|| _o:== _o:<< _o:>> _o:=> _o:< _o:= _o:( _o:) _o:, _o:. _o:; end"},
    {"a-b-- c", "w:a o:- w:b ~end"},
    // blanks of every kind
    {"a\tb\r\nc\u3000d", "w:a _w:b _w:c _w:d end"},
    {"", "end"},
};

} // namespace

TEST(SqlLexer, ReadsEachKindOfToken)
{
    for (const LexerCase& c : kLexerCases) {
        const QString text = QString::fromUtf8(c.text);
        const QString got = lexerTokens(text);
        const QString want = QString::fromUtf8(c.tokens);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(got.toStdString(), want.toStdString());
    }
}

TEST(SqlLexer, SameWordFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(SameWord(u"SeLeCt", "select"));
    EXPECT_FALSE(SameWord(u"selects", "select"));
    EXPECT_FALSE(SameWord(u"sel", "select"));
    EXPECT_FALSE(SameWord(u"[elect", "{elect"));
}
