// The tree-table model over a real tree table: lazy loads into a tree view, edits in memory,
// and saves in one transaction (keys past 999 included).
#include "dmfixture.h"
#include "rsnodeprocess.h"
#include "platform/db/sqlite/testfs/TestFiles.h"

#include <QTreeWidget>

namespace rsnodes_test {

// Each test gets a fresh database "acc" holding dptlist and the unit tables. A TRSNodes is bound
// to a tree view and to dptlist, and rows are inserted straight into the table before the model
// reads them.
class RSNodesTest : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        CreateDatabase(QStringLiteral("acc"));
        Run(QStringLiteral("Use acc"));
        // fid is the key and pfid the parent's fid. bparent marks a node with children, and
        // visibled defaults to 1, which the visible-only loads filter on.
        Run(QStringLiteral("CREATE TABLE [dbo].[dptlist] ([fid] [int] NOT NULL CONSTRAINT [PK_dptlist] PRIMARY KEY CLUSTERED ,"
                           "[pfid] [int] NOT NULL ,[code] [varchar] (50) NOT NULL ,[tlevel] [int] NOT NULL ,"
                           "[bparent] [bit] NOT NULL ,[prtname] [nvarchar] (50) NOT NULL ,[prtcode] [nvarchar] (50) NULL ,"
                           "[remark] [nvarchar] (100) NULL ,[visibled] [bit] NULL DEFAULT (1) ,[expanded] [bit] NULL ,"
                           "[ischecked] [bit] NULL ) ON [PRIMARY]"));
        // The tables that name receiving units, which a deletion asks first.
        for (const char* t : {"ebmaster", "cyldptlist", "cyldetaillist", "precyldptlist", "precyldetaillist"})
            Run(QStringLiteral("CREATE TABLE [dbo].[%1] ([fid] [int] NULL ,[dptid] [int] NULL ) ON [PRIMARY]")
                    .arg(QString::fromLatin1(t)));
        dbname = QStringLiteral("acc");
        tree = std::make_unique<TTreeView>();
        nodes = std::make_unique<TRSNodes>(tree.get(), QStringLiteral("dptlist"));
    }
    void TearDown() override
    {
        // The model is released before the tree view it was constructed with.
        nodes.reset();
        tree.reset();
        DMTest::TearDown();
    }

    // Inserts a row directly, bypassing the model. remark is always empty and expanded always 0.
    void Row(int fid, int pfid, const char* code, int level, bool parent, const char* name, bool visible = true,
             const char* prtcode = "")
    {
        Run(QStringLiteral("insert into dptlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,visibled,expanded) "
                           "values (%1,%2,'%3',%4,%5,'%6','%7','',%8,0)")
                .arg(fid).arg(pfid).arg(QString::fromLatin1(code)).arg(level).arg(parent ? 1 : 0)
                .arg(QString::fromUtf8(name), QString::fromUtf8(prtcode)).arg(visible ? 1 : 0));
    }

    // A tree whose keys pass 999: node 100 and node 1000 are siblings, so the code of 1000
    // begins with the code of 100.
    void Wide()
    {
        Row(1, 0, "000", 0, true, "全部");
        Row(2, 1, "000002", 1, true, "一队");
        Row(3, 2, "000002003", 2, false, "一班");
        Row(100, 1, "000100", 1, true, "百");
        Row(101, 100, "000100101", 2, false, "百一");
        // Node 1000 is hidden, so the visible-only loads skip it and, with it, its child 1001.
        Row(1000, 1, "0001000", 1, true, "千", false);
        Row(1001, 1000, "00010001001", 2, false, "千一");
    }

    // Each row comes back as its columns joined by "|", with bit columns as True or False, for
    // example "1|0|000|True|全部".
    QStringList Table() { return Rows(QStringLiteral("select fid, pfid, code, bparent, prtname from dptlist order by fid")); }
    QStringList Keys() { return Rows(QStringLiteral("select fid from dptlist order by fid")); }

    // A linear search over the records loaded so far. A node whose record was never loaded, or was
    // deleted, gives nullptr.
    TTreeNode* NodeOf(int fid)
    {
        for (int i = 0; i < nodes->count(); ++i)
            if (nodes->item(i)->fid == fid)
                return nodes->item(i)->ftreenode;
        return nullptr;
    }

    // Builds an unsaved record for addrsnode. bparent is left at its default, and addrsnode sets
    // the images shown in the assertions.
    Trsnode* NewNode(int fid, int pfid, const QString& code, int level, const QString& name)
    {
        auto* r = new Trsnode(QStringLiteral("dptlist"));
        r->fid = fid;
        r->Pfid = pfid;
        r->code = code;
        r->tlevel = level;
        r->prtname = name;
        r->visibled = true;
        return r;
    }

    std::unique_ptr<TTreeView> tree;
    std::unique_ptr<TRSNodes> nodes;
};

} // namespace rsnodes_test
using namespace rsnodes_test;

