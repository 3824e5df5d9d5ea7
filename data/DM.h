#pragma once
// TrmtDM: the data module through which the whole program reaches the database. One
// instance, rmtDM, is created at start-up before the main window and freed at shutdown.
//
// Every operation that reaches the database, except getrecordcount, first selects the
// logged-in account-set database on ADOCon ("Use " + dbname, "Master" before login), so
// the database of the last operation stays current for whatever runs next on ADOCon.
//
// How an operation fails depends on its kind:
//   lookup         (factory query + Topensql)   a database error ends the action silently (EAbort)
//   shared lookup  (tempqry)                     the database error is raised
//   direct         (factory query, no runner)    the database error is raised
//   write          (execsql)                     False; inside a unit of work the unit is refused
//                                                naming the statement ("数据数据出错：" + statement)
#include "ComponentFactory.h"
#include "CurrencyList.h"
#include "ExactSum.h"
#include "BillRefusal.h"
#include "ReportRecords.h"
#include "Verdict.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Engine.h"
#include "platform/db/Statement.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Variant.h"
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class DbExchanges;
namespace dpxtest {
class DMInside;
}
class PostingLookups;
enum class PostingVerb : quint8;
struct PostingHead;
struct PostingLine;
struct PostingRows;
using PostingLines = std::vector<PostingLine>;
class QObject;
class TADOConnection;
class TADOQuery;
class Topensql;
class Texecsql;

// What became of a unit of work the data module ran in a transaction of its own (see
// TrmtDM::rununit): done, refused with its reason, or committed without the engine knowing
// whether the commit reached the disk.
struct UnitOutcome {
    enum Kind : quint8 {
        Done,       // committed
        Refused,    // rolled back: nothing of it stays
        NotKnown,   // committed (its rows are in the tables and other workstations see them), but
                    // the engine could not make it durable: a power cut may still take it
    };
    UnitOutcome() = default;
    UnitOutcome(Kind k, const QString& why = QString(), std::exception_ptr e = nullptr)
        : kind(k), reason(why), error(std::move(e))
    {
    }

    // A unit refused with the error that ended it, in the words a clerk is shown (ClerkErrorText:
    // an engine's own Chinese as it is, any other engine or system error in Chinese), else with
    // the plain fact that nothing was done.
    static UnitOutcome refused(std::exception_ptr error);

    Kind kind = Done;
    // Refused and NotKnown: why, in Chinese, in the words the user is (or was) shown; the units
    // of the data module never leave it empty.
    QString reason;
    // Refused by a rule: the reason is the rule's own refusal, whole, shown alone in a box of
    // this kind.
    std::optional<MsgKind> rulekind;
    // Refused because a statement failed: the statement, which the clerk is shown before the
    // reason ("数据数据出错：" and the statement).
    QString statement;
    // The error that ended the unit, if one did, with the engine's own words (errortext).
    std::exception_ptr error;

    bool done() const { return kind == Done; }
    // What the unit wrote is in the tables: it is saved, and is not to be sent again.
    bool committed() const { return kind != Refused; }
    explicit operator bool() const { return done(); }
    // Shows the user what became of a unit that is not done: refused by a rule, the rule's
    // refusal as it words it; refused otherwise, the failed statement if one did fail, then
    // `failed` (what failed, in the form's words) with the reason on the next line; not known,
    // the reason. Nothing for a done unit.
    void tell(const QString& failed, MsgKind kind = MsgKind::Error) const;
    // For callers that answer True or False: done(), except that an unknown commit, or the
    // engine's refusal to write after one, is raised again (ENotDurable).
    bool orraise() const;
    // The text of the error, if one ended the unit.
    QString errortext() const;
};

class TrmtDM {
public:
    TrmtDM();
    virtual ~TrmtDM();
    TrmtDM(const TrmtDM&) = delete;
    TrmtDM& operator=(const TrmtDM&) = delete;

    // ----- components -----
    std::unique_ptr<TADOConnection> ADOCon;          // the one server connection
    std::unique_ptr<TClientDataSet> ClientDataSet2;  // unused
    std::unique_ptr<TADOQuery> tempqry;              // shared query of the shared lookups and statistics
    std::unique_ptr<TADOConnection> testcon;         // closed; the connection-settings dialog tests on it

    // Observer of the statement texts the data module's operations send to the database, in
    // order (diagnostics and tests; the reads of a table's column list are not reported);
    // empty by default.
    std::function<void(const QString& sql)> OnSQL;
    // Observer of the pages a paged load reads (gettabledata, getsqldata), with the rows of
    // each, in order; the last page of a load holds fewer rows than the page size. Empty by
    // default.
    std::function<void(int rows)> OnPage;

    // ----- connection, database switch, transactions, statements -----
    // Reads log/adolinksetting.ini and opens ADOCon on master. Called by the constructor,
    // which shows any error it raises and carries on unconnected.
    void DataModuleCreate(void* Sender);
    // Runs "Use " + DBname ("Master" when empty). A name that is not a plain database
    // identifier raises EDatabaseError before anything runs; a database error propagates.
    bool OpenindicatinnDB(const QString& DBname);
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool IntransAction() const;
    // One non-query statement in the logged-in database: inside the caller's transaction
    // (False on failure, the transaction left open, the statement and its reason kept for the
    // unit's outcome) or in its own. A database switch that fails gives False too, with its
    // error shown (inside a transaction, kept as the statement's reason); the statement does not
    // run.
    bool execsql(const QString& sql);
    // execsql of the statement that sql with "?" for its values stands for (BoundStatementText):
    // in a transaction on the embedded engine its values go to the engine apart from the text.
    bool execbound(const QString& sql, const QVector<Variant>& values);
    // execbound of a statement value: its values reach the engine apart from its text.
    bool execsql(const DbStatement& statement) { return execbound(statement.text, statement.values); }
    // execsql of a write that does verb to the rows of table whose keyfields hold keys (all of
    // them for an insert): a posting forgets what it has read of them (writesrows), knowing the
    // write by these, without reading the statement's text for its verb and table.
    bool execwrite(PostingVerb verb, const QString& table, std::initializer_list<QString> keyfields,
                   std::initializer_list<int> keys, const DbStatement& statement);
    // execsql of a write that does verb to rows of table it names none of by key: a posting
    // forgets what it has read of the table.
    bool execwrite(PostingVerb verb, const QString& table, const DbStatement& statement);
    // The rows the next write on table changes or adds: those whose keyfields hold keys. A
    // posting forgets what it has read of them (see PostingLookups).
    void writesrows(const QString& table, std::initializer_list<QString> keyfields, std::initializer_list<int> keys);
    // execbound(bykeys, values) of a write of the one row of table whose keyfields hold keys, the
    // keys last in values: the posting forgets what it has read of the row (writesrows), and when
    // it has read it as the one row of those keys the write names it by its fid (postedfid), which
    // the engine finds without looking up the other keys first: byfid, the same statement ending
    // in "where fid=?", with the fid in place of the keys in the form fidvalue gives it (the form
    // the keys have in values: stocksql::value or stocksql::quotedvalue).
    // set: the columns the write gives the first values (numbers): on a server the posting keeps
    // the row with them for its next lookups rather than reading it again.
    bool writekeyedrow(const QString& table, std::initializer_list<QString> keyfields, std::initializer_list<int> keys,
                       const QString& bykeys, const QString& byfid, QVector<Variant> values, Variant (*fidvalue)(int),
                       std::initializer_list<QString> set = {});

