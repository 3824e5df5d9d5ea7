/*
 * Builds the stock query's condition dialog on the shared base, saved under the "srg" section.
 * Ticking the source box (c3) or the supplier box (c7) switches both the statement and its
 * condition from the plain stock tables to getsrgdetailsql's statement; querybycf and querybysup
 * track those two boxes. Button1Click composes getSQLstr and getsqlcondition from the period box
 * and the source box, hands them back with queryok and closes. loadcondition and savecondition
 * must use the same keys. loadcondition also runs CheckBox1Click, so the period grid matches the
 * restored box.
 */
#include "CompositeStock.h"

#include "QueryBills.h"
#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/rtl/IniFile.h"

TfrmQuerySrgdetail::TfrmQuerySrgdetail(QWidget* AOwner) : Tfrmquerybase(AOwner, QStringLiteral("srg"))
{
    SetCaption(QStringLiteral("查询库存条件选择"));
    // Row select with an always-shown selection keeps visible the current row that chosenperiod
    // reads its pid from.
    DBGridGx2->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgRowSelect,
                                         dgAlwaysShowSelection});
    addtree(c3, "CheckBox3", QStringLiteral("按材料来源查寻"), QStringLiteral("cflist"), 3);
    addtree(c7, "CheckBox7", QStringLiteral("按供应厂商查寻"), QStringLiteral("suplist"), 4);
    addtree(c5, "CheckBox5", QStringLiteral("按材料分类进查寻"), QStringLiteral("breedlist"), 5);
    // The source and supplier handlers also refresh the flags that the statement builders test.
    // The category box needs no flag because its condition is appended in both branches.
    c3.box->OnClick = [this](QObject*) {
        treeclick(c3);
        querybycf = c3.box->Checked();
    };
    c7.box->OnClick = [this](QObject*) {
        treeclick(c7);
        querybysup = c7.box->Checked();
    };
    c5.box->OnClick = [this](QObject*) { treeclick(c5); };
}

void TfrmQuerySrgdetail::CheckBox1Click(QObject*)
{
    const bool on = CheckBox1->Checked();
    DBGridGx2->setEnabled(on);
    if (on) {
        // Every closed period, the first one (0) too.
        ClientDataSet1.SetData(rmtDM->gettabledata(QStringLiteral("periodlist"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
        return;
    }
    // EmptyDataSet is only called on an open set. After Close, chosenperiod's Active check makes
    // it return Null.
    if (ClientDataSet1.Active())
        ClientDataSet1.EmptyDataSet();
    ClientDataSet1.Close();
}

Variant TfrmQuerySrgdetail::chosenperiod() const
{
    if (!CheckBox1->Checked() || !ClientDataSet1.Active() || ClientDataSet1.IsEmpty())
        return Variant::Null();
    return Variant(ClientDataSet1.FieldByName(QStringLiteral("pid"))->AsInteger());
}

DbStatement TfrmQuerySrgdetail::getSQLstr(bool period, bool source) const
{
    // Supplier comes from the stored flag and source from the caller's argument; either one takes
    // precedence over the period choice.
    if (source || querybysup)
        return getsrgdetailsql();
    // A chosen period reads the snapshot table premsrglist, otherwise the current stock in
    // msrglist; both are joined to mtrlist as b.
    if (period)
        return QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.cost,b.remark,a.mid from premsrglist a,mtrlist b");
    return QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.cost,b.remark,a.mid from msrglist a,mtrlist b");
}

DbStatement TfrmQuerySrgdetail::getsqlcondition(bool period, bool source) const
{
    // pid stays Null when period is false, the box is off or the grid has no rows; no period
    // clause is added then.
    const Variant pid = period ? chosenperiod() : Variant::Null();
    if (source || querybysup) {
        // "1=1" lets every following condition, each starting with " and ", be appended unchanged.
        DbStatement s = QStringLiteral("1=1") + namecond(QStringLiteral("mname"), Edit1->text().trimmed())
                    + namecond(QStringLiteral("mtype"), Edit2->text().trimmed());
        if (!pid.IsNull())
            s += DbStatement(QStringLiteral(" and pid<=?"), {pid});
        if (source)
            s += codecondition(QStringLiteral("dbo.cflist.code"), c3);
        if (querybysup)
            s += codecondition(QStringLiteral("dbo.suplist.code"), c7);
        return s + codecondition(QStringLiteral("dbo.mtrlist.code"), c5);
    }
    // a.mid=b.fid is the join of the two tables; rows with zero quantity are dropped.
    DbStatement s = QStringLiteral("a.mid=b.fid and a.qty<>0") + namecond(QStringLiteral("b.mname"), Edit1->text().trimmed())
                + namecond(QStringLiteral("b.mtype"), Edit2->text().trimmed());
    // The snapshot of exactly the period chosen, not of every period before it.
    if (!pid.IsNull())
        s += DbStatement(QStringLiteral(" and a.pid=?"), {pid});
    return s + codecondition(QStringLiteral("b.code"), c5);
}

void TfrmQuerySrgdetail::Button1Click(QObject*)
{
    // The source box's state is passed directly; it is the same value querybycf holds.
    querysql = getSQLstr(CheckBox1->Checked(), c3.box->Checked());
    querycondition = getsqlcondition(CheckBox1->Checked(), c3.box->Checked());
    queryok = true;
    Close();
}

void TfrmQuerySrgdetail::loadcondition(const TIniFile& ini)
{
    const QString& s = m_section;
    CheckBox1->SetChecked(ini.ReadBool(s, QStringLiteral("bcheckcycle"), false));
    CheckBox1Click(CheckBox1);
    Edit1->setText(ini.ReadString(s, QStringLiteral("mname"), QString()));
    Edit2->setText(ini.ReadString(s, QStringLiteral("mtype"), QString()));
    // Keys and order match savecondition; the code keys default to empty.
    loadtree(ini, c7, "bsupchecked", "supname", "supid", QString());
    loadtree(ini, c3, "bcheckbreed", "mcf", "cfid", QString());
    loadtree(ini, c5, "bcheckbalance", "mbreed", "bid", QString());
    // The flags are recomputed from the restored boxes.
    querybycf = c3.box->Checked();
    querybysup = c7.box->Checked();
}

void TfrmQuerySrgdetail::savecondition(TIniFile& ini)
{
    const QString& s = m_section;
    ini.WriteBool(s, QStringLiteral("bcheckcycle"), CheckBox1->Checked());
    ini.WriteString(s, QStringLiteral("mname"), Edit1->text());
    ini.WriteString(s, QStringLiteral("mtype"), Edit2->text());
    savetree(ini, c7, "bsupchecked", "supname", "supid");
    savetree(ini, c3, "bcheckbreed", "mcf", "cfid");
    savetree(ini, c5, "bcheckbalance", "mbreed", "bid");
}

void TfrmQuerySrgdetail::clearcondition()
{
    CheckBox1->SetChecked(false);
    CheckBox1Click(CheckBox1);
    Edit1->clear();
    Edit2->clear();
    // Only the source and category boxes are reset here. treeclick on each unticked box disables
    // and empties its picker and code.
    for (TTreeCondition* c : {&c3, &c5}) {
        c->box->SetChecked(false);
        treeclick(*c);
    }
    querybycf = false;
}