TEST_F(RSNodesTest, EmptyTableShowsNothing)
{
    // With no rows there is no root. Selecting any key fails, and saving succeeds with nothing to
    // send.
    EXPECT_EQ(nodes->showboot(), nullptr);
    EXPECT_EQ(tree->Items()->Count(), 0);
    EXPECT_FALSE(nodes->setselectnode(1));
    EXPECT_TRUE(nodes->saversnode());
}

TEST_F(RSNodesTest, LoadsLazilyAndWholeSubtrees)
{
    Wide();
    // A second top-level row with pfid 0. showboot puts only the first top-level row into the
    // tree.
    Row(5, 0, "005", 0, false, "第二个顶层");
    TTreeNode* root = nodes->showboot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree->Items()->Count(), 1);   // only the first top-level row
    EXPECT_EQ(root->Text(), QStringLiteral("全部"));
    EXPECT_EQ(root->ImageIndex(), 1);

    // Loads the root's direct children with one query on Pfid='1' and sets bexpend. The repeat
    // call below sends no statement.
    nodes->showrschild(root);
    EXPECT_EQ(root->Count(), 3);
    EXPECT_TRUE(TRSNodes::recordof(root)->bexpend);
    EXPECT_TRUE(Statements().last().contains(QStringLiteral("Pfid='1'")));
    const int loads = int(Statements().size());
    nodes->showrschild(root);                // loaded once
    EXPECT_EQ(Statements().size(), loads);
    TTreeNode* leaf = NodeOf(3);
    EXPECT_EQ(leaf, nullptr);
    nodes->showrschild(NodeOf(2));
    leaf = NodeOf(3);
    ASSERT_NE(leaf, nullptr);
    // A leaf's query returns no children, so bexpend stays false and the next call queries again.
    // A leaf shows image 0 and a parent image 1.
    nodes->showrschild(leaf);                // no children: asked again next time
    EXPECT_FALSE(TRSNodes::recordof(leaf)->bexpend);
    EXPECT_EQ(leaf->ImageIndex(), 0);

    // Whole tree; with no selection the tree is reloaded from its root first.
    nodes->showrschildren(nullptr);
    EXPECT_EQ(tree->Items()->Count(), 7);
    EXPECT_EQ(nodes->count(), 7);
    EXPECT_TRUE(tree->Items()->GetFirstNode()->Expanded());

    // Visible rows only: node 1000 is hidden, so its child does not load either.
    nodes->showrschildrenvisibled(nullptr);
    EXPECT_EQ(tree->Items()->Count(), 5);
    EXPECT_EQ(NodeOf(1000), nullptr);

    // Selection by key and the selected images.
    nodes->showrschildren(nullptr);
    ASSERT_TRUE(nodes->setselectnode(1000));
    EXPECT_EQ(tree->Selected(), NodeOf(1000));
    EXPECT_FALSE(nodes->setselectnode(4711));
    // Selected images as asserted: 3 for a visible parent, 5 for a hidden parent, 2 for a visible
    // leaf, and 4 for a hidden leaf further down.
    struct Case { int fid; int selected; };
    for (const Case& c : {Case{2, 3}, Case{1000, 5}, Case{3, 2}}) {
        nodes->onTreeViewChange(tree.get(), NodeOf(c.fid));
        EXPECT_EQ(NodeOf(c.fid)->SelectedIndex(), c.selected) << c.fid;
    }
    // Only the table changes. With a node selected, showrschildren keeps the loaded records, so
    // record 3 still holds visibled true until showboot rebuilds.
    Run(QStringLiteral("update dptlist set visibled=0 where fid=3"));
    nodes->showrschildren(nullptr);   // a node is selected: nothing is reloaded
    EXPECT_TRUE(TRSNodes::recordof(NodeOf(3))->visibled);
    nodes->showboot();
    nodes->showrschildren(nullptr);
    nodes->onTreeViewChange(tree.get(), NodeOf(3));
    EXPECT_EQ(NodeOf(3)->SelectedIndex(), 4);
}

