// The stock-in bill through its form: the state machine, the numbering from the pool, and a
// bill saved, audited, reversed and deleted.
#include "bill_support.h"
#include "app/CloseAccountForm.h"
#include "testmain/testclock.h"

namespace {

// The form's state as one line: panel 7, the ten toolbar buttons, the line buttons, whether
// the data are read-only, the audit button's caption.
QString Snapshot(Tfrmbasicimbill& b)
{
    QString buttons;
    for (QAction* a : {b.acInsert, b.acEdit, b.acCancel, b.acDelete, b.acSave, b.acAuditing, b.acPrint, b.sbprior,
                       b.sbnext, b.acExit})
        buttons += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return QStringLiteral("%1 %2 %3%4 %5 %6")
        .arg(b.StatusBar1->PanelText(7), buttons)
        .arg(b.btlistadd->isEnabled() ? 1 : 0)
        .arg(b.btlistdel->isEnabled() ? 1 : 0)
        .arg(b.dataReadOnly() ? QStringLiteral("ro") : QStringLiteral("rw"), b.acAuditing->text());
}

// Dates the bill's head on a day of 2024, as the clerk picks it.
void Dated(Tfrmbasicimbill& b, int month, int day)
{
    if (b.cdsmaster.State() == dsBrowse)
        b.cdsmaster.Edit();
    b.cdsmaster.FieldByName(QStringLiteral("bdate"))->SetAsDateTime(EncodeDate(2024, month, day));
}

} // namespace

