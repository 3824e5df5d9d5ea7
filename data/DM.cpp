#define QT_USE_QSTRINGBUILDER
#include "DM.h"
#include "ComponentFactory.h"
#include "DataProcess.h"
#include "Executesql.h"
#include "LinkSettings.h"
#include "OpenSql.h"
#include "PasswordCipher.h"
#include "PostingLookups.h"
#include "frmconst.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/EngineBound.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/Leftovers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MessageSink.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

TrmtDM* rmtDM = nullptr;

namespace {

const QString LoginSection = QStringLiteral("Login");

// A connection-string value as it stands, or between double quotes (inner double quotes
// doubled) when it would otherwise end the pair early (";"), read as a quoted value (a
// quote first) or lose blanks at either end.
QString connectionvalue(const QString& v)
{
    const bool plain = !v.contains(QLatin1Char(';')) && !v.startsWith(QLatin1Char('"'))
                    && !v.startsWith(QLatin1Char('\'')) && v.trimmed() == v;
    if (plain)
        return v;
    QString s = v;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

TrmtDM::TrmtDM()
{
    ADOCon = std::make_unique<TADOConnection>();
    ADOCon->SetName(QStringLiteral("ADOCon"));
    ADOCon->SetProvider(QStringLiteral("SQLOLEDB.1"));
    ADOCon->SetLoginPrompt(false);
    ClientDataSet2 = std::make_unique<TClientDataSet>();
    ClientDataSet2->SetName(QStringLiteral("ClientDataSet2"));
    tempqry = std::make_unique<TADOQuery>(ADOCon.get());
    tempqry->SetName(QStringLiteral("tempqry"));
    tempqry->SetLockType(ltReadOnly);
    tempqry->SetAutoCalcFields(false);
    testcon = std::make_unique<TADOConnection>();
    testcon->SetName(QStringLiteral("testcon"));
    testcon->SetProvider(QStringLiteral("SQLOLEDB.1"));
    testcon->SetLoginPrompt(false);
    rmtDM = this;
    // An error of the creation handler is shown like any error of an event, and the
    // program runs on unconnected.
    try {
        DataModuleCreate(this);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        MessageSink::Show(MsgKind::Error, e.Message());
    }
}

TrmtDM::~TrmtDM()
{
    tempqry.reset();
    m_execquery.reset();
    if (ADOCon)
        ADOCon->Close();
    if (rmtDM == this)
        rmtDM = nullptr;
}

QString TrmtDM::windowsconnectstring(const QString& server)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;")
         + QStringLiteral("Persist Security Info=False;Initial Catalog=master;Data Source=") + connectionvalue(server);
}

QString TrmtDM::sqlloginconnectstring(const QString& server, const QString& user, const QString& password)
{
    const QString s = connectionvalue(server);
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + connectionvalue(password) + QStringLiteral(";")
         + QStringLiteral("Persist Security Info=False;")
         + QStringLiteral("User ID=") + connectionvalue(user) + QStringLiteral(";")
         + QStringLiteral("Initial Catalog=master;")
         + QStringLiteral("Data Source=") + s + QStringLiteral(";")
         + QStringLiteral("Use Procedure for Prepare=1;")
         + QStringLiteral("Auto Translate=True;")
         + QStringLiteral("Packet Size=4069;")
         + QStringLiteral("WorkStation ID=") + s + QStringLiteral(";")
         + QStringLiteral("Use Encryption for Data=False;")
         + QStringLiteral("Tag With Column collation when possible=False");
}

void TrmtDM::DataModuleCreate(void* /*Sender*/)
{
    // What backups stopped by a killed program left in the backup folder (none another
    // workstation is still writing).
    sqlitedb::RemoveLeftovers(getappsubdir(QStringLiteral("backdata")), sqlitedb::UnfinishedBackupSuffix());
    const QString path = getappsubdir(QStringLiteral("log")) + QStringLiteral("adolinksetting.ini");
    if (!QFileInfo::exists(path)) {
        MessageSink::Show(MsgKind::Information,
                          QStringLiteral("系统在首次运行时先在“连接”中设置好正确参数才能与数据库相连，再退出系统重新运行！"),
                          QStringLiteral("提示..."));
        dbconnected = false;
        return;
    }
    // A file that cannot be read, or that names no server (empty, damaged, or its key lost), is
    // named instead of being taken for the first settings: connecting to a registry of this
    // workstation's own would show account sets that are not the clerk's.
    const auto refuse = [&](const QString& why) {
        MessageSink::Show(MsgKind::Information,
                          QStringLiteral("连接设置文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”") + why
                              + QStringLiteral("，请在“连接”中设置好正确参数，再退出系统重新运行！"),
                          QStringLiteral("提示..."));
        dbconnected = false;
    };
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) {
        refuse(QStringLiteral("无法读取（") + file.errorString() + QStringLiteral("）"));
        return;
    }
    TIniFile ini(path);
    if (ini.ReadString(LoginSection, QStringLiteral("Server Name"), QString()).trimmed().isEmpty()) {
        refuse(QStringLiteral("中没有服务器名称（[Login] Server Name）"));
        return;
    }
    // Any other key that is missing or empty takes the value the first settings give it.
    const LinkSettings link = ReadLinkSettings(ini);
    servername = link.server;
    accname = link.appname;
    const QString s = link.connectstring;
    ADOCon->Close();
    ADOCon->SetConnectionString(QString());
    ADOCon->SetKeepConnection(link.keepconnection);
    ADOCon->SetLoginPrompt(link.loginprompt);
    ADOCon->SetConnectionTimeout(link.timeout);
    connectstr = s;
    try {
        ADOCon->SetConnectionString(s);
        ADOCon->Open();
        dbconnected = true;
    } catch (const Exception& e) {
        MessageSink::Show(MsgKind::Information, QStringLiteral("连接数据库时出错！！！\n") + e.Message(), QStringLiteral("提示..."));
        dbconnected = false;
    }
}

