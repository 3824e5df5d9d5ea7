// The queries' search by name finds a material whatever the width its name or the typed text is
// in: typed into the name box and run by the query button, on the bill queries (detail and
// summary) and the stock query, as the text columns' collation compares.
#include "query_support.h"

#include "reports/QueryBills.h"
#include "reports/StockQuery.h"

#include <QInputMethodEvent>

using namespace querytest;

namespace {

// Types text into the form's name box as a clerk does (ASCII letters, digits and blanks by keys,
// the rest committed by the input method) and presses its query button.
void search(TfrmBasicquery& form, const QString& text)
{
    form.Edit1->clear();
    form.Edit1->setFocus();
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u' ')) {
            QTest::keyClick(form.Edit1, char(c.unicode()));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(form.Edit1, &commit);
        }
    }
    ASSERT_EQ(form.Edit1->text(), text);
    QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
}

} // namespace

TEST_F(QueryTest, NameSearchFindsTheOtherWidth)
{
    // one name stored in full width, one in half width
    exec(QStringLiteral("update mtrlist set mname='钢管（Φ48）' where fid=5"));
    exec(QStringLiteral("update mtrlist set mname='PVC模板' where fid=4"));
    const struct {
        const char* typed;
        QStringList out;     // posted stock-out lines of the open period: bill|name|quantity
        QStringList stock;   // the stock of the root category: name|quantity
    } cases[] = {
        {"钢管(Φ48)", sorted({"CK2|钢管（Φ48）|50"}), sorted({"钢管（Φ48）|150"})},
        {"（φ48", sorted({"CK2|钢管（Φ48）|50"}), sorted({"钢管（Φ48）|150"})},
        {"ｐｖｃ", sorted({"CK3|PVC模板|10"}), sorted({"PVC模板|50"})},
        {"ＰＶＣ模板", sorted({"CK3|PVC模板|10"}), sorted({"PVC模板|50"})},
        {"Pvc模", sorted({"CK3|PVC模板|10"}), sorted({"PVC模板|50"})},
        {"(Φ4８)", sorted({"CK2|钢管（Φ48）|50"}), sorted({"钢管（Φ48）|150"})},
        {"钢管(Φ4)", {}, {}},
    };
    Tfrmqueryexbill bills;
    show(&bills);
    bills.CheckBox1->SetChecked(true);
    TfrmQueryStorage stock;
    show(&stock);
    ASSERT_TRUE(stock.breednodes->setselectnode(1));
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        for (bool summary : {false, true}) {
            bills.CheckBox2->SetChecked(summary);
            search(bills, typed);
            QStringList expected = c.out;
            if (summary)
                for (QString& r : expected)
                    r = r.section(u'|', 1);
            EXPECT_EQ(rows(bills.adoqry, summary ? QStringList{QStringLiteral("mname"), QStringLiteral("qty")}
                                                 : QStringList{QStringLiteral("billnum"), QStringLiteral("mname"), QStringLiteral("qty")}),
                      expected)
                << summary;
        }
        search(stock, typed);
        EXPECT_EQ(rows(stock.adoqry, {QStringLiteral("mname"), QStringLiteral("qty")}), c.stock);
    }
}