TEST_F(BillTest, StateMachineThroughTheLifeOfABill)
{
    auto bill = OpenBill();
    QStringList seen;
    auto step = [&](const char* event) { seen << QString::fromUtf8(event) + QStringLiteral(": ") + Snapshot(*bill); };
    step("newbill");
    FillHead(*bill);
    AddLine(*bill, 7, 10, 3.5);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    step("saved");
    bill->acEditExecute();
    step("修改");
    bill->acCancelExecute();
    step("放弃");
    bill->showbill(bill->billid());
    step("showbill");
    bill->acAuditingExecute();
    step("audited");
    bill->acAuditingExecute();
    step("reversed");
    DialogScript::Answer(mrYes);
    bill->acDeleteExecute();
    step("deleted");
    const QStringList expected = {
        QStringLiteral("newbill: 新建 0010100001 11 rw 记帐"),
        QStringLiteral("saved: 保存 1100010111 00 ro 记帐"),
        QStringLiteral("修改: 修改 1011100001 11 rw 记帐"),
        QStringLiteral("放弃: 放弃 1100000111 00 rw 记帐"),
        QStringLiteral("showbill: 保存 1100000111 00 ro 记帐"),
        QStringLiteral("audited: 记帐 1000011111 00 ro 反记帐"),
        QStringLiteral("reversed: 保存 1100010111 00 ro 记帐"),
        QStringLiteral("deleted: 删除 1000000111 00 ro 记帐"),
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(bill->auditimage(), 5);
}

TEST_F(BillTest, NumbersComeFromThePoolAndGoBack)
{
    auto bill = OpenBill();
    PickType(*bill, QStringLiteral("A"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-1"));
    // The same category keeps the slot; another one swaps it.
    PickType(*bill, QStringLiteral("A"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-1"));
    PickType(*bill, QStringLiteral("B"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("B 11-1"));
    EXPECT_EQ(Q(QStringLiteral("select count(*) from billtypelist where im11=1")), QStringList{QStringLiteral("0")});
    PickType(*bill, QStringLiteral("A"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-1"));
    // A cancelled bill gives its slot back and the next bill takes it again.
    bill->acCancelExecute();
    EXPECT_EQ(Q(QStringLiteral("select count(*) from billtypelist where im11=1 or im12=1")), QStringList{QStringLiteral("0")});
    bill->newbill();
    FillHead(*bill);
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-1"));
    AddLine(*bill, 7, 1, 1);
    bill->acSaveExecute();
    EXPECT_EQ(Q(QStringLiteral("select billnum,bcode,bcodeid from ibmaster")), QStringList{QStringLiteral("A 11-1|im11|1")});
    bill->newbill();
    PickType(*bill, QStringLiteral("A"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-2"));

    // "新增" with edits asks first; No drops them and gives the slot back.
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    bill->acInsertExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("慢点，票据没保存,保存不?")});
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-2"));   // kept for saving
    DialogScript::Answer(mrNo);
    bill->acInsertExecute();
    EXPECT_EQ(Q(QStringLiteral("select fid from billtypelist where im11=1")), QStringList{QStringLiteral("1")});

    // The pool refills past its end.
    X(QStringLiteral("update billtypelist set im11=1"));
    PickType(*bill, QStringLiteral("A"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("A 11-50"));
}

TEST_F(BillTest, AnAbandonedEditKeepsTheStoredNumber)
{
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 1, 1);
    bill->acSaveExecute();
    const int id = bill->billid();
    bill->acEditExecute();
    PickType(*bill, QStringLiteral("B"));
    EXPECT_EQ(bill->DBEdit2->text(), QStringLiteral("B 11-1"));
    // Still held for the stored bill until a save commits the new number.
    EXPECT_EQ(Q(QStringLiteral("select fid from billtypelist where im11=1")), QStringList{QStringLiteral("1")});
    bill->acCancelExecute();
    EXPECT_EQ(Q(QStringLiteral("select count(*) from billtypelist where im12=1")), QStringList{QStringLiteral("0")});
    bill->showbill(id);
    EXPECT_EQ(bill->slotcode(), QStringLiteral("im11"));
    // Closing unsaved edits asks; this time the new number is saved and the old slot freed.
    bill->acEditExecute();
    PickType(*bill, QStringLiteral("B"));
    bill->acSaveExecute();
    EXPECT_EQ(Q(QStringLiteral("select billnum,bcode,bcodeid from ibmaster")), QStringList{QStringLiteral("B 11-1|im12|1")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from billtypelist where im11=1")), QStringList{QStringLiteral("0")});
    bill->acEditExecute();
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    EXPECT_FALSE(bill->CloseQuery());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("慢点，票据没保存,保存不?")});
}

TEST_F(BillTest, SaveAuditReverseAndDelete)
{
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 10, 3.5);
    AddLine(*bill, 8, 4, 2.25);
    // A line left without a material disappears.
    bill->CDSdetail.Append();
    bill->CDSdetail.Post();
    EXPECT_EQ(bill->CDSdetail.RecordCount(), 2);
    // Source and number are required.
    bill->cdsmaster.FieldByName(QStringLiteral("cfid"))->SetAsInteger(0);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("来源及编号不能为空、选择吧！")});
    bill->cdsmaster.Edit();
    bill->cdsmaster.FieldByName(QStringLiteral("cfid"))->SetAsInteger(2);
    bill->acSaveExecute();
    const QString id = QString::number(bill->billid());
    EXPECT_EQ(Q(QStringLiteral("select billnum,cfid,supid,brecorded,breverse,lister from ibmaster")),
              QStringList{QStringLiteral("A 11-1|2|2|0|0|admin")});
    EXPECT_EQ(Q(QStringLiteral("select iid,mid,qty,sprice,dprice from ibdetail order by mid")),
              (QStringList{id + QStringLiteral("|7|10|3.5|35"), id + QStringLiteral("|8|4|2.25|9")}));

    DialogScript::ClearLog();
    bill->acAuditingExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("数据记帐成功！")});
    EXPECT_EQ(Q(QStringLiteral("select brecorded,assessor from ibmaster")), QStringList{QStringLiteral("1|admin")});
    EXPECT_EQ(Q(QStringLiteral("select mid,qty,cost from msrglist order by mid")),
              (QStringList{QStringLiteral("7|10|35"), QStringLiteral("8|4|9")}));
    EXPECT_EQ(Q(QStringLiteral("select mid,qty,sprice from mrplist order by mid")),
              (QStringList{QStringLiteral("7|10|3.5"), QStringLiteral("8|4|2.25")}));
    EXPECT_EQ(Q(QStringLiteral("select mid,maprice from maplist")), QStringList{QStringLiteral("8|2.25")});
    EXPECT_EQ(Q(QStringLiteral("select mid,iqty,idprice from imexsrglist order by mid")),
              (QStringList{QStringLiteral("7|10|35"), QStringLiteral("8|4|9")}));
    // An audited bill is not deleted.
    DialogScript::ClearLog();
    bill->acDeleteExecute();
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("1")});

    bill->acAuditingExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("数据反记帐成功！")});
    EXPECT_EQ(Q(QStringLiteral("select brecorded from ibmaster")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from msrglist where qty<>0")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Q(QStringLiteral("select mid,qty from mrplist order by mid")),
              (QStringList{QStringLiteral("7|0"), QStringLiteral("8|0")}));
    EXPECT_EQ(Q(QStringLiteral("select mid,sum(iqty),sum(idprice) from imexsrglist group by mid order by mid")),
              (QStringList{QStringLiteral("7|0|0"), QStringLiteral("8|0|0")}));

    // No keeps the bill; Yes deletes it with its lines and frees its slot.
    DialogScript::ClearLog();
    DialogScript::Answer(mrNo);
    bill->acDeleteExecute();
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("真要删除此票据？之后没法恢复哟！"), QStringLiteral("不被删除")}));
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    bill->acDeleteExecute();
    EXPECT_EQ(Texts().last(), QStringLiteral("按你的意思给删了!"));
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from billtypelist where im11=1")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(bill->btnState(), 5);
    EXPECT_TRUE(bill->cdsmaster.IsEmpty());
}

