// Every unit of work the module refuses says why, in Chinese, as its value: a full disk, a
// read-only database, a server session that ends in the middle of the unit, and the engine's own
// Chinese refusal each end the unit refused with that reason, nothing of it kept, no transaction
// left open, and told, one message: what failed, then why.
#include "stock_fixture.h"
#include "DataProcess.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/testfs/SystemCalls.h"
#include "platform/db/tsql/Meanings.h"


#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <sqlite3.h>

using namespace stocktest;

namespace {

// Whether text is all Chinese words: no run of Latin letters longer than a word's abbreviation
// (a table or column name, an engine's English) in it.
bool chineseonly(const QString& text)
{
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{4,}"));
    return !text.isEmpty() && !english.match(text).hasMatch();
}

class UnitReasons : public StockTest {
protected:
    // The units a clerk starts, on the bills 2 (saved, not posted) and 3 (posted): the reversal
    // of 3, the posting of 2, the deletion of 2, a save of 2's head, an import of opening stock.
    struct Unit {
        const char* what;
        std::function<UnitOutcome(UnitReasons&)> run;
        bool grows;   // it adds enough rows to need a page more, whatever pages it frees
    };
    static const std::vector<Unit>& units()
    {
        static const std::vector<Unit> all{
            {"a reversal", [](UnitReasons& t) { return posting(*t.dm, ReverseIn, 3); }, false},
            {"a posting", [](UnitReasons& t) { return posting(*t.dm, PostIn, 2); }, true},
            {"a deletion",
             [](UnitReasons& t) {
                 return t.dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), 2,
                                         false);
             },
             false},
            {"a save", [](UnitReasons& t) { return t.savehead(2, QStringLiteral("改过")); }, false},
            {"an opening-stock import", [](UnitReasons& t) { return t.importstock(); }, false},
        };
        return all;
    }

    void SetUp() override
    {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        inhead(2);
        for (int n = 0; n < 60; ++n)
            inline_(200 + n, 2, Cement, 4 + n, 12);
        inhead(3);
        for (int n = 0; n < 20; ++n)
            inline_(300 + n, 3, Timber, 2 + n, 25);
        ASSERT_TRUE(apply(PostIn, 3)) << messages.join(u'\n').toStdString();
        exec("update idlist set id=100 where idname='mid'");   // past the materials above
        messages.clear();
    }

    UnitOutcome savehead(int fid, const QString& remark) { return SaveHeadRemark(*dm, fid, remark); }

    // The server's number of the module's session.
    QString session()
    {
        TADOQuery q(dm->ADOCon.get());
        q.SQL() << QStringLiteral("select pg_backend_pid() as pid");
        q.Open();
        return q.FieldByName(QStringLiteral("pid"))->AsString();
    }

    // Forty materials of the cement category with their opening stock.
    UnitOutcome importstock()
    {
        QVector<TrmtDM::OpeningStockRow> rows;
        for (int n = 0; n < 40; ++n)
            rows.push_back({QStringLiteral("期初材料%1").arg(n), QStringLiteral("规格%1").arg(n), QStringLiteral("吨"),
                            QStringLiteral("期初"), double(10 + n), double(100 * (10 + n))});
        return dm->importopeningstock({3, QStringLiteral("000003"), 0, 1}, rows);
    }

    // The embedded engine of the data module, or null on the server.
    sqlitedb::SqliteEngine* embedded() { return dynamic_cast<sqlitedb::SqliteEngine*>(&dm->ADOCon->Engine()); }

    // Runs engine SQL as it stands on the data module's account set, on either engine.
    void native(const QString& sql)
    {
        DbResult r;
        if (embedded())
            embedded()->ExecuteNative(sql, r);
        else
            dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine()).ExecuteNative(sql, r);
    }

    // Every table a unit above writes, as text.
    QStringList written()
    {
        QStringList out = state();
        for (const char* s : {"select fid,remark from ibmaster order by fid", "select count(*) from ibdetail",
                              "select count(*) from mtrlist", "select id from idlist order by idname"})
            out << table(s);
        return out;
    }

    // Runs every unit of those given with the condition arranged; each must be refused with
    // reason, keep nothing, leave no transaction open, show nothing while it ran, and told, say
    // "保存失败！" and the reason in one message.
    void refusedwith(const QString& reason, const std::function<void()>& arrange, const std::function<void()>& lift,
                     bool growingonly = false)
    {
        for (const Unit& u : units()) {
            if (growingonly && !u.grows)
                continue;
            SCOPED_TRACE(u.what);
            const QStringList before = written();
            messages.clear();
            arrange();
            const UnitOutcome outcome = u.run(*this);
            lift();
            EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
            EXPECT_EQ(outcome.reason, reason);
            EXPECT_FALSE(outcome.rulekind);
            EXPECT_FALSE(dm->IntransAction());
            EXPECT_EQ(messages, QStringList()) << messages.join(u'\n').toStdString();
            outcome.tell(QStringLiteral("保存失败！"));
            EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败！\n") + reason});
            EXPECT_EQ(written(), before);
        }
    }
};