    // ----- paged loading and change writing -----
    // A packet is null when there is none (TDataPacket::IsNull).
    // The statements and conditions of these loads are statement values: the text with "?" for
    // each value the caller's condition holds (a code, a name the clerk typed, a key), the values
    // apart, bound to the one statement that reads every page. A statement's marks come before
    // its condition's, as the text puts them.
    TDataPacket GetLargeData(const DbStatement& cmd, int Rcount);
    TDataPacket gettabledata(const QString& TableName, const QString& keyField, const DbStatement& condition, int Maxrec);
    TDataPacket getsqldata(const DbStatement& strSql, const QString& orderkeyfield, const QString& keyField,
                           const DbStatement& condition, int maxrec);
    // Lists and pickers: the rows gettabledata (getsqldata) reads, into cds as they come. The first
    // page is in cds when the call returns (one that cannot be read raises as gettabledata does, cds
    // as it was); the later pages are added to cds as the event loop runs, its current row kept,
    // for as long as owner lives and cds stays open. A later page that cannot be read closes cds
    // and says so. A caller that needs every row before it goes on (a report, an export, a count,
    // a Locate) reads with gettabledata.
    void showtabledata(TClientDataSet& cds, QObject* owner, const QString& TableName, const QString& keyField,
                       const DbStatement& condition, int Maxrec);
    void showsqldata(TClientDataSet& cds, QObject* owner, const DbStatement& strSql, const QString& orderkeyfield,
                     const QString& keyField, const DbStatement& condition, int maxrec);
    // Whether the rows of such a load into cds (owner's) are still coming.
    static bool pagesloading(const QObject* owner, const TClientDataSet& cds);
    // The paged SELECT texts: the caller's condition, ordered by the key.
    static QString buildpagedselect(const QString& TableName, const QString& keyField, const QString& condition);
    static QString buildpagedsqlselect(const QString& strSql, const QString& orderkeyfield, const QString& condition);
    // The paged SELECTs as statements: those texts, with the statement's values and then the
    // condition's.
    static DbStatement pagedselect(const QString& TableName, const QString& keyField, const DbStatement& condition);
    static DbStatement pagedsqlselect(const DbStatement& strSql, const QString& orderkeyfield, const DbStatement& condition);

    // ----- keys, parameters, lookups -----
    // Next value of an IDlist counter: read with the lock hint and written back, in one
    // transaction of its own when none is open. A missing counter raises EDatabaseError.
    int GetnewID(const QString& iDname);
    // Current value of an IDlist counter (0 when it has no row).
    int GetID(const QString& idname);
    // The key a new bill (stock-in, or stock-out) saves under: key, the one it took, unless a
    // stored bill holds it by now (a workstation saved under it after a restore set the counter
    // back, or an earlier save of the bill failed on it); then the next key the counter hands
    // out, never the same one again.
    int newbillkey(bool stockin, int key);
    QString getnewtreefid(int id) const;
    int getsystemvalue(const QString& strname);
    bool setsystemid(const QString& idname, int id);
    bool setsysemcrtdate(TDateTime datetime);
    double gettablevalue(const QString& tablename, const QString& Ffieldname, int Fid, const QString& refieldname);
    double gettablevaluetwo(const QString& tablename, const QString& kfieldname1, const QString& kfieldname2,
                            int kid1, int kid2, const QString& refieldname);
    // Several columns of the first row whose key columns hold the given values, in one SELECT;
    // like gettablevalue, Null and a missing row read as 0. found tells whether there was a row.
    struct TableValues {   // of up to four columns; the others read as 0
        std::array<double, 4> v{};
        double operator[](qsizetype i) const { return v[size_t(i)]; }
        double& operator[](qsizetype i) { return v[size_t(i)]; }
    };
    TableValues gettablevalues(const QString& tablename, std::initializer_list<QString> keyfields,
                               std::initializer_list<int> keys, std::initializer_list<QString> refieldnames,
                               bool* found = nullptr);
    int getfieldvalue(const QString& tablename, const QString& Ffieldname);
    bool getvaluebycode(const QString& tablename, const QString& JMvalue, const QString& IDfieldname,
                        const QString& strfieldname, int& fid, QString& strname);
    bool exitfieldvalue(const QString& tablename, const QString& kfieldname, int Kid);
    int getrecordcount(const QString& sql);
    int getpricemodal(int mid);
    int getbreedtype(int mid);
    double GetAdmiRate(int mid);
    double getpprice(int mid);
    double getaprice(int mid);
    double getdefaultbalance();
    // The planned price and the moving-average price of a material (DMPriceLookups.cpp); none
    // when its price list has no row for it (or a row without a price).
    std::optional<double> plannedprice(int mid);
    std::optional<double> averageprice(int mid);
    // The currency list as stored, in the order of its keys (CurrencyList.h tells whether it is usable).
    QList<CurrencyRow> currencylist();
    // The date a new bill starts with: today, or the first day of the open period when today lies
    // before it (in a period already closed, where no bill can be saved).
    TDateTime newbilldate();
    QString getmrplist() const;
    QString getmaplist() const;
    QString getmpplist() const;
    bool setmrplistlock(int fid, bool value);
    // Inside the save of price batches (the batch picker's list, applymasterdelta on mrplist),
    // before the rows are written: a batch's quantity, prices and amounts follow from the bills
    // that made and drew it. A change of one of them (or of the batch's material or the bill line
    // that made it) that differs from the batch as stored, a new batch that holds a quantity or an
    // amount or names a bill, and the deletion of a batch that still holds a quantity or an
    // amount are refused with the batch named and how to correct the stock.
    // The batches are read locked, so no posting changes them before the write. A failing read
    // raises.
    Verdict batchesfollowbills(const TDataPacket& delta);
    // Inside the save of planned prices (applymasterdelta on mpplist), after the rows are
    // written: a material keeps one planned price. A material that the change log adds a row for
    // (or moves a row to) and that now has more than one is refused with its name. A failing
    // read raises.
    Verdict plannedpricesunique(const TDataPacket& delta);
    // The materials with more than one planned price, each as its name, its category and its
    // prices in the order they were entered ("竹胶板（模板）：80、81、82"), in the order of the
    // materials; empty when every material has at most one.
    QStringList plannedpriceduplicates();
    // The statements that free the given batches of bill eid, for a posting to run with its
    // own; a batch another open bill draws on stays held.
    static QList<DbStatement> freebatches(int eid, const QList<int>& batches);
    // Inside the transaction that deletes price batches: no line of a stock-out bill draws on
    // one of them, and none was made by a stock-in or stock-out line that still exists;
    // otherwise refused, the first batch named with the bill that names it.
    // The batches are locked where they still exist. A failing read raises.
    Verdict batchesunused(const QList<int>& batches);
    // Frees the batches the issue lines of stock-out bill eid (in detailtable) hold, in the
    // caller's transaction.
    bool freebillbatches(const QString& detailtable, int eid);
    // Inside the reversal (deleting False) or the deletion of a stock-in or stock-out bill: no
    // return line of another bill gives back one of its lines (a reversal minds posted returns
    // only). Otherwise refused, the return bill named.
    Verdict originalskept(bool stockin, int billid, bool deleting);
    bool addnewmtrlist(int fid, int bid, const QString& code, const QString& mname, const QString& mtype,
                       const QString& munit, const QString& remark);

