#pragma once
// Bill tests: an account set with bill categories, a number pool, a supplier, material
// categories of the three price models with a material each, and the stock-in bill form.
#include "master_support.h"

#include "app/DropDownPicker.h"
#include "app/ImBill.h"
#include "app/ImPicker.h"
#include "app/ReturnPicker.h"
#include "platform/db/Field.h"

class BillTest : public MasterTest {
protected:
    void SetUp() override
    {
        MasterTest::SetUp();
        SeedBills(QStringLiteral("acct"));
        systype = TSystype::local;
        imbilltype = 0;
        monthid = 11;
        spricedots = 2;
        dpricedots = 2;
    }

    // An overseas account set settling in 美元, which holds no other currency yet.
    void Overseas()
    {
        systype = TSystype::overseas;
        X(QStringLiteral("delete from currencyset"));
        X(QStringLiteral("insert into currencyset (cryname,tobalance,isbalance,visibled) values ('美元',1,1,1)"));
    }

    // Bill categories A (11) and B (12) with their number pool, a supplier, currencies (the set's
    // 人民币 settling at 2, and 美元 at 4), and material categories of the three price models with
    // a material each, in account set db.
    void SeedBills(const QString& db)
    {
        Exec(db, QStringLiteral("insert into billtype (typename,code,ibnum,ebnum) values ('A','11',1,1)"));
        Exec(db, QStringLiteral("insert into billtype (typename,code,ibnum,ebnum) values ('B','12',1,1)"));
        const QString logged = dbname;
        dbname = db;
        EXPECT_TRUE(dm->deletebilltypelist());
        EXPECT_TRUE(dm->createnewbilltypelist({QStringLiteral("11"), QStringLiteral("12")}));
        dbname = logged;
        Exec(db, QStringLiteral("update breedlist set bparent=1 where fid=1"));
        const char* cats[] = {
            "insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate,visibled) values (101,1,'000101',1,0,'钢材',0,0,10,1)",
            "insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate,visibled) values (102,1,'000102',1,0,'水泥',1,0,0,1)",
            "insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate,visibled) values (103,1,'000103',1,0,'木材',2,0,0,1)",
            "insert into mtrlist (FID,bID,code,mname,mtype,munit) values (7,101,'000101','圆钢','Φ12','吨')",
            "insert into mtrlist (FID,bID,code,mname,mtype,munit) values (8,102,'000102','水泥','P.O42.5','吨')",
            "insert into mtrlist (FID,bID,code,mname,mtype,munit) values (9,103,'000103','方木','100*100','方')",
            "insert into mpplist (mid,pprice) values (9,12.5)",
            "update suplist set bparent=1 where fid=1",
            "insert into suplist (fid,pfid,code,tlevel,bparent,prtname,visibled,expanded,ischecked) values (2,1,'000002',1,0,'华丰钢厂',1,0,0)",
            "update currencyset set tobalance=2 where cryname='人民币'",
            "insert into currencyset (cryname,tobalance,isbalance,visibled) values ('美元',4,0,1)",
        };
        for (const char* s : cats)
            Exec(db, QString::fromUtf8(s));
    }

    std::unique_ptr<Tfrmbasicimbill> OpenBill()
    {
        auto bill = std::make_unique<Tfrmbasicimbill>();
        apptest::showActive(bill.get());
        bill->newbill();
        return bill;
    }