// The reasons a clerk reads for the errors of engine and system are Chinese, say what happened and
// what to do; the engine's own Chinese passes as it is.
TEST(EngineMessages, EveryConditionIsToldInChinese)
{
    const struct {
        const char* text;
        const char* says;   // a part of the Chinese text
    } cases[] = {
        {"database or disk is full", "磁盘已满"},
        {"attempt to write a readonly database", "只读"},
        {"The connection to the database server was lost; nothing was written. (server closed the connection)", "连接已断开"},
        {"std::bad_alloc", "内存不足"},
        {"RESTORE DATABASE is terminating abnormally (table mtrlist: no space).", "中止了还原"},
        {"String or binary data would be truncated in column 'remark'. The statement has been terminated.", "“remark”一栏"},
        {"String or binary data would be truncated. The statement has been terminated. (value too long for type character "
         "varying(50))",
         "（value too long for type character varying(50)）"},
        {"Invalid object name 'x'.", "出错了"},
    };
    for (const auto& c : cases) {
        const QString told = ClerkErrorText(QString::fromUtf8(c.text));
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.says))) << c.text << " -> " << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("请"))) << c.text << ": says nothing of what to do";
    }
    EXPECT_EQ(ClerkErrorText(tsql::OverflowError()), tsql::OverflowError());
    EXPECT_EQ(ClerkErrorText(std::make_exception_ptr(std::bad_alloc())), EngineConditionText(EngineCondition::OutOfMemory));
    EXPECT_EQ(ClerkErrorText(std::make_exception_ptr(EAbort(QStringLiteral("Operation aborted")))), QString());
    for (EngineCondition c : {EngineCondition::DiskFull, EngineCondition::ReadOnly, EngineCondition::ConnectionLost,
                              EngineCondition::OutOfMemory, EngineCondition::Damaged, EngineCondition::RestoreAborted})
        EXPECT_TRUE(chineseonly(EngineConditionText(c, QStringLiteral("甲\n乙")))) << int(c);
}

// Whether an error is a state of the machine is the class the engine gave it where it failed,
// whatever its words: the same words without that class are a statement's failure, and another
// wording with it is still the machine's.
TEST(EngineMessages, TheMachineIsKnownByTheEnginesClassNotByTheWords)
{
    const auto raised = [](auto e) { return std::make_exception_ptr(e); };
    for (EngineCondition c : {EngineCondition::DiskFull, EngineCondition::ReadOnly, EngineCondition::ReadOnlyFile,
                              EngineCondition::ReadOnlyFolder, EngineCondition::ConnectionLost, EngineCondition::OutOfMemory}) {
        SCOPED_TRACE(int(c));
        EXPECT_TRUE(IsMachineError(raised(EEngineFailure(c, QStringLiteral("另一种说法")))));
        EXPECT_FALSE(IsMachineError(raised(EOleException(EngineConditionText(c, QStringLiteral("甲"))))));
    }
    for (EngineCondition c : {EngineCondition::UniqueViolation, EngineCondition::NoSuchTable})
        EXPECT_FALSE(IsMachineError(raised(EEngineFailure(c, EngineConditionText(c)))));
    EXPECT_TRUE(IsMachineError(raised(ENotDurable(QStringLiteral("不知道是否已保存")))));
    EXPECT_TRUE(IsMachineError(raised(std::bad_alloc())));
    EXPECT_FALSE(IsMachineError(raised(EOleException(QStringLiteral("database or disk is full")))));
}

