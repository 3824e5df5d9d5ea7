// The batch dialog of the stock-out batch picker on the sample set: what a price batch holds
// follows from the bills that made and drew it. A change of a batch's quantity, price or amount,
// a new batch and a batch emptied are refused at "保存" (before anything is written where the sums
// of the list no longer match the stock), the list keeps the typing until "放弃", and the batches
// in the account set still add up to the stock; a change of a batch's other fields is saved. The
// batch that the set's unposted stock-out bill draws on is not cut, and that bill still posts.
#include "exbill_support.h"

#include "app/ExPicker.h"
#include "app/ExPickerBatch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace exbill_batch_figures_test {

// While it lives, the message boxes shown are real: each is recorded, pictured over the window
// under it (the first one only, into png) and answered with its first button.
class BoxShot : public QObject {
public:
    BoxShot(QWidget* under, const QString& png) : m_under(under), m_png(png)
    {
        DialogScript::Stop();
        qApp->installEventFilter(this);
    }
    ~BoxShot() override
    {
        qApp->removeEventFilter(this);
        DialogScript::Start();
    }
    QStringList texts;
    bool saved = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(o);
        if (!box || e->type() != QEvent::Show)
            return false;
        texts << box->text();
        QPointer<QMessageBox> shown(box);
        QTimer::singleShot(0, box, [this, shown] {
            if (!shown)
                return;
            if (!saved) {
                QPixmap picture = m_under->grab();
                const QPixmap over = shown->grab();
                QPainter painter(&picture);
                painter.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2, over);
                painter.end();
                saved = picture.save(m_png);
            }
            if (!shown->buttons().isEmpty())
                shown->buttons().first()->click();
        });
        return false;
    }

private:
    QWidget* m_under;
    QString m_png;
};

// The stock-out bill's batch picker and its batch dialog, driven as the clerk drives them.
class BatchPicking : public ExBillTest {
protected:
    static void Click(Tfrmexdetail& p, QAction* action)
    {
        QTest::mouseClick(p.ToolBar2->widgetForAction(action), Qt::LeftButton);
    }
    // Types a value over the text of a dialog edit.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Edits the batch of the list numbered bnum through the dialog ("修改"), which the actor
    // fills; left with "确定".
    static void Edit(Tfrmexdetail& p, const QString& bnum, const std::function<void(Tfrmexdetail_m&)>& actor)
    {
        ASSERT_TRUE(p.cdsbaseinfo.Locate(QStringLiteral("bnum"), Variant(bnum), {}));
        DialogScript::AnswerForm([&](TForm& f) {
            auto& m = dynamic_cast<Tfrmexdetail_m&>(f);
            actor(m);
            QTest::mouseClick(m.Button1, Qt::LeftButton);
            return mrOk;
        });
        Click(p, p.sbedit);
    }
    // Runs the bill's "添加材料清单" on the batches of the material named in the category named;
    // the actor drives the picker in its batch view.
    void OnBatches(const QString& category, const QString& material, const std::function<void(Tfrmexdetail&)>& actor)
    {
        auto bill = OpenExBill();
        DialogScript::AnswerForm([&](TForm& f) -> TModalResult {
            auto& p = dynamic_cast<Tfrmexdetail&>(f);
            ClickNode(p.TreeView1, NodeNamed(p.TreeView1, category));
            EXPECT_TRUE(p.ClientDataSet1.Locate(QStringLiteral("mname"), Variant(material), {}));
            DialogScript::ClearLog();
            p.DBGridGx1DblClick();
            // The batches add up to the stock: no warning as they are shown.
            EXPECT_EQ(Texts(), QStringList());
            EXPECT_TRUE(p.batchview());
            actor(p);
            return mrCancel;
        });
        bill->btlistaddClick();
    }
};