    // Picks a bill category by its name in the category drop-down.
    static void PickType(Tfrmbasicbill& bill, const QString& name)
    {
        DialogScript::AnswerForm([name](TForm& f) {
            auto& p = dynamic_cast<Tfrmbilltypelistbox&>(f);
            p.CDSlist.Locate(QStringLiteral("typename"), Variant(name), {});
            p.DBGridGx1CellClick(nullptr);
            return mrOk;
        });
        bill.SpeedButton1Click();
    }
    // Picks a node of a tree drop-down by its name.
    static void PickNode(const QString& name)
    {
        DialogScript::AnswerForm([name](TForm& f) {
            auto& p = dynamic_cast<TfrmBasictreeshow&>(f);
            ClickNode(p.treelist, NodeNamed(p.treelist, name));
            return mrOk;
        });
    }
    // Fills the head: source 甲供, supplier 华丰钢厂, category A.
    static void FillHead(Tfrmbasicimbill& bill)
    {
        PickNode(QStringLiteral("甲供"));
        bill.SpeedButton2Click();
        PickNode(QStringLiteral("华丰钢厂"));
        bill.SpeedButton3Click();
        PickType(bill, QStringLiteral("A"));
    }
    // Appends a line of a material with a quantity and unit price, as typed.
    static void AddLine(Tfrmbasicimbill& bill, int mid, double qty, double sprice)
    {
        TClientDataSet& d = bill.CDSdetail;
        d.Append();
        d.FieldByName(QStringLiteral("mid"))->SetAsInteger(mid);
        d.FieldByName(QStringLiteral("qty"))->SetAsFloat(qty);
        d.FieldByName(QStringLiteral("sprice"))->SetAsFloat(sprice);
        d.Post();
    }
    // A new line of 圆钢 with the grid focused on a field's cell, as the clerk starts typing it.
    static TDBGridGx* StartLineAt(Tfrmbasicbill& bill, const char* field)
    {
        TClientDataSet& d = bill.CDSdetail;
        d.Append();
        d.FieldByName(QStringLiteral("mid"))->SetAsInteger(7);
        d.FieldByName(QStringLiteral("mname"))->SetAsString(QStringLiteral("圆钢"));
        TDBGridGx* grid = bill.DBGridGx1;
        QApplication::setActiveWindow(&bill);
        grid->setFocus();
        grid->SetSelectedIndex(ColumnOf(grid, field));
        QApplication::processEvents();
        return grid;
    }
    static TDBGridGx* StartLineAtQuantity(Tfrmbasicbill& bill) { return StartLineAt(bill, "qty"); }
    // The index of the grid's column of a field, -1 when it has none.
    static int ColumnOf(TDBGridGx* grid, const char* field)
    {
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == QLatin1String(field))
                return i;
        return -1;
    }
    static QString Num(TField* f) { return f->IsNull() ? QString() : QString::number(f->AsFloat()); }

    // On the return line the picker gave the bill (what is left of the returned line): its
    // amount, then 1 of its quantity given back and the amount of that; the bill saved and
    // audited, both of which must go through.
    template <class Bill>
    void GiveBackOne(Bill& bill, QStringList& amounts)
    {
        TClientDataSet& d = bill.CDSdetail;
        amounts << Num(d.FieldByName(QStringLiteral("dprice")));
        d.Edit();
        d.FieldByName(QStringLiteral("qty"))->SetAsFloat(-1);
        d.Post();
        amounts << Num(d.FieldByName(QStringLiteral("dprice")));
        SaveAndPost(bill);
    }
    // The bill saved and audited, both of which must go through.
    template <class Bill>
    void SaveAndPost(Bill& bill)
    {
        DialogScript::ClearLog();
        bill.acSaveExecute();
        bill.acAuditingExecute();
        EXPECT_EQ(Texts(), (QStringList{QStringLiteral("哈哈，保存成功！"), QStringLiteral("数据记帐成功！")}));
    }
    // The one line the stock-in return picker of the bill offers under a category, chosen and
    // posted into the bill.
    static void ReturnPicked(Tfrmbasicimbill& bill, const QString& category)
    {
        DialogScript::AnswerForm([&](TForm& f) {
            auto& p = dynamic_cast<Tfrmimdetail_R&>(f);
            ClickNode(p.TreeView1, NodeNamed(p.TreeView1, category));
            EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 1);
            p.choose()->Click();
            return mrNone;
        });
        bill.btlistaddClick();
        bill.CDSdetail.Post();
    }
};