// The account set's disk is full (the database may not grow): a posting, which adds a ledger row
// and a batch per line, is refused with the full disk as its reason; with room again it is done.
TEST_F(UnitReasons, AFullDiskIsTheReason)
{
    if (!embedded())
        GTEST_SKIP() << "the server's disk is not the test's to fill";
    QString pages;
    const auto arrange = [&] {
        // Packed pages, none free: the rows a unit adds need pages more, which the limit of the
        // file's size refuses.
        sqlite3* packer = sqlitedb::SqliteEngine::OpenFile(programDir() + QStringLiteral("/Database/acct_data.mdf"), 60000, false);
        EXPECT_EQ(sqlite3_exec(packer, "vacuum", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(packer);
        sqlite3_close(packer);
        DbResult r;
        embedded()->ExecuteNative(QStringLiteral("pragma page_count"), r);
        pages = VarToStr(r.rows.value(0).value(0));
        native(QStringLiteral("pragma max_page_count=") + pages);
    };
    const auto lift = [&] { native(QStringLiteral("pragma max_page_count=1073741823")); };
    refusedwith(EngineConditionText(EngineCondition::DiskFull), arrange, lift, true);
    messages.clear();
    EXPECT_TRUE(posting(*dm, PostIn, 2).done()) << messages.join(u'\n').toStdString();
}

// The account set cannot be written: every unit is refused with that reason, not with a failed
// write of the log; writable again, the next one is done.
TEST_F(UnitReasons, AReadOnlyDatabaseIsTheReason)
{
    if (!embedded())
        GTEST_SKIP() << "a read-only server database is the server's matter";
    refusedwith(
        EngineConditionText(EngineCondition::ReadOnly), [&] { native(QStringLiteral("pragma query_only=1")); },
        [&] { native(QStringLiteral("pragma query_only=0")); });
    messages.clear();
    EXPECT_TRUE(posting(*dm, ReverseIn, 3).done()) << messages.join(u'\n').toStdString();
}

// The account set's log cannot be written: the system fails each write of it as on a full disk
// (ENOSPC). Every unit is refused with the full disk as its reason; with room again the next one
// is done, on the same connection.
TEST_F(UnitReasons, AFullDiskRefusingTheLogsWritesIsTheReason)
{
    if (!embedded())
        GTEST_SKIP() << "the server's disk is not the test's to fill";
    const std::string log =
        QFile::encodeName(QFileInfo(programDir() + QStringLiteral("/Database/acct_data.mdf")).canonicalFilePath()).toStdString()
        + "-wal";
    refusedwith(
        EngineConditionText(EngineCondition::DiskFull),
        [&] {
            sqlitedb::testfs::FailFileWrites(
                [log](const sqlitedb::testfs::FileWrite& w) { return w.path == log ? ENOSPC : 0; });
        },
        [] { sqlitedb::testfs::FailFileWrites({}); });
    messages.clear();
    EXPECT_TRUE(posting(*dm, PostIn, 2).done()) << messages.join(u'\n').toStdString();
}

// The server ends the module's session in the middle of each unit (at its first write): the unit
// is refused because the connection was lost, and the next unit, on a new session, is done.
TEST_F(UnitReasons, AServerLostInTheMiddleOfAUnitIsTheReason)
{
    if (embedded())
        GTEST_SKIP() << "the embedded engine has no server to lose";
    for (const Unit& u : units()) {
        SCOPED_TRACE(u.what);
        const QStringList before = written();
        const QString pid = session();
        messages.clear();
        bool ended = false;
        dm->OnSQL = [&](const QString& sql) {
            // At the unit's first write the server ends the session, and answers once it has gone.
            if (!ended && !sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)
                && !sql.trimmed().startsWith(QLatin1String("use"), Qt::CaseInsensitive)) {
                ended = true;
                EXPECT_EQ(dpxtest::serverExec(QStringLiteral("select pg_terminate_backend(%1, 60000)").arg(pid)), QString());
            }
        };
        const UnitOutcome outcome = u.run(*this);
        dm->OnSQL = nullptr;
        EXPECT_TRUE(ended);
        EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
        EXPECT_EQ(outcome.reason, EngineConditionText(EngineCondition::ConnectionLost));
        EXPECT_FALSE(dm->IntransAction());
        outcome.tell(QStringLiteral("保存失败！"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败！\n") + outcome.reason});
        EXPECT_EQ(written(), before);
    }
    messages.clear();
    EXPECT_TRUE(posting(*dm, ReverseIn, 3).done()) << messages.join(u'\n').toStdString();
}

// The server ends the module's session at each read of a posting in turn (those whose failure
// would otherwise end the posting silently among them): every time the posting is refused because
// the connection was lost, nothing of it kept; once no read is left to fail at, it is done.
TEST_F(UnitReasons, AServerLostAtAnyReadOfAPostingIsTheReason)
{
    if (embedded())
        GTEST_SKIP() << "the embedded engine has no server to lose";
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 40) << "the posting never ends";
        const QStringList before = written();
        const QString pid = session();
        messages.clear();
        int reads = 0;
        bool ended = false;
        dm->OnSQL = [&](const QString& sql) {
            if (!ended && sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) && ++reads == n) {
                ended = true;
                EXPECT_EQ(dpxtest::serverExec(QStringLiteral("select pg_terminate_backend(%1, 60000)").arg(pid)), QString());
            }
        };
        // A read before the posting's transaction raises the lost connection as it is.
        UnitOutcome outcome;
        try {
            outcome = posting(*dm, PostIn, 2);
        } catch (...) {
            outcome = UnitOutcome::refused(std::current_exception());
            EXPECT_EQ(EngineClassOf(outcome.error), EngineCondition::ConnectionLost);
        }
        dm->OnSQL = nullptr;
        if (!ended) {
            EXPECT_TRUE(outcome.done()) << outcome.reason.toStdString();
            EXPECT_GT(n, 2);
            break;
        }
        EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
        EXPECT_EQ(outcome.reason, EngineConditionText(EngineCondition::ConnectionLost));
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(written(), before);
    }
}