    // ----- bill-number pool -----
    // column is "im" or "ex" followed by a bill category code. getbillcodeid finds the lowest
    // free slot and marks it taken in one transaction (0 when no slot is free).
    int getbillcodebnum(const QString& code, bool billtype);
    int getbillcodeid(const QString& column);
    bool Addnewcodeidline(const QString& column);
    bool ESCbillcodeid(int fid, const QString& column);
    bool deletebilltypelist();
    bool createnewbilltypelist(const QStringList& list);
    // After the pool was rebuilt: marks taken again the slots that the saved bills of period pid
    // hold (bcode names the pool column, bcodeid the slot), adding slot rows as needed, so
    // that their numbers are not issued again. Bills whose column the pool no longer has are
    // left out. False when a statement fails.
    bool markbillcodeids(int pid);
    // The pool dropped, made anew with a column pair for each of codes, and the slots the saved
    // bills of period pid hold marked taken (markbillcodeids), in one transaction: all of it
    // or, refused with its reason, nothing (the pool as it was).
    UnitOutcome rebuildbillpool(const QStringList& codes, int pid);

    // ----- stock ledger primitives, posting, period close, statistics -----
    // (the stock engine; built in the stock-engine files of this folder)
    bool imaddimexsrglist(int periodid, int imdetailid, int materialid, const QString& billnum, TDateTime billdate,
                          const QString& comment, const QString& dptprj, double imqty, double imprice,
                          double imcost, const QString& remark);
    bool exaddimexsrglist(int periodid, int exdetailid, int materialid, const QString& billnum, TDateTime billdate,
                          const QString& comment, const QString& dptprj, double exqty, double exprice,
                          double excost, const QString& remark);
    bool imdelimexsrglist(int imdetialid);
    bool exdelimexsrglist(int imdetialid);
    bool redelimexsrglist(int imdetialid);
    bool addnewstorage(int materialid, double quantity, double cost);
    bool imaddstorage(int materialid, double quantity, double cost);
    bool exaddstorage(int materialid, double quantity, double cost);
    bool readdstorage(int materialid, double quantity, double cost);
    bool addpricelist(int pid, int materialid, const QString& billnum, TDateTime billdate, int iiD, int eid,
                      double qty, double rsprice, double rdprice, double sprice, double dprice, int cid, int cfid,
                      int supid, const QString& remark);
    bool expricelist(int pricelistID, double Qty, double rdprice, double dprice);
    bool updatepricelistbyiid(int IID, const QString& billnum, TDateTime billdate, double qty, double rsprice,
                              double rdprice, double sprice, double dprice, int cid, int cfid, int supid,
                              const QString& remark);
    bool updatepricelistbyiid_1(int iid, double qty, double rdprice, double dprice);
    bool updatepricelistbyeid_1(int eid, double qty, double rdprice, double dprice);
    bool updatepricelist(int fID, const QString& billnum, TDateTime billdate, double qty, double sprice,
                         double dprice, const QString& cfcode, const QString& remark);
    bool delpricelistbyiid(int iid);
    bool delpricelistbyeid(int eid);
    bool addnewavgprice(int materialid, double avgprice);
    bool updateavgprice(int materialid, double quantity, double cost);
    bool addnewplanprice(int materialid, double planprice);
    bool updateplanprice(int materialid, double planprice);
    bool addnewcycledatabase(int materialid, double totalqty, double totalcost);
    bool imcycledatabase(int materialid, double imqty, double imcost);
    bool reverseimcycledb(int materialid, double imqty, double imcost);
    bool excycledatabase(int materialid, double exqty, double excost);
    bool reverseexcycledb(int materialid, double exqty, double excost);
    bool bcylmexcycledatabase(int materialid, double exqty, double excost);
    bool bcylmreverseexcycledb(int materialid, double exqty, double excost);
    bool addnewcycledptlist(int departmentid, int materialid, double imqty, double imcost);
    bool excycledptlist(int departmentid, int materialid, double exqty, double excost);
    bool reverseexcycledptlist(int departmentid, int materialid, double exqty, double excost);
    // cost: the issue's value, kept on the issue row for the per-issue statistics.
    bool exaddnewcycledetaillist(int pid, int exdetailid, int materialid, int dptid, TDateTime bdate,
                                 double quantity, double cost, const QString& remark);
    bool reverseexcycledetaillist(int exdetailid);

    // ----- posting, reversal, period close -----
    UnitOutcome imbillrecord(TClientDataSet* master, TClientDataSet* detail);
    UnitOutcome imbillreverse(TClientDataSet* master, TClientDataSet* detail);
    // `extra`: statements run after the posting, before the commit, in the same transaction;
    // one that fails undoes the posting too.
    UnitOutcome exbillrecord(TClientDataSet* master, TClientDataSet* detail, const QList<DbStatement>& extra = {});
    UnitOutcome exbillreverse(TClientDataSet* master, TClientDataSet* detail);
    UnitOutcome billbalance(TDateTime pbdate, TDateTime pedate, TDateTime newbdate);

    // ----- what the books still hold -----
    // Inside the transaction that deletes rows keys of a master table (mtrlist, breedlist,
    // suplist, cflist, dptlist, pjtlist, emylist, currencyset; price batches, mrplist, as
    // batchesunused checks them; other tables have nothing to check), the row
    // deleted first and the rows below it in its tree after it: no bill, stock row, price batch,
    // price, ledger or turnover row names any of them, and no material belongs to a category among
    // them. Otherwise refused, the first row in use named with where it is used. The rows are
    // locked where they still exist; names are the rows' names the caller knows (those missing
    // are read from the table). A failing read raises.
    Verdict mastersunused(const QString& table, const QList<int>& keys, const QMap<int, QString>& names = {});
    // A master table's change log written as ApplyUpdateDelta writes it, the rows it deletes
    // checked by mastersunused in the same transaction (price batches before they are deleted;
    // planned prices, after they are written, by plannedpricesunique). A bill's tables are
    // savebill's: refused, nothing written.
    UnitOutcome applymasterdelta(const TDataPacket& delta, const QString& table, const QString& keyfield);
    // Inside the save of material category bid with price model pricemodal and kind breedtype
    // (the row is locked): a model other than the stored one is refused, saying
    // why, while a material of the category holds stock, a price batch with something left in it
    // or a line of a bill not yet posted; a kind other than the stored one while a material of
    // the category holds stock, a turnover record (of the open period or a closed one), or a line
    // of a bill not yet posted or posted in the open period.
    Verdict categorychangeable(int bid, int pricemodal, int breedtype);

    // ----- units of work the forms start -----
    // Each runs in a transaction of its own and ends it: committed when every step succeeded,
    // rolled back otherwise, so that a failure part-way leaves the account set as it was.