// A batch of 7 t received for 25 carries a unit price rounded to 3.57: a new number typed for it
// keeps its amount, which is not 7 × 3.57.
TEST_F(BatchPicking, ANewNumberKeepsTheAmountOfABatchWhosePriceIsRounded)
{
    X(QStringLiteral("update mrplist set orgqty=7,qty=7,sprice=3.57,dprice=25,rsprice=3.57,rdprice=25 where bnum='A 11-2'"));
    X(QStringLiteral("update msrglist set qty=17,cost=60 where mid=7"));
    OnBatches(QStringLiteral("钢材"), QStringLiteral("圆钢"), [this](Tfrmexdetail& p) {
        Edit(p, QStringLiteral("A 11-2"), [](Tfrmexdetail_m& m) {
            QTest::keyClick(m.bnum, Qt::Key_End);
            QTest::keyClicks(m.bnum, QStringLiteral("b"));
        });
        DialogScript::ClearLog();
        Click(p, p.sbsave);
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("保存成功啊！")});
    });
    EXPECT_EQ(Q(QStringLiteral("select bnum,qty,dprice from mrplist where mid=7 order by fid")),
              (QStringList{QStringLiteral("A 11-1|10|35"), QStringLiteral("A 11-2b|7|25")}));
}

// A change that takes the batches' sums away from the stock is refused with the guidance of a
// change the data module refuses; the batch dialog's date is labelled "日期". Pictured: the
// dialog, and the picker with the refusal over it.
TEST_F(BatchPicking, ABatchChangeThatBreaksTheSumsIsToldHowToCorrectTheStock)
{
    OnBatches(QStringLiteral("钢材"), QStringLiteral("圆钢"), [](Tfrmexdetail& p) {
        Edit(p, QStringLiteral("A 11-1"), [](Tfrmexdetail_m& m) {
            QStringList labels;
            for (const QLabel* l : m.findChildren<QLabel*>())
                labels << l->text();
            EXPECT_TRUE(labels.contains(QStringLiteral("日期"))) << labels.join(u',').toStdString();
            Type(m.qty, QStringLiteral("50"));
            EXPECT_TRUE(m.grab().save(apptest::artifact(QStringLiteral("exbill_batch_dialog.png"))));
        });
        QStringList shown;
        bool pictured = false;
        {
            BoxShot shot(&p, apptest::artifact(QStringLiteral("exbill_batch_refusal.png")));
            Click(p, p.sbsave);
            shown = shot.texts;
            pictured = shot.saved;
        }
        EXPECT_EQ(shown, QStringList{QStringLiteral("注意：各分批数量合计(56)与库存数量(16)不符：批次的数量和金额由生成和领用它的票据决定，"
                                                    "请通过入库单或退库单调整库存！")});
        EXPECT_TRUE(pictured);
        EXPECT_TRUE(p.batchview());
        Click(p, p.sbcancel);
    });
    EXPECT_EQ(Q(QStringLiteral("select bnum,qty,dprice from mrplist where mid=7 order by fid")),
              (QStringList{QStringLiteral("A 11-1|10|35"), QStringLiteral("A 11-2|6|24")}));
}

class SampleBatches : public BatchPicking {
protected:
    void SetUp() override
    {
        // The sample alone, restored into an account set of its own.
        AppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(MakeAccountSet(db, QStringLiteral("华北建设"), QString(), dpxtest::sampleFile())) << lastCreation.toStdString();
        ASSERT_TRUE(Login(db, QStringLiteral("admin"), QStringLiteral("tulip"))) << Texts().join(u'\n').toStdString();
        DialogScript::ClearLog();
    }

    // The rebar's batches as stored, and whether they add up to its stock.
    QStringList Batches()
    {
        return Q(QStringLiteral("select bnum,qty,sprice,dprice,rdprice,remark,block from mrplist where mid=1 and "
                                "(qty<>0 or dprice<>0) order by fid"));
    }
    bool AddUp()
    {
        const QStringList sums = Q(QStringLiteral("select sum(qty),sum(dprice) from mrplist where mid=1"));
        const QStringList stock = Q(QStringLiteral("select qty,cost from msrglist where mid=1"));
        EXPECT_EQ(sums, stock);
        return sums == stock;
    }
};

} // namespace exbill_batch_figures_test
using namespace exbill_batch_figures_test;

