// dpxsql PROGRAM_FOLDER [DATABASE]
//
// Reads T-SQL statements from standard input, one per line, and runs each through
// TADOConnection / TADOQuery as the data module does: the connection opens on master as the
// program opens it from the workstation's settings log/adolinksetting.ini (its server, and the
// saved user name and password when the settings log in with them; the program folder's own
// engine "\sqlexpress" without the file), then "Use DATABASE" when one is given. Each statement
// runs once; one that returns rows (the engine says so: a SELECT, a WITH ..., whatever its first
// word) has them printed tab-separated after a header line of field names (NULL for a null
// value; a decimal column's value at the scale of its declared type, as T-SQL writes it). The
// first error is reported on standard error and ends the run with exit code 1.
//
// Ctrl-C (SIGINT) ends the run with exit code 130; a statement running on the server then is
// cancelled there first, so that it does not run on after the tool has gone.
//
// BEGIN TRAN[SACTION] [name], COMMIT [TRAN[SACTION] | WORK] [name] and ROLLBACK [TRAN[SACTION] |
// WORK] [name], each on a line of its own, are the connection's transaction, counted as T-SQL
// counts them: a nested BEGIN only counts, the outermost COMMIT commits, ROLLBACK rolls back all.
// A transaction still open at the end of the input, or when a statement fails, is rolled back.
#include "data/DM.h"
#include "data/LinkSettings.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/tsql/PlainCheck.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Program.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <thread>

namespace {

const char kUsage[] = "用法：dpxsql 程序文件夹 [数据库] < 语句\n"
                      "从标准输入逐行读取 T-SQL 语句，按程序的连接设置逐条执行；返回行的语句以制表符分隔打印其行。\n"
                      "第一个错误写到标准错误，退出码为 1。\n"
                      "  --help  显示本说明\n";

// The connection the workstation's settings give (the program's own: server, login and
// options), or the embedded engine of the program folder without settings or a server name.
QString connectionString(const QString& programDir, int& timeout)
{
    const QString ini = programDir + QStringLiteral("/log/adolinksetting.ini");
    if (QFileInfo::exists(ini)) {
        const TIniFile settings(ini);
        if (!settings.ReadString(QStringLiteral("Login"), QStringLiteral("Server Name"), QString()).trimmed().isEmpty()) {
            const LinkSettings link = ReadLinkSettings(settings);
            timeout = link.timeout;
            return link.connectstring;
        }
    }
    return TrmtDM::windowsconnectstring(QStringLiteral("\\sqlexpress"));
}

// A value of a decimal column of declared scale as T-SQL writes it: all its decimals, trailing
// zeros too (35.0000 of a numeric(18,4) or money column, 1.50 of a numeric(5,2)). Empty where
// the value is no such number (the text of a number past the field's range: as it is).
QString declaredScaleText(TField* f, int scale)
{
    const Variant v = f->Value();
    if (v.Type() == VarType::Currency) {
        qint64 raw = v.ToCurrency().Raw();
        const bool negative = raw < 0;
        quint64 a = negative ? quint64(0) - quint64(raw) : quint64(raw);
        const int kept = std::min(scale, 4);   // of the four decimals raw holds
        quint64 unit = 1;
        for (int k = kept; k < 4; ++k) unit *= 10;
        a = (a + unit / 2) / unit;   // half away from zero (the column holds no more decimals)
        QString digits = QString::number(a).rightJustified(kept + 1, u'0');
        if (kept > 0) digits.insert(digits.size() - kept, u'.');
        if (scale > kept) digits += QString(scale - kept, u'0');
        return negative && a != 0 ? u'-' + digits : digits;
    }
    if (v.Type() != VarType::Double && v.Type() != VarType::Integer) return QString();
    // The decimal a double stands for is its shortest text where that has no more digits than
    // a double keeps (a value of more has lost some: it shows as the field shows it); written
    // at the column's scale.
    const double d = v.ToDouble() == 0 ? 0.0 : v.ToDouble();   // -0 is 0
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc()) return QString();
    const QLatin1StringView text(buf, r.ptr - buf);
    if (tsql::PastDoubleDigits(text)) return QString();
    const qsizetype point = text.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
    if (decimals > scale) return QString::number(d, 'f', scale);
    QString out = text;
    if (scale > decimals) out += (point < 0 ? QStringLiteral(".") : QString()) + QString(scale - decimals, u'0');
    return out;
}

// A value as T-SQL's tools write it; declaredScale: the column's (TADOQuery::DeclaredScales).
QString cellText(TField* f, int declaredScale)
{
    if (f->IsNull()) return QStringLiteral("NULL");
    QString s;
    // a computed decimal as its field shows it: T-SQL's scale, trailing zeros and all; a decimal
    // column at the scale of its declared type
    if (declaredScale >= 0 && (f->DataType() == ftFloat || f->DataType() == ftBCD)) s = declaredScaleText(f, declaredScale);
    else if (f->DataType() == ftFloat && f->Size() > 0) s = f->DisplayText();
    if (s.isEmpty()) s = f->DataType() == ftFloat ? f->DisplayText() : f->AsString();
    s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return s;
}

enum class TranStep { None, Begin, Commit, Rollback };

