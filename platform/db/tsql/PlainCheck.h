#pragma once
// The check that a T-SQL statement runs on an engine as it is written, without the translation
// (Translator.h): most statements the program composes are such, and skip it.
#include "SqlLexer.h"
#include <QString>
#include <QStringView>
#include <QVector>

namespace tsql {

// The whole digits of a number a double keeps exactly. A number literal of more whole digits
// does not run as written on the embedded engine (the translation keeps it an exact decimal
// there); a value computed
// past it is read as an exact decimal from either engine (SqliteFunctions, PgResults).
inline constexpr int kDoubleWholeDigits = 15;

// The digits of a number written without an exponent ("-0.0120" has 4: leading zeros are none of
// them, trailing decimals are). A number of more of them than kDoubleWholeDigits has digits that
// a double would lose (T-SQL reads such a literal as a decimal of all its digits).
int SignificantDigits(QStringView number);
int SignificantDigits(QLatin1StringView number);
template <typename Text>
bool PastDoubleDigits(Text number) { return SignificantDigits(number) > kDoubleWholeDigits; }

// Whether the translation rewrites a statement because of the word w (any case), such as "top",
// "isnull" or "delete"; and whether w may begin a statement that runs as written (SELECT, INSERT,
// UPDATE). A single statement of such a first word, of plain words, numbers, strings and
// operators and without any rewritten word, quoted names, comments or separators runs unchanged.
bool RewritesWord(QStringView w);
bool IsPlainFirstWord(QStringView w);
// The words RewritesWord finds, as the translation's rules name them.
QVector<QString> RuleWords();

// The check that a T-SQL statement runs as it is written, fed the statement's tokens in order
// (SqlLexer), its End included: take() is false at the first token that makes it need the
// translation, plain() after End whether it was a statement at all.
// arithmetic: binary + - * / % need the translation (the embedded engine's, Arithmetic.h), and so
// do the texts that take the collation of its text columns there (TextCollation.h).
class PlainCheck {
public:
    explicit PlainCheck(bool arithmetic = true) : m_arithmetic(arithmetic) {}
    bool take(const SqlLexer& lex, const SqlToken& t);
    bool plain() const { return !m_first; }
private:
    // The shapes the translation refuses (ShapeRefusals.h) or guards (SingleRowSubqueries.h),
    // read before the token changes the depth: false at the first token of one.
    bool shapesPlain(const SqlLexer& lex, const SqlToken& t, QStringView prevWord, bool prevComma);
    bool startCondition();
    // The shapes' state: a condition (WHERE, ON, HAVING, a searched WHEN, each side of AND, OR
    // and NOT) at m_condDepth that has not compared or tested yet; its first token next; the AND
    // that follows BETWEEN; a JOIN that has not had its ON, a CROSS JOIN; the parentheses opened
    // where a value goes (one bit a depth); the CASEs open, whether each is a searched one; the
    // VALUES rows; the second argument of LTRIM or RTRIM; a subquery as a value, read as
    // m_scalar says (1: its first item, 2: that item an aggregate's call, 3: after it).
    bool m_condPending = false;
    bool m_condFresh = false;
    int m_condDepth = 0;
    bool m_betweenAnd = false;
    bool m_joinOn = false;
    bool m_crossJoined = false;
    quint64 m_valueParens = 0;
    quint64 m_caseSearched = 0;
    int m_cases = 0;
    bool m_caseOpened = false;
    bool m_values = false;
    bool m_prevOperator = false;
    int m_trimDepth = -1;
    bool m_trimSecond = false;
    int m_scalar = 0;
    int m_scalarDepth = 0;
    bool m_arithmetic;
    bool m_prevValue = false;        // the last token may end an operand (a name, value or ')')
    bool m_first = true;
    bool m_update = false;           // the statement is an UPDATE
    bool m_alone = false;            // the first token is the only one so far
    SqlKind m_prev = SqlKind::End;   // the last token's kind and size
    qsizetype m_prevSize = 0;
    bool m_prevCompares = false;     // the last token compares (=, <, BETWEEN, AND, ...)
    bool m_prevDate = false;         // the last token is a text in the shape of a date
    bool m_prevPlus = false;         // the last token is +
    bool m_stringPlus = false;       // the last token is +, and a text stands before it
    bool m_prevText = false;         // the last token is a text that is no number
    bool m_prevString = false;       // the last token is a text
    bool m_stringCompared = false;   // the last token compares, and a text stands before it
    bool m_prevClose = false;        // the last token is ')'
    bool m_closeCompared = false;    // the last token compares, and a ')' stands before it
    bool m_comparedWord = false;     // the last token is a word after a text and a comparison
    bool m_caseValue = false;        // the last token is THEN or ELSE
    bool m_roundValue = false;       // the last token is ROUND's '('
    bool m_castParen = false;        // the last token is CAST's '('
    int m_depth = 0;                 // parentheses open
    QStringView m_prevWord;          // the last token, a word
    bool m_inList = false;           // in the list of values after IN
    // The SET list of an UPDATE: a date assigned to a column stays as written ("set c='...'",
    // the column's own rules store it), where a date compared with one is read by the translation.
    int m_setDepth = -1;             // in the SET list at this depth
    int m_assign = 0;                // 1: a column may follow (after SET or ','), 2: a column did
    bool m_prevAssigns = false;      // the last token is the = of an assignment
    int m_named = 0;                 // 1: a select list's item may begin, 2: its one word did
    bool m_distinct = false;         // a SELECT DISTINCT was read
    bool m_fromList = false;         // in a FROM list, where a '(' after ',' opens a derived table
    bool m_prevComma = false;        // the last token is ','
    bool m_prevOpen = false;         // the last token is '('
    bool m_openAfterComma = false;   // the last '(' followed ','
    bool m_prevSign = false;         // the last token is - or +
    int m_afterIs = 0;               // 1: the last token is IS, 2: IS NOT
};

} // namespace tsql
