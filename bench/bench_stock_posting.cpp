// Auditing and un-auditing stock-in and stock-out bills through the data module.
//   BM_AuditCycle:   one cycle of 100-line bills on the embedded engine (audit the stock-in
//                    bill, audit the stock-out bill, un-audit both, each bill as its form holds
//                    it) against SQLite itself writing the same rows. Baseline: the rows the
//                    cycle writes, caught as SQLite writes them when the cycle runs once before
//                    the timing, written again into the same account set on a connection of
//                    the baseline's own (write-ahead logging, every commit flushed to disk:
//                    synchronous=FULL), each bill's rows in one transaction, every row by a
//                    statement prepared once with its values bound (rawrows.h): the same rows
//                    in the same transactions, without the program's reads, lookups and
//                    bookkeeping. The three runs of an iteration (the audit, the baseline, and
//                    the statements of the cycle through the T-SQL layer) go in turning order.
//                    The three share the account set's log: the engine copies the log into the
//                    database once it has grown past 1,000 pages, and that copy would fall on
//                    whichever run crosses the mark, so the log is copied before every run,
//                    untimed, and each run pays only for its own writes.
//                    Reports audit / raw writes in processor time (ratio) and in elapsed time
//                    (wall_ratio), the rows written per cycle, the engine's durability
//                    (engine_synced, 1 when every log a cycle wrote was synced before the
//                    cycle's last commit returned) and, as same_ratio, audit / all the
//                    cycle's statements sent through the T-SQL layer (the bill read, the lookups
//                    and the writes), with their count. Only statements sent to the engine
//                    count: the data module reports a "Use" of the logged-in account set before
//                    each step but sends it only when the connection is in another database,
//                    which never happens in an audit.
//   BM_AuditServer:  the same cycle on the database server against the same cycle on the
//                    embedded engine and against libpq writing the same rows, all timed by the
//                    wall clock (the server's work is done in its own processes), one after the
//                    other in each iteration, the order turning. Both account sets are made
//                    alike. Baseline: the rows the cycle writes, caught on the embedded set as
//                    SQLite writes them (rawrows.h) while the server runs the same bills, one
//                    bill at a time before the timing; after each bill the tables it wrote must
//                    hold the same rows, key for key and value for value, on both, or the run
//                    aborts. They are written into the server set by libpq on a connection of
//                    the baseline's own (rawpgrows.h), at the server's durability (every commit
//                    flushed), each bill's rows in one transaction, every row by a statement
//                    prepared once with its values bound, a row found by its table's key. Like
//                    the audit's own cycle, the writes leave the set as they found it but for
//                    the ledger, which a reversal adds to, and the key counters: the rows the
//                    cycle inserts elsewhere it deletes again and its updates put the values
//                    back (checked after the timing: the rows both sets held before it are the
//                    same in both). The rows are written twice per iteration: a row at a time
//                    (PQexecPrepared, a round trip a row) and pipelined (a bill's rows sent
//                    without waiting, as the server engine sends its grouped writes; a round
//                    trip at the bill's end, every 500 rows, and before a row that needs an
//                    inserted row's number). Reports server / embedded (ratio), server / libpq
//                    a row at a time (raw_ratio) and pipelined (pipelined_ratio), the rows per
//                    cycle, the round trips to the server per 100-line bill as the engine
//                    counts them (and as the pipelined baseline makes them), and the server's
//                    durability (server_durable, 1 when every commit is flushed).
//   BM_AuditHistory: the same cycle in an account set with a long history against one with a
//                    short one: every table the posting reads grows together (ledger rows,
//                    price batches, turnover issue rows), half of the rows on the bills' own
//                    materials and half on others, at 1,000,000 ledger rows against 1,000.
//                    The history is the account set's past: its rows belong to the 99 months
//                    closed before the open one, as a ledger row keeps the id of the month it
//                    was posted in, and both sets post into the same open month. The turnover
//                    issue rows of those months stay in the open table, where a close would
//                    have summed them into one row per unit and material. The history's rows
//                    are those of its bills' lines: posted stock-in and stock-out bills of
//                    those months, 1,000 of each kind against 100,000, of ten lines each,
//                    every tenth a return of the bill before it. Besides the cycle it
//                    times the cycle's two reversals alone and the deletion of two saved bills
//                    (copies of the cycle's bills, made before the clock starts). Reports
//                    large / small for the cycle (ratio), the reversals (reverse_ratio) and
//                    the deletions (delete_ratio): none may slow down as the history grows.
//                    On the embedded engine also the pages the deletion writes into the log
//                    (delete_pages_small, delete_pages_large).
//   BM_AuditHistoryServer: the same on the database server, timed by the wall clock. Before
//                    every iteration the server counts the set's statistics again from a new
//                    sample of its rows (untimed), so that the figure is over as many samples
//                    as iterations: a plan that only some samples choose weighs in it.
//   BM_AuditLength:  the cycle with bills of 10, 100 and 1,000 lines. Reports the exponent of
//                    the time over the line count between 10 and 100 and between 100 and 1,000
//                    lines (1 is linear).
//   BM_AuditLengthEmbedded: the cycle on the embedded engine with bills of 2,000 and of 20,000
//                    lines over the same 200 materials, each in an account set with a history of
//                    300,000 ledger rows, after four cycles of its own (16 bills) posted before
//                    the timing: the timed bills are the 17th to the 28th of each set, whose
//                    log and tables a long history of long bills has grown. Reports growth, the
//                    processor time of the long bills against the short ones (10 is linear),
//                    and wall_growth, the same by the elapsed time.
//   BM_AuditLengthServer: the cycle on the server with bills of 2,000 and of 20,000 lines over
//                    the same 200 materials (a long bill names its materials many times), timed
//                    by the wall clock (the server's work is in its own processes). Reports
//                    growth, the time of the long bills against the short ones (10 is linear).
// The server is the one at DPX_PG_ADDRESS, or a private one started for the run.
#include "brief.h"
// The rows a cycle writes are caught with SQLite's pre-update hook (rawrows.h), which the
// system's library has and its header declares only when asked, before its first inclusion.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "DM.h"
#include "benchserver.h"
#include "cpuclock.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include "rawengines.h"
#include "rawpgrows.h"
#include "rawrows.h"