TEST_F(BillTest, EnterInAnEditedCellTakesTheValueAndMovesToTheNextColumn)
{
    auto bill = OpenBill();
    FillHead(*bill);
    TClientDataSet& d = bill->CDSdetail;
    TDBGridGx* grid = StartLineAtQuantity(*bill);
    auto column = [grid](const char* field) { return ColumnOf(grid, field); };
    // The clerk types the quantity, Enter, the price, Enter.
    auto type = [](const QString& text) {
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    type(QStringLiteral("10"));
    EXPECT_EQ(grid->SelectedIndex(), column("sprice"));
    type(QStringLiteral("4000"));
    EXPECT_EQ(grid->SelectedIndex(), column("dprice"));
    EXPECT_EQ(Num(d.FieldByName(QStringLiteral("qty"))), QStringLiteral("10"));
    EXPECT_EQ(Num(d.FieldByName(QStringLiteral("sprice"))), QStringLiteral("4000"));
    EXPECT_EQ(Num(d.FieldByName(QStringLiteral("dprice"))), QStringLiteral("40000"));
}

TEST_F(BillTest, AfterAnAuditTheCellEditorShowsItsOwnRowsValue)
{
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 10, 3.5);
    AddLine(*bill, 8, 2, 5);
    bill->acSaveExecute();
    TDBGridGx* grid = bill->DBGridGx1;
    const int dprice = ColumnOf(grid, "dprice");
    ASSERT_GE(dprice, 0);
    // The amount of the second line is clicked, then the bill is audited.
    QApplication::setActiveWindow(bill.get());
    grid->setFocus();
    QApplication::processEvents();
    const TRect cell = grid->CellRect(dprice + grid->FixedCols(), grid->TopRow() + 1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    ASSERT_EQ(bill->CDSdetail.RecNo(), 2);
    bill->acAuditingExecute();
    QApplication::processEvents();
    // The editor, always shown, stands over a line and shows that line's amount.
    TInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->isVisible());
    const QPoint centre = editor->geometry().center();
    const TGridCoord at = grid->MouseCoord(centre.x(), centre.y());
    const QString shown = editor->text();
    QStringList amounts;
    for (bill->CDSdetail.First(); !bill->CDSdetail.Eof(); bill->CDSdetail.Next())
        amounts << bill->CDSdetail.FieldByName(QStringLiteral("dprice"))->Text();
    EXPECT_EQ(at.X, dprice + grid->FixedCols());
    EXPECT_EQ(shown, amounts.value(at.Y - grid->TopRow())) << amounts.join(QLatin1Char(',')).toStdString();
}

// A line of 0 or less is saved only on a bill marked "冲帐或退货": without the mark the save names
// the line and writes nothing; marked, the bill saves as it is.
TEST_F(BillTest, LinesThatGiveBackAreSavedOnlyOnAReturnBill)
{
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 10, 3.5);
    AddLine(*bill, 8, -5, 2.25);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("第2行材料“水泥”的数量(-5)不大于0：只有标明“冲帐或退货”的票据才能"
                                                   "有这样的行，票据不能保存！")}));
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(bill->btnState(), 1);

    // The cement it gives back is in stock.
    X(QStringLiteral("insert into msrglist (mid,qty,cost) values (8,5,11.25)"));
    bill->cdsmaster.Edit();
    bill->cdsmaster.FieldByName(QStringLiteral("breverse"))->SetAsBoolean(true);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    EXPECT_EQ(Q(QStringLiteral("select mid,qty from ibdetail order by fid")),
              (QStringList{QStringLiteral("7|10"), QStringLiteral("8|-5")}));
}

