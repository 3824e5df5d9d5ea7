#pragma once
// The data module's rules of a bill's save and its writers of change logs, which it keeps from
// the forms: a test calls them one by one, as a save would, through inside(m).
#include "DM.h"

namespace dpxtest {

class DMInside {
public:
    explicit DMInside(TrmtDM& module) : m(module) {}

    UnitOutcome ApplyUpdateDelta(const TDataPacket& delta, const QString& TableName, const QString& KeyField,
                                 const QList<DbStatement>& extra = {}, const std::function<Verdict()>& within = {},
                                 const std::function<Verdict()>& first = {})
    {
        return m.ApplyUpdateDelta(delta, TableName, KeyField, extra, within, first);
    }
    UnitOutcome ApplyUpdateMD(const TDataPacket& Mdelta, const QString& MtableName, const QString& MkeyField,
                              const TDataPacket& Ddelta, const QString& DtableName, const QString& DkeyField,
                              const QList<DbStatement>& extra = {}, const std::function<Verdict()>& within = {},
                              const std::function<Verdict()>& first = {})
    {
        return m.ApplyUpdateMD(Mdelta, MtableName, MkeyField, Ddelta, DtableName, DkeyField, extra, within, first);
    }
    // The rules, each as a save would ask it, its refusal then shown as the form shows it.
    bool holdbatches(int eid, const QList<int>& drawn, const QList<int>& held) { return holds(eid, drawn, held).orsay(); }
    Verdict holds(int eid, const QList<int>& drawn, const QList<int>& held) { return m.holdbatches(eid, drawn, held); }
    bool returnsfit(bool stockin, int billid) { return fits(stockin, billid).orsay(); }
    Verdict fits(bool stockin, int billid) { return m.returnsfit(stockin, billid); }
    bool quantitiessigned(bool stockin, int billid) { return m.quantitiessigned(stockin, billid).orsay(); }
    bool billrulesheld(bool stockin, int billid) { return m.billrulesheld(stockin, billid).orsay(); }
    bool billnumfree(const QString& mastertable, int billid) { return m.billnumfree(mastertable, billid).orsay(); }
    bool billasloaded(const TrmtDM::LoadedBill& bill) { return m.billasloaded(bill).orsay(); }
    static int strandedbatch(const std::array<double, 3>& left, const std::array<double, 3>& drawn)
    {
        return TrmtDM::strandedbatch(left, drawn);
    }
    // The audit mark and assessor of a bill head, as the posting writes them.
    bool setbillaudited(const QString& table, int fid, bool audited, const QString& assessor)
    {
        return m.setbillaudited(table, fid, audited, assessor);
    }
    // How many times the module has read a table's columns so far.
    int columnreads() const { return m.m_columnreads; }

private:
    TrmtDM& m;
};

inline DMInside inside(TrmtDM& m) { return DMInside(m); }

// A unit's outcome, after the words of its own that a refused one carries are shown as the form
// shows them: a rule's refusal as the rule words it, or the statement that failed (the form's own
// text, with the reason after it, left out).
inline const UnitOutcome& shown(const UnitOutcome& outcome)
{
    if (outcome.rulekind)
        MessageSink::Show(*outcome.rulekind, outcome.reason);
    else if (!outcome.statement.isEmpty())
        MessageSink::Show(MsgKind::Information, QStringLiteral("数据数据出错：") + outcome.statement);
    return outcome;
}

} // namespace dpxtest