#include <QCoreApplication>
#include <QDir>
#include <functional>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <sqlite3.h>

namespace {

constexpr int kLines = 100;
// The open period: the months 1 to 99 before it are closed and hold the history.
constexpr int kOpenPeriod = 100;
// Rows of the history in proportion to its ledger rows: price batches and turnover issue rows.
constexpr int kBatchesPerLedgerRow = 2;    // one batch for every second ledger row
constexpr int kIssuesPerLedgerRow = 10;    // one turnover issue row for every tenth
// The lines of each of the history's bills.
constexpr int kPastLines = 10;
// The history's bill lines are kHistoryLines + 1, + 2, ...: keys beyond the lines of the bills a
// benchmark posts (the longest has 20,000), so that no batch or ledger row of the history names a
// line of those bills.
constexpr int kHistoryLines = 100000;
using Clock = CpuClock;   // other work on the machine does not count
using Wall = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A program folder with the settings file, a data module and account sets restored from the
// build's template, each with 100 materials over the price models and turnover materials,
// one 100-line stock-in bill and one 100-line stock-out bill; on the embedded engine, or on the
// server when serverName is an address.
class Bench {
public:
    explicit Bench(const QString& serverName = QStringLiteral("\\sqlexpress")) : m_server(serverName)
    {
        SetProgramDir(m_dir.path());
        for (const char* sub : {"Database", "log", "dpxdata", "backdata", "dpxprt"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::copy(QStringLiteral(DPX_PROGRAM_DIR "/dpxdata/materialdb"), m_dir.path() + QStringLiteral("/dpxdata/materialdb"));
        TIniFile ini(m_dir.path() + QStringLiteral("/log/adolinksetting.ini"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), serverName);
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Security Info"), QStringLiteral("False"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("ConnectTimeOut"), QStringLiteral("30"));
        MessageSink::Set([](MsgKind, const QString& text, const QString&) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return true;
        });
        dm = std::make_unique<TrmtDM>();
    }
    ~Bench()
    {
        // Account sets on a shared server would stay behind.
        for (const QString& name : std::as_const(m_made))
            if (!m_server.startsWith(u'\\'))
                try {
                    exec(QStringLiteral("Use Master"));
                    exec(QStringLiteral("DROP DATABASE ") + name);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                }
        dm.reset();
        MessageSink::Set({});
        SetProgramDir(QString());
    }

    void exec(const QString& sql) { dm->ADOCon->Execute(sql); }
    // This bench's data module becomes the program's (the one statements run through).
    void activate() { rmtDM = dm.get(); }

    // A new account set in its open period with the master data, the two bills of the given
    // length and a history of the given number of ledger rows, with price batches and turnover
    // issue rows in proportion, of other bill lines in the closed months, half of them on the
    // bills' materials. With pastBills, the set holds that many posted stock-in bills and as
    // many posted stock-out bills of kPastLines lines each, whose lines those rows name (as far
    // as there are rows); every tenth of them a return whose lines give back the lines of the
    // bill before it.
    // With materials, the bills' lines name that many materials in turn, each line on a batch
    // of its own (the stock-out line on the batch its stock-in line made).
    void create(const QString& name, int history, int lines = kLines, int pastBills = 0, int materials = 0)
    {
        materials = materials > 0 ? std::min(materials, lines) : lines;
        const QString dir = m_dir.path();
        m_made << name;
        exec(QStringLiteral("Use Master  RESTORE DATABASE %1 FROM DISK ='%2' with file=1,replace,MOVE 'materialdb_data' "
                            "TO '%3/Database/%1_data.mdf',MOVE 'materialdB_Log' TO '%3/Database/%1_log.ldf'")
                 .arg(name, QStringLiteral(DPX_PROGRAM_DIR "/dpxdata/materialdb"), dir));
        exec(QStringLiteral("Use ") + name);
        const int models[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
        for (int b = 0; b < 4; ++b)
            exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate) "
                                "values (%1,1,'%2',1,0,'类%1',%3,%4,0)")
                     .arg(b + 2)
                     .arg(b + 2, 6, 10, QLatin1Char('0'))
                     .arg(models[b][0])
                     .arg(models[b][1]));
        exec(QStringLiteral("insert into suplist (fid,pfid,code,tlevel,bparent,prtname) values (2,1,'000002',1,0,'华北钢厂')"));
        exec(QStringLiteral("insert into dptlist (fid,pfid,code,tlevel,bparent,prtname) values (2,1,'000002',1,0,'一工区')"));
        exec(QStringLiteral("insert into pjtlist (fid,pfid,code,tlevel,bparent,prtname) values (2,1,'000002',1,0,'一号楼')"));
        exec(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,lister,assessor,brecorded,breverse) "
                            "values (1,%1,1,'RK001','2024-03-05',3,2,'王五','',0,0)")
                 .arg(kOpenPeriod));
        exec(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,lister,assessor,brecorded,breverse,bcylm,"
                            "breb) values (1,%1,'2024-03-06',2,2,'CK001','王五','',0,0,0,0)")
                 .arg(kOpenPeriod));
        exec(QStringLiteral("update IDlist set ID=%1 where IDname='pid'").arg(kOpenPeriod));
        dm->ADOCon->BeginTrans();
        for (int line = 1; line <= lines; ++line) {
            const int m = 1 + (line - 1) % materials;
            const int bid = 2 + m % 4;
            if (line <= materials)
                exec(QStringLiteral("insert into mtrlist (fid,bid,code,mname,mtype,munit,remark) values (%1,%2,'%3','材料%1','','吨','')")
                         .arg(m)
                         .arg(bid)
                         .arg(bid, 6, 10, QLatin1Char('0')));
            const double price = 5 + m % 7;
            exec(QStringLiteral("insert into ibdetail (iid,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,dprice,remark) "
                                "values (1,0,%1,10,%2,%3,%2,%3,%2,%3,'')")
                     .arg(m)
                     .arg(price)
                     .arg(10 * price));
            exec(QStringLiteral("insert into ebdetail (eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,cfid,supid) "
                                "values (1,0,0,%1,4,%2,%3,%2,%3,'',1,3,2)")
                     .arg(m)
                     .arg(price)
                     .arg(4 * price));
        }
        dm->ADOCon->CommitTrans();
        // History rows of other bill lines, written straight into the tables: the odd ones on the
        // bills' own materials, the even ones on 5,000 others, spread over the closed months.
        const QString material = QStringLiteral("CASE WHEN x %% 2 = 1 THEN 1 + x %% %1 ELSE 10000 + x %% 5000 END").arg(lines);
        const QString month = QStringLiteral("(1 + x %% %1)").arg(kOpenPeriod - 1);
        const auto fill = [&](QString sql, int rows) {
            sql.replace(QLatin1String("MATERIAL"), material);
            sql.replace(QLatin1String("MONTH"), month);
            sql.replace(QLatin1String("LINEKEY"), QString::number(kHistoryLines));
            sql.replace(QLatin1String("%%"), QLatin1String("%"));
            if (!m_server.startsWith(u'\\')) {
                DbResult r;
                dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine())
                    .ExecuteNative(QStringLiteral("WITH c(x) AS (SELECT generate_series(1, %1)) ").arg(rows) + sql, r);
                return;
            }
            sqlite3* db = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine()).Handle();
            const QByteArray text = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<%1) ")
                                        .arg(rows)
                                        .toUtf8()
                                  + sql.toUtf8();
            if (sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                std::abort();
        };
        fill(QStringLiteral("INSERT INTO imexsrglist (pid,Mid,iid,bdate,comment,bnum,iqty,isprice,idprice,srgqty,srgcost) "
                            "SELECT MONTH, MATERIAL, LINEKEY + x, '2024-01-01', '入库', 'H', 1, 1, 1, 1, 1 FROM c"),
             history);
        fill(QStringLiteral("INSERT INTO mrplist (pid,mid,bdate,bnum,iid,eid,orgqty,orgrdprice,orgdprice,qty,sprice,dprice,"
                            "rsprice,rdprice,cid,cfid,supid,remark) SELECT MONTH, MATERIAL, '2024-01-01', 'H', "
                            "CASE WHEN x %% 4 = 0 THEN 0 ELSE LINEKEY + x END, CASE WHEN x %% 4 = 0 THEN LINEKEY + x ELSE 0 END, "
                            "1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 2, '' FROM c"),
             std::max(1, history / kBatchesPerLedgerRow));
        fill(QStringLiteral("INSERT INTO cyldetaillist (eid,pid,mid,dptid,crtdate,qty,cost,remark) "
                            "SELECT LINEKEY + x, MONTH, MATERIAL, 2, '2024-01-01', 1, 1, '' FROM c"),
             std::max(1, history / kIssuesPerLedgerRow));
        if (pastBills > 0)
            writepastbills(fill, pastBills);
        // A server's own background work has long since counted the rows of a set with a
        // history (its planner's statistics); a set filled a moment ago has them counted here.
        resample();
        // The issue lines draw on the batches of the receipt, which its first audit makes:
        // audited and un-audited once, it leaves them for the issue lines to name.
        login(name, lines);
        if (!audit(true, true))
            std::abort();
        // The two bills' lines were written in the same order into empty tables: a stock-out
        // line's key is that of the stock-in line of the same place.
        exec(materials == lines
                 ? QStringLiteral("update ebdetail set rpid=(select b.fid from mrplist b inner join ibdetail d on b.iid=d.fid "
                                  "where d.iid=1 and d.mid=ebdetail.mid) where eid=1")
                 : QStringLiteral("update ebdetail set rpid=(select b.fid from mrplist b inner join ibdetail d on b.iid=d.fid "
                                  "where d.iid=1 and d.fid=ebdetail.fid) where eid=1"));
        if (!audit(true, false))
            std::abort();
        exec(QStringLiteral("Use Master"));
    }

    // The posted bills of the history: line x (kHistoryLines + x, the line the history's rows of x
    // name) belongs to bill 2 + (x - 1) / per of each kind; the stock-out lines draw on the
    // history's batches, two on each.
    template <typename Fill>
    void writepastbills(const Fill& fill, int bills)
    {
        const int per = kPastLines;
        const QString bill = QStringLiteral("(2 + (x - 1) / %1)").arg(per);
        const QString returns = QStringLiteral("(x - 1) / %1 %% 10 = 9").arg(per);
        const auto place = [&](QString sql, int rows) {
            sql.replace(QLatin1String("BILL"), bill);
            sql.replace(QLatin1String("RETURNS"), returns);
            sql.replace(QLatin1String("PER"), QString::number(per));
            fill(sql, rows);
        };
        place(QStringLiteral("INSERT INTO ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,lister,assessor,brecorded,breverse) "
                             "SELECT 1 + x, MONTH, 1, 'RH' || x, '2024-01-01', 3, 2, '王五', '李会计', 1, "
                             "CASE WHEN x %% 10 = 0 THEN 1 ELSE 0 END FROM c"),
              bills);
        place(QStringLiteral("INSERT INTO ebmaster (fid,pid,bdate,dptid,pjtid,billnum,lister,assessor,brecorded,breverse,"
                             "bcylm,breb) SELECT 1 + x, MONTH, '2024-01-01', 2, 2, 'CH' || x, '王五', '李会计', 1, "
                             "CASE WHEN x %% 10 = 0 THEN 1 ELSE 0 END, 0, 0 FROM c"),
              bills);
        place(QStringLiteral("INSERT INTO ibdetail (fid,iid,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,dprice,remark) "
                             "SELECT LINEKEY + x, BILL, CASE WHEN RETURNS THEN LINEKEY + x - PER ELSE 0 END, MATERIAL, "
                             "CASE WHEN RETURNS THEN -1 ELSE 1 END, 1, 1, 1, 1, 1, 1, '' FROM c"),
              per * bills);
        place(QStringLiteral("INSERT INTO ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,cfid,"
                             "supid) SELECT LINEKEY + x, BILL, (x + 1) / 2, CASE WHEN RETURNS THEN LINEKEY + x - PER ELSE 0 END, MATERIAL, "
                             "CASE WHEN RETURNS THEN -1 ELSE 1 END, 1, 1, 1, 1, '', 1, 3, 2 FROM c"),
              per * bills);
    }

    // A copy of each bill, not posted, as the clerk saves a new bill: the bills deleteCopies
    // deletes.
    void copyBills()
    {
        exec(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,lister,assessor,brecorded,breverse) "
                            "select %1,pid,cid,'RK002',bdate,cfid,supid,lister,'',0,0 from ibmaster where fid=1")
                 .arg(kCopy));
        exec(QStringLiteral("insert into ibdetail (iid,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,dprice,remark) "
                            "select %1,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,dprice,remark from ibdetail "
                            "where iid=1")
                 .arg(kCopy));
        exec(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,lister,assessor,brecorded,breverse,bcylm,"
                            "breb) select %1,pid,bdate,dptid,pjtid,'CK002',lister,'',0,0,0,0 from ebmaster where fid=1")
                 .arg(kCopy));
        exec(QStringLiteral("insert into ebdetail (eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,cfid,supid) "
                            "select %1,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,cfid,supid from ebdetail "
                            "where eid=1")
                 .arg(kCopy));
    }

    // Deletes the copies as the bill forms delete a bill, each in its own transaction.
    void deleteCopies()
    {
        if (!dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), kCopy, false)
            || !dm->deletebill(QStringLiteral("ebmaster"), QStringLiteral("ebdetail"), QStringLiteral("eid"), kCopy, true))
            std::abort();
    }

    // Logs in to the account set and opens both bills as their forms show them: the forms hold a
    // bill's head and lines when the clerk audits it, so reading them is no part of the audit.
    void login(const QString& name, int lines = kLines)
    {
        dbname = name;
        username = QStringLiteral("李会计");
        systype = TSystype::local;
        spricedots = 2;
        curpid = kOpenPeriod;
        for (int in = 0; in < 2; ++in) {
            m_head[in].SetData(dm->gettabledata(in ? QStringLiteral("vibmaster") : QStringLiteral("vebmaster"),
                                                QStringLiteral("fid"), QStringLiteral("fid=1"), 20));
            m_lines[in].SetData(dm->gettabledata(in ? QStringLiteral("vibdetail") : QStringLiteral("vebdetail"),
                                                 QStringLiteral("fid"), in ? QStringLiteral("iid=1") : QStringLiteral("eid=1"),
                                                 2 * lines));
        }
    }

    bool audit(bool in, bool post)
    {
        TClientDataSet* head = &m_head[in ? 1 : 0];
        TClientDataSet* lines = &m_lines[in ? 1 : 0];
        if (in)
            return (post ? dm->imbillrecord(head, lines) : dm->imbillreverse(head, lines)).orraise();
        return (post ? dm->exbillrecord(head, lines) : dm->exbillreverse(head, lines)).orraise();
    }

    // On the server, the statistics of the logged-in set counted again from a new random sample
    // of its rows, as the server's background work does now and then: the plans of what runs
    // next are made from them. The embedded engine keeps none.
    void resample()
    {
        if (m_server.startsWith(u'\\'))
            return;
        DbResult r;
        dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine()).ExecuteNative(QStringLiteral("ANALYZE"), r);
    }

    // Copies the log into the embedded account set and starts it again from its beginning.
    void checkpoint()
    {
        sqlite3* db = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine()).Handle();
        if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }

    // On the embedded engine, the pages written since the log was last started (settle): each
    // page a commit changed is one frame of the log. 0 on the server.
    int logFrames()
    {
        if (!m_server.startsWith(u'\\'))
            return 0;
        sqlite3* db = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine()).Handle();
        int frames = 0;
        if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr) != SQLITE_OK)
            std::abort();
        return frames;
    }

    // On the embedded engine, the log copied into the account set before a timed run, so that
    // the copy falls on none of the runs; the server's own writer does it there.
    void settle()
    {
        if (m_server.startsWith(u'\\'))
            checkpoint();
    }

    // Step 0 to 3 of a cycle: audit the stock-in bill, audit the stock-out bill, un-audit the
    // stock-out bill, un-audit the stock-in bill.
    bool step(int i) { return i == 0 ? audit(true, true) : i == 1 ? audit(false, true) : audit(i == 3, false); }

    // Audit both bills, then un-audit both: the account set ends as it began but for the ledger.
    void cycle()
    {
        for (int i = 0; i < 4; ++i)
            if (!step(i))
                std::abort();
    }

    std::unique_ptr<TrmtDM> dm;

