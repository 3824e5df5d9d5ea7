// Paged loading into client datasets and the writing of change logs back to the tables.
#include "ComponentFactory.h"
#include "DM.h"
#include "DataProcess.h"
#include "DeltaSql.h"
#include "frmconst.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/Provider.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageSink.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace {

// A paged SELECT: head, " where ", the condition, " order by ", key.
QString pagedtext(const QString& head, const QString& keyField, const QString& condition)
{
    static const QLatin1String where(" where "), orderBy(" order by ");
    QString out;
    out.reserve(head.size() + condition.size() + keyField.size() + 17);
    out += head;
    out += where;
    out += condition;
    out += orderBy;
    out += keyField;
    return out;
}

} // namespace

QString TrmtDM::buildpagedselect(const QString& TableName, const QString& keyField, const QString& condition)
{
    // "select * from %s%s%s order by %s": the table, " where ", the condition, the key
    return pagedtext(QLatin1String("select * from ") + TableName, keyField, condition);
}

QString TrmtDM::buildpagedsqlselect(const QString& strSql, const QString& orderkeyfield, const QString& condition)
{
    // "%s%s%s order by %s": the statement, " where ", the condition, the order key
    return pagedtext(strSql, orderkeyfield, condition);
}

DbStatement TrmtDM::pagedselect(const QString& TableName, const QString& keyField, const DbStatement& condition)
{
    return DbStatement(buildpagedselect(TableName, keyField, condition.text), condition.values);
}

DbStatement TrmtDM::pagedsqlselect(const DbStatement& strSql, const QString& orderkeyfield, const DbStatement& condition)
{
    return DbStatement(buildpagedsqlselect(strSql.text, orderkeyfield, condition.text), strSql.values + condition.values);
}

TPacketContentPtr TrmtDM::fetchcontent(const DbStatement& cmd, int Rcount)
{
    TQueryPtr query(NewQuery());
    TProviderPtr provider(NewProvider());
    OpenindicatinnDB(dbname);
    provider->SetDataSet(query.get());
    query->SetStatement(cmd);
    query->SetMaxRecords(Rcount);
    trace(cmd);
    // The provider's first packet of Rcount rows is what a client dataset opened on it would
    // hold and hand back; it is handed on as it is.
    TPacketContentPtr content = provider->GetContent(Rcount);
    if (!content)
        DatabaseError(QString::fromUtf8(DBText::MissingDataPacket));
    return content;
}

TDataPacket TrmtDM::GetLargeData(const DbStatement& cmd, int Rcount) { return TDataPacket(fetchcontent(cmd, Rcount)); }

bool TrmtDM::openpages(TADOQuery* query, const DbStatement& sql, int Maxrec)
{
    // A statement that fails gives no pages; a lost server or memory short is no failure of the
    // statement, and is raised to be told.
    m_pagefailure = nullptr;
    try {
        query->SetStatement(sql);
        trace(sql);
        query->OpenCursor(Maxrec);
        return true;
    } catch (const Exception&) {
        if (IsMachineError(std::current_exception()))
            throw;
        m_pagefailure = std::current_exception();
    }
    return false;
}

int TrmtDM::getonepage(TADOQuery* query, TPacketContent& all, int Maxrec)
{
    // A failing read gives no page (-1); a state of the machine is raised, as above.
    try {
        return query->ReadNext(Maxrec, all);
    } catch (const Exception&) {
        if (IsMachineError(std::current_exception()))
            throw;
        m_pagefailure = std::current_exception();
    }
    return -1;
}

int TrmtDM::firstpage(TADOQuery* query, const DbStatement& sql, int Maxrec, TPacketContent& all)
{
    OpenindicatinnDB(dbname);
    return openpages(query, sql, Maxrec) ? getonepage(query, all, Maxrec) : -1;
}

