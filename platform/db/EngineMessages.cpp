/*
 * Turns failures from the engines and the run-time into the text a clerk reads. Text that already
 * holds Chinese is shown as it stands. English wording is matched against a table of known
 * conditions, then against T-SQL's truncation message, and anything else is wrapped in a general
 * Chinese sentence with the original text in parentheses. The exception_ptr helpers rethrow an
 * error to classify it: into an EngineFailure to raise again, a condition, or the machine class
 * (disk, permissions, connection, memory). The restore texts tell which step stopped and why.
 */
#include "EngineMessages.h"
#include "platform/rtl/Exceptions.h"
#include "tsql/Meanings.h"
#include <QRegularExpression>
#include <new>

namespace {

// Whether text was written for the clerk and is shown as it stands: it holds Chinese, and it does
// not begin with English words outside the marks that hold names (an engine's English message
// naming a Chinese table is the engine's).
bool chinese(const QString& text)
{
    bool han = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The Han test covers CJK punctuation through the unified ideographs (0x3000–0x9fff) and
        // the full-width forms (0xff00–0xffef); the first hit ends the scan.
        if ((u >= 0x3000 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef)) {
            han = true;
            break;
        }
    }
    if (!han)
        return false;
    QString words = text;
    static const QRegularExpression marked(QStringLiteral("“[^”]*”|'[^']*'|\"[^\"]*\""));
    // Quoted parts are removed so that a Chinese name in quotes does not make an English message
    // count as Chinese.
    words.remove(marked);
    static const QRegularExpression sentence(QStringLiteral("^[^A-Za-z\\x{3000}-\\x{9fff}]*[A-Za-z]+[ ,.:]+[A-Za-z]+[ ,.:]+[A-Za-z]+"));
    // Three English words at the start, before any Han, mark an engine message: "no such table:
    // '单据'" becomes "no such table: " after removal, matches, and is translated.
    return !sentence.match(words).hasMatch();
}

// How the engines and the run-time word each condition in English, by the start of the text or
// by a part of it.
struct Wording {
    EngineCondition condition;
    const char* text;
    // start selects a case-sensitive prefix match; otherwise the text is searched for the wording
    // without regard to case.
    bool start;
};
// The first entry that matches decides the condition.
const Wording kWordings[] = {
    {EngineCondition::DiskFull, "database or disk is full", false},
    {EngineCondition::DiskFull, "No space left on device", false},
    {EngineCondition::DiskFull, "could not extend file", false},
    {EngineCondition::ReadOnly, "attempt to write a readonly database", false},
    {EngineCondition::ReadOnly, "Read-only file system", false},
    {EngineCondition::ReadOnly, "read-only transaction", false},
    {EngineCondition::ConnectionLost, "The connection to the database server was lost", true},
    {EngineCondition::ConnectionLost, "server closed the connection unexpectedly", false},
    {EngineCondition::ConnectionLost, "no connection to the server", false},
    {EngineCondition::ConnectionLost, "terminating connection due to administrator command", false},
    {EngineCondition::OutOfMemory, "std::bad_alloc", false},
    {EngineCondition::OutOfMemory, "out of memory", false},
    {EngineCondition::RestoreAborted, "RESTORE DATABASE is terminating abnormally", true},
};

} // namespace

// ----- A value too long for its column -----

namespace {

// The engines refuse a text longer than its column takes in Chinese (tsql::LengthError); a text
// in T-SQL's English words ("String or binary data would be truncated in column 'remark'. The
// statement has been terminated.", or the server's own words in parentheses after it) that
// reaches a clerk from elsewhere is told in the same Chinese.
const char* const kTruncated = "String or binary data would be truncated";

// The clerk's words for such a refusal; empty when text is none.
QString lengthRefusalText(const QString& text)
{
    // Only text beginning with the English wording, with the same case, is treated as a
    // truncation.
    if (!text.startsWith(QLatin1String(kTruncated)))
        return QString();
    // "… truncated in column 'remark'. …" captures "remark" as the column.
    static const QRegularExpression column(QStringLiteral("^[^']* in column '([^']*)'"));
    if (const auto m = column.match(text); m.hasMatch())
        return tsql::LengthError(m.captured(1));
    // The server's words (its type and length) for whoever looks into it.
    const qsizetype open = text.indexOf(QLatin1Char('(')), close = text.lastIndexOf(QLatin1Char(')'));
    return tsql::LengthError(QString(), open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString());
}

} // namespace