// A save refused for a reason says that reason once, and nothing else; one whose commit cannot be
// synced says that whether it is on disk is not known, not that it failed, and leaves nothing to
// send again: the rows are in the tables and the form shows the bill as stored.
TEST_F(BillTest, ASaveSaysWhatBecameOfItOnce)
{
    Exec(QStringLiteral("acct"), QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,brecorded) "
                                                "values (99,0,1,'A 11-1','2024-11-05',0)"));
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 10, 3.5);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    ASSERT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("票据编号“A 11-1”已经被另一张入库单使用，不能保存！")))
        << Texts()[0].toStdString();
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibdetail")), QStringList{QStringLiteral("0")});
    EXPECT_GT(bill->CDSdetail.ChangeCount(), 0);

    Exec(QStringLiteral("acct"), QStringLiteral("delete ibmaster where fid=99"));
    int failing = 1;
    apptest::failsyncs(failing);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    sqlitedb::FailLogSyncs({});
    EXPECT_EQ(failing, 0);
    ASSERT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Texts()[0].contains(QStringLiteral("无法确定是否已保存"))) << Texts()[0].toStdString();
    EXPECT_EQ(Q(QStringLiteral("select billnum from ibmaster")), QStringList{QStringLiteral("A 11-1")});
    EXPECT_EQ(Q(QStringLiteral("select mid,qty from ibdetail")), QStringList{QStringLiteral("7|10")});
    EXPECT_EQ(bill->cdsmaster.ChangeCount(), 0);
    EXPECT_EQ(bill->CDSdetail.ChangeCount(), 0);
    EXPECT_EQ(bill->CDSdetail.RecordCount(), 1);
    EXPECT_FALSE(bill->acSave->isEnabled());
}

// 5 t at minus 4000 is not saved: the save names the line and writes nothing.
TEST_F(BillTest, ANegativePriceIsNotSaved)
{
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 5, -4000);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("第1行材料“圆钢”的单价(-4000)小于0：单价不能为负，退货或冲帐的行以负数量按"
                                                   "原单价退回，票据不能保存！")}));
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
}

// A new receipt whose key a stored bill has taken meanwhile (the account set restored under this
// workstation from a backup that holds a bill of that key) saves under the next key, with its
// lines; the stored bill stays as it was.
TEST_F(BillTest, ANewBillWhoseKeyAStoredBillTookSavesUnderTheNextKey)
{
    auto bill = OpenBill();
    FillHead(*bill);
    AddLine(*bill, 7, 10, 4100);
    const int key = bill->billid();
    X(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,brecorded) values (%1,0,1,'还原 11-9','2024-11-05',0)")
          .arg(key));
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    EXPECT_EQ(bill->billid(), key + 1);
    EXPECT_EQ(Q(QStringLiteral("select fid,billnum from ibmaster order by fid")),
              (QStringList{QStringLiteral("%1|还原 11-9").arg(key), QStringLiteral("%1|A 11-1").arg(key + 1)}));
    EXPECT_EQ(Q(QStringLiteral("select iid,qty from ibdetail")), QStringList{QStringLiteral("%1|10").arg(key + 1)});
}