bool TrmtDM::nextpage(int rows, const TPacketContent& all, const QString& keyField, int Maxrec)
{
    // A statement or a page that cannot be read ends the load as a closed dataset, and says why
    // (a filter that names no column, a text where a number is needed ...).
    if (rows < 0) {
        if (!m_pagefailure)
            DatabaseError(QString::fromUtf8(DBText::DataSetClosed));
        DatabaseError(QStringLiteral("列表没有打开：") + ClerkErrorText(std::exchange(m_pagefailure, nullptr)));
    }
    if (OnPage)
        OnPage(rows);
    if (Maxrec <= 0 || rows < Maxrec)
        return false;
    // The next page comes from the same cursor, not from the key; a load that needs a next
    // page still names a key field that must be a field of the result, and is refused with
    // the field's name when it is not.
    if (all.fieldDefs.IndexOf(keyField) < 0)
        DatabaseErrorFmt(DBText::FieldNotFound, keyField);
    return true;
}

TDataPacket TrmtDM::pagedread(const DbStatement& sql, const QString& keyField, int Maxrec)
{
    // One cursor over the ordered statement; each page is the next Maxrec rows of it, read
    // straight onto the rows before it. No row is lost or read twice at a page boundary,
    // whatever the key, and the engine reads ahead as it sees fit. Whatever runs on the
    // connection between pages (a window message's statement, a transaction) first takes the
    // cursor's remaining rows into memory, and the pages go on from there.
    TQueryPtr query(NewQuery());
    auto all = std::make_shared<TPacketContent>();
    int rows = firstpage(query.get(), sql, Maxrec, *all);
    QElapsedTimer events;
    while (nextpage(rows, *all, keyField, Maxrec)) {
        // Pending window messages are let through between pages, a frame's time apart at most.
        if (!events.isValid() || events.elapsed() >= 16) {
            QCoreApplication::processEvents();
            events.start();
        }
        rows = getonepage(query.get(), *all, Maxrec);
    }
    return TDataPacket(std::move(all));
}

TDataPacket TrmtDM::gettabledata(const QString& TableName, const QString& keyField, const DbStatement& condition, int Maxrec)
{
    return pagedread(pagedselect(TableName, keyField, condition), keyField, Maxrec);
}

TDataPacket TrmtDM::getsqldata(const DbStatement& strSql, const QString& orderkeyfield, const QString& keyField,
                               const DbStatement& condition, int maxrec)
{
    return pagedread(pagedsqlselect(strSql, orderkeyfield, condition), keyField, maxrec);
}

// ----- lists shown as their pages come -----

// A list's load after its first page: the next pages of the cursor are read while the event loop
// runs, a frame's time at a turn, and added to the list's dataset whenever it is browsing (never
// under a row being edited or inserted). A child of the form that shows the list, so that it
// ends with the form; ending closes the cursor. A page that cannot be read closes the dataset
// and says so, so that the rows read so far are never shown as the whole list.
class TPagedLoad : public QObject {
public:
    TPagedLoad(TrmtDM* dm, TQueryPtr query, TClientDataSet* cds, QObject* owner, int Maxrec)
        : QObject(owner), m_dm(dm), m_query(std::move(query)), m_cds(cds), m_maxrec(Maxrec)
    {
        newpending();
        later(0);
    }

    TClientDataSet* dataset() const { return m_cds; }
    bool loading() const { return !m_ended; }

    // Stops reading; the rows not yet in the dataset are let go.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_query.reset();
        m_pending.reset();
        deleteLater();
    }