QString EngineConditionText(EngineCondition condition, const QString& detail)
{
    switch (condition) {
    case EngineCondition::DiskFull:
        return QStringLiteral("数据库所在的磁盘已满（或数据库文件已达到允许的大小），这次写入没有完成，数据未作改动。"
                              "请清理该磁盘、腾出空间后再试。");
    case EngineCondition::ReadOnly:
        return QStringLiteral("数据库文件或其所在的文件夹是只读的，本程序不能写入，这次写入没有完成，数据未作改动。"
                              "请让系统管理员给数据库文件夹及其中的文件加上写入权限，然后重新启动程序。");
    case EngineCondition::ReadOnlyFile:
        return QStringLiteral("帐套的数据文件“%1”是只读的（或它所在的磁盘只能读取），本程序不能写入，这次写入没有完成，数据未作改动"
                              "（查询不受影响）。请让系统管理员取消这个文件的只读属性、给它加上写入权限，然后重新启动程序。")
            .arg(detail);
    case EngineCondition::ReadOnlyFolder:
        return QStringLiteral("帐套所在的文件夹“%1”是只读的，本程序不能在其中建立打开和写入帐套所需的文件（帐套的日志等），"
                              "这次操作没有完成，数据未作改动。请让系统管理员给这个文件夹加上写入权限，然后再试。")
            .arg(detail);
    case EngineCondition::ConnectionLost:
        return QStringLiteral("与数据库服务器的连接已断开，未完成的操作没有写入数据库。"
                              "请检查网络和数据库服务器，恢复后重新启动程序，再核对刚才的操作。");
    case EngineCondition::OutOfMemory:
        return QStringLiteral("内存不足：要处理的数据太大（例如一段过长的文字），这项操作没有完成，数据未作改动。"
                              "请把数据改小后再试。");
    case EngineCondition::Damaged: {
        // Damaged's detail is "file\nname": the first line is the file, the rest the database
        // name, placed as %1 = name and %2 = file.
        const QString file = detail.section(QLatin1Char('\n'), 0, 0);
        const QString name = detail.section(QLatin1Char('\n'), 1);
        return QStringLiteral("帐套数据库“%1”的数据文件“%2”已经损坏，不能打开。请用该帐套的备份还原它（“还原帐套”）。")
            .arg(name, file);
    }
    case EngineCondition::RestoreAborted:
        return (detail.isEmpty() ? QStringLiteral("数据库服务器中止了还原")
                                 : QStringLiteral("数据库服务器在写入表“%1”时中止了还原").arg(detail))
             + QStringLiteral("，帐套没有还原。请确认备份文件完好、服务器的磁盘有足够的空间，然后再还原一次。");
    case EngineCondition::LockTimedOut: {
        // The detail is "what\nwords", as LockWaitFailure builds it; an empty what reads as "this
        // account set", and words are added in parentheses only when present.
        const QString what = detail.section(QLatin1Char('\n'), 0, 0);
        const QString words = detail.section(QLatin1Char('\n'), 1);
        return QStringLiteral("另一工作站正在写入%1，等候超时：这项操作没有完成，数据未作改动。请稍后再试。")
                   .arg(what.isEmpty() ? QStringLiteral("这个帐套") : what)
             + (words.isEmpty() ? QString() : QStringLiteral("（%1）").arg(words));
    }
    case EngineCondition::UniqueViolation:
        return (detail.isEmpty() ? QStringLiteral("要写入的数据与已有的数据重复")
                                 : QStringLiteral("要写入的数据与已有的数据重复（“%1”不能重复）").arg(detail))
             + QStringLiteral("，这次写入没有完成，数据未作改动。可能其他工作站刚刚写入了同样的数据：请刷新后再试；"
                              "仍不成功时，请把这段话告诉系统管理员。");
    case EngineCondition::NoSuchTable:
        return (detail.isEmpty() ? QStringLiteral("数据库中没有要用的表") : QStringLiteral("数据库中没有表“%1”").arg(detail))
             + QStringLiteral("，这项操作没有完成，数据未作改动。帐套可能不完整或不是本程序的帐套，请把这段话告诉系统管理员。");
    }
    // Reached only for a condition value the switch does not name; gives empty text.
    return QString();
}

bool EngineConditionOf(const QString& text, EngineCondition& condition)
{
    for (const Wording& w : kWordings) {
        const QLatin1String words(w.text);
        if (w.start ? text.startsWith(words) : text.contains(words, Qt::CaseInsensitive)) {
            condition = w.condition;
            return true;
        }
    }
    return false;
}

