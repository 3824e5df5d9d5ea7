#pragma once
// A statement as the embedded engine runs it: its SQLite text with "?" marks and the values bound
// to them, each as SQLite takes it. The values come apart from the text (ExecuteBound,
// OpenBoundCursor); a text given whole runs as it is written.
#include "platform/rtl/Variant.h"
#include <QString>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlitedb {

struct BoundValue {
    enum Kind { Integer, Real, Text, Null } kind = Integer;
    qint64 i = 0;
    double d = 0;
    QByteArray text;   // UTF-8, in the storage of the statement it belongs to
};

struct BoundStatement {
    QString text;                 // the statement, a "?" for every value
    QVector<BoundValue> values;   // the values, in order
    QByteArray storage;           // the bytes of the texts of the values (they refer to it)
};

// A bound statement reused from one statement to the next, its arrays keeping their room. One taken while
// it is in use (a statement run inside another) is a fresh one of the taker's own.
class StatementRoom {
public:
    class Taken {
    public:
        explicit Taken(StatementRoom& room) : m_room(room), m_own(!room.m_busy) { room.m_busy = true; }
        ~Taken() { if (m_own) m_room.m_busy = false; }
        Taken(const Taken&) = delete;
        Taken& operator=(const Taken&) = delete;
        BoundStatement& statement() { return m_own ? m_room.m_statement : m_local; }
        bool own() const { return m_own; }

    private:
        StatementRoom& m_room;
        const bool m_own;
        BoundStatement m_local;
    };

private:
    BoundStatement m_statement;
    bool m_busy = false;
};

// Whether tsql is a T-SQL statement that runs on the embedded engine as it is written (a single
// SELECT, INSERT or UPDATE the translation leaves as it stands, tsql::PlainCheck) and holds
// nothing SQLite reads otherwise than T-SQL: no variable or temporary table, no parameter, no
// national string or blob, no number glued to a word.
bool PlainText(QStringView tsql);

// The number a floating-point value gives when written into a statement (FloatToChars) and
// read from it again: an integer for a whole number written as its digits, else a real, without
// writing it where the answer is known from the value. exponent, when given, tells whether the
// text has an exponent. False where the text is no number (an infinity, not a number).
bool WrittenDouble(double v, BoundValue& value, bool* exponent = nullptr);

// tsql::LooksNumeric, read in place where the text has no blank at either end.
bool ReadsAsNumber(QStringView text);

// A text value of statement, its UTF-8 bytes kept in statement.storage from used on (storage holds three
// bytes for every character of the statement's texts, sized by the caller, so that it never moves).
QByteArray StoredText(BoundStatement& statement, qsizetype& used, QStringView text);

// A value as a "?" of the embedded engine takes it: the value its text written into the
// statement (BoundStatementText) gives. An integer as it is, a bit as 1 or 0, a floating-point
// number as written and read again (WrittenDouble), Null as NULL, a key list (KeyLists.h) as the
// JSON array of its keys (which its "in" reads: SqliteEngine::keyListsFromJson), a text, a money
// value and any other as its text. False for a floating-point value written as no number (an
// infinity, not a number): the statement then runs as its written text.
bool BoundValueOf(const Variant& v, BoundValue& out);

// The statement text with values bound to its "?" marks, each as BoundValueOf gives it; false
// where one of them goes as its written text.
bool BoundStatementOf(const QString& text, const QVector<Variant>& values, BoundStatement& statement);

// Whether sql defines or manages the schema (CREATE, DROP, ALTER, ...): its first word says so.
bool ChangesSchema(const QString& sql);

// How bound texts are held: copied by SQLite, or referring to the statement's own texts (the
// caller then clears the bindings before the statement goes).
enum class TextBinding { Copied, Referenced };

// Whether BindStatement takes the statement's values for a statement prepared from its text on db: one
// value for each parameter, no text longer than SQLite holds.
bool StatementBinds(sqlite3* db, sqlite3_stmt* stmt, const BoundStatement& statement);

// Binds the values to a statement prepared from the statement's text; false on an error.
bool BindStatement(sqlite3_stmt* stmt, const BoundStatement& statement, TextBinding binding = TextBinding::Copied);

} // namespace sqlitedb