private:
    // Nothing a turn raises crosses the event loop: it ends the load as a failed read does.
    void later(int ms)
    {
        QTimer::singleShot(ms, this, [this] {
            try {
                turn();
            } catch (...) {
                fail(std::current_exception());
            }
        });
    }
    void newpending() { m_pending = std::make_shared<TPacketContent>(); }

    void turn()
    {
        if (m_ended)
            return;
        // A dataset its form closed or refilled is no longer this load's.
        if (!m_cds->Active())
            return end();
        if (m_failed)
            return closelist();
        const QPointer<TPagedLoad> alive(this);
        QElapsedTimer frame;
        frame.start();
        while (m_query && frame.elapsed() < 16) {
            int rows = -1;
            try {
                rows = m_query->ReadNext(m_maxrec, *m_pending);
            } catch (...) {
                return fail(std::current_exception());
            }
            if (m_dm->OnPage) {
                m_dm->OnPage(rows);
                if (!alive || m_ended)
                    return;
            }
            if (rows < m_maxrec)
                m_query.reset();   // the last page: the cursor is closed
        }
        if (m_pending->RowCount() > 0 && m_cds->State() == dsBrowse) {
            const TDataPacket page(std::exchange(m_pending, {}));
            newpending();
            m_cds->AppendData(page);
        }
        if (!m_query && m_pending->RowCount() == 0)
            return end();
        // While a row is edited the rows wait, read, until the dataset browses again.
        later(m_query ? 0 : 50);
    }

    void fail(const std::exception_ptr& error)
    {
        if (m_ended || m_failed)
            return;
        m_query.reset();
        m_pending.reset();
        m_failed = true;
        const QPointer<TPagedLoad> alive(this);
        MessageSink::Show(MsgKind::Error, QStringLiteral("列表的数据没有读完，列表已关闭：\n") + ClerkErrorText(error));
        if (alive && !m_ended)
            closelist();
    }

    // The list is closed as soon as no row of it is being edited.
    void closelist()
    {
        if (m_cds->State() != dsBrowse && m_cds->Active())
            return later(50);
        m_cds->Close();
        end();
    }

    TrmtDM* m_dm;
    TQueryPtr m_query;   // null once the last page is read
    TClientDataSet* m_cds;
    int m_maxrec;
    TPacketContentPtr m_pending;   // rows read, not yet in the dataset
    bool m_failed = false;
    bool m_ended = false;
};

namespace {

TPagedLoad* loadinto(const QObject* owner, const TClientDataSet& cds)
{
    if (owner)
        for (QObject* child : owner->children())
            if (auto* load = dynamic_cast<TPagedLoad*>(child); load && load->loading() && load->dataset() == &cds)
                return load;
    return nullptr;
}

} // namespace

void TrmtDM::showpaged(TClientDataSet& cds, QObject* owner, const DbStatement& sql, const QString& keyField, int Maxrec)
{
    // A load still going into the dataset ends; its rows are not the new list's.
    if (TPagedLoad* before = loadinto(owner, cds)) {
        before->end();
        cds.Close();
    }
    TQueryPtr query(NewQuery());
    auto first = std::make_shared<TPacketContent>();
    const int rows = firstpage(query.get(), sql, Maxrec, *first);
    const bool more = nextpage(rows, *first, keyField, Maxrec);
    cds.SetData(TDataPacket(std::move(first)));
    if (more)
        new TPagedLoad(this, std::move(query), &cds, owner, Maxrec);
}

void TrmtDM::showtabledata(TClientDataSet& cds, QObject* owner, const QString& TableName, const QString& keyField,
                           const DbStatement& condition, int Maxrec)
{
    showpaged(cds, owner, pagedselect(TableName, keyField, condition), keyField, Maxrec);
}

void TrmtDM::showsqldata(TClientDataSet& cds, QObject* owner, const DbStatement& strSql, const QString& orderkeyfield,
                         const QString& keyField, const DbStatement& condition, int maxrec)
{
    showpaged(cds, owner, pagedsqlselect(strSql, orderkeyfield, condition), keyField, maxrec);
}

bool TrmtDM::pagesloading(const QObject* owner, const TClientDataSet& cds) { return loadinto(owner, cds) != nullptr; }

// ----- change writing -----

namespace {

// The columns of a table as the engine declares them, with the length of each text column.
TFieldDefs columndefs(TADOQuery* query, const QString& table)
{
    query->SQL().append(QStringLiteral("select * from ") + table + QStringLiteral(" where 1=0"));
    query->Open();
    return query->FieldDefs();
}

} // namespace