    // The one way a unit of work runs: begins a transaction, runs work, commits when it passes,
    // rolls back when it does not or raises. Refused with the reason the work returned: a rule's
    // refusal (in the rule's words, with its kind), else, for a step that failed without words, the
    // reason of the first statement that failed in it, as the engine gave it where it failed (with
    // the statement), else with the error that ended it in the clerk's words (see
    // UnitOutcome::refused), never with none. Nothing is shown while it runs. A commit that the
    // engine could not make durable is NotKnown with the engine's text. Raises nothing. usedb:
    // first switch to the logged-in account set.
    UnitOutcome rununit(const std::function<Verdict()>& work, bool usedb = true);

    // Deletes bill id, not yet posted, as it is stored: frees the number slot the stored head
    // names, then, for a stock-out bill (freesbatches), the price batches its lines hold, then
    // deletes its lines (detailtable, by detailkey) and its head (mastertable, by fid). Refused when
    // the bill is gone or posted (with that refusal) or when any step fails or raises.
    UnitOutcome deletebill(const QString& mastertable, const QString& detailtable, const QString& detailkey, int id,
                           bool freesbatches);

    // ----- the bill as stored, read by its save and deletion -----
    // What a bill form loaded of a stored bill: the head and line packets it read from the bill
    // views (a head packet without a row: none, for a bill the form began; the save finds from the
    // table whether the bill is stored). changes: the
    // change log of its lines that the save writes (null when it writes none); headchanges: the
    // change log of its head (null when it writes none).
    struct LoadedBill {
        bool stockin = true;
        int id = 0;
        TDataPacket head;
        TDataPacket lines;
        TDataPacket changes;
        TDataPacket headchanges;
    };
    // The save of a bill (stock-in, or stock-out and return bills), the one way a bill's changes
    // are written, in one transaction of its own that keeps every rule of a bill (their list is in
    // DMBillSave.cpp), each table's columns read once. A change log that writes nothing is left
    // out; with nothing to write the save is done without a transaction and unchanged, when given,
    // is set. Refused with the reason the refusing rule showed.
    UnitOutcome savebill(const LoadedBill& bill, bool* unchanged = nullptr);
    // The lines of stock-out bill eid as a bill form loaded them (from vebdetail), with the stock
    // each issue line may draw as its snapshot (tempqty, tempdprice, temprdprice): for a line on
    // a price batch what is left of the batch as stored (which still holds what this bill, not
    // yet posted, draws on it) less what other bills not yet posted draw on it; for a line of a
    // moving-average material its stock as stored. Return lines, and the lines of a return bill,
    // keep theirs. The packet has no pending changes.
    TDataPacket issuesnapshots(const TDataPacket& lines, int eid);
    // What part qty (> 0) of line lineid (stock-in: of ibdetail, else of ebdetail) gives back, in
    // the settlement and the purchase currency, positive: its share of the line's amounts (qty over
    // the line's quantity, rounded as amounts are), or, when it returns the last of the line, what
    // is left of them. The other return lines of the line count as stored, line ownline (the
    // return line being priced, 0 when new) not. {0, 0} for a line not found.
    std::array<double, 2> returnedpart(bool stockin, int lineid, int ownline, double qty);
    // Inside the deletion of bill id of mastertable: the bill as stored is there and not posted
    // (refused otherwise); its number slot (pool column bcode, row bcodeid).
    Verdict billdeletable(const QString& mastertable, int id, int& bcodeid, QString& bcode);
    // The category an opening-stock import writes its materials into: a leaf of the material
    // tree with its code, its kind (1: turnover materials) and its price model (0 price
    // batches, 1 moving average, 2 planned price).
    struct OpeningStockCategory {
        int bid = 0;
        QString code;
        int breedtype = 0;
        int pricemodal = 0;
    };
    struct OpeningStockRow {
        QString mname, mtype, munit, remark;
        double qty = 0;
        double amount = 0;
    };
    // Writes the rows into the books of the open period, per row a material, a stock-in ledger
    // row, the stock, the price data of the category's price model and, for turnover materials,
    // the turnover stock. Refused when a statement fails; a row without a quantity has no unit
    // price, and the refusal says so.
    UnitOutcome importopeningstock(const OpeningStockCategory& category, const QVector<OpeningStockRow>& rows);

    // ----- account sets and their backups -----
    // A failing statement gives False (lastexecsqlerror tells why); the database's errors
    // that end a statement before it runs are raised.
    // Creates account set name from the template dpxdata/materialdb, its files in the program
    // folder's Database.
    bool restoretemplate(const QString& name);
    // Backs account set db up into backupfile, overwriting it.
    bool backupaccountset(const QString& db, const QString& backupfile);
    // Replaces account set db by the backup in backupfile: the set is taken offline, restored
    // and brought online again in one batch, and becomes the current database. A refused backup
    // leaves the set as it was.
    bool restoreaccountset(const QString& db, const QString& backupfile);