// A statement of the save that takes a quantity beyond numeric(18,4): the engine refuses it in
// its own Chinese words, and those are the save's reason.
TEST_F(UnitReasons, TheEnginesChineseRefusalIsTheReason)
{
    TClientDataSet lines;
    lines.SetData(dm->gettabledata(QStringLiteral("ibdetail"), QStringLiteral("fid"), QStringLiteral("fid=200"), 20));
    lines.Edit();
    lines.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("改"));
    lines.Post();
    const QStringList before = written();
    const UnitOutcome saved = dpxtest::inside(*dm).ApplyUpdateDelta(lines.Delta(), QStringLiteral("ibdetail"), QStringLiteral("fid"),
                                                   {QStringLiteral("update ibdetail set qty=5e14 where fid=200")});
    EXPECT_EQ(saved.kind, UnitOutcome::Refused);
    EXPECT_EQ(saved.reason, tsql::OverflowError());
    EXPECT_EQ(messages, QStringList());
    saved.tell(QStringLiteral("咋回事？保存失败！"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("咋回事？保存失败！\n") + tsql::OverflowError()});
    EXPECT_EQ(written(), before);
}

// No unit ends refused without a reason: one whose step fails without a word, one that raises
// something no engine said, and one whose rule refuses (its refusal, in its words and its kind, is
// the reason, shown whole when told). Nothing is shown while a unit runs.
TEST_F(UnitReasons, NoUnitIsRefusedWithoutAReason)
{
    const QString refusal = QStringLiteral("票据已经审核，不允许重复审核！！！");
    const struct {
        const char* what;
        std::function<Verdict()> work;
        bool ruled;
    } cases[] = {
        {"a step that fails silently", [] { return false; }, false},
        {"a silent abort", []() -> Verdict { Abort(); }, false},
        {"a value too big for memory", []() -> Verdict { throw std::bad_alloc(); }, false},
        {"a rule that refuses", [&] { return Verdict::refused(refusal, MsgKind::Warning); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const UnitOutcome outcome = dm->rununit(c.work);
        EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
        EXPECT_TRUE(chineseonly(outcome.reason)) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.rulekind.has_value(), c.ruled);
        EXPECT_EQ(messages, QStringList());
        outcome.tell(QStringLiteral("保存失败！"));
        EXPECT_EQ(messages, QStringList{c.ruled ? refusal : QStringLiteral("保存失败！\n") + outcome.reason});
    }
}

// A rule that refuses ends its unit with its refusal as the unit's value: nothing is shown while
// the unit runs, the reason is the rule's words with the kind of box they go in, and told, those
// words alone; nothing of the unit stays.
TEST_F(UnitReasons, ARulesRefusalIsTheUnitsValue)
{
    const struct {
        const char* what;
        std::function<UnitOutcome()> run;
        const char* reason;
        MsgKind kind;
    } cases[] = {
        {"a posting of a posted bill", [this] { return posting(*dm, PostIn, 3); }, "票据已经审核，不允许重复审核！！！",
         MsgKind::Information},
        {"a reversal of a bill not posted", [this] { return posting(*dm, ReverseIn, 2); }, "票据尚未审核，不允许反审核！！！",
         MsgKind::Information},
        {"a deletion of a posted bill",
         [this] {
             return dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), 3, false);
         },
         "此票据已经记帐，不能删除！", MsgKind::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = written();
        messages.clear();
        const UnitOutcome outcome = c.run();
        EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
        EXPECT_EQ(outcome.reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(outcome.rulekind, c.kind);
        EXPECT_TRUE(outcome.statement.isEmpty());
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(messages, QStringList());
        outcome.tell(QStringLiteral("保存失败！"));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.reason)});
        EXPECT_EQ(written(), before);
    }
}

