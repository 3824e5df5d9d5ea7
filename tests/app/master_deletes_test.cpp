// Deleting master data through its forms on a real account set: what the books still name is
// refused when "删除" is chosen, with the place it is used, and the row stays in the form and in
// the table; a bill that names it between the deletion and "保存" (another workstation's) makes
// the save refuse it. A category keeps its price model and its kind while its materials hold
// stock.
#include "app/BaseListEdit.h"
#include "app/CategoryTreeEdit.h"
#include "app/ImPicker.h"
#include "app/TreeEdit.h"
#include "master_support.h"

#include "platform/db/Field.h"

// The fixture adds a category and two materials to the account set. Only one of them is named by
// the books: by a posted stock-in line and by a stock row.
class MasterDeletes : public MasterTest {
protected:
    void SetUp() override
    {
        MasterTest::SetUp();
        // 盘圆 of category 圆钢 received and in stock; 圆钢 the material named by nothing.
        X(QStringLiteral("insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate) values (101,1,'000101',1,0,'圆钢',0,0,0)"));
        // Set on the root now that category 101 hangs under it through pfid 1.
        X(QStringLiteral("update breedlist set bparent=1 where fid=1"));
        X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit) values (7,101,'000101','盘圆','Φ6.5','吨')"));
        // Material 8 shares category 101 with 7, but no bill or stock row names it, so it can be
        // deleted.
        X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit) values (8,101,'000101','圆钢','Φ12','吨')"));
        // RK001 is posted (brecorded 1) in period 0 and takes 3 t of material 7 at 4080, an amount
        // of 12240. The stock row matches that, so 7 is named by both an 入库单明细 line and 库存.
        X(QStringLiteral("insert into ibmaster (fid,pid,billnum,bdate,brecorded) values (1,0,'RK001','2024-03-05',1)"));
        X(QStringLiteral("insert into ibdetail (iid,mid,qty,sprice,dprice) values (1,7,3,4080,12240)"));
        X(QStringLiteral("insert into msrglist (mid,qty,cost) values (7,3,12240)"));
        DialogScript::ClearLog();
    }
    // Clicks the widget the toolbar made for the action, so the action fires as it does for a
    // user.
    static void Click(QToolBar* bar, QAction* a) { QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton); }
};

TEST_F(MasterDeletes, TheMaterialListKeepsAMaterialTheBooksHold)
{
    Tfrmimdetail p;
    apptest::showActive(&p);
    ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("圆钢")));
    // Selecting category 圆钢 lists its two materials, 7 and 8.
    ASSERT_EQ(p.cdsbaseinfo.RecordCount(), 2);
    ASSERT_TRUE(p.cdsbaseinfo.Locate(QStringLiteral("fid"), Variant(7), {}));
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    Click(p.ToolBar2, p.sbdelete);
    // The first text is the confirmation answered with mrYes. The second is the refusal, which
    // lists every place that names material 7.
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("别急，删除它若以前对操作过的票据咋办，真要删除?"),
                                    QStringLiteral("材料“盘圆”已用于入库单明细、库存，不能删除！")}));
    EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 2);
    // A refused deletion leaves no pending change, so a later save cannot remove the row.
    EXPECT_EQ(p.cdsbaseinfo.ChangeCount(), 0);
    EXPECT_EQ(p.cdsbaseinfo.FieldByName(QStringLiteral("mname"))->AsString(), QStringLiteral("盘圆"));

    // One that nothing names goes.
    ASSERT_TRUE(p.cdsbaseinfo.Locate(QStringLiteral("fid"), Variant(8), {}));
    DialogScript::Answer(mrYes);
    Click(p.ToolBar2, p.sbdelete);
    DialogScript::ClearLog();
    Click(p.ToolBar2, p.sbsave);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("保存成功啊！")});
    // Material 8's deletion is pending until the save, which removes it from mrtlist; 7 remains.
    EXPECT_EQ(Q(QStringLiteral("select fid from mtrlist order by fid")), QStringList{QStringLiteral("7")});
}