    // ----- cost statistics and report-tree lists -----
    void Getmtrinitnumcost(double& prenum, double& Precost, int periodno, int materialno);
    void Getmtrendnumcost(double& num, double& cost, int periodno, int materialno);
    void Getmtrinnumcost(double& num, double& cost, int periodno, int materialno);
    void Getmtrexnumcost(double& num, double& cost, int periodno, int materialno);
    // "column like ?" for a code prefix, with the range of the text order that holds every code
    // beginning with it, which the code indexes serve (prefixstatement with its range).
    DbStatement codecondition(const QString& column, const QString& code);
    void GetTypeinitnumcost(double& num, double& cost, const QString& code, int periodno);
    void GetTypeendnumcost(double& num, double& cost, const QString& code, int periodno);
    void GetTypeInnumcost(double& num, double& cost, const QString& code, int periodno);
    void GetTypeexnumcost(double& num, double& cost, const QString& code, int periodno);
    void getinnumcostbycfcode(double& num, double& cost, const QString& breedcode, const QString& cfcode, int periodno);
    void getinnumcostbysupcode(double& num, double& cost, const QString& breedcode, const QString& supcode, int periodno);
    void getinnumcostbycid(double& num, double& cost, const QString& breedcode, int cid, int periodno);
    void getinnumcostbycf(double& num, double& cost, const QString& code, int cfid, int periodno);
    void Getexnumcostbydptcode(double& num, double& cost, const QString& breedcode, const QString& dptcode, int periodno);
    void GetExnumcostbypjtcode(double& num, double& cost, const QString& breedcode, const QString& pjtcode, int periodno);
    void Getexnumcostbydpt(double& num, double& cost, const QString& code, int Departmentno, int periodno);
    void GetExnumcostbypjt(double& num, double& cost, const QString& code, int projectno, int periodno);
    // kind 2 material source, 3 supplier (receipts), 4 department, 5 project (issues); any
    // other kind leaves num and cost unchanged.
    void getnumcostbycode(double& num, double& cost, const QString& breedcode, const QString& itemcode,
                          int periodno, quint8 kind);
    // The eight figures of a material or a category in a period: opening, receipts, issues,
    // closing, each quantity then amount.
    using TNumCosts = std::array<double, 8>;
    // Every material's figures in a period (Getmtr…numcost of each), the exact sums of the rows
    // of one statement for each of the stock, the receipts and the issues.
    // With them the category tree (fid, pfid, code) and the materials (fid, bid, code and their
    // texts), read once, that give each category its materials in memory where every code is
    // made of the digits 0-9 (a prefix of such codes means the same to every engine's LIKE and
    // text order); otherwise each category's materials are read by its statement.
    struct TPeriodFigures {
        struct Node {
            int fid, pfid;
            QString code;
        };
        struct Material {
            int fid, bid;
            QString code, mname, mtype, munit;   // code: empty where codekeys holds the codes
            TNumCosts x{};                  // its figures
            std::array<ExactSum, 8> sums{}; // the same, as the sums its categories' add up
        };
        QHash<int, TNumCosts> materials;    // by fid, where the materials are not kept in memory
        bool inmemory = false;
        QList<Node> nodes;                  // by code
        QList<Material> list;               // by fid
        QList<int> bycode;                  // places in list, by code then fid
        QList<qint64> codekeys;             // their codes' sort keys, where every code has one
        QHash<int, QList<int>> bybid;       // places in list of each category's own materials, by fid
        TNumCosts material(int mid) const;   // zeros for a material the period does not name
    };
    TPeriodFigures getperiodfigures(int periodno);
    // A category's figures (GetType…numcost of its code) from its period's figures.
    TNumCosts getcategoryfigures(const TPeriodFigures& figures, const QString& code);
    // The figures of a category cross-tab (fillinby…, fillexby…): for each node's code the row's
    // pair, receipts (kind 1 to 3) or issues (4, 5) of its categories (GetTypeInnumcost,
    // GetTypeexnumcost), and the pair of each item, as getnumcostbycode of the kind gives it;
    // kind 1 the receipts by currency (getinnumcostbycid, the item's fid). The period's posted
    // lines are read once, grouped by bill and material, and the cells are the exact sums of
    // their groups; a node's materials and an item's bills are selected as those statements
    // select them.
    struct TCrossFigures {
        QHash<QString, std::array<double, 2>> rows;                         // by node code
        QHash<QString, QHash<QString, std::array<double, 2>>> cells;        // by node code, item key
        static QString itemkey(quint8 kind, const tnodelist& item);         // the fid for kind 1, else the code
    };
    TCrossFigures getcrossfigures(const TNodeList& nodes, const TNodeList& items, quint8 kind, int periodno);
    // Calls each for the materials a leaf category lists (fid, mname, mtype, munit and their
    // figures), in key order: those of the categories whose code begins with its code.
    void getleafmaterials(const TPeriodFigures& figures, const QString& code,
                          const std::function<void(const TPeriodFigures::Material&)>& each);
    void getcyldptmuncostbymid(int mid, int dptid, int pid, double& num, double& cost);
    void getcylmuncostbymid(int mid, int pid, double& num, double& cost);
    void gettreenodelistdef(const QString& tablename, TNodeList& list, int pfid, int deep);
    void gettreenodelist(const QString& tablename, TNodeList& list, int pfid, int deep, quint8 kind,
                         quint8 billflag, int periodno);
    void getnodelist(const QString& tablename, TNodeList& list);

    // The connection strings the creation builds; a value that holds ";", starts with a
    // quote or has blanks at either end is put between double quotes.
    static QString windowsconnectstring(const QString& server);
    static QString sqlloginconnectstring(const QString& server, const QString& user, const QString& password);
    // A database name that "Use" accepts: a letter or "_" first, then letters, digits, "_", "$", "#", "@".
    static bool isvaliddbname(const QString& name);

protected:
    // Shared-lookup step: the statement on tempqry (close, clear, add text, open).
    void openquery(const QString& sql);
    void openquery(const DbStatement& statement);
    // Lookup step: the database switch, then sql opened on a factory query through the
    // Topensql runner (a database error becomes the silent abort).
    TQueryPtr lookup(const QString& sql);
    TQueryPtr lookup(const DbStatement& statement);
    // The database switch, then the rows of sql (at most maxRows) straight from the engine,
    // for reads that need the values only. silent: a failure aborts silently, as a lookup's.
    DbResult fetch(const QString& sql, int maxRows, bool silent);
    DbResult fetch(const DbStatement& statement, int maxRows, bool silent);
    // Direct step: the database switch, then sql opened on a factory query.
    TQueryPtr direct(const QString& sql);
    // The statement values' forms of these four: the values bound, the trace shown the display text.
    TQueryPtr direct(const DbStatement& statement);

    // ----- period close steps (each False ends the close) -----
    Verdict dobillbalance(TDateTime pbdate, TDateTime pedate, TDateTime newbdate);
    // No bill of period pid is left unposted: they could be neither posted nor moved to the next
    // period once it is closed. Otherwise refused, listing them (kind, number, date).
    Verdict balancenounposted(int pid);
    // No bill of period pid is dated after the closing date pedate: the close would leave it in the
    // closed period. Otherwise refused, listing them as balancenounposted does.
    Verdict balancenolaterbills(int pid, TDateTime pedate);
    // Lists the stock-in and stock-out bills of the condition where (" where …", with values for
    // its "?" marks) under heading (%1: their count) as the refusal; passed when there is none.
    Verdict balancelistsbills(const QString& where, const QVector<Variant>& values, const QString& heading);
    bool balancenewperiod(int oldid, int newid, TDateTime pbdate, TDateTime pedate, TDateTime newbdate);
    bool balancecarryledger(int newid);
    bool balancesnapshotstorage(int oldid);
    bool balanceresetstorage();
    bool balancesnapshotcyldb(int oldid);
    bool balancesnapshotcyldpt(int oldid);
    bool balancecarrycycledetail(int oldid, int newid, TDateTime pedate, TDateTime newbdate);

    // ----- statistics helpers -----
    // The sums of two stock columns (columns: the quantity's and the cost's, read as names) over
    // the materials of category code: the stock's own in the current period, the period's copy
    // of it in another.
    void typestocknumcost(double& num, double& cost, const QString& code, int periodno,
                          const std::array<QString, 2>& columns, const std::array<QString, 2>& names);
    // Opens sql on tempqry and reads its single row's two sums (NULL reads as 0).
    void readnumcost(const DbStatement& sql, const QString& numfield, const QString& costfield, double& num,
                     double& cost);
    // The condition that narrows "code like 'c%'" on a tree table to the real subtree of the
    // node(s) coded c: empty when the prefix selects nothing else; otherwise " and <idcolumn>
    // in (?)" with the keys of the subtree as one key list.
    DbStatement subtreecondition(const QString& tablename, const QString& code, const QString& idcolumn);
    // The bill-master terms of an item of kind 2 to 5 (getnumcostbycode): the masters' column of
    // its code (which its code pattern is matched against), its tree table and the masters' key
    // column of it.
    struct TItemTerms {
        QString column, table, idcolumn;
    };
    static TItemTerms itemterms(quint8 kind);
    // Its keys from the nodes whose code begins with code (fid, pfid, code), in order: none when
    // the prefix stands.
    static QList<int> subtreekeys(const QList<TPeriodFigures::Node>& nodes, const QString& code);
    // Receipts or issues of the categories under breedcode for the tree item coded itemcode.
    void itemcodenumcost(double& num, double& cost, bool receipts, const QString& breedcode, const QString& itemcolumn,
                         const QString& itemcode, const QString& itemtable, const QString& idcolumn, int periodno);
    // Appends the children of pfid, depth first; with figures (by node code, the kind's figures
    // of every category), keeps only nodes with figures.
    void walktreenodes(const QString& tablename, TNodeList& list, const TDataPacket& children, int deep,
                       const QHash<QString, std::array<double, 2>>* figures);

private:
    // A material's first moving-average or planned price (table maplist or mpplist, its price
    // column), kept by the posting's lookups as written where it knew there was none.
    bool addnewpricerow(const QString& table, const QString& column, int materialid, double price);
    // ----- the rules of a bill's save, and the writers of change logs under it -----
    // The forms save a bill through savebill and master rows through applymasterdelta, never
    // through these; the tests reach them through dpxtest::DMInside. A rule answers with its
    // Verdict: passed, or refused with its refusal (the words and the kind of box), which the
    // unit of work hands back as its reason; a rule shows nothing.
    friend class dpxtest::DMInside;