// Another workstation closes November while this one has a receipt of November open, numbered
// "A 11-2" after the posted "A 11-1". A receipt begun after the close draws its number from
// December at once; the open one's save moves it into December with a number of December and
// says so, its November date is then refused naming December's start, and dated in December it
// saves, all without a new login.
TEST_F(BillTest, BillsFollowACloseMadeAtAnotherWorkstation)
{
    X(QStringLiteral("insert into currentpid (periodid,crtdate) values (0,'2024-11-01')"));
    auto first = OpenBill();
    FillHead(*first);
    Dated(*first, 11, 5);
    AddLine(*first, 7, 10, 4100);
    first->acSaveExecute();
    first->acAuditingExecute();
    auto open = OpenBill();
    FillHead(*open);
    Dated(*open, 11, 20);
    AddLine(*open, 7, 2, 4100);
    ASSERT_EQ(open->DBEdit2->text(), QStringLiteral("A 11-2"));

    // The other workstation's close and its month; this workstation's session is left as it was.
    const int pid = curpid;
    ASSERT_TRUE(dm->billbalance(EncodeDate(2024, 11, 1), EncodeDate(2024, 11, 30), EncodeDate(2024, 12, 1)));
    ASSERT_TRUE(dm->setsystemid(QStringLiteral("monthid"), 12));
    curpid = pid;
    ASSERT_EQ(monthid, 11);

    auto next = OpenBill();
    FillHead(*next);
    EXPECT_EQ(next->DBEdit2->text(), QStringLiteral("A 12-1"));
    DialogScript::ClearLog();
    open->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("其他工作站已经扎帐，当前会计期间是12月份：票据已改入当前期间，编号为“A 12-2”。"
                                                  "请核对票据日期和编号后再保存！")});
    EXPECT_EQ(open->DBEdit2->text(), QStringLiteral("A 12-2"));
    DialogScript::ClearLog();
    open->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("票据日期(2024-11-20)在已扎帐的期间里：当前会计期间从2024-12-01开始，"
                                                  "票据日期不能早于这一天，票据不能保存！")});
    Dated(*open, 12, 2);
    DialogScript::ClearLog();
    open->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    EXPECT_EQ(Q(QStringLiteral("select billnum,pid,bcode,bcodeid from ibmaster order by fid")),
              (QStringList{QStringLiteral("A 11-1|0|im11|1"), QStringLiteral("A 12-2|1|im11|2")}));
}

// A new account set's first month at the forms: a receipt of November saved and not posted stops
// the first close, which records nothing of it; the receipt then posts from its form, and the close
// goes through.
TEST_F(BillTest, AFirstCloseRefusedForAnUnpostedReceiptLeavesItPostable)
{
    auto bill = OpenBill();
    FillHead(*bill);
    Dated(*bill, 11, 5);
    AddLine(*bill, 7, 10, 4100);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    ASSERT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    const auto close = [this] {
        Tfrmbalance f;
        f.show();
        f.DateTimePicker1->setDate(QDate(2024, 11, 30));
        DialogScript::ClearLog();
        f.Button1->Click();
        return Texts();
    };
    EXPECT_EQ(close(), QStringList{QStringLiteral("本期还有1张票据没有记帐，扎帐后这些票据就不能再记帐了。请先记帐或删除后再扎帐：\n"
                                                  "入库单  A 11-1  2024-11-05")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from currentpid")), QStringList{QStringLiteral("0")});
    DialogScript::ClearLog();
    bill->acAuditingExecute();
    EXPECT_EQ(bill->acAuditing->text(), QStringLiteral("反记帐")) << Texts().join(u'\n').toStdString();
    EXPECT_EQ(close(), QStringList{QStringLiteral("材料扎帐成功！")});
    EXPECT_EQ(Q(QStringLiteral("select pid,crtdate,enddate from periodlist")), QStringList{QStringLiteral("0|2024-11-30|2024-11-30")});
    EXPECT_EQ(Q(QStringLiteral("select periodid,crtdate from currentpid")), QStringList{QStringLiteral("1|2024-12-01")});
}

// A receipt dated more than a month after today is refused at its save from the form, naming the
// furthest date, and nothing of it is written; dated within the month it saves. Stored with the far
// date all the same (as a version before the rule saved it), it is refused at its audit.
TEST_F(BillTest, ABillDatedMoreThanAMonthAheadIsRefusedAtSaveAndAudit)
{
    dpxtest::SetClock([] { return TDateTime(EncodeDate(2024, 11, 10).Value + 0.6); });
    struct ClockBack {
        ~ClockBack() { dpxtest::SetClock({}); }
    } back;
    const QString far = QStringLiteral("票据日期(2024-12-11)比今天(2024-11-10)晚一个月以上：票据日期不能晚于2024-12-10，"
                                       "请改正票据日期，");
    auto bill = OpenBill();
    FillHead(*bill);
    Dated(*bill, 12, 11);
    AddLine(*bill, 7, 10, 4100);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{far + QStringLiteral("票据不能保存！")});
    EXPECT_EQ(Q(QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
    Dated(*bill, 12, 10);
    DialogScript::ClearLog();
    bill->acSaveExecute();
    ASSERT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});

    X(QStringLiteral("update ibmaster set bdate='2024-12-11'"));
    DialogScript::ClearLog();
    bill->acAuditingExecute();
    EXPECT_EQ(Texts(), QStringList{far + QStringLiteral("票据不能记帐！")});
    EXPECT_EQ(Q(QStringLiteral("select brecorded from ibmaster")), QStringList{QStringLiteral("0")});
}