QStringList TrmtDM::tablecolumns(const QString& table)
{
    ++m_columnreads;
    TQueryPtr query(NewQuery());
    return columndefs(query.get(), table).Names();
}

bool TrmtDM::columnsorrefusal(const QStringList& tables, QList<TFieldDefs>& columns, UnitOutcome& refusal)
{
    columns.clear();
    try {
        OpenindicatinnDB(dbname);
        for (const QString& table : tables) {
            ++m_columnreads;
            TQueryPtr query(NewQuery());
            columns << columndefs(query.get(), table);
        }
    } catch (...) {
        refusal = UnitOutcome::refused(std::current_exception());
        return false;
    }
    return true;
}

void TrmtDM::rundeltastatement(TADOQuery* query, const DbStatement& sql)
{
    // A failing statement raises its error: the save is refused with it as its reason.
    trace(sql);
    query->Close();
    query->SetStatement(sql);
    query->ExecSQL();
}

namespace {

// A save of a delta that holds no change: refused, for nothing was written.
UnitOutcome nothingtosave()
{
    return {UnitOutcome::Refused, QStringLiteral("没有要保存的改动，数据未作改动。")};
}

// A delta loaded into a client dataset, with its field names and which of them are columns
// of the target table.
struct DeltaWalk {
    TClientDataSet* delta;
    QList<bool> isColumn;
    QStringList names;
};

DeltaWalk loaddelta(TClientDataSet* cds, const TDataPacket& packet, const TFieldDefs& columns)
{
    cds->SetData(packet);
    DeltaWalk w{cds, {}, {}};
    for (TField* f : cds->Fields()) {
        w.names << f->FieldName();
        w.isColumn << (columns.IndexOf(f->FieldName().trimmed()) >= 0);
    }
    return w;
}

// A row whose values the table cannot hold as they are is refused (unfit: why), and the save
// ends there: nothing of it is written, nothing cut.
DbStatement rowstatement(TDeltaSqlBuilder& builder, const DeltaWalk& w, QString& unfit)
{
    // An empty text counts as Null, as the class library stores it, so clearing a field
    // never reaches the table.
    QList<Variant> values;
    for (TField* f : w.delta->Fields()) {
        const Variant v = f->IsNull() ? Variant::Null() : f->Value();
        const bool emptyText = v.Type() == VarType::String && v.AsStringView().isEmpty();
        values << (emptyText ? Variant::Null() : v);
    }
    unfit = builder.Unfit(w.delta->UpdateStatus(), w.names, w.isColumn, values);
    if (!unfit.isEmpty())
        return DbStatement();
    return builder.rowStatement(w.delta->UpdateStatus(), w.names, w.isColumn, values);
}

} // namespace

UnitOutcome TrmtDM::ApplyUpdateDelta(const TDataPacket& delta, const QString& TableName, const QString& KeyField,
                                     const QList<DbStatement>& extra, const std::function<Verdict()>& within,
                                     const std::function<Verdict()>& first)
{
    if (delta.IsNull())
        return nothingtosave();
    QList<TFieldDefs> read;
    UnitOutcome refusal;
    if (!columnsorrefusal({TableName}, read, refusal))
        return refusal;
    return writedelta(delta, TableName, KeyField, read[0], extra, within, first);
}

UnitOutcome TrmtDM::writedelta(const TDataPacket& delta, const QString& TableName, const QString& KeyField,
                               const TFieldDefs& columns, const QList<DbStatement>& extra, const std::function<Verdict()>& within,
                               const std::function<Verdict()>& first)
{
    if (delta.IsNull())
        return nothingtosave();
    TQueryPtr query(NewQuery());
    TClientDataSetPtr cds(NewClientDataSet());
    DeltaWalk walk = loaddelta(cds.get(), delta, columns);
    if (cds->IsEmpty())
        return nothingtosave();
    return rununit([&]() -> Verdict {
        bool ok = false;
        TDeltaSqlBuilder builder(TableName, KeyField, TDeltaStyle::SingleTable);
        builder.SetColumns(columns);
        if (first)
            if (const Verdict v = first(); !v)
                return v;
        for (cds->First(); !cds->Eof(); cds->Next()) {
            QString unfit;
            const DbStatement sql = rowstatement(builder, walk, unfit);
            if (!unfit.isEmpty())
                return Verdict::refused(unfit, MsgKind::Error);
            if (sql.text.isEmpty())
                continue;
            rundeltastatement(query.get(), sql);
            ok = true;
        }
        // The statements that go with the rows run only after a row was written.
        if (!ok)
            return false;
        for (const DbStatement& statement : extra)
            rundeltastatement(query.get(), statement);
        return within ? within() : Verdict();
    }, false);
}