private:
    static constexpr int kCopy = 2000000;   // past every bill of the history
    QString m_server;
    QStringList m_made;
    QTemporaryDir m_dir;
    TClientDataSet m_head[2], m_lines[2];   // [0] the stock-out bill, [1] the stock-in bill
};

void BM_AuditCycle(benchmark::State& state)
{
    Bench b;
    b.create(QStringLiteral("cycle"), 1000);
    b.login(QStringLiteral("cycle"));
    // The batches exist from now on: every later cycle writes the same rows.
    const int synced = rawengines::syncedAfter([&] { b.cycle(); });
    sqlite3* engine = dynamic_cast<sqlitedb::SqliteEngine&>(b.dm->ADOCon->Engine()).Handle();
    // The statements of one cycle as the posting sends them to the engine, grouped per bill
    // (the reading of the bill, the lookups the posting makes line by line and the writes), and
    // the rows the cycle writes, per bill, as SQLite writes them.
    QList<QStringList> all;
    const QRegularExpression use(QStringLiteral("^\\s*use\\s"), QRegularExpression::CaseInsensitiveOption);
    b.dm->OnSQL = [&](const QString& s) {
        if (use.match(s).hasMatch())   // reported, but not sent: the connection is in the account set
            return;
        all.last() << s;
    };
    QList<rawrows::Group> rows;
    {
        rawrows::RowRecorder recorder(engine);
        for (int i = 0; i < 4; ++i) {
            all.append(QStringList());
            recorder.startGroup();
            if (!b.step(i))
                std::abort();
        }
        rows = recorder.groups;
    }
    b.dm->OnSQL = nullptr;
    sqlite3* raw = rawengines::openSqlite(rawengines::fileOf(engine));
    auto writer = std::make_unique<rawrows::RowWriter>(raw);
    writer->load(rows);
    const auto replay = [&](const QList<QStringList>& bills) {
        b.dm->OpenindicatinnDB(QStringLiteral("cycle"));
        for (const QStringList& bill : bills) {
            b.dm->ADOCon->BeginTrans();
            for (const QString& s : bill)
                b.dm->ADOCon->Execute(s);
            b.dm->ADOCon->CommitTrans();
        }
    };

    // Each of the three leaves the account set as it found it but for the ledger; which of them
    // goes first turns with every iteration, so that none of them always finds the pages warm.
    Clock::duration audited{}, direct{}, same{};
    Wall::duration auditedWall{}, directWall{};
    const std::function<void()> runs[] = {[&] { b.cycle(); }, [&] { writer->write(); }, [&] { replay(all); }};
    Clock::duration* const totals[] = {&audited, &direct, &same};
    Wall::duration* const walls[] = {&auditedWall, &directWall, nullptr};
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int which = (n + k) % 3;
            b.checkpoint();
            const auto w0 = Wall::now();
            const auto t0 = Clock::now();
            runs[which]();
            *totals[which] += Clock::now() - t0;
            if (walls[which])
                *walls[which] += Wall::now() - w0;
        }
        ++n;
    }
    qsizetype nrows = 0, nall = 0;
    for (int i = 0; i < rows.size(); ++i) {
        nrows += rows.at(i).size();
        nall += all.at(i).size();
    }
    state.counters["audit_ms"] = ms(audited) / std::max(1, n);
    state.counters["direct_ms"] = ms(direct) / std::max(1, n);
    state.counters["ratio"] = ms(direct) > 0 ? ms(audited) / ms(direct) : 0;
    state.counters["wall_ratio"] = ms(directWall) > 0 ? ms(auditedWall) / ms(directWall) : 0;
    state.counters["rows"] = double(nrows);
    // The statements the posting is made of, run through the T-SQL layer: what the audit costs
    // beyond them.
    state.counters["statements"] = double(nall);
    state.counters["same_ms"] = ms(same) / std::max(1, n);
    state.counters["same_ratio"] = ms(same) > 0 ? ms(audited) / ms(same) : 0;
    // The engine's durability (1: every commit on disk when it returned); the raw side sets its own.
    state.counters["engine_synced"] = synced;
    writer.reset();
    sqlite3_close(raw);
}