TEST_F(RSNodesTest, DoubleClickLoadsTheSelectedNode)
{
    Wide();
    TTreeNode* root = nodes->showboot();
    // With no selected node, the double click loads nothing.
    nodes->onTreeViewDbClick(tree.get());    // nothing selected: nothing happens
    EXPECT_EQ(root->Count(), 0);
    tree->SetSelected(root);
    // The visible-only variant loads the root's children except hidden node 1000: 3 minus 1 gives
    // 2.
    nodes->onTreeViewDbClickvisibled(tree.get());
    EXPECT_EQ(root->Count(), 2);
    EXPECT_TRUE(root->Expanded());
}

TEST_F(RSNodesTest, AddRenameDeleteSaveInOneTransaction)
{
    Wide();
    nodes->showrschildren(nullptr);
    // Clears the recorded statements so Statements() holds only what the save sends.
    sqls.clear();

    // Add under node 2 (which has children already), with a key past 999.
    TTreeNode* added = nodes->addrsnode(NodeOf(2), NewNode(1002, 2, QStringLiteral("0000021002"), 2, QStringLiteral("新班")));
    EXPECT_EQ(added->Parent(), NodeOf(2));
    EXPECT_EQ(added->ImageIndex(), 0);
    EXPECT_EQ(added->SelectedIndex(), 2);
    EXPECT_EQ(NodeOf(2)->ImageIndex(), 1);
    EXPECT_EQ(TRSNodes::recordof(NodeOf(2))->rnstate, rnchanged);
    // Rename node 3.
    Trsnode* three = TRSNodes::recordof(NodeOf(3));
    three->prtname = QStringLiteral("改名");
    three->prtcode = QStringLiteral("B1");
    // Edited fields are sent only when the caller sets rnstate to rnchanged. The update statement
    // below carries the new name and prtcode.
    three->rnstate = rnchanged;
    // Delete node 100: its subtree goes, its sibling 1000 (code "0001000") stays.
    nodes->deletersnode(NodeOf(100));
    EXPECT_EQ(NodeOf(101), nullptr);

    // One save sends the insert, the update and the delete, then marks every record rnsaved.
    ASSERT_TRUE(nodes->saversnode());
    EXPECT_EQ(Table(), (QStringList{"1|0|000|True|全部", "2|1|000002|True|一队", "3|2|000002003|False|改名",
                                    "1000|1|0001000|True|千", "1001|1000|00010001001|False|千一",
                                    "1002|2|0000021002|False|新班"}));
    EXPECT_TRUE(Statements().contains(
        QStringLiteral("insert into  dptlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,visibled,expanded,"
                       "ischecked) values ('1002','2','0000021002','2',0,'新班','','',1,0,0)")));
    EXPECT_TRUE(Statements().contains(
        QStringLiteral("update dptlist set code='000002003',tlevel='2',bparent=0,prtname='改名',prtcode='B1',"
                       "remark='',visibled=1,expanded=0,ischecked=0 where fid='3'")));
    EXPECT_TRUE(Statements().contains(QStringLiteral("delete dptlist where fid in (100,101)")));
    for (int i = 0; i < nodes->count(); ++i)
        EXPECT_EQ(nodes->item(i)->rnstate, rnsaved);
    EXPECT_FALSE(nodes->setselectnode(100));   // the deleted record is gone
    // Saving does not touch the tree node's caption. The old name stays until the form changes it.
    EXPECT_EQ(three->ftreenode->Text(), QStringLiteral("一班"));   // the text is the form's business
    EXPECT_TRUE(messages.isEmpty());

    // Nothing left to send.
    sqls.clear();
    // Every record is rnsaved, so a second save sends no statement at all.
    ASSERT_TRUE(nodes->saversnode());
    EXPECT_TRUE(Statements().isEmpty());
}