bool IsMachineClass(EngineCondition condition)
{
    switch (condition) {
    case EngineCondition::DiskFull:
    case EngineCondition::ReadOnly:
    case EngineCondition::ReadOnlyFile:
    case EngineCondition::ReadOnlyFolder:
    case EngineCondition::ConnectionLost:
    case EngineCondition::OutOfMemory:
        // These conditions come from the machine rather than from the data, and RestoreStoppedText
        // passes their own words through.
        return true;
    default:
        return false;
    }
}

void EngineFailure::Raise() const
{
    // With a condition, EEngineFailure carries it and the words to whoever catches; without one,
    // only the text is raised.
    if (condition)
        throw EEngineFailure(*condition, text, words);
    throw EOleException(text);
}

EngineFailure EngineFailure::From(const std::exception_ptr& error)
{
    // No error gives the empty failure.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const EEngineFailure& e) {
        return {e.Message(), e.Condition(), e.Words()};
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        return {e.Message(), {}};
    } catch (const std::bad_alloc&) {
        // An allocation failure becomes the OutOfMemory condition and its Chinese text, not the
        // library's message.
        return Of(EngineCondition::OutOfMemory);
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), {}};
    } catch (...) {
        return {UnknownErrorText(), {}};
    }
    // Reached only after catching EAbort: an abort gives the empty failure, as no error does.
    return {};
}

EngineFailure LockWaitFailure(const QString& what, const QString& words)
{
    // The detail joins what and words with a newline for EngineConditionText to split again; words
    // are also kept apart.
    return EngineFailure::Of(EngineCondition::LockTimedOut, what + QLatin1Char('\n') + words, words);
}

std::optional<EngineCondition> EngineClassOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const EEngineFailure& e) {
        return e.Condition();
    } catch (const std::bad_alloc&) {
        return EngineCondition::OutOfMemory;
    } catch (...) {
    }
    return std::nullopt;
}

bool IsMachineError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ENotDurable&) {
        // ENotDurable counts as a machine error though it carries no condition.
        return true;
    } catch (...) {
    }
    const std::optional<EngineCondition> condition = EngineClassOf(error);
    return condition && IsMachineClass(*condition);
}

bool KeepsItsReason(const std::exception_ptr& error)
{
    // Machine errors and lock time-outs keep their own reason rather than a general one.
    return IsMachineError(error) || EngineClassOf(error) == EngineCondition::LockTimedOut;
}

QString ClerkErrorText(const QString& text)
{
    // Empty text and text already for the clerk pass unchanged.
    if (text.isEmpty() || chinese(text))
        return text;
    EngineCondition condition;
    if (EngineConditionOf(text, condition)) {
        QString detail;
        if (condition == EngineCondition::RestoreAborted)   // "… abnormally (table T: why)."
            detail = text.section(QStringLiteral("(table "), 1).section(QLatin1Char(':'), 0, 0);
        return EngineConditionText(condition, detail);
    }
    if (const QString length = lengthRefusalText(text); !length.isEmpty())
        return length;
    // Unrecognised text is kept in parentheses for the system administrator.
    return QStringLiteral("出错了，这项操作没有完成，数据未作改动。请把括号中的原文告诉系统管理员。（%1）").arg(text);
}

QString RestoreStoppedText(const QString& step, const EngineFailure& why, const QString& advice)
{
    const QString text = QStringLiteral("还原帐套时%1没有完成，还原已取消，帐套未作改动。").arg(step);
    const QString words = why.words.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why.words);
    // A machine-class reason already speaks to the clerk, so its text and raw words follow the
    // step; any other reason is replaced by advice.
    if (why.condition && IsMachineClass(*why.condition))
        return text + why.text + words;
    return text + advice + QStringLiteral("（%1）").arg(why.Words());
}

void RaiseRestoreStopped(const QString& step, const EngineFailure& why, const QString& advice)
{
    // Raised with the reason's condition and words, so the new failure is classified as the
    // original was.
    EngineFailure{RestoreStoppedText(step, why, advice), why.condition, why.words}.Raise();
}

QString UnknownErrorText()
{
    return QStringLiteral("出错了：发生了一个本程序不认识的错误，这项操作没有完成。请重新启动程序后再试；仍不成功时，请告诉系统管理员。");
}

QString ClerkErrorText(const std::exception_ptr& error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        return ClerkErrorText(e.Message());
    } catch (const std::bad_alloc&) {
        return EngineConditionText(EngineCondition::OutOfMemory);
    } catch (const std::exception& e) {
        return ClerkErrorText(QString::fromUtf8(e.what()));
    } catch (...) {
        return UnknownErrorText();
    }
    return QString();
}