void BM_AuditServer(benchmark::State& state)
{
    const QString address =
        benchserver::server().address() + QStringLiteral("/dpxbenchpost%1_").arg(QCoreApplication::applicationPid());
    Bench served(address);
    Bench embedded;
    Bench* const both[] = {&served, &embedded};
    for (Bench* b : both) {   // the batches exist from now on: every later cycle writes the same rows
        b->activate();
        b->create(QStringLiteral("cycle"), 1000);
        b->login(QStringLiteral("cycle"));
        b->cycle();
    }
    // The baseline's own connection to the server account set, closed before the set is dropped.
    const std::unique_ptr<PGconn, void (*)(PGconn*)> raw(
        rawengines::connectServer(address, dynamic_cast<pgdb::PgEngine&>(served.dm->ADOCon->Engine()), QStringLiteral("cycle")),
        PQfinish);
    // The rows of one cycle, caught per bill on the embedded set while the server runs the same
    // bill: after each bill the tables it wrote hold the same rows in both sets.
    sqlite3* engine = dynamic_cast<sqlitedb::SqliteEngine&>(embedded.dm->ADOCon->Engine()).Handle();
    const auto tablesOf = [](const rawrows::Group& changes) {
        QList<QByteArray> tables;
        for (const rawrows::Change& c : changes)
            if (!tables.contains(c.table))
                tables << c.table;
        return tables;
    };
    const auto mustHoldSameRows = [&](const rawrows::Group& changes, const char* otherwise,
                                      const QHash<QByteArray, qint64>& upTo = {}) {
        const QString difference = rawpgrows::sameRows(engine, raw.get(), tablesOf(changes), upTo);
        if (!difference.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", otherwise, qPrintable(difference));
            std::abort();
        }
    };
    QList<rawrows::Group> rows;
    {
        rawrows::RowRecorder recorder(engine);
        for (int i = 0; i < 4; ++i) {
            recorder.startGroup();
            for (Bench* b : both) {
                b->activate();
                if (!b->step(i))
                    std::abort();
            }
            mustHoldSameRows(recorder.groups.last(), "the server's audit writes other rows than the embedded engine's");
        }
        rows = recorder.groups;
    }
    QList<rawrows::Change> written;
    for (const rawrows::Group& g : std::as_const(rows))
        written << g;
    rawpgrows::PgRowWriter writer(raw.get(), engine, rows);
    // The rows there are now: the timed runs leave them as they are and add to the ledger.
    const QHash<QByteArray, qint64> before = rawpgrows::highestKeys(engine, tablesOf(written));

    // Each of the four leaves the account sets as it found them but for the ledger (a reversal
    // posts its own ledger rows) and the key counters; which goes first turns every iteration.
    const auto audited = [&](Bench* b) {
        b->activate();
        b->login(QStringLiteral("cycle"));
        b->cycle();
    };
    const std::function<void()> runs[] = {[&] { audited(&served); }, [&] { audited(&embedded); },
                                          [&] { writer.write(false); }, [&] { writer.write(true); }};
    constexpr int kRuns = std::size(runs);
    auto* exchanges = dynamic_cast<DbExchanges*>(&served.dm->ADOCon->Engine());
    Wall::duration spent[kRuns]{};
    qint64 trips = 0;
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRuns; ++k) {
            const int i = (n + k) % kRuns;
            const qint64 before = exchanges ? exchanges->Exchanges() : 0;
            const auto t0 = Wall::now();
            runs[i]();
            spent[i] += Wall::now() - t0;
            if (i == 0 && exchanges)
                trips += exchanges->Exchanges() - before;
        }
        ++n;
    }
    mustHoldSameRows(written, "the baseline left the server account set other than it found it", before);
    state.counters["server_ms"] = ms(spent[0]) / std::max(1, n);
    state.counters["embedded_ms"] = ms(spent[1]) / std::max(1, n);
    state.counters["ratio"] = ms(spent[1]) > 0 ? ms(spent[0]) / ms(spent[1]) : 0;
    state.counters["raw_ms"] = ms(spent[2]) / std::max(1, n);
    state.counters["raw_ratio"] = ms(spent[2]) > 0 ? ms(spent[0]) / ms(spent[2]) : 0;
    state.counters["pipelined_ms"] = ms(spent[3]) / std::max(1, n);
    state.counters["pipelined_ratio"] = ms(spent[3]) > 0 ? ms(spent[0]) / ms(spent[3]) : 0;
    state.counters["rows"] = double(written.size());
    state.counters["pipelined_trips_per_bill"] = double(writer.pipelineSyncs()) / std::max(1, 4 * n);
    // Four bills per cycle.
    state.counters["round_trips_per_bill"] = double(trips) / std::max(1, 4 * n);
    // The server's durability as the baseline's connection has it (1: every commit flushed).
    state.counters["server_durable"] = rawengines::durableOf(raw.get());
}