// The transaction statement a line is, if it is one.
TranStep tranStep(const QString& line)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:(begin)\\s+tran(?:saction)?(?:\\s+\\w+)?|(commit|rollback)(?:\\s+(?:tran(?:saction)?|work)(?:\\s+\\w+)?)?)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch()) return TranStep::None;
    if (!m.captured(1).isEmpty()) return TranStep::Begin;
    return m.captured(2).compare(QLatin1String("commit"), Qt::CaseInsensitive) == 0 ? TranStep::Commit : TranStep::Rollback;
}

// One transaction statement on con; count: the transactions open (T-SQL's @@TRANCOUNT).
void runTranStep(TADOConnection& con, TranStep step, int& count)
{
    switch (step) {
    case TranStep::Begin:
        if (count++ == 0) con.BeginTrans();
        return;
    case TranStep::Commit:
        if (count == 0) throw EOleException(QStringLiteral("COMMIT TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"));
        if (--count == 0) con.CommitTrans();
        return;
    case TranStep::Rollback:
        if (count == 0) throw EOleException(QStringLiteral("ROLLBACK TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"));
        count = 0;
        con.RollbackTrans();
        return;
    case TranStep::None: return;
    }
}

// Ctrl-C. SIGINT is blocked in every thread and taken by a thread of its own: while a statement
// runs, it asks the engine to cancel it (the statement then fails, and the run ends); otherwise,
// or where the engine cannot cancel, it ends the process at once.
class Interrupts {
public:
    // Call before any other thread starts, so that they all inherit the blocked signal.
    void Start()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([this, set] {
            int sig = 0;
            while (sigwait(&set, &sig) != 0) {
            }
            take();
        }).detach();
    }
    void SetEngine(DbEngine* engine)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_engine = engine;
    }
    // Marks a statement running (or not); false when Ctrl-C came before it started.
    bool Running(bool running)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_running = running;
        return !m_happened;
    }
    bool Happened()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_happened;
    }

private:
    void take()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_happened = true;
        if (m_running && m_engine && m_engine->CancelRunning()) return;   // the statement fails, the run ends
        std::fprintf(stderr, "dpxsql: 已中断。\n");
        std::_Exit(130);
    }
    std::mutex m_lock;
    DbEngine* m_engine = nullptr;
    bool m_running = false;
    bool m_happened = false;
};

Interrupts interrupts;

void runLine(TADOQuery& q, const QString& sql, QTextStream& out)
{
    q.Close();
    q.SQL().clear();
    q.SQL() << sql;
    interrupts.Running(true);
    bool open = false;
    try {
        open = q.ExecOrOpen();
    } catch (...) {
        interrupts.Running(false);
        throw;
    }
    if (!interrupts.Running(false)) throw EOleException(QStringLiteral("已中断。"));
    if (!open) return;
    QStringList header;
    for (int i = 0; i < q.FieldCount(); ++i) header << q.Fields().Fields(i)->FieldName();
    out << header.join(u'\t') << '\n';
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i) cells << cellText(q.Fields().Fields(i), q.DeclaredScales().value(i, -1));
        out << cells.join(u'\t') << '\n';
    }
    out.flush();
    q.Close();
}

} // namespace

int main(int argc, char** argv)
{
    interrupts.Start();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // An option is no folder: --help prints the usage, any other is refused before anything is
    // opened or made.
    if (args.size() == 2 && (args[1] == u"--help" || args[1] == u"-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool option = std::any_of(args.cbegin() + 1, args.cend(), [](const QString& a) { return a.startsWith(u'-'); });
    if (args.size() < 2 || args.size() > 3 || option) {
        if (option) std::fprintf(stderr, "dpxsql: 未知的选项。\n");
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString programDir = QDir(args[1]).absolutePath();
    SetProgramDir(programDir);   // the engine's data folder is <program folder>/Database
    QTextStream in(stdin);
    QTextStream out(stdout);
    int lineNo = 0;
    TADOConnection con;
    // Ctrl-C no longer reaches the engine once the connection goes.
    struct ForgetEngine {
        ~ForgetEngine() { interrupts.SetEngine(nullptr); }
    } forgetEngine;
    int tranCount = 0;
    // A transaction left open is rolled back, as the server does when its session ends.
    const auto rollbackOpen = [&] {
        if (tranCount == 0 || !con.InTransaction()) return;
        try {
            con.RollbackTrans();
        } catch (const Exception&) {
        }
    };
    try {
        con.SetLoginPrompt(false);
        int timeout = 5;
        con.SetConnectionString(connectionString(programDir, timeout));
        con.SetConnectionTimeout(timeout);
        con.Open();
        interrupts.SetEngine(&con.Engine());
        TADOQuery q(&con);
        if (args.size() == 3) runLine(q, QStringLiteral("Use ") + args[2], out);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNo;
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1String("--"))) continue;
            if (const TranStep step = tranStep(line); step != TranStep::None) runTranStep(con, step, tranCount);
            else runLine(q, line, out);
        }
        rollbackOpen();
    } catch (const Exception& e) {
        rollbackOpen();
        out.flush();
        std::fprintf(stderr, "dpxsql: line %d: %s\n", lineNo, e.Message().toUtf8().constData());
        return interrupts.Happened() ? 130 : 1;
    } catch (const std::exception& e) {
        rollbackOpen();
        out.flush();
        std::fprintf(stderr, "dpxsql: line %d: %s\n", lineNo, e.what());
        return 1;
    }
    return 0;
}
