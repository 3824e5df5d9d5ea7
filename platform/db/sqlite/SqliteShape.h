#pragma once
// The shape of an SQLite statement: its text with the literal values that a comparison, an
// assignment, an arithmetic operator or a VALUES list gives replaced by parameters, and those
// values. Statements the
// program composes differ mostly by such values, so statements of one shape share one
// prepared statement. A literal elsewhere (a column number after ORDER BY, a LIMIT, a
// function's argument, a DDL default) stays in the text.
#include <QString>
#include <QVarLengthArray>
#include <QVector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlitedb {

struct ShapeValue {
    enum Kind { Integer, Real, Text } kind = Integer;
    qint64 i = 0;
    double d = 0;
    QByteArray text;   // UTF-8, in the storage of the shape it comes from
};

struct StatementShape {
    QString text;                 // the statement with "?" for every lifted literal
    QVector<ShapeValue> values;   // the lifted literals, in order
    QByteArray storage;           // the bytes of the texts of the values (they refer to it)
};

// A shape reused from one statement to the next, its arrays keeping their room. One taken while
// it is in use (a statement run inside another) is a fresh one of the taker's own.
class ShapeRoom {
public:
    class Taken {
    public:
        explicit Taken(ShapeRoom& room) : m_room(room), m_own(!room.m_busy) { room.m_busy = true; }
        ~Taken() { if (m_own) m_room.m_busy = false; }
        Taken(const Taken&) = delete;
        Taken& operator=(const Taken&) = delete;
        StatementShape& shape() { return m_own ? m_room.m_shape : m_local; }
        bool own() const { return m_own; }

    private:
        ShapeRoom& m_room;
        const bool m_own;
        StatementShape m_local;
    };

private:
    StatementShape m_shape;
    bool m_busy = false;
};

// Splits sql into its shape. Statements that already carry parameters, or that define the
// schema, keep their text whole (no values).
StatementShape ShapeOf(const QString& sql);

// The shape of a T-SQL statement that runs without translation, in the same scan: plain tells
// whether tsql is such a statement (a single SELECT, INSERT or UPDATE that the translation
// leaves as it stands), and then the result is the shape of its translation. Otherwise the
// result is empty and the statement takes the way through the translation.
StatementShape ShapeOfPlain(const QString& tsql, bool& plain);

// What the shape did with one string or number of a statement, in the order they stand.
struct LiteralUse {
    enum Action : unsigned char { Kept, Lifted, LiftedNegated };
    qsizetype from = 0, to = 0;   // the token in the text
    Action action = Kept;
    qsizetype liftFrom = 0;       // where the text the parameter takes begins (a negated number's minus)
};

// ShapeOfPlain, with what it found remembered by the statement's skeleton: the text with each
// string and number standing for its kind (as far as the plain check and the lifting tell kinds
// apart). A statement of a skeleton seen before has its values lifted without the scan; any
// other, and a text the skeleton cannot stand for (comments, quoted names, parameters, a
// literal kept for its text), is scanned. The result is ShapeOfPlain's. Kept per thread.
StatementShape ShapeOfPlainRemembered(const QString& tsql, bool& plain);

// A string or number of a statement as its skeleton finds it (from..to: the token in the text).
struct SkeletonLiteral {
    qsizetype from, to;
    bool string, doubled, real;
};

// The embedded engine's prepared statement, as it keeps it (defined by the engine).
struct CachedStatement;

// Where a caller keeps its prepared statement of a skeleton's shape (one whose every literal is
// lifted, so that the shape's text is the skeleton's): owner and generation say whose statement
// it is and while it stands, as the caller counts them.
struct SkeletonStatement {
    quint64 owner = 0;
    quint64 generation = 0;
    CachedStatement* stmt = nullptr;
};

// What ShapeOfPlainRemembered read of a statement besides its shape.
struct SkeletonSeen {
    QVarLengthArray<SkeletonLiteral, 64> literals;   // the skeleton's strings and numbers (its room kept)
    // The skeleton's place for the prepared statement of its shape, where its shape's text is the
    // same for every statement of the skeleton; null otherwise.
    std::shared_ptr<SkeletonStatement> statement;
};

// ShapeOfPlainRemembered, telling seen what it read, the shape written into out, whose arrays keep
// their room where they can (a caller that runs one statement after another reuses one shape).
void ShapeOfPlainRemembered(const QString& tsql, bool& plain, SkeletonSeen& seen, StatementShape& out);

// A number's text as the shape lifts it from a statement ("12", "-3", "0.25", "-1.5"): an integer
// or a real of the same value. False for any other text (an exponent, no digit before the point).
bool ShapeNumber(QStringView text, ShapeValue& value);

// The number a floating-point value gives when written into a statement (FloatToChars) and
// lifted from it again: value and kind as ShapeNumber finds them in that text, without writing
// it where the answer is known from the value. False where ShapeNumber takes no such text (an
// exponent, no number at all).
bool ShapeDouble(double v, ShapeValue& value);

// tsql::LooksNumeric, read in place where the text has no blank at either end.
bool ReadsAsNumber(QStringView text);

// A text value of shape, its UTF-8 bytes kept in shape.storage from used on (storage holds three
// bytes for every character of the shape's texts, sized by the caller, so that it never moves).
QByteArray ShapeText(StatementShape& shape, qsizetype& used, QStringView text);

// Whether sql defines or manages the schema (CREATE, DROP, ALTER, ...): its first word says so.
bool ChangesSchema(const QString& sql);

// How bound texts are held: copied by SQLite, or referring to the shape's own texts (the
// caller then clears the bindings before the shape goes).
enum class ShapeBinding { Copied, Referenced };

// Whether BindShape takes the shape's values for a statement prepared from its text on db: one
// value for each parameter, no text longer than SQLite holds.
bool ShapeBinds(sqlite3* db, sqlite3_stmt* stmt, const StatementShape& shape);

// Binds the lifted values to a statement prepared from the shape's text; false on an error.
bool BindShape(sqlite3_stmt* stmt, const StatementShape& shape, ShapeBinding binding = ShapeBinding::Copied);

} // namespace sqlitedb
