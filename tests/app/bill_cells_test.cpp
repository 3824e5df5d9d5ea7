// The line grid of a bill as the clerk types into it: the footer follows every committed cell,
// a pasted text is taken or refused as typed text is, and a refused text belongs to its cell.
#include "bill_support.h"

#include "grid/control/DBGridGx.h"
#include "platform/gui/Clipboard.h"

class BillCells : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        bill = OpenBill();
        FillHead(*bill);
    }

    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // Types text over the editor's selection (nothing: clears it) and commits it with Enter.
    void Type(const QString& text)
    {
        QLineEdit* e = Editor();
        ASSERT_TRUE(e);
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Puts the editor on a cell of the current line with its text selected.
    void GoTo(const char* field)
    {
        grid->SetSelectedIndex(ColumnOf(grid, field));
        grid->SetEditorMode(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(Editor());
        Editor()->selectAll();
    }
    QString Footer(const char* field) const
    {
        return grid->GetFooterValue(0, grid->Columns()->Items(ColumnOf(grid, field)));
    }
    QString Line(const char* field) const { return Num(bill->CDSdetail.FieldByName(QString::fromLatin1(field))); }

    std::unique_ptr<Tfrmbasicimbill> bill;
    TDBGridGx* grid = nullptr;
};

TEST_F(BillCells, TheFooterShowsTheSumsAfterEachCommittedCell)
{
    AddLine(*bill, 8, 10, 3000);
    grid = StartLineAtQuantity(*bill);
    EXPECT_EQ(Footer("qty"), QStringLiteral("10"));
    EXPECT_EQ(Footer("dprice"), QStringLiteral("30000"));
    struct Step {
        const char* cell;
        const char* typed;    // "": the cell is cleared
        const char* qty;      // the footers once the cell is committed
        const char* dprice;
        TDataSetState state = dsInsert;   // dsEdit: the line is posted first and edited again
    };
    const Step steps[] = {
        {"qty", "15", "25", "30000"},
        {"sprice", "4000", "25", "90000"},
        {"qty", "9", "19", "66000"},
        {"sprice", "3500", "19", "61500"},
        // a cleared cell of a line being edited counts for nothing, no longer for what it held
        // (and the amount that follows the quantity with it)
        {"qty", "", "10", "30000", dsEdit},
        {"qty", "9", "19", "61500", dsEdit},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.cell + std::string(" ") + s.typed);
        if (s.state == dsEdit && bill->CDSdetail.State() == dsInsert) {
            ASSERT_NO_THROW(bill->CDSdetail.Post());
        }
        ASSERT_NO_THROW(GoTo(s.cell));
        ASSERT_NO_THROW(Type(QString::fromLatin1(s.typed)));
        EXPECT_EQ(bill->CDSdetail.State(), s.state);   // the line is not posted yet
        EXPECT_EQ(Footer("qty"), QString::fromLatin1(s.qty));
        EXPECT_EQ(Footer("dprice"), QString::fromLatin1(s.dprice));
    }
    // Posted, the sums stay; an edit that is cancelled shows the posted line again.
    TClientDataSet& d = bill->CDSdetail;
    ASSERT_NO_THROW(d.Post());
    EXPECT_EQ(Footer("qty"), QStringLiteral("19"));
    EXPECT_EQ(Footer("dprice"), QStringLiteral("61500"));
    d.Edit();
    d.FieldByName(QStringLiteral("qty"))->SetAsFloat(1);
    EXPECT_EQ(Footer("qty"), QStringLiteral("11"));
    d.Cancel();
    EXPECT_EQ(Footer("qty"), QStringLiteral("19"));
    EXPECT_EQ(Footer("dprice"), QStringLiteral("61500"));
}

// Of quantity, unit price and amount, whichever the clerk typed last stays and the third follows:
// the amount from quantity and unit price (rounded to the amount's decimals), or from a typed
// amount the unit price (rounded to the price's), the amount left as typed. The bill saves what
// the grid shows.
TEST_F(BillCells, TheLastTypedOfQuantityPriceAndAmountLeadsTheThird)
{
    grid = StartLineAtQuantity(*bill);
    // 10 ⏎ 4100 ⏎, as the clerk types them: Enter moves on to the unit price.
    ASSERT_NO_THROW(Type(QStringLiteral("10")));
    ASSERT_EQ(grid->SelectedIndex(), ColumnOf(grid, "sprice"));
    ASSERT_NO_THROW(Type(QStringLiteral("4100")));
    EXPECT_EQ(Line("dprice"), QStringLiteral("41000"));
    const struct Step {
        const char* cell;
        const char* typed;
        const char* qty;   // the line once the cell is committed
        const char* sprice;
        const char* dprice;
    } steps[] = {
        {"qty", "12", "12", "4100", "49200"},
        {"sprice", "4000", "12", "4000", "48000"},
        {"dprice", "50000", "12", "4166.67", "50000"},
        {"qty", "6", "6", "4166.67", "25000.02"},
        {"dprice", "0", "6", "0", "0"},
        {"sprice", "3333.333", "6", "3333.333", "20000"},
    };
    // Every digit the line holds.
    const auto line = [this] {
        QStringList values;
        for (const char* f : {"qty", "sprice", "dprice"})
            values << QString::number(bill->CDSdetail.FieldByName(QString::fromLatin1(f))->AsFloat(), 'g', 15);
        return values.join(u'|');
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.cell + std::string(" ") + s.typed);
        ASSERT_NO_THROW(GoTo(s.cell));
        ASSERT_NO_THROW(Type(QString::fromLatin1(s.typed)));
        EXPECT_EQ(line(),
                  QString::fromLatin1(s.qty) + u'|' + QString::fromLatin1(s.sprice) + u'|' + QString::fromLatin1(s.dprice));
    }
    ASSERT_NO_THROW(GoTo("dprice"));
    ASSERT_NO_THROW(Type(QStringLiteral("25000")));
    bill->CDSdetail.Post();
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select qty,sprice,dprice from ibdetail")),
              QStringList{QStringLiteral("6|4166.67|25000")});
}