TEST_F(RSNodesTest, FailingStatementRollsBackEverythingAndKeepsStates)
{
    Wide();
    nodes->showrschildren(nullptr);
    nodes->deletersnode(NodeOf(1000));
    // A duplicate key: the insert fails after the delete ran.
    nodes->addrsnode(NodeOf(2), NewNode(3, 2, QStringLiteral("000002003"), 2, QStringLiteral("重")));
    const QStringList before = Table();
    sqls.clear();
    // The save fails and is rolled back. The table matches its state from before, and exactly one
    // message is shown, quoting the failing insert.
    EXPECT_FALSE(dpxtest::shown(nodes->saversnode()));
    EXPECT_EQ(Table(), before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("数据数据出错：")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("insert into  dptlist")));
    EXPECT_TRUE(Statements().contains(QStringLiteral("delete dptlist where fid in (1000,1001)")));

    // Saving again re-sends the same statements; with the key mended it succeeds.
    for (int i = 0; i < nodes->count(); ++i)
        if (nodes->item(i)->rnstate == rnnew)
            nodes->item(i)->fid = 1003;
    EXPECT_TRUE(nodes->saversnode());
    EXPECT_EQ(Keys(), (QStringList{"1", "2", "3", "100", "101", "1003"}));
}

TEST_F(RSNodesTest, NodesNeverSavedSendNothing)
{
    Wide();
    nodes->showrschildren(nullptr);
    // A new node with a new child, both deleted before any save.
    TTreeNode* x = nodes->addrsnode(NodeOf(2), NewNode(2000, 2, QStringLiteral("0000022000"), 2, QStringLiteral("X")));
    nodes->addrsnode(x, NewNode(2001, 2000, QStringLiteral("00000220002001"), 3, QStringLiteral("Y")));
    const int records = nodes->count();
    nodes->deletersnode(x);
    EXPECT_EQ(nodes->count(), records - 2);
    sqls.clear();
    // Records never saved produce no insert or delete. Other statements may still be sent.
    ASSERT_TRUE(nodes->saversnode());
    for (const QString& s : Statements()) {
        EXPECT_FALSE(s.startsWith(QStringLiteral("delete")) || s.startsWith(QStringLiteral("insert"))) << s.toStdString();
    }
    EXPECT_EQ(Keys(), (QStringList{"1", "2", "3", "100", "101", "1000", "1001"}));
}

TEST_F(RSNodesTest, DeletingANodeTakesItsLoadedSubtree)
{
    Wide();
    nodes->showrschildren(nullptr);
    // New and renamed records below a saved node that is then deleted: no orphans, no
    // updates of rows that are gone.
    nodes->addrsnode(NodeOf(101), NewNode(3000, 101, QStringLiteral("0001001013000"), 3, QStringLiteral("孙")));
    TRSNodes::recordof(NodeOf(101))->prtname = QStringLiteral("改");
    nodes->deletersnode(NodeOf(100));
    sqls.clear();
    // The only write is the delete of 100 and 101. The new record and the edit are dropped with
    // it.
    ASSERT_TRUE(nodes->saversnode());
    EXPECT_EQ(Keys(), (QStringList{"1", "2", "3", "1000", "1001"}));
    QStringList writes;
    for (const QString& s : Statements())
        if (!s.startsWith(QStringLiteral("select")))
            writes << s;
    EXPECT_EQ(writes, QStringList{QStringLiteral("delete dptlist where fid in (100,101)")});
}

TEST_F(RSNodesTest, DeletingTheOnlyChildMakesTheParentALeaf)
{
    Wide();
    nodes->showrschildren(nullptr);
    // Removing node 2's only child turns node 2 into a leaf: images 0 and 2, and bparent False
    // once saved.
    nodes->deletersnode(NodeOf(3));
    EXPECT_EQ(NodeOf(2)->ImageIndex(), 0);
    EXPECT_EQ(NodeOf(2)->SelectedIndex(), 2);
    ASSERT_TRUE(nodes->saversnode());
    EXPECT_EQ(Rows(QStringLiteral("select bparent from dptlist where fid=2")), QStringList{"False"});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from dptlist where fid=3")), QStringList{"0"});
    // A deeper stored subtree goes even when it was never loaded.
    Row(4, 2, "000002004", 2, true, "新");
    Row(5, 4, "000002004005", 3, false, "更新");
    nodes->showboot();
    nodes->showrschild(NodeOf(1));
    nodes->deletersnode(NodeOf(2));
    ASSERT_TRUE(nodes->saversnode());
    // Keys 2, 4 and 5 are all gone, so the delete reached stored descendants that were never
    // loaded.
    EXPECT_EQ(Keys(), (QStringList{"1", "100", "101", "1000", "1001"}));
}

