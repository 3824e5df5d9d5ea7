#pragma once
// The words a clerk reads for an error of an engine or of the system. Every engine error that is
// a state of the machine rather than of a statement (a full disk, a read-only file, a lost
// server, too little memory, a damaged file, a restore the server broke off) is raised in the
// Chinese text given here, which says what happened and what to do; any other error reaching a
// clerk is put in Chinese words by ClerkErrorText. The engines' own Chinese texts pass as they are.
#include "platform/rtl/Exceptions.h"
#include <QString>
#include <exception>
#include <optional>

enum class EngineCondition {
    DiskFull,         // no room left on the disk (or the database reached its largest size)
    ReadOnly,         // the database's file or folder cannot be written
    ReadOnlyFile,     // the database's file is read-only; detail: the file
    ReadOnlyFolder,   // the database's folder is read-only, its working files cannot be made there; detail: the folder
    ConnectionLost,   // the connection to the database server is gone
    OutOfMemory,      // the program or the engine could not get the memory a value needs
    Damaged,          // detail: the data file, and the database's name after a '\n'
    RestoreAborted,   // a restore the server broke off; detail: the table it was copying
    LockTimedOut,     // another workstation kept its write lock longer than the time-out; detail: what waited on it
                      // (in Chinese, may be empty: the account set), and the engine's own words after a '\n' (may be empty)
    // Failures of a statement that the engines class by their own code where they report them:
    UniqueViolation,  // a row with the key or the values of a unique index another row has; detail: what (may be empty)
    NoSuchTable,      // the statement names a table or view the database lacks; detail: its name (may be empty)
};

// The Chinese text of condition; detail as the condition above says.
QString EngineConditionText(EngineCondition condition, const QString& detail = QString());

// Whether condition is a state of the machine the engine runs on or talks over rather than a
// failure of a statement: a full disk, a read-only file or folder, a lost server, memory short.
bool IsMachineClass(EngineCondition condition);

// A failure as an engine reports it: the text it raises and, where the engine classed it by its
// own code (SQLite's extended result code, the server's SQLSTATE), the class, which goes with the
// failure to whoever catches it (EEngineFailure) and is never read back from the words.
struct EngineFailure {
    QString text;
    std::optional<EngineCondition> condition;
    // The engine's own words (its message as it gave it), for whoever looks into the failure;
    // empty where the engine gave none or they are the text.
    QString words = QString();

    // The failure of condition, in its Chinese text, with the engine's words.
    static EngineFailure Of(EngineCondition condition, const QString& detail = QString(), const QString& words = QString())
    {
        return {EngineConditionText(condition, detail), condition, words};
    }
    // The failure a raised error carries: an engine's failure with its class and words, memory
    // short in its Chinese words, any other error its text (none for none and the silent abort).
    static EngineFailure From(const std::exception_ptr& error);
    // The engine's words, else the text.
    QString Words() const { return words.isEmpty() ? text : words; }
    // Raises it: EEngineFailure with its class where it has one, else EOleException.
    [[noreturn]] void Raise() const;
};

// A wait for another workstation's lock that timed out: what waited on it (in Chinese; empty:
// the account set), and the engine's own words where it gave any.
EngineFailure LockWaitFailure(const QString& what, const QString& words = QString());

// An engine's failure of a known class (see EngineFailure), its text the class's Chinese words.
class EEngineFailure : public EOleException {
public:
    EEngineFailure(EngineCondition condition, const QString& message, const QString& words = QString())
        : EOleException(message), m_condition(condition), m_words(words)
    {
    }
    EngineCondition Condition() const { return m_condition; }
    // The engine's own words (may be empty).
    const QString& Words() const { return m_words; }

private:
    EngineCondition m_condition;
    QString m_words;
};

// The class a raised error carries from the engine; none for an error of no class (or none).
std::optional<EngineCondition> EngineClassOf(const std::exception_ptr& error);

// The condition an error text names, as the engines and the run-time word it; false when it
// names none.
bool EngineConditionOf(const QString& text, EngineCondition& condition);

// Whether a raised error is no failure of the statement that raised it: a failure the engine
// classed as a state of the machine (IsMachineClass, by the class it carries, not by its words),
// memory short (std::bad_alloc), or the engine's refusal to write after a commit it could not make
// durable (ENotDurable).
bool IsMachineError(const std::exception_ptr& error);

// Whether a raised error keeps its reason where a statement's failure ends in the silent abort:
// no failure of the statement (IsMachineError), or a wait for another workstation's lock that
// timed out (the statement was never run).
bool KeepsItsReason(const std::exception_ptr& error);

// The refusal of a restore that stopped at step (what it was doing, in Chinese) for the engine's
// reason why, which leaves the account set as it was: a state of the machine (by the class the
// failure carries) is said in its own words with what to do, any other reason with advice (what
// to try, in Chinese); the engine's words in （） after it, for whoever looks into it.
QString RestoreStoppedText(const QString& step, const EngineFailure& why, const QString& advice);
// Raises that refusal with why's class and words.
[[noreturn]] void RaiseRestoreStopped(const QString& step, const EngineFailure& why, const QString& advice);

// What a clerk is shown for an error nobody knows the kind of (not even a text of its own).
QString UnknownErrorText();

// What a clerk is shown for an error whose text is text: a Chinese text as it stands, a known
// condition and a value too long for its column in their Chinese words, any other error in Chinese with the engine's words after it
// in （） (for whoever looks into it). Empty for an empty text.
QString ClerkErrorText(const QString& text);
// The same for a raised error: empty for none and for the silent abort (EAbort); out of memory
// (std::bad_alloc) in its Chinese words.
QString ClerkErrorText(const std::exception_ptr& error);