UnitOutcome TrmtDM::ApplyUpdateMD(const TDataPacket& Mdelta, const QString& MtableName, const QString& MkeyField,
                                  const TDataPacket& Ddelta, const QString& DtableName, const QString& DkeyField,
                                  const QList<DbStatement>& extra, const std::function<Verdict()>& within,
                                  const std::function<Verdict()>& first)
{
    if (Mdelta.IsNull() && Ddelta.IsNull())
        return nothingtosave();
    QList<TFieldDefs> read;
    UnitOutcome refusal;
    if (!columnsorrefusal({MtableName, DtableName}, read, refusal))
        return refusal;
    return writemd(Mdelta, MtableName, MkeyField, read[0], Ddelta, DtableName, DkeyField, read[1], extra, within, first);
}

UnitOutcome TrmtDM::writemd(const TDataPacket& Mdelta, const QString& MtableName, const QString& MkeyField,
                            const TFieldDefs& mcolumns, const TDataPacket& Ddelta, const QString& DtableName,
                            const QString& DkeyField, const TFieldDefs& dcolumns, const QList<DbStatement>& extra,
                            const std::function<Verdict()>& within, const std::function<Verdict()>& first)
{
    if (Mdelta.IsNull() && Ddelta.IsNull())
        return nothingtosave();
    TQueryPtr mquery(NewQuery());
    TQueryPtr dquery(NewQuery());
    TClientDataSetPtr mcds(NewClientDataSet());
    TClientDataSetPtr dcds(NewClientDataSet());
    auto openside = [](TClientDataSet* cds, const TDataPacket& p, const TFieldDefs& cols) {
        if (p.IsNull())
            DatabaseError(QString::fromUtf8(DBText::MissingDataPacket));
        return loaddelta(cds, p, cols);
    };
    DeltaWalk mwalk = openside(mcds.get(), Mdelta, mcolumns);
    DeltaWalk dwalk = openside(dcds.get(), Ddelta, dcolumns);
    return rununit([&]() -> Verdict {
        if (first)
            if (const Verdict v = first(); !v)
                return v;
        TDeltaSqlBuilder head(MtableName, MkeyField, TDeltaStyle::HeadAndLines);
        head.SetColumns(mcolumns);
        QString unfit;
        for (mcds->First(); !mcds->Eof(); mcds->Next()) {
            if (const DbStatement sql = rowstatement(head, mwalk, unfit); !sql.text.isEmpty())
                rundeltastatement(mquery.get(), sql);
            else if (!unfit.isEmpty())
                return Verdict::refused(unfit, MsgKind::Error);
        }
        // Without a line in the lines' delta nothing is saved.
        bool lines = false;
        TDeltaSqlBuilder detail(DtableName, DkeyField, TDeltaStyle::HeadAndLines);
        detail.SetColumns(dcolumns);
        for (dcds->First(); !dcds->Eof(); dcds->Next()) {
            if (const DbStatement sql = rowstatement(detail, dwalk, unfit); !sql.text.isEmpty())
                rundeltastatement(dquery.get(), sql);
            else if (!unfit.isEmpty())
                return Verdict::refused(unfit, MsgKind::Error);
            lines = true;
        }
        if (!lines)
            return false;
        for (const DbStatement& statement : extra)
            rundeltastatement(dquery.get(), statement);
        return within ? within() : Verdict();
    }, false);
}
