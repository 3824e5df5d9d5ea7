/*
 * Turns statement text into Token lists through SqlLexer and writes such lists back out as text.
 * Tokenize maps each lexer token to a TokKind, strips the marks of quoted names, and records
 * whether a blank came before each token. It raises EOleException for an unclosed literal, name or
 * comment, and for a stray control or non-ASCII character. Render reverses the mapping: every name
 * goes in double quotes and every string in single quotes. QuoteName leaves a name unquoted only
 * when it is a plain identifier.
 */
#include "Tokenizer.h"
#include "SqlLexer.h"
#include "Meanings.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

namespace {

bool isPlainIdentifier(const QString& s)
{
    // An empty name, or one that begins with a digit such as "1abc", counts as not plain, so
    // QuoteName quotes it.
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_'))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

// A quoted name's text without its marks, a doubled closing mark made single.
QString nameOf(const SqlLexer& lex, const SqlToken& t)
{
    QString v = lex.inner(t).toString();
    // The closing mark is read from the token's last source character, so "a""b" gives a"b and
    // [a]]b] gives a]b.
    if (t.doubled) {
        const QChar close = lex.source()[t.to - 1];
        v.replace(QString(2, close), QString(close));
    }
    return v;
}

} // namespace

QVector<Token> Tokenize(const QString& text)
{
    // No statement has more tokens than characters: the list is made once at its full size,
    // not grown by copies into ever larger blocks (of a long statement, each mapped afresh).
    QVector<Token> out;
    out.reserve(text.size());
    SqlLexer lex(text);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        Token tok;
        tok.spaceBefore = t.gap != GapNone;
        switch (t.kind) {
        case SqlKind::Unclosed: {
            // The first character decides which error is raised, and partial is the text after it.
            // For N'...' the quote that follows N is dropped as well, so the error shows only the
            // unclosed value.
            const QChar open = text[t.from];
            const QString partial = text.mid(t.from + 1);
            if (open == u'\'' || open == u'N' || open == u'n')
                throw EOleException(UnclosedStringError(open == u'\'' ? partial : partial.mid(1)));
            if (open == u'/') throw EOleException(UnclosedCommentError());
            throw EOleException(UnclosedNameError(text.mid(t.from)));
        }
        case SqlKind::String:
            tok.kind = TokKind::String;
            tok.text = StringValue(lex, t);
            tok.national = t.national;
            break;
        case SqlKind::Bracketed:
            tok.kind = TokKind::Bracketed;
            tok.text = nameOf(lex, t);
            break;
        case SqlKind::Quoted:
        case SqlKind::Backquoted:
            tok.kind = TokKind::Quoted;
            tok.text = nameOf(lex, t);
            break;
        case SqlKind::Word:
        // A parameter such as @p becomes a word, so Render writes it as it stands.
        case SqlKind::Parameter:
            tok.kind = TokKind::Word;
            tok.text = lex.text(t).toString();
            break;
        case SqlKind::Number:
            tok.kind = TokKind::Number;
            tok.text = lex.text(t).toString();
            break;
        default:
            tok.kind = TokKind::Op;
            tok.text = lex.text(t).toString();
            // A character of no meaning in SQL outside a literal (a full-width comma, a byte
            // that is no character): no engine reads it
            if (tok.text[0].unicode() >= 0x80 || tok.text[0].unicode() < 0x20) throw EOleException(UnknownCharacterError(tok.text));
            break;
        }
        out.push_back(std::move(tok));
    }
    return out;
}

QString QuoteAlways(const QString& name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString QuoteName(const QString& name)
{
    if (isPlainIdentifier(name))
        return name;
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString QuoteString(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QLatin1String("''"));
    return u'\'' + q + u'\'';
}

QString Render(const QVector<Token>& toks, int from, int to)
{
    // A negative to means up to the end of the list.
    if (to < 0) to = toks.size();
    QString out;
    bool first = true;
    TokKind prev = TokKind::Op;
    for (int i = from; i < to; ++i) {
        const Token& t = toks[i];
        const bool wordLike = t.kind != TokKind::Op;
        // A blank is also needed between two non-operator tokens even when neither has spaceBefore
        // set. A made Word followed by a Number gives "top 5", whereas a word followed by "("
        // stays "f(".
        if (!first && (t.spaceBefore || (wordLike && prev != TokKind::Op)))
            out += u' ';
        switch (t.kind) {
        case TokKind::Word: case TokKind::Number: case TokKind::Op: out += t.text; break;
        // A bracketed name comes out double-quoted, so [order] is written as "order" and stays a
        // name for SQLite.
        case TokKind::Bracketed: case TokKind::Quoted: out += QuoteAlways(t.text); break;
        case TokKind::String: out += QuoteString(t.text); break;
        }
        prev = t.kind;
        first = false;
    }
    return out;
}

} // namespace tsql