    // `extra`: statements run after the rows, before the commit, in the same transaction;
    // one that fails undoes the rows too. `within`: then run in the same transaction; a verdict
    // that does not pass undoes everything, a rule's refusal the save's reason. Refused without a
    // reason when there is nothing to write. `first`: runs in the transaction before the rows are
    // written, as within.
    UnitOutcome ApplyUpdateDelta(const TDataPacket& delta, const QString& TableName, const QString& KeyField,
                                 const QList<DbStatement>& extra = {}, const std::function<Verdict()>& within = {},
                                 const std::function<Verdict()>& first = {});

    // Head and lines in one transaction, `extra`, `within` and `first` as above.
    UnitOutcome ApplyUpdateMD(const TDataPacket& Mdelta, const QString& MtableName, const QString& MkeyField,
                       const TDataPacket& Ddelta, const QString& DtableName, const QString& DkeyField,
                       const QList<DbStatement>& extra = {}, const std::function<Verdict()>& within = {},
                       const std::function<Verdict()>& first = {});

    // Inside the save of stock-out bill eid: the price batches its lines draw on are held for
    // it, each only where no other bill not yet posted draws on it, where what is left of it
    // covers the bill's lines and where the lines do not leave it a quantity without money nor
    // money without a quantity (strandedbatch; otherwise refused, the first batch failing any
    // named); those of held that no line draws on any more are freed. A failing statement raises
    // its error, which the unit of work gives as its reason in the engine's words.
    Verdict holdbatches(int eid, const QList<int>& drawn, const QList<int>& held);

    // Inside the save of a stock-in (stockin) or stock-out bill: its return lines give back no
    // more of any line they name than is left of it (returnableqty); otherwise the line is named
    // in the refusal. A failing statement raises its error, as above.
    Verdict returnsfit(bool stockin, int billid);

    // Inside the save (step save) or the audit (step audit) of a stock-in (stockin) or stock-out
    // bill, as it is stored: every line draws on what belongs to it. A stock-out line's price batch
    // is a batch of the line's material; a return line names a line of the same material on a bill
    // of the same kind that is no return itself, a stock-out return line into the batch its
    // original drew on. Otherwise the first such line is named in the
    // refusal, with the batch or line it names and that one's material. A failing statement raises.
    Verdict linesourcesheld(bool stockin, int billid, BillStep step);
    // Inside an audit, on the lines as the posting has read them: a bill with return lines as
    // above; another from the materials of the batches its lines name, read with the lines.
    Verdict linesourcesheld(bool stockin, const PostingHead& head, const PostingLines& lines);

    // Inside the save of a stock-in (stockin) or stock-out bill, as the save has written it: only a
    // return bill (breverse; a stock-out bill also breb) has lines with a quantity of 0 or less.
    // Otherwise the first such line is named in the refusal.
    Verdict quantitiessigned(bool stockin, int billid);

    // Inside the save of a stock-in (stockin) or stock-out bill, as the save has written it: the
    // bill is of the open period (read now, not at login) and not dated before the day it starts;
    // no line has a unit price below 0 or an amount whose sign differs from its quantity's; on a
    // stock-in bill every line's amount is its quantity times its unit price within what the
    // account set's decimals round away (one unit of the amount's last decimal, plus half a unit of
    // the price's last decimal per unit of quantity). Otherwise the bill or its first such line is
    // named in the refusal.
    Verdict billrulesheld(bool stockin, int billid);

    // Inside the save of a stock-in (stockin) or stock-out bill on an overseas account set, as the
    // save has written it: the bill's two currencies are held (DMSettlement.cpp). Otherwise the
    // fault, or the first line at fault, is named in the refusal.
    Verdict settlementamountsheld(bool stockin, int billid);
    // The same inside an audit (posting) or a save, of the head and lines as read.
    Verdict settlementamountsheld(bool stockin, const PostingHead& head, const PostingLines& lines, bool posting);

    // Inside the save of bill billid of mastertable (ibmaster: stock-in, ebmaster: stock-out and
    // return bills): no other bill of that table carries its number in its period or the eleven
    // before it. Otherwise the number is named in the refusal.
    Verdict billnumfree(const QString& mastertable, int billid);

    // Inside the save of a bill, before its rows are written: its logs are of this bill alone
    // (logsofbill); the bill is new only while its head's table has no row with its key (and the
    // caller loaded none); a stored bill is the one the caller loaded, still there, not posted
    // and not changed by another workstation since (every column of its head and lines that the
    // form read holds what it read, and it has the same lines), a caller that loaded none being
    // refused; and the materials its changed lines name are still there (see linematerialsexist).
    // Otherwise refused, saying what happened.
    Verdict billasloaded(const LoadedBill& bill);

    // Inside the save of a bill, before its rows are written: its change logs name no row of
    // another bill (the head log only the head keyed bill.id, the line log only lines of it, as
    // stored and as written; lines: the lines' table, billcolumn their bill's key column).
    // Otherwise refused, saying so.
    Verdict logsofbill(const LoadedBill& bill, const QString& lines, const QString& billcolumn);

    // Inside the save of a bill, before its lines are written: every material that a line the
    // change log adds or changes names (column mid, as the bill views hold the lines) is in the
    // material list, its row locked until the save ends, so that a deletion of it waits for the
    // save and then finds the line. Otherwise the first material gone is named as the line shows
    // it (mname) in the refusal.
    Verdict linematerialsexist(const TDataPacket& changes);

    // Inside the save of a bill, before its rows are written: its head as the save writes it names
    // what a bill of its kind cannot do without (a stock-in bill its source and number, a
    // stock-out bill its unit, project and number). Otherwise refused, saying what to fill in.
    Verdict billheadfilled(const LoadedBill& bill);

    // ApplyUpdateDelta and ApplyUpdateMD with the columns of their tables read already
    // (columnsorrefusal).
    UnitOutcome writedelta(const TDataPacket& delta, const QString& TableName, const QString& KeyField,
                           const TFieldDefs& columns, const QList<DbStatement>& extra, const std::function<Verdict()>& within,
                           const std::function<Verdict()>& first);
    UnitOutcome writemd(const TDataPacket& Mdelta, const QString& MtableName, const QString& MkeyField,
                        const TFieldDefs& mcolumns, const TDataPacket& Ddelta, const QString& DtableName,
                        const QString& DkeyField, const TFieldDefs& dcolumns, const QList<DbStatement>& extra,
                        const std::function<Verdict()>& within, const std::function<Verdict()>& first);