TEST_F(BillCells, APastedTextIsTakenOrRefusedAsTypedTextIs)
{
    grid = StartLineAtQuantity(*bill);
    GoTo("qty");
    Type(QStringLiteral("10"));
    GoTo("sprice");
    Type(QStringLiteral("4000"));
    ASSERT_EQ(Line("dprice"), QStringLiteral("40000"));

    // Typed text the price cannot hold: the message the clerk knows.
    DialogScript::ClearLog();
    GoTo("sprice");
    Type(QStringLiteral("4-1"));
    ASSERT_EQ(Texts().size(), 1);
    const QString typed = Texts().first();
    EXPECT_TRUE(typed.startsWith(QStringLiteral("“4-1”不能存入“单价”"))) << typed.toStdString();

    struct Case {
        const char* name;
        QString clipboard;
        QString sprice, dprice;  // the line afterwards
        bool told;
    };
    const Case cases[] = {
        {"words", QStringLiteral("四千"), QStringLiteral("4000"), QStringLiteral("40000"), true},
        {"a number with a unit", QStringLiteral("4100元"), QStringLiteral("4000"), QStringLiteral("40000"), true},
        {"a thousands separator", QStringLiteral("4,100"), QStringLiteral("4000"), QStringLiteral("40000"), true},
        {"a spreadsheet cell", QStringLiteral("4500\r\n"), QStringLiteral("4500"), QStringLiteral("45000"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoTo("sprice");
        Clipboard()->SetAsText(c.clipboard);
        DialogScript::ClearLog();
        QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(Editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(Line("sprice"), c.sprice);
        EXPECT_EQ(Line("dprice"), c.dprice);
        if (!c.told) {
            EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
        const QString pasted = c.clipboard.trimmed();
        QString message = Texts().first();
        EXPECT_EQ(message.replace(pasted, QStringLiteral("…")), QString(typed).replace(QStringLiteral("4-1"), QStringLiteral("…")));
    }
}

TEST_F(BillCells, ARefusedTextIsForgottenWhenTheEditorShowsAnotherCell)
{
    grid = StartLineAtQuantity(*bill);
    DialogScript::ClearLog();
    GoTo("qty");
    Type(QStringLiteral("999999999999"));
    // 999999999999 t at 4100 is an amount past what a money field holds.
    GoTo("sprice");
    Type(QStringLiteral("4100"));
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts().first().contains(QStringLiteral("“4100”不能存入“单价”"))) << Texts().first().toStdString();
    EXPECT_EQ(Line("sprice"), QString());

    // The same text typed into the quantity is a quantity like any other.
    GoTo("qty");
    EXPECT_EQ(Editor()->text(), QStringLiteral("999999999999"));
    Type(QStringLiteral("4100"));
    EXPECT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    EXPECT_EQ(Line("qty"), QStringLiteral("4100"));
    // And back at the price, 4100 is now a price that fits.
    GoTo("sprice");
    Type(QStringLiteral("4100"));
    EXPECT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    EXPECT_EQ(Line("sprice"), QStringLiteral("4100"));
    EXPECT_EQ(bill->CDSdetail.FieldByName(QStringLiteral("dprice"))->AsFloat(), 16810000.0);
}

// A line being edited is deleted with 删除材料清单: the footer leaves out the line as it counted
// in it (its values when the edit began), not the values typed into it since.
TEST_F(BillCells, TheFooterFollowsTheDeletionOfALineJustEdited)
{
    AddLine(*bill, 8, 10, 3000);
    AddLine(*bill, 7, 5, 4000);
    grid = bill->DBGridGx1;
    QApplication::setActiveWindow(bill.get());
    grid->setFocus();
    GoTo("qty");
    Type(QStringLiteral("2"));
    ASSERT_EQ(bill->CDSdetail.State(), dsEdit);
    ASSERT_EQ(Footer("qty"), QStringLiteral("12"));
    ASSERT_EQ(Footer("dprice"), QStringLiteral("38000"));
    DialogScript::ClearLog();
    QTest::mouseClick(bill->btlistdel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    EXPECT_EQ(bill->CDSdetail.RecordCount(), 1);
    EXPECT_EQ(Footer("qty"), QStringLiteral("10"));
    EXPECT_EQ(Footer("dprice"), QStringLiteral("30000"));
}

// A new bill opened after a posted one names no poster yet, and its audit button reads 记帐.
TEST_F(BillCells, ANewBillAfterAPostedOneShowsNothingOfIt)
{
    AddLine(*bill, 8, 10, 3000);
    bill->acSaveExecute();
    bill->acAuditingExecute();
    ASSERT_EQ(bill->btnState(), 7);
    ASSERT_EQ(bill->StatusBar1->PanelText(3), username);
    ASSERT_EQ(bill->sbauditing->text(), QStringLiteral("反记帐"));
    bill->acInsertExecute();
    EXPECT_EQ(bill->btnState(), 1);
    EXPECT_EQ(bill->StatusBar1->PanelText(3), QString());
    EXPECT_EQ(bill->StatusBar1->PanelText(5), username);
    EXPECT_EQ(bill->sbauditing->text(), QStringLiteral("记帐"));
    EXPECT_FALSE(bill->acAuditing->isEnabled());
}