TEST_F(SampleBatches, TheBatchDialogRefusesWhatFollowsFromBillsAndTheBatchesStillAddUp)
{
    const QStringList stored = Batches();
    ASSERT_EQ(stored.size(), 3);
    QStringList bnum;
    for (const QString& b : stored)
        bnum << b.section(u'|', 0, 0);
    ASSERT_TRUE(AddUp());
    const QStringList stock = Q(QStringLiteral("select qty,cost from msrglist where mid=1")).value(0).split(u'|');
    const QString sumwarning = QStringLiteral("注意：各分批数量合计(%1)与库存数量(") + stock[0] + QStringLiteral(")不符：批次的数量和金额由生成和领用它的票据决定，请通过入库单或退库单调整库存！");
    const QString valuewarning = QStringLiteral("注意：各分批金额合计(%1)与库存金额(") + stock[1] + QStringLiteral(")不符：批次的数量和金额由生成和领用它的票据决定，请通过入库单或退库单调整库存！");
    const auto fromthebills = [&](int batch, const char* figures) {
        return QStringLiteral("材料“螺纹钢”价格批次“") + bnum[batch] + QStringLiteral("”的") + QString::fromUtf8(figures)
               + QStringLiteral("由生成和领用它的票据决定，不能在这里修改：请通过入库单或退库单调整库存！");
    };
    const auto n = [](double v) { return QString::number(v, 'g', 15); };
    const double qty = stock[0].toDouble();
    const double cost = stock[1].toDouble();
    const QString first = stored[0].section(u'|', 1, 1);   // the first batch's quantity
    const QString firstvalue = stored[0].section(u'|', 3, 3);

    struct Case {
        QString what;
        std::function<void(Tfrmexdetail&)> act;
        QStringList told;
    };
    const Case cases[] = {
        {QStringLiteral("a batch's quantity raised to 50"),
         [&](Tfrmexdetail& p) { Edit(p, bnum[0], [](Tfrmexdetail_m& m) { Type(m.qty, QStringLiteral("50")); }); },
         {sumwarning.arg(n(qty - first.toDouble() + 50))}},
        {QStringLiteral("the batch another bill draws 5 t from, cut to 1 t"),
         [&](Tfrmexdetail& p) { Edit(p, bnum[0], [](Tfrmexdetail_m& m) { Type(m.qty, QStringLiteral("1")); }); },
         {sumwarning.arg(n(qty - first.toDouble() + 1))}},
        {QStringLiteral("a batch's price"),
         [&](Tfrmexdetail& p) { Edit(p, bnum[1], [](Tfrmexdetail_m& m) { Type(m.sprice, QStringLiteral("4000")); }); },
         {fromthebills(1, "单价")}},
        {QStringLiteral("a batch's amount"),
         [&](Tfrmexdetail& p) { Edit(p, bnum[1], [](Tfrmexdetail_m& m) { Type(m.dprice, QStringLiteral("1000")); }); },
         {valuewarning.arg(n(cost - stored[1].section(u'|', 3, 3).toDouble() + 1000))}},
        {QStringLiteral("2 t moved from one batch to another"),
         [&](Tfrmexdetail& p) {
             Edit(p, bnum[1], [&](Tfrmexdetail_m& m) {
                 Type(m.qty, QString::number(stored[1].section(u'|', 1, 1).toDouble() - 2));
             });
             Edit(p, bnum[2], [&](Tfrmexdetail_m& m) {
                 Type(m.qty, QString::number(stored[2].section(u'|', 1, 1).toDouble() + 2));
             });
         },
         {fromthebills(1, "数量")}},
        {QStringLiteral("a new batch of 3 t"),
         [&](Tfrmexdetail& p) {
             DialogScript::AnswerForm([](TForm& f) {
                 auto& m = dynamic_cast<Tfrmexdetail_m&>(f);
                 Type(m.bnum, QStringLiteral("B9"));
                 Type(m.qty, QStringLiteral("3"));
                 Type(m.sprice, QStringLiteral("4150"));
                 Type(m.dprice, QStringLiteral("12450"));
                 QTest::mouseClick(m.Button1, Qt::LeftButton);
                 QTest::mouseClick(m.Button3, Qt::LeftButton);
                 return mrNo;
             });
             Click(p, p.sbinsert);
         },
         {sumwarning.arg(n(qty + 3)), valuewarning.arg(n(cost + 12450))}},
        {QStringLiteral("a batch's quantity set to 0, which takes it off the list"),
         [&](Tfrmexdetail& p) { Edit(p, bnum[0], [](Tfrmexdetail_m& m) { Type(m.qty, QStringLiteral("0")); }); },
         {sumwarning.arg(n(qty - first.toDouble())), valuewarning.arg(n(cost - firstvalue.toDouble()))}},
    };

    OnBatches(QStringLiteral("钢材"), QStringLiteral("螺纹钢"), [&](Tfrmexdetail& p) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what.toStdString());
            c.act(p);
            DialogScript::ClearLog();
            Click(p, p.sbsave);
            EXPECT_EQ(Texts(), c.told);
            // The list keeps the typing, in the batch view, until it is taken back.
            EXPECT_TRUE(p.batchview());
            EXPECT_GT(p.cdsbaseinfo.ChangeCount(), 0);
            Click(p, p.sbcancel);
            EXPECT_EQ(p.cdsbaseinfo.ChangeCount(), 0);
            EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 3);
            EXPECT_EQ(Batches(), stored);
            EXPECT_TRUE(AddUp());
        }
        // A batch that bills drew on is not deleted.
        EXPECT_TRUE(p.cdsbaseinfo.Locate(QStringLiteral("bnum"), Variant(bnum[1]), {}));
        const QString drawnby = Q(QStringLiteral("select m.billnum from ebdetail d inner join ebmaster m on d.eid=m.fid "
                                                 "where d.rpid=%1 order by coalesce(m.brecorded,0),m.billnum")
                                      .arg(p.cdsbaseinfo.FieldByName(QStringLiteral("fid"))->AsInteger()))
                                    .value(0);
        EXPECT_FALSE(drawnby.isEmpty());
        DialogScript::ClearLog();
        DialogScript::Answer(mrYes);
        Click(p, p.sbdelete);
        EXPECT_EQ(Texts().value(1), QStringLiteral("材料“螺纹钢”价格批次“") + bnum[1] + QStringLiteral("”已用于出库单“") + drawnby
                                        + QStringLiteral("”，不能删除！"));
        EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 3);

        // The other fields are the clerk's: a new number keeps the amount, a remark is saved.
        Edit(p, bnum[1], [](Tfrmexdetail_m& m) {
            QTest::keyClick(m.bnum, Qt::Key_End);
            QTest::keyClicks(m.bnum, QStringLiteral("A"));
            Type(m.remark, QStringLiteral("yard 3"));
        });
        DialogScript::ClearLog();
        Click(p, p.sbsave);
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("保存成功啊！")});
        EXPECT_FALSE(p.batchview());
    });
    QStringList saved = stored;
    QStringList row = saved[1].split(u'|');
    row[0] += QLatin1Char('A');
    row[5] = QStringLiteral("yard 3");
    saved[1] = row.join(u'|');
    EXPECT_EQ(Batches(), saved);
    EXPECT_TRUE(AddUp());

    // The set's unposted stock-out bill, which draws 5 t from the first batch, posts.
    const QString open = Q(QStringLiteral("select fid from ebmaster where brecorded=0")).value(0);
    ASSERT_FALSE(open.isEmpty());
    ASSERT_EQ(Q(QStringLiteral("select qty from ebdetail where eid=") + open + QStringLiteral(" and rpid<>0")),
              QStringList{QStringLiteral("5")});
    TClientDataSet head, lines;
    head.SetData(dm->gettabledata(QStringLiteral("vebmaster"), QStringLiteral("fid"), QStringLiteral("fid=") + open, 20));
    lines.SetData(dm->gettabledata(QStringLiteral("vebdetail"), QStringLiteral("fid"), QStringLiteral("eid=") + open, 20));
    DialogScript::ClearLog();
    EXPECT_TRUE(dm->exbillrecord(&head, &lines).done()) << Texts().join(u'\n').toStdString();
    EXPECT_EQ(Q(QStringLiteral("select qty from mrplist where mid=1 order by fid")).value(0),
              QString::number(first.toDouble() - 5));
    EXPECT_TRUE(AddUp());
}
