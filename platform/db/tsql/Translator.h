#pragma once
// Translation of the T-SQL the program composes into statements the embedded engine runs.
// A batch is split into statements (the program sends several without separators, such as
// "Use Master  RESTORE DATABASE ..."); each becomes either SQLite text or an administration
// step. Translations are cached per distinct text.
#include "SqlLexer.h"
#include "Tokenizer.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace tsql {

enum class StmtKind {
    Sql,             // sql: one or more SQLite statements, run as one unit
    Nothing,         // SET options and the like: accepted, nothing to do
    Use,             // name
    CreateDatabase,  // name
    Restore,         // name, path (the backup), dataFile (MOVE target of the data file), replace
    Backup,          // name, path
    SetOnline,       // name
    SetOffline,      // name
    DropDatabase,    // names
    IfExists,        // condition (SQLite select), negate; body runs when the condition holds
};

struct Statement {
    StmtKind kind = StmtKind::Sql;
    QStringList sql;
    QString name;
    QStringList names;
    QString path;
    QString dataFile;
    bool replace = false;
    QString condition;
    bool negate = false;
    std::shared_ptr<Statement> body;
    QString source;              // the statement's own T-SQL text (when it mentions master)
    bool mentionsMaster = false; // names master..t (its translation depends on the current database)
};

using Batch = QVector<Statement>;

// Which engine a translation is for. The embedded engine keeps dates as text and needs help to
// read a date literal against a datetime column (dpx_date); the server reads it natively.
enum class Target { Embedded, Server };

// The message of a text that is no date where a date is needed (an impossible day, a wrong
// spelling), the same on both engines.
QString DateError(const QString& text);

// The name of a text column's length check starts with this, followed by the column's name;
// a number column's check of its type's range (the embedded engine) with kRangeCheck.
inline constexpr const char* kLengthCheck = "dpx_len$";
inline constexpr const char* kRangeCheck = "dpx_range$";
// The message T-SQL gives where an engine's own message says otherwise: a text too long for its
// column (the message names the length check), a value past its type's range, a division by
// zero, a text that is no number where one is needed, + between operands the engine does not
// add as T-SQL does (a refusal naming it); empty for any other message.
QString TruncationMessage(const QString& engineMessage);

// currentIsMaster: the connection's current database is master, so "master..t" is the plain t.
// Raises EOleException ("Incorrect syntax near ...") for text it cannot translate.
// T-SQL the layer cannot give the same meaning (LEFT(), YEAR(), CONVERT() with a style, text
// added to a number, ...) raises EOleException with a Chinese message naming the construct.
Batch TranslateBatch(const QString& tsql, bool currentIsMaster, Target target = Target::Embedded);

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
    bool m_arithmetic;
    bool m_prevValue = false;        // the last token may end an operand (a name, value or ')')
    bool m_first = true;
    bool m_update = false;           // the statement is an UPDATE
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
    int m_depth = 0;                 // parentheses open
    QStringView m_prevWord;          // the last token, a word
    bool m_inList = false;           // in the list of values after IN
    // The SET list of an UPDATE: a date assigned to a column stays as written ("set c='...'",
    // the column's own rules store it), where a date compared with one is read by the translation.
    int m_setDepth = -1;             // in the SET list at this depth
    int m_assign = 0;                // 1: a column may follow (after SET or ','), 2: a column did
    bool m_prevAssigns = false;      // the last token is the = of an assignment
};

// A bounded cache of translations.
class TranslationCache {
public:
    explicit TranslationCache(Target target = Target::Embedded) : m_target(target) {}
    std::shared_ptr<const Batch> Get(const QString& tsql, bool currentIsMaster);
    int Size() const { return int(m_map[0].size() + m_map[1].size()); }
private:
    // By the text, one map for each current database kind (another than master, master).
    QHash<QString, std::shared_ptr<const Batch>> m_map[2];
    Target m_target;
};

// A Windows path as the program composes it ("C:\prog\backdata\x", "/opt/prog\Database\y.mdf")
// turned into a local path.
QString LocalPath(const QString& path);

} // namespace tsql