// A step that shows a text and goes on (a planted rule that still speaks for itself), then a later
// statement that fails: the unit's reason is the later failure's own words, never the text shown
// before it, which is shown once, as it was, and is no part of the outcome.
TEST_F(UnitReasons, ALaterFailureIsTheReasonNotATextShownBeforeIt)
{
    const QStringList before = written();
    const QString said = QStringLiteral("第一步说的话");
    messages.clear();
    const UnitOutcome outcome = dm->rununit([&] {
        MessageSink::Show(MsgKind::Information, said);
        dm->GetnewID(QStringLiteral("nosuchcounter"));
        return true;
    });
    EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
    EXPECT_EQ(outcome.reason, QStringLiteral("计数器“nosuchcounter”不存在，无法取得新编号！"));
    EXPECT_EQ(messages, QStringList{said});
    messages.clear();
    outcome.tell(QStringLiteral("保存失败！"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败！\n") + outcome.reason});
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(written(), before);
}

// A statement of the save that fails (a second line under a line's key): the save is refused with
// the engine's reason, in its Chinese words and by its class, and the statement; told, the
// statement is named, then the form's text goes with that reason.
TEST_F(UnitReasons, AFailedStatementInsideASaveGivesTheEnginesReason)
{
    const QStringList before = written();
    const QString twice = QStringLiteral("insert into ibdetail select * from ibdetail where fid=200");
    TClientDataSet head;
    head.SetData(dm->gettabledata(QStringLiteral("ibmaster"), QStringLiteral("fid"), QStringLiteral("fid=2"), 20));
    head.Edit();
    head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("改过"));
    head.Post();
    const UnitOutcome saved = dpxtest::inside(*dm).ApplyUpdateDelta(head.Delta(), QStringLiteral("ibmaster"), QStringLiteral("fid"), {},
                                                                    [&] { return dm->execsql(twice); });
    const QString reason = EngineConditionText(EngineCondition::UniqueViolation, QStringLiteral("ibdetail.fid"));
    EXPECT_EQ(saved.kind, UnitOutcome::Refused);
    EXPECT_EQ(saved.reason.toLower(), reason.toLower());   // the column as the engine spells it
    EXPECT_FALSE(saved.rulekind);
    EXPECT_EQ(saved.statement, twice);
    EXPECT_EQ(messages, QStringList());
    saved.tell(QStringLiteral("咋回事？保存失败！"));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("数据数据出错：") + twice, QStringLiteral("咋回事？保存失败！\n") + saved.reason}));
    EXPECT_EQ(written(), before);
}