// The history benchmark on one engine: the cycle, its reversals alone and the deletion of two
// saved bills, in the set with the short history and in the one with the long one, the short
// one first in every other iteration; timed by clock C.
template <typename C>
void historyRun(benchmark::State& state, Bench& b)
{
    b.create(QStringLiteral("small"), 1000, kLines, 1000);
    b.create(QStringLiteral("large"), brief::sized(1000000, 2000), kLines, brief::sized(100000, 2000));
    using D = typename C::duration;
    D cycle[2]{}, reversal[2]{}, deletion[2]{};
    qint64 pages[2]{};
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int big = (n + k) % 2;
            b.login(big ? QStringLiteral("large") : QStringLiteral("small"));
            // Every iteration on new statistics: a plan that some samples make slow shows.
            b.resample();
            // The time of work, which starts with the embedded engine's log copied.
            const auto timed = [&](const std::function<void()>& work) {
                b.settle();
                const auto t0 = C::now();
                work();
                return D(C::now() - t0);
            };
            const auto steps = [&](int from) {
                for (int i = from; i < from + 2; ++i)
                    if (!b.step(i))
                        std::abort();
            };
            const D audited = timed([&] { steps(0); });
            const D reversed = timed([&] { steps(2); });
            cycle[big] += audited + reversed;
            reversal[big] += reversed;
            b.copyBills();
            deletion[big] += timed([&] { b.deleteCopies(); });
            pages[big] += b.logFrames();
        }
        ++n;
    }
    const auto msOf = [](D d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto report = [&](const char* name, const D (&d)[2]) {
        const std::string key(name);
        state.counters[key + "_small_ms"] = msOf(d[0]) / std::max(1, n);
        state.counters[key + "_large_ms"] = msOf(d[1]) / std::max(1, n);
        state.counters[key == "cycle" ? "ratio" : key + "_ratio"] = msOf(d[0]) > 0 ? msOf(d[1]) / msOf(d[0]) : 0;
    };
    report("cycle", cycle);
    report("reverse", reversal);
    report("delete", deletion);
    // What the deletion writes: an index whose entries for one bill lie apart (one by material,
    // whose entries for one material run over more pages the more bills name it) shows here as
    // more pages in the large set than in the small.
    if (pages[1] > 0) {
        state.counters["delete_pages_small"] = double(pages[0]) / std::max(1, n);
        state.counters["delete_pages_large"] = double(pages[1]) / std::max(1, n);
    }
}