TEST_F(RSNodesTest, MovingALeafIsADeleteAndAnAddInOneSave)
{
    Wide();
    nodes->showrschildren(nullptr);
    // Leaf 3 leaves node 2 (which becomes a leaf) for node 1000, keeping its key.
    nodes->deletersnode(NodeOf(3));
    nodes->addrsnode(NodeOf(1000), NewNode(3, 1000, QStringLiteral("0001000003"), 2, QStringLiteral("一班")));
    sqls.clear();
    ASSERT_TRUE(nodes->saversnode());
    EXPECT_EQ(Table(), (QStringList{"1|0|000|True|全部", "2|1|000002|False|一队", "3|1000|0001000003|False|一班",
                                    "100|1|000100|True|百", "101|100|000100101|False|百一",
                                    "1000|1|0001000|True|千", "1001|1000|00010001001|False|千一"}));
    // Selection finds key 3 under its new parent 1000.
    ASSERT_TRUE(nodes->setselectnode(3));
    EXPECT_EQ(tree->Selected()->Parent(), NodeOf(1000));
    // A later failure of the same save would have left the leaf where it was.
    nodes->deletersnode(NodeOf(3));
    nodes->addrsnode(NodeOf(2), NewNode(3, 2, QStringLiteral("000002003"), 2, QStringLiteral("一班")));
    // Key 1 already exists, so this save fails. The leaf's pfid stays 1000, showing the delete and
    // both adds were undone together.
    nodes->addrsnode(NodeOf(2), NewNode(1, 2, QStringLiteral("000002001"), 2, QStringLiteral("重复")));
    EXPECT_FALSE(nodes->saversnode());
    EXPECT_EQ(Rows(QStringLiteral("select pfid from dptlist where fid=3")), QStringList{"1000"});
}

TEST_F(RSNodesTest, ASaveWhoseCommitMayNotBeOnDiskSaysSoAndKeepsNothingToSendAgain)
{
    // Skipped on a server, since the hook below fails syncs of the embedded engine's log file.
    if (dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine's own log";
    Wide();
    nodes->showrschildren(nullptr);
    nodes->addrsnode(NodeOf(2), NewNode(2000, 2, QStringLiteral("0000022000"), 2, QStringLiteral("新")));
    TRSNodes::recordof(NodeOf(3))->prtname = QStringLiteral("改");
    TRSNodes::recordof(NodeOf(3))->rnstate = rnchanged;
    nodes->deletersnode(NodeOf(1000));
    int failing = 1;
    // Fails the first sync of the database's write-ahead log and lets later syncs through. failing
    // reaching 0 shows that sync was attempted.
    sqlitedb::FailLogSyncs([&failing](const std::string& path) {
        return path.find("acc_data.mdf-wal") != std::string::npos && failing-- > 0;
    });
    // The commit's durability is unknown, so the outcome is NotKnown with a reason, and no message
    // box is shown.
    const UnitOutcome saved = nodes->saversnode();
    // Removes the hook before the checks, so the reads and the second save sync normally.
    sqlitedb::FailLogSyncs({});
    EXPECT_EQ(failing, 0) << "the table's log was not synced";
    EXPECT_EQ(saved.kind, UnitOutcome::NotKnown);
    EXPECT_TRUE(saved.reason.contains(QStringLiteral("无法确定是否已保存"))) << saved.reason.toStdString();
    EXPECT_TRUE(messages.isEmpty());
    // The rows are in the table: every record matches its row, and a second save sends nothing.
    EXPECT_EQ(Keys(), (QStringList{"1", "2", "3", "100", "101", "2000"}));
    EXPECT_EQ(Rows(QStringLiteral("select prtname from dptlist where fid=3")), QStringList{QStringLiteral("改")});
    // Even with an unknown outcome, every record is marked rnsaved. That matches the rows now in
    // the table, so nothing is sent twice.
    for (int i = 0; i < nodes->count(); ++i)
        EXPECT_EQ(nodes->item(i)->rnstate, rnsaved) << nodes->item(i)->fid;
    sqls.clear();
    EXPECT_TRUE(nodes->saversnode());
    EXPECT_TRUE(Statements().isEmpty()) << Statements().join(u'\n').toStdString();
}