// A statement of a rule of the bill's save that fails (its table renamed under it inside the
// unit): the holds of the price batches and the return lines' check end the unit refused with
// the engine's reason for that statement, not in general words; nothing is kept.
TEST_F(UnitReasons, ARuleWhoseStatementFailsGivesTheEnginesReason)
{
    const struct {
        const char* what;
        const char* at;      // the rule's statement that fails
        const char* table;   // the table it finds gone
        std::function<Verdict(TrmtDM&)> rule;
    } cases[] = {
        {"the batch holds", "update mrplist set block=1", "mrplist", [](TrmtDM& m) { return dpxtest::inside(m).holds(2, {1}, {}); }},
        {"the return lines", "select m.mname,", "mtrlist", [](TrmtDM& m) { return dpxtest::inside(m).fits(true, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = written();
        messages.clear();
        bool planted = false;
        dm->OnSQL = [&](const QString& sql) {
            if (!planted && sql.startsWith(QLatin1String(c.at))) {
                planted = true;
                native(QStringLiteral("alter table %1 rename to gone_%1").arg(QLatin1String(c.table)));
            }
        };
        const UnitOutcome outcome = dm->rununit([&] { return c.rule(*dm); });
        dm->OnSQL = nullptr;
        EXPECT_TRUE(planted);
        EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
        EXPECT_FALSE(outcome.rulekind);
        EXPECT_TRUE(outcome.error);
        EXPECT_EQ(outcome.reason, ClerkErrorText(outcome.error));
        EXPECT_TRUE(outcome.reason.contains(QLatin1String(c.table))) << outcome.reason.toStdString();
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(written(), before);
        EXPECT_EQ(table(QStringLiteral("select count(*) from %1 where 1=0").arg(QLatin1String(c.table))), QStringLiteral("0"));
    }
}

// Whether a failure is a state of the machine is the class the engine gives it by its code, not
// its words. A statement that a trigger of the account set refuses in the words of a full disk
// (by the engine's code, a refusal of the statement) is the statement's failure: the unit names
// it and the unit is refused as a statement's. On the server a failure raised under the full
// disk's state in other words is the full disk: no statement is blamed, and the unit's reason
// says the disk is full. Nothing is shown while the unit runs.
TEST_F(UnitReasons, TheEnginesCodeNotItsWordsClassesAFailure)
{
    const struct {
        const char* what;
        const char* remark;   // the value the trigger refuses, and how
        bool machine;
        bool server;          // raised on the server only (the embedded engine's codes are its own)
    } cases[] = {
        {"a full disk's words under a statement's code", "甲", false, false},
        {"a full disk's code in other words", "乙", true, true},
    };
    if (embedded()) {
        native(QStringLiteral("create trigger refusing before update on ibmaster when new.remark='甲' "
                              "begin select raise(abort, 'database or disk is full'); end"));
    } else {
        native(QStringLiteral("create function refusing() returns trigger language plpgsql as $$ begin "
                              "if new.remark = '甲' then raise exception using errcode = 'P0001', message = 'database or disk is full'; "
                              "end if; raise exception using errcode = '53100', message = '另一种说法'; end $$"));
        native(QStringLiteral("create trigger refusing before update on ibmaster for each row when (new.remark in ('甲', '乙')) "
                              "execute function refusing()"));
    }
    for (const auto& c : cases) {
        if (c.server && embedded())
            continue;
        SCOPED_TRACE(c.what);
        const QStringList before = written();
        const QString sql = QStringLiteral("update ibmaster set remark='%1' where fid=2").arg(QString::fromUtf8(c.remark));
        messages.clear();
        const UnitOutcome outcome = dm->rununit([&] { return dm->execsql(sql); });
        EXPECT_EQ(outcome.kind, UnitOutcome::Refused);
        EXPECT_EQ(IsMachineError(outcome.error), c.machine);
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(outcome.statement, c.machine ? QString() : sql);
        if (c.machine) {
            EXPECT_EQ(outcome.reason, EngineConditionText(EngineCondition::DiskFull));
        }
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(written(), before);
    }
}

} // namespace
