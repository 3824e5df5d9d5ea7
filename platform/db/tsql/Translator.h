#pragma once
// Translation of the T-SQL the program composes into statements the embedded engine runs.
// A batch is split into statements (the program sends several without separators, such as
// "Use Master  RESTORE DATABASE ..."); each becomes either SQLite text or an administration
// step. Translations are cached per distinct text.
#include "PlainCheck.h"
#include "SqlLexer.h"
#include "Tokenizer.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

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
    int marks = 0;               // the marks ("?") whose texts it took as its files (TranslateBatch with mark texts)
    QString condition;
    bool negate = false;
    std::shared_ptr<Statement> body;
    QString source;              // the statement's own T-SQL text (when it mentions master)
    bool mentionsMaster = false; // names master..t (its translation depends on the current database)
    QString into;                // SELECT … INTO: the new table the query (sql) makes (SelectInto.h)
    QStringList intoTypes;       // ... and its columns' T-SQL types where the list shows them (SelectIntoTypes)
};

using Batch = QVector<Statement>;

// Which engine a translation is for. The embedded engine keeps dates as text and needs help to
// read a date literal against a datetime column (dpx_date); the server reads it natively.
enum class Target { Embedded, Server };

// The message of a text that is no date where a date is needed (an impossible day, a wrong
// spelling), the same on both engines.
QString DateError(const QString& text);
// The message of a date past what its column's type holds (datetime: 1753-01-01 to 9999-12-31;
// smalldatetime, small: 1900-01-01 to 2079-06-06), the same on both engines.
QString DateRangeError(bool small);
// Whether a date-time text says the hour 24 ("2024-02-28 24:00:00"): no time T-SQL reads.
bool SaysHour24(QStringView text);
// The name of a datetime column's check of its type's range (the server) starts with this,
// followed by the column's name.
inline constexpr const char* kDateCheck = "dpx_dtrange$";
inline constexpr const char* kSmallDateCheck = "dpx_sdtrange$";

// The name of a text column's length check starts with this, followed by the column's name;
// a number column's check of its type's range (the embedded engine) with kRangeCheck.
inline constexpr const char* kLengthCheck = "dpx_len$";
inline constexpr const char* kRangeCheck = "dpx_range$";
// The message T-SQL gives where an engine's own message says otherwise: a text too long for its
// column (the message names the length check), a value past its type's range, a division by
// zero, a text that is no number where one is needed, + between operands the engine does not
// add as T-SQL does (a refusal naming it), a statement that is no statement of SQL, nested too
// deeply or holding a token or function the engine does not know (in Chinese, Meanings.h); empty
// for any other message.
QString TruncationMessage(const QString& engineMessage);

// currentIsMaster: the connection's current database is master, so "master..t" is the plain t.
// Raises EOleException (SyntaxError, Meanings.h) for text it cannot translate.
// T-SQL the layer cannot give the same meaning (LEFT(), YEAR(), CONVERT() with a style, text
// added to a number, ...) raises EOleException with a Chinese message naming the construct.
Batch TranslateBatch(const QString& tsql, bool currentIsMaster, Target target = Target::Embedded);
// The same for a batch whose values come apart from its text, each mark ("?") standing for the
// next of markTexts: a mark where BACKUP or RESTORE takes a file or a logical file's name takes
// its text as the literal there would (Statement::marks counts them); a mark anywhere else stays
// a mark. Not cached.
Batch TranslateBatch(const QString& tsql, const QStringList& markTexts, bool currentIsMaster, Target target);

// The values a statement's marks stand for, as far as the translation reads a value: the text of a
// mark that stands for a text, nothing for any other value. One for each mark, in order.
using MarkValues = QVector<std::optional<QString>>;
// The translation of a statement whose values come apart from its text, each mark ("?") read as
// the value of markValues it stands for where the translation reads a literal by what it holds:
// a date-shaped or blank text compared with a column is a date where the column holds dates
// (dpx_date(column, ?), the mark kept), as the literal there would be. A mark anywhere else stays
// a mark. Not cached.
Batch TranslateReadingMarks(const QString& tsql, const MarkValues& markValues, bool currentIsMaster, Target target);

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