void BM_AuditHistory(benchmark::State& state)
{
    Bench b;
    historyRun<Clock>(state, b);
}

// The server's work is done in its own processes: timed by the wall clock.
void BM_AuditHistoryServer(benchmark::State& state)
{
    Bench b(benchserver::server().address() + QStringLiteral("/dpxbenchhist%1_").arg(QCoreApplication::applicationPid()));
    b.activate();
    historyRun<Wall>(state, b);
}

void BM_AuditLength(benchmark::State& state)
{
    const int lengths[] = {10, brief::sized(100, 20), brief::sized(1000, 40)};
    Bench b;
    for (int n : lengths)
        b.create(QStringLiteral("len%1").arg(n), 1000, n);
    for (int n : lengths) {   // the batches exist from now on: every later cycle writes the same rows
        b.login(QStringLiteral("len%1").arg(n), n);
        b.cycle();
    }
    double total[3] = {};
    int runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            b.login(QStringLiteral("len%1").arg(lengths[i]), lengths[i]);
            const auto t0 = Clock::now();
            b.cycle();
            total[i] += ms(Clock::now() - t0);
        }
        ++runs;
    }
    for (int i = 0; i < 3; ++i)
        state.counters[QStringLiteral("ms_%1").arg(lengths[i]).toStdString()] = total[i] / std::max(1, runs);
    state.counters["exp_10_100"] = total[0] > 0 ? std::log10(total[1] / total[0]) : 0;
    state.counters["exp_100_1000"] = total[1] > 0 ? std::log10(total[2] / total[1]) : 0;
}