// Between "删除" and "保存" another workstation saves a bill that names the row: the save refuses
// the deletion with the reason alone, and the row stays in its table.
TEST_F(MasterDeletes, TheSaveRefusesWhatABillNamedSinceTheDeletion)
{
    {
        Tfrmimdetail p;
        apptest::showActive(&p);
        ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("圆钢")));
        ASSERT_TRUE(p.cdsbaseinfo.Locate(QStringLiteral("fid"), Variant(8), {}));
        DialogScript::Answer(mrYes);
        Click(p.ToolBar2, p.sbdelete);
        // The deletion of material 8 is now pending in the dataset only.
        ASSERT_EQ(p.cdsbaseinfo.ChangeCount(), 1);
        // Stands for a bill saved from another workstation: a line naming material 8 appears
        // before the save.
        X(QStringLiteral("insert into ibdetail (iid,mid,qty) values (1,8,1)"));
        DialogScript::ClearLog();
        Click(p.ToolBar2, p.sbsave);
        // The save asks no confirmation and gives only the reason; both rows stay in the table.
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("材料“圆钢”已用于入库单明细，不能删除！")});
        EXPECT_EQ(Q(QStringLiteral("select fid from mtrlist order by fid")), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    }
    {
        X(QStringLiteral("insert into emylist (emyname,tel,remark,visibled) values ('张三','','',1)"));
        X(QStringLiteral("insert into emylist (emyname,tel,remark,visibled) values ('李四','','',1)"));
        const QStringList keys = Q(QStringLiteral("select fid from emylist order by fid"));
        // The first employee's key becomes the stock-in bill's ckid, so only 张三 is named.
        X(QStringLiteral("update ibmaster set ckid=%1 where fid=1").arg(keys.value(0)));
        Tfrmemployeelist f;
        f.show();
        QApplication::processEvents();
        ASSERT_TRUE(f.CDSbaseinfo.Locate(QStringLiteral("emyname"), Variant(QStringLiteral("张三"))));
        DialogScript::ClearLog();
        // The employee form's confirmation is answered with mrOk, not mrYes.
        DialogScript::Answer(mrOk);
        Click(f.ToolBar1, f.acDelete);
        EXPECT_EQ(Texts(), (QStringList{QStringLiteral("真的要删除吗"), QStringLiteral("往来人员“张三”已用于入库单，不能删除！")}));
        EXPECT_EQ(f.CDSbaseinfo.RecordCount(), 2);
        EXPECT_EQ(f.CDSbaseinfo.ChangeCount(), 0);

        ASSERT_TRUE(f.CDSbaseinfo.Locate(QStringLiteral("emyname"), Variant(QStringLiteral("李四"))));
        DialogScript::Answer(mrOk);
        Click(f.ToolBar1, f.acDelete);
        ASSERT_EQ(f.CDSbaseinfo.ChangeCount(), 1);
        // An outbound bill naming 李四 through rcid appears while that deletion is pending.
        X(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,rcid) values (1,0,'2024-03-06',0,0,'CK001',%1)")
              .arg(keys.value(1)));
        DialogScript::ClearLog();
        Click(f.ToolBar1, f.acSave);
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("往来人员“李四”已用于出库单，不能删除！")});
        EXPECT_EQ(Q(QStringLiteral("select emyname from emylist order by fid")), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    }
}