    void trace(const QString& sql) const;
    void trace(const DbStatement& statement) const;
    // execsql of a statement value: on the engine's query, its values bound (TADOQuery::SetStatement),
    // or held for the server (DbExchanges::ExecuteHeldBound); the trace and the refusal name its
    // display text.
    bool runstatement(const DbStatement& statement);
    // The posting's lookups told of the statement about to run: the write execwrite names; any
    // other statement (one that says nothing of what it does) makes them forget everything.
    void lookupswrite();
    struct KnownWrite {
        PostingVerb verb;
        const QString& table;
    };
    const KnownWrite* m_knownwrite = nullptr;   // the write execwrite runs
    QString m_unitreason;           // why the first statement that failed in the running unit failed
    QString m_unitstatement;        // and that statement (none when the database switch before it failed)
    // Statement sql failed inside a transaction for reason (the clerk's words of its error): the
    // running unit's reason, unless one failed before it.
    void statementfailed(const QString& reason, const QString& sql);
    // Adds the lookup indexes of the current template to an account set that lacks them.
    void ensureindexes(const QString& name);
    QSet<QString> m_indexedsets;   // account sets whose indexes were looked at (lower case)
    QString m_lastindexed;         // the last of them switched to, as spelled
    QString m_validdbname;         // the last name found valid for "Use"
    QString m_usesql;              // and its "Use" statement
    bool markheldslots(int pid);
    // Paged reading: the pages of sql, Maxrec rows each, read from one cursor.
    TDataPacket pagedread(const DbStatement& sql, const QString& keyField, int Maxrec);
    // Its first page onto all (-1 when the statement or the page cannot be read); after a page of
    // rows, whether a next one is to be read (raising for a page that was not read, or a key field
    // the result lacks).
    int firstpage(TADOQuery* query, const DbStatement& sql, int Maxrec, TPacketContent& all);
    bool nextpage(int rows, const TPacketContent& all, const QString& keyField, int Maxrec);
    void showpaged(TClientDataSet& cds, QObject* owner, const DbStatement& sql, const QString& keyField, int Maxrec);
    // One fetch as packet content of its own (GetLargeData's rows, not yet shared).
    TPacketContentPtr fetchcontent(const DbStatement& cmd, int Rcount);
    // Opens the load's cursor on query (false when the statement fails); reads the next page of
    // it onto the rows of all (the first page gives all its fields; a later page's columns are
    // matched to them by name) and returns its rows (-1 when the read failed).
    bool openpages(TADOQuery* query, const DbStatement& sql, int Maxrec);
    int getonepage(TADOQuery* query, TPacketContent& all, int Maxrec);
    std::exception_ptr m_pagefailure;   // why the last statement or page was not read (nextpage says it)
    // The column names of a table, from an empty SELECT of it.
    QStringList tablecolumns(const QString& table);
    // The column definitions of tables (with the length of each text column), in their order,
    // read on the account set's database; false, with refusal refused for the error as its
    // reason, when one cannot be read: a save is refused as by a failing statement.
    bool columnsorrefusal(const QStringList& tables, QList<TFieldDefs>& columns, UnitOutcome& refusal);
    int m_columnreads = 0;   // how many times a table's columns were read, either way
    // Runs one generated statement on the query; a failing one raises its error (nothing shown).
    void rundeltastatement(TADOQuery* query, const DbStatement& sql);
    int countrowswhere(const QString& table, const QString& field, int value);
    int countrowswheretwo(const QString& table, const QString& firstfield, const QString& secondfield,
                          int firstvalue, int secondvalue);

    // Per key of keyset (a key list's "?", or a subquery that gives the keys), where a master row
    // of table with that key is named: the names of the places, in a fixed order.
    QMap<int, QStringList> masteruses(const QString& table, const DbStatement& keyset);
    bool writeopeningrow(const OpeningStockCategory& category, const OpeningStockRow& row, int pid, TDateTime today);