void BM_AuditLengthEmbedded(benchmark::State& state)
{
    const int lengths[] = {brief::sized(2000, 20), brief::sized(20000, 200)};
    Bench b;
    for (int n : lengths) {
        const QString name = QStringLiteral("len%1").arg(n);
        b.create(name, brief::sized(300000, 2000), n, 0, brief::sized(200, 10));
        b.login(name, n);
        for (int k = 0; k < brief::sized(4, 1); ++k)
            b.cycle();
    }
    double cpu[2] = {}, wall[2] = {};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            b.login(QStringLiteral("len%1").arg(lengths[i]), lengths[i]);
            const auto w0 = Wall::now();
            const auto t0 = Clock::now();
            b.cycle();
            cpu[i] += std::chrono::duration<double>(Clock::now() - t0).count();
            wall[i] += std::chrono::duration<double>(Wall::now() - w0).count();
        }
    }
    const double runs = double(std::max<qint64>(1, state.iterations()));
    state.counters["s_short"] = cpu[0] / runs;
    state.counters["s_long"] = cpu[1] / runs;
    state.counters["wall_s_short"] = wall[0] / runs;
    state.counters["wall_s_long"] = wall[1] / runs;
    state.counters["growth"] = cpu[0] > 0 ? cpu[1] / cpu[0] : 0;
    state.counters["wall_growth"] = wall[0] > 0 ? wall[1] / wall[0] : 0;
}