bool TrmtDM::isvaliddbname(const QString& name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    const QChar first = name[0];
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$') && c != QLatin1Char('#')
            && c != QLatin1Char('@'))
            return false;
    return true;
}

namespace {

// Two names are the same text: mostly one and the same string (a copy shares its text).
bool samename(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

bool TrmtDM::OpenindicatinnDB(const QString& DBname)
{
    static const QString master = QStringLiteral("Master");
    const QString& name = DBname.isEmpty() ? master : DBname;
    // The name goes into "Use" as it is, so only a plain identifier is accepted.
    if (!samename(name, m_validdbname)) {
        if (!isvaliddbname(name))
            throw EDatabaseError(QStringLiteral("帐套数据库名“%1”无效：只能由字母、数字和下划线组成，且不能以数字开头！").arg(name));
        m_validdbname = name;
        m_usesql = QStringLiteral("Use ") + name;
    }
    // Straight on the connection: the statement has no result, so no query is needed for it.
    // Moving to the database the connection is in already changes nothing.
    trace(m_usesql);
    const QString& current = ADOCon->Engine().CurrentDatabase();
    if (name != current && name.compare(current, Qt::CaseInsensitive) != 0)
        ADOCon->Execute(m_usesql);
    ensureindexes(name);
    return true;
}

// Indexes that the posting's lookups, the batch holds, the return checks and the statistics'
// code ranges need and that account sets made from an older template lack. Each account set
// is looked at once per session, outside any transaction; an index that cannot be made (a
// database that is no account set, a write lock held too long) is left for the next session.
void TrmtDM::ensureindexes(const QString& name)
{
    if (samename(name, m_lastindexed) || name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0
        || ADOCon->InTransaction())
        return;
    if (m_indexedsets.contains(name.toLower())) {
        m_lastindexed = name;
        return;
    }
    m_indexedsets.insert(name.toLower());
    static const struct {
        const char* table;
        const char* index;
        const char* columns;
        const char* filter = "";   // of a filtered index: the rows it holds
    } added[] = {{"mrplist", "IX_mrplist_iid", "[iid]"},
                 {"mrplist", "IX_mrplist_eid", "[eid]"},
                 {"cyldetaillist", "IX_cyldetaillist_eid", "[eid]"},
                 {"mtrlist", "IX_mtrlist_code", "[code]"},
                 // a category's materials and a node's children, page by page in key order
                 {"mtrlist", "IX_mtrlist_bid_fid", "[bID], [FID]"},
                 {"breedlist", "IX_breedlist_pfid_fid", "[Pfid], [FID]"},
                 // the open bills drawing on a batch (its hold), and what is returned of a line
                 {"ebdetail", "IX_ebdetail_rpid", "[rpid]"},
                 {"ebdetail", "IX_ebdetail_edid", "[edid]"},
                 {"ibdetail", "IX_ibdetail_idid", "[idid]"},
                 // the return lines alone, which the guards of a reversal and a deletion look up
                 {"ebdetail", "IX_ebdetail_returning", "[edid]", " WHERE [edid]<>0"},
                 {"ibdetail", "IX_ibdetail_returning", "[idid]", " WHERE [idid]<>0"}};
    DbEngine& engine = ADOCon->Engine();
    for (const auto& a : added) {
        const QString table = QString::fromLatin1(a.table), index = QString::fromLatin1(a.index);
        try {
            if (!engine.IndexExists(table, index))
                ADOCon->Execute(QStringLiteral("CREATE INDEX [%1] ON [dbo].[%2](%3)%4 ON [PRIMARY]")
                                    .arg(index, table, QString::fromLatin1(a.columns), QString::fromLatin1(a.filter)));
        } catch (const Exception&) {
        }
    }
}

void TrmtDM::BeginTrans() { ADOCon->BeginTrans(); }
void TrmtDM::CommitTrans() { ADOCon->CommitTrans(); }
void TrmtDM::RollbackTrans() { ADOCon->RollbackTrans(); }

bool TrmtDM::IntransAction() const { return ADOCon->InTransaction(); }

namespace {

QString lastexecerrortext;   // see lastexecsqlerror

// The switch to the logged-in account set before a statement. A database that cannot be switched
// to fails the statement: it has not run, the caller learns it from the result and the user sees
// why, as the error display would show it (inside a unit of work, as the unit's reason).
bool inloggedset(TrmtDM& dm, const std::function<void(const QString&)>& failed)
{
    try {
        dm.OpenindicatinnDB(dbname);
        return true;
    } catch (const Exception& e) {
        lastexecerrortext = ClerkErrorText(e.Message());
        if (dm.IntransAction())
            failed(lastexecerrortext);
        else
            MessageSink::Show(MsgKind::Error, lastexecerrortext);
        return false;
    }
}

} // namespace

const QString& lastexecsqlerror()
{
    return lastexecerrortext;
}

bool TrmtDM::execsql(const QString& sql)
{
    return runstatement(DbStatement(sql));
}

bool TrmtDM::runstatement(const DbStatement& statement)
{
    // One query serves the statements in turn; a statement sent while another one runs (from
    // the observer) gets one of its own.
    TQueryPtr own;
    TADOQuery* query = m_execquery.get();
    if (m_execbusy || !query || query->Connection() != (rmtDM ? rmtDM->ADOCon.get() : nullptr)) {
        own.reset(NewQuery());
        query = own.get();
        if (!m_execbusy)
            std::swap(own, m_execquery);
    }
    struct Busy { bool& b; bool was; ~Busy() { b = was; } } busy{m_execbusy, m_execbusy};
    m_execbusy = true;
    lastexecerrortext.clear();
    if (!inloggedset(*this, [this](const QString& why) { statementfailed(why, QString()); }))
        return false;
    Texecsql runner(query, statement);
    aexecsql = &runner;
    struct Reset { Texecsql*& p; ~Reset() { p = nullptr; } } reset{aexecsql};
    trace(statement);
    lookupswrite();
    if (ADOCon->InTransaction()) {
        // A posting does not read what its writes answer: on a server they are held and go
        // together, ahead of its next read or with the commit (see DbExchanges::ExecuteHeld).
        DbExchanges* const server = m_lookups ? m_heldserver : nullptr;
        if (server) {
            try {
                if (statement.values.isEmpty())
                    server->ExecuteHeld(statement.text);
                else
                    server->ExecuteHeldBound(statement.text, statement.values);
                return true;
            } catch (const Exception& e) {
                // A lost server or a full disk is no failure of this statement: the unit says so.
                if (IsMachineError(std::current_exception()))
                    throw;
                statementfailed(ClerkErrorText(e.Message()), statement.display());
                return false;
            }
        }
        try {
            runner.Execute();
            return true;
        } catch (const EAbort&) {
            statementfailed(ClerkErrorText(runner.LastException()), statement.display());
            return false;
        } catch (...) {
            lastexecerrortext = ClerkErrorText(std::current_exception());
            throw;
        }
    }
    const UnitOutcome outcome = rununit(
        [&runner] {
            runner.Execute();
            return true;
        },
        false);
    if (outcome.error)
        lastexecerrortext = runner.LastException() ? ClerkErrorText(runner.LastException()) : outcome.reason;
    // Not known whether the statement is on disk, or the database takes no more writes: the
    // caller is told so, not answered False.
    return outcome.orraise();
}

// The posting's writes for every line of a bill send their values apart from their text: the
// statement is the one its text with the values written in is, with the same answer and the same
// message when it fails; only the writing of the values into a text, and the engine's reading
// them out of it again, is saved.
bool TrmtDM::execbound(const QString& sql, const QVector<Variant>& values)
{
    // Outside a transaction (the statement is a unit of work of its own), on another data
    // module's connection, with a posting's writes held for a server, or while another statement
    // runs: on a query, as execsql runs a statement, its values bound all the same. An engine
    // that takes only texts gets the text with the values written in.
    DbBoundStatements* const engine =
        rmtDM != this || m_execbusy || !ADOCon->InTransaction() || (m_lookups && m_heldserver)
            ? nullptr
            : ADOCon->Engine().BoundStatements();
    if (!engine)
        return runstatement(DbStatement(sql, values));
    lastexecerrortext.clear();
    if (!inloggedset(*this, [this](const QString& why) { statementfailed(why, QString()); }))
        return false;
    if (OnSQL)
        trace(BoundStatementText(sql, values));
    lookupswrite();
    try {
        DbResult result;
        engine->ExecuteBound(sql, values, result);
        return true;
    } catch (...) {
        // As execsql: what is no failure of the statement (the disk, the server, memory) is
        // raised on; a failing statement answers False, the clerk told which.
        const std::exception_ptr error = std::current_exception();
        lastexecerrortext = ClerkErrorText(error);
        if (IsMachineError(error))
            throw;
        statementfailed(lastexecerrortext, BoundStatementText(sql, values));
        return false;
    }
}

bool TrmtDM::execwrite(PostingVerb verb, const QString& table, std::initializer_list<QString> keyfields,
                       std::initializer_list<int> keys, const DbStatement& statement)
{
    writesrows(table, keyfields, keys);
    return execwrite(verb, table, statement);
}

bool TrmtDM::execwrite(PostingVerb verb, const QString& table, const DbStatement& statement)
{
    const KnownWrite known{verb, table};
    const KnownWrite* const outer = std::exchange(m_knownwrite, &known);
    struct Reset {
        const KnownWrite*& p;
        const KnownWrite* was;
        ~Reset() { p = was; }
    } reset{m_knownwrite, outer};
    return execsql(statement);
}

void TrmtDM::lookupswrite()
{
    const KnownWrite* known = std::exchange(m_knownwrite, nullptr);
    if (!m_lookups)
        return;
    if (known)
        m_lookups->write(known->verb, known->table);
    else
        m_lookups->forgetall();
}

void TrmtDM::statementfailed(const QString& reason, const QString& sql)
{
    lastexecerrortext = reason;
    if (m_unitreason.isEmpty() && m_unitstatement.isEmpty()) {
        m_unitreason = reason;
        m_unitstatement = sql;
    }
}

void TrmtDM::writesrows(const QString& table, std::initializer_list<QString> keyfields, std::initializer_list<int> keys)
{
    if (m_lookups)
        m_lookups->expect(table, keyfields, keys);
}

void TrmtDM::trace(const QString& sql) const
{
    if (OnSQL)
        OnSQL(sql);
}

void TrmtDM::trace(const DbStatement& statement) const
{
    if (OnSQL)
        OnSQL(statement.display());
}