    // ----- stock engine: bill posting internals -----
    using billworker = Verdict (TrmtDM::*)(const PostingHead& head, const PostingLines& lines);
    // Runs worker as a unit of work (rununit).
    // The worker posts the bill as it is stored, read inside the transaction (the head, from its
    // view, by the fid of master; the lines whose material exists, in line order, each with its
    // material's kind): another workstation may have changed and saved it since the form
    // loaded it.
    // extra: statements run after a successful worker, before the commit.
    UnitOutcome runbillposting(billworker worker, TClientDataSet* master, TClientDataSet* detail, bool stockin,
                               const QList<DbStatement>& extra = {});
    // Inside the posting transaction: the bill's period is the open period (read now, not at
    // login) and the bill, as read in the transaction, is in the state the operation needs
    // (audit: not yet audited; reversal: audited). Refused otherwise. stockin: a stock-in bill
    // (else a stock-out or return bill), for the words of the refusal.
    Verdict billpostable(const PostingHead& head, bool audit, bool stockin);
    // A price batch the line names must exist; refused otherwise.
    Verdict batchexists(const QString& keyfield, int key);
    Verdict batchfound(bool found);
    // Inside a posting, before it writes anything: afterwards no material the lines touch has a
    // stock quantity below zero where the posting lowers it, and no price batch they touch
    // (stock-in: by line and by the line a return names; stock-out, batch-priced lines: the
    // chosen batch, or the one an issue without a batch makes) holds below zero where the
    // posting takes from it, or more than it received where the posting puts into it, and no
    // moving-average material is left as averagesleftpriced refuses. Refused otherwise, naming the
    // material (and batch), what there is and what the bill takes.
    // Its rows are read with those the lines look up (prereadlines), which it reads for the
    // posting.
    Verdict stockcovers(const PostingLines& lines, bool stockin, bool audit, int dptid = 0);
    // What stockcovers reads, in the statements that read the lines' stock and batches for their
    // lookups: the keys of the batches it names (in), and (out) the stock of every material of
    // the lines (CoverStock columns) and the batches by those keys and the lines' own
    // (CoverBatch columns; the key the lines name their batches by first), in the batches' order.
    struct CoverReads {
        QList<int> byfid, byiid, byeid;
        DbResult stock, batches;
    };
    enum CoverStock { StockMid, StockQty, StockCost };   // a material without a row has none
    enum CoverBatch { BatchLineKey, BatchFid, BatchOtherKey, BatchQty, BatchDprice, BatchRdprice, BatchRsprice,
                      BatchOrgqty };
    // At the start of a posting: the rows its lines look up, read for all lines at once
    // (stock-in: batches by line and by the line a return names; stock-out: batches by line and
    // those the lines draw on, the department's turnover rows), with what stockcovers reads, in
    // one statement per table. Only an audit asks whether a material has its planned price; the
    // average prices are read with their keys, by which every posting writes them.
    void prereadlines(const PostingLines& lines, bool stockin, bool audit, int dptid, CoverReads& cover);
    // What a posting has read of the rows of table whose keyfields hold keys (nullptr when
    // no posting runs or it has not read them).
    const PostingRows* postedrows(const QString& table, std::initializer_list<QString> keyfields,
                                  std::initializer_list<int> keys) const;
    // The key (fid) of the one row of table whose keyfields hold keys, as the posting has read
    // it; 0 when it has not read them, read none or several, or not their fid.
    int postedfid(const QString& table, std::initializer_list<QString> keyfields, std::initializer_list<int> keys) const;
    // Inside an audit: quantitiessigned of the bill as the posting has read it.
    Verdict quantitiessigned(bool stockin, const PostingHead& head, const PostingLines& lines);
    // Inside an audit, after billpostable: billrulesheld and billdatereachable of the bill as the
    // posting has read it.
    Verdict billrulesheld(bool stockin, const PostingHead& head, const PostingLines& lines);
    // Both: the rules over head and lines, with the open period, its start and the account set's
    // decimals as openperiodsql reads them, in openrow from its column at.
    Verdict billrulesheld(bool stockin, const PostingHead& head, const PostingLines& lines, const DbRow& openrow,
                       qsizetype at, bool posting);
    // The columns of the open period the rules ask for: its id, the day it starts (Null before the
    // first close), the decimals of unit prices and of amounts.
    static QString openperiodcolumns();
    // Their one-row SELECT; locked: with the lock hint on the period counter's row.
    static DbStatement openperiodsql(bool locked);
    DbRow m_openperiod;   // the open period as the running posting's billpostable read it
    // Inside the save of a stock-in (stockin) or stock-out bill, as the save has written it, and
    // inside an audit (posting) on the bill's date as the posting read it: the bill is dated at
    // most one calendar month after today. Otherwise refused, the furthest date named.
    Verdict billdatereachable(bool stockin, int billid);
    Verdict billdatereachable(TDateTime bdate, bool posting);
    // Inside an audit of a stock-out bill, after stockcovers: no batch the lines draw on is left
    // without money nor emptied with money left (strandedbatch), with the batch as the posting
    // has read it.
    Verdict batchesleftpriced(const PostingLines& lines);
    // Inside the save of stock-out bill billid, as stored (and inside its audit, with the lines and
    // the batches the posting has read): an issue line drawing on a price batch (price models 0 and 2) has the batch's unit price (what is left
    // of its money over what is left of its quantity) and, unless the bill takes all of the batch,
    // the amount its quantity carries at that price (both currencies on an overseas set).
    Verdict issuesatbatchprice(int billid);
    Verdict issuesatbatchprice(const PostingLines& lines);
    // Inside the save (and with posting, the audit) of a bill, as stored: each return line gives
    // back its share of the line it names (returnedpart), the last part exactly what is left.
    Verdict returnsshared(bool stockin, int billid, bool posting);
    // Inside the save of stock-in bill billid: its return lines take from the batch each returned
    // receipt line made no more than the batch holds as stored, as the audit refuses.
    Verdict receiptreturnscovered(int billid);
    // Inside the save of a stock-in bill, as the save has written it: no material's stock as it
    // stands is lower than what the bill's lines take of it (a return of more than is in stock);
    // otherwise the first such material is named in the refusal.
    Verdict receiptreturnsinstock(int billid);
    // What a bill's lines leave of a price batch: a batch left with a quantity keeps an amount of
    // the quantity's sign, settlement (dprice) and purchase currency (rdprice) alike, wherever the
    // lines take an amount from it (a batch of no money to begin with is not the lines' doing);
    // a batch whose last quantity the lines take keeps no money (on a single-currency set its
    // settlement amount: the purchase-currency one follows it). Compared with the four decimals
    // the batch keeps. left: the batch's quantity, dprice and rdprice after the lines; drawn: the
    // quantity, dprice and rdprice the lines take. The amount at fault: 0 none, 1 dprice, 2
    // rdprice; positive when a quantity is left without it, negative when it is left without one.
    static int strandedbatch(const std::array<double, 3>& left, const std::array<double, 3>& drawn);
    // What a bill leaves of the stock of its moving-average materials (price model 1): a quantity
    // keeps money of its sign wherever the bill takes money from it, and a stock the bill empties
    // keeps no money. Otherwise refused, the first line on the material named with what would be
    // left. The save's rule reads bill billid as the save wrote it and
    // the stock as stored (a failing read raises); a posting's (audit: posting, else reversal)
    // takes the lines and the stock it read (CoverStock columns).
    Verdict averagesleftpriced(bool stockin, int billid);
    Verdict averagesleftpriced(const PostingLines& lines, const DbResult& stock, bool stockin, bool audit, bool posting);
    // The lines of bill billid as its save wrote them, those whose material exists, in the bill's
    // order: material, quantity, both price pairs, the material's price model and the line a
    // stock-in line gives back (idid) or the batch a stock-out line draws on (rpid). A failing read
    // raises.
    PostingLines billlines(bool stockin, int billid);
    // On a single-currency account set a stock-out line's purchase-currency price and amount are
    // its settlement ones, whatever was typed, and a stock-in line's total (amount) is its amount
    // on the layout without actual prices: the statements that make the saved lines of bill billid
    // so (none on an overseas set; a stock-in bill's posting takes the settlement pair itself), and
    // the lines a stock-out posting posts so.
    static QList<DbStatement> purchasefollowing(bool stockin, int billid);
    static PostingLines followingpurchase(const PostingLines& lines);
    // The names a refusal shows, read when it is shown: of the material mid, and of the batch fid
    // (its number, then its material's name; empty when there is none).
    QString materialname(int mid);
    std::pair<QString, QString> batchnames(int fid);
    // The refusal of line n (from 0) of a bill, on material mname, that leaves batch bnum
    // with left (as strandedbatch) and the amount side at fault (strandedbatch's answer);
    // posting: of the audit.
    Verdict refusestranded(qsizetype n, const QString& mname, const QString& bnum, const std::array<double, 3>& left,
                        int side, bool posting);
    // The refusal of line n (from 0) of a bill that is not a return bill.
    Verdict refuseline(bool stockin, qsizetype n, const QString& mname, double qty, bool posting);
    Verdict doimbillrecord(const PostingHead& head, const PostingLines& lines);
    Verdict doimbillreverse(const PostingHead& head, const PostingLines& lines);
    Verdict doexbillrecord(const PostingHead& head, const PostingLines& lines);
    Verdict doexbillreverse(const PostingHead& head, const PostingLines& lines);
    // The bill's head marked audited by assessor, or not audited (assessor empty): one write.
    bool setbillaudited(const QString& table, int fid, bool audited, const QString& assessor);

    std::unique_ptr<PostingLookups> m_lookups;   // while a posting runs
    // The lookups between postings, emptied of rows: the names they interned serve the next one.
    std::unique_ptr<PostingLookups> m_sparelookups;
    // The posting's lookups are done with: emptied and kept for the next posting.
    void parklookups();
    DbExchanges* m_heldserver = nullptr;         // the server its writes are held for, if any
    // The stock of its lines' materials, when the posting read it with its lines (CoverStock
    // columns; under the account set's whole write lock only).
    std::optional<DbResult> m_linestock;
    TQueryPtr m_execquery;           // the query execsql runs its statements on
    bool m_execbusy = false;         // execsql is running a statement on it

    Topensql* aopensql = nullptr;    // unused
    Texecsql* aexecsql = nullptr;    // the runner of the statement execsql is executing
};

// The one instance, created at start-up before the main window.
extern TrmtDM* rmtDM;