void BM_AuditLengthServer(benchmark::State& state)
{
    const int lengths[] = {brief::sized(2000, 20), brief::sized(20000, 200)};
    Bench b(benchserver::server().address() + QStringLiteral("/dpxbenchlen%1_").arg(QCoreApplication::applicationPid()));
    b.activate();
    for (int n : lengths)
        b.create(QStringLiteral("len%1").arg(n), 1000, n, 0, brief::sized(200, 10));
    double total[2] = {};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            b.login(QStringLiteral("len%1").arg(lengths[i]), lengths[i]);
            const auto t0 = Wall::now();
            b.cycle();
            total[i] += std::chrono::duration<double>(Wall::now() - t0).count();
        }
    }
    const double runs = double(std::max<qint64>(1, state.iterations()));
    state.counters["s_short"] = total[0] / runs;
    state.counters["s_long"] = total[1] / runs;
    state.counters["growth"] = total[0] > 0 ? total[1] / total[0] : 0;
}

} // namespace

BENCHMARK(BM_AuditCycle)->Iterations(brief::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditServer)->Iterations(brief::iterations(20))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditHistory)->Iterations(brief::iterations(20))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditHistoryServer)->Iterations(brief::iterations(20))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditLength)->Iterations(brief::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditLengthEmbedded)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_AuditLengthServer)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