TEST_F(MasterDeletes, TheTreeEditorsKeepAnItemTheBooksHold)
{
    X(QStringLiteral("insert into dptlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,visibled,expanded,ischecked) "
                     "values (2,1,'000002',1,0,'一工区','','',1,0,0)"));
    X(QStringLiteral("insert into dptlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,visibled,expanded,ischecked) "
                     "values (3,1,'000003',1,0,'二工区','','',1,0,0)"));
    X(QStringLiteral("update dptlist set bparent=1 where fid=1"));
    // The bill is not posted (brecorded 0), yet naming 一工区 through dptid is enough to refuse the
    // deletion.
    X(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,brecorded) values (1,0,'2024-03-06',2,0,'CK001',0)"));
    Tfrmdptlist f;
    f.show();
    QApplication::processEvents();
    ClickNode(f.TreeView1, NodeNamed(f.TreeView1, QStringLiteral("一工区")));
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    QTest::mouseClick(f.del, Qt::LeftButton);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("慢点，真的要删除,就不怕影响报表的完整性?"),
                                    QStringLiteral("领用单位“一工区”已用于出库单，不能删除！")}));
    EXPECT_NE(NodeNamed(f.TreeView1, QStringLiteral("一工区")), nullptr);

    // Deleted in the tree, then named by a bill before the save.
    ClickNode(f.TreeView1, NodeNamed(f.TreeView1, QStringLiteral("二工区")));
    DialogScript::Answer(mrYes);
    QTest::mouseClick(f.del, Qt::LeftButton);
    // The tree drops the node at once; the table row goes only at the save.
    EXPECT_EQ(NodeNamed(f.TreeView1, QStringLiteral("二工区")), nullptr);
    // The bill now names the department whose deletion is pending.
    X(QStringLiteral("update ebmaster set dptid=3 where fid=1"));
    DialogScript::ClearLog();
    // Button1 saves the tree. The refusal keeps all three department rows.
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("领用单位“二工区”已用于出库单，不能删除！")});
    EXPECT_EQ(Q(QStringLiteral("select fid from dptlist order by fid")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(MasterDeletes, ACategoryKeepsItsMaterialsItsPriceModelAndItsKindUnderStock)
{
    Tfrmbreedset f;
    f.show();
    QApplication::processEvents();
    ClickNode(f.TreeView1, NodeNamed(f.TreeView1, QStringLiteral("圆钢")));
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    QTest::mouseClick(f.del, Qt::LeftButton);
    // The category's own deletion is refused by naming the material under it that is in use, 盘圆;
    // 圆钢 (material 8) is named by nothing.
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("慢点，真的要删除,就不怕影响报表的完整性?"),
                                    QStringLiteral("材料分类“圆钢”下的材料“盘圆”已用于入库单明细、库存，不能删除！")}));
    TTreeNode* node = NodeNamed(f.TreeView1, QStringLiteral("圆钢"));
    ASSERT_NE(node, nullptr);

    // Batches to moving average, or ordinary to turnover materials, with 3 t in stock: the dialog
    // refuses and stays open.
    const struct {
        const char* change;
        TRadioGroup* Tfrmbreedset_M::*group;
        int TbreedNode::*column;
        const char* stored;
        const char* told;
    } cases[] = {
        {"price model", &Tfrmbreedset_M::RadioGroup1, &TbreedNode::pricemodal, "pricemodal",
         "，不能改变计价方式：已有的库存要按原计价方式发完，票据要先记帐或删除！"},
        {"kind", &Tfrmbreedset_M::RadioGroup2, &TbreedNode::breedtype, "breedtype",
         "，不能改变材料种类：已有的库存、周转材料记录和本期已记帐的票据要按原种类处理，未记帐的票据要先记帐或删除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The editor as it opens on what is stored.
        Tfrmbreedset g;
        g.show();
        QApplication::processEvents();
        node = NodeNamed(g.TreeView1, QStringLiteral("圆钢"));
        ASSERT_NE(node, nullptr);
        ClickNode(g.TreeView1, node);
        const auto refusal = [&c](const char* stock) {
            return QStringLiteral("材料分类“圆钢”的材料“盘圆”尚有库存%1吨").arg(QString::fromLatin1(stock)) + QString::fromUtf8(c.told);
        };
        // Restores 3 t at 12240, since the previous case ended with 2 t in stock.
        X(QStringLiteral("update msrglist set qty=3,cost=12240 where mid=7"));
        // Runs when the edit button opens the category dialog. The stored value 0 is shown;
        // choosing 1 and pressing OK gives the stock refusal with the dialog still visible.
        // Button2 then closes it.
        DialogScript::AnswerForm([&c, &refusal](TForm& form) {
            auto& d = dynamic_cast<Tfrmbreedset_M&>(form);
            EXPECT_EQ((d.*c.group)->ItemIndex(), 0);
            (d.*c.group)->SetItemIndex(1);
            DialogScript::ClearLog();
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            EXPECT_EQ(DialogScript::Texts(), QStringList{refusal("3")});
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.Button2, Qt::LeftButton);
            return mrCancel;
        });
        QTest::mouseClick(g.edit, Qt::LeftButton);
        // The cancelled dialog left the node's value at 0.
        EXPECT_EQ(TbreedNodes::breedof(node)->*c.column, 0);

        // With the stock gone (and its bill posted in a closed period) the dialog takes the
        // change; stock received before "保存" refuses it there.
        X(QStringLiteral("update msrglist set qty=0,cost=0 where mid=7"));
        X(QStringLiteral("update ibmaster set pid=-1 where fid=1"));
        DialogScript::AnswerForm([&c](TForm& form) {
            auto& d = dynamic_cast<Tfrmbreedset_M&>(form);
            (d.*c.group)->SetItemIndex(1);
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            return mrNone;
        });
        QTest::mouseClick(g.edit, Qt::LeftButton);
        // The dialog accepted the change, which is now held only in the tree node.
        EXPECT_EQ(TbreedNodes::breedof(node)->*c.column, 1);
        // 2 t at 4080 each, received before the save.
        X(QStringLiteral("update msrglist set qty=2,cost=8160 where mid=7"));
        DialogScript::ClearLog();
        QTest::mouseClick(g.Button1, Qt::LeftButton);
        EXPECT_EQ(Texts(), QStringList{refusal("2")});
        // The refused save leaves the stored column at 0.
        EXPECT_EQ(Q(QStringLiteral("select %1 from breedlist where fid=101").arg(QLatin1String(c.stored))),
                  QStringList{QStringLiteral("0")});
        // Puts the bill back in period 0, so the next case starts from the same books.
        X(QStringLiteral("update ibmaster set pid=0 where fid=1"));
    }
}
