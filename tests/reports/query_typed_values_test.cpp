// What a clerk types into a query's conditions reaches its statement as a value, never as part
// of its text: quotes, LIKE's own characters and Chinese text find exactly the rows that hold
// them, on either engine, by the quick search and by the composite-query dialog.
#include "query_support.h"

#include "reports/CompositeQuery.h"
#include "reports/QueryBills.h"

using namespace querytest;

namespace query_typed_values_test {

const QStringList kTypedRows{QStringLiteral("billnum"), QStringLiteral("mname"), QStringLiteral("qty")};

class QueryTypedValues : public QueryTest {};

} // namespace query_typed_values_test
using namespace query_typed_values_test;

TEST_F(QueryTypedValues, TypedTextsFindExactlyTheirRows)
{
    const QStringList hostile = sorted({"RK4|50%钢'筋_[A]|3"});
    const QStringList plain = sorted({"RK4|5000钢筋A|2"});
    struct Case {
        const char* text;
        bool type;   // typed as the model (composite dialog only), else as the name
        QStringList expected;
    };
    const Case cases[] = {
        {"50%", false, hostile},           // '%' unescaped would take 5000钢筋A too
        {"筋_", false, hostile},           // so would '_'
        {"[A]", false, hostile},           // and the class [A]
        {"'", false, hostile},
        {"钢'筋", false, hostile},
        {"钢筋", false, plain},
        {"钢", false, sorted({"RK4|5000钢筋A|2", "RK4|50%钢'筋_[A]|3"})},
        {"x' or '1'='1", false, {}},
        {"5_0", false, {}},
        {"8'_%", true, hostile},
        {"%", true, hostile},
        {"X-2", true, plain},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        for (bool dialog : {false, true}) {
            if (c.type && !dialog)
                continue;
            SCOPED_TRACE(dialog ? "composite dialog" : "quick search");
            Tfrmqueryimbill form;
            show(&form);
            if (dialog) {
                DialogScript::AnswerForm([&](TForm& f) {
                    auto* d = dynamic_cast<Tfrmquerydetail*>(&f);
                    if (!d)
                        return mrCancel;
                    d->Button3->click();   // 清除: no condition saved before
                    d->RadioGroup1->SetItemIndex(0);   // the unposted bill RK4
                    (c.type ? d->Edit2 : d->Edit1)->setText(text);
                    d->Button1->click();
                    return mrOk;
                });
                form.acQueryEx->trigger();
                ASSERT_TRUE(queryok);
            } else {
                form.Edit1->setText(text);
                form.CheckBox1->SetChecked(false);
                form.acQuery->trigger();
            }
            EXPECT_EQ(rows(form.adoqry, kTypedRows), c.expected);
            // The text is the form's own; what was typed is among the values.
            const DbStatement ran = form.adoqry.Statement();
            EXPECT_FALSE(ran.text.contains(text)) << ran.text.toStdString();
            EXPECT_FALSE(ran.values.isEmpty());
        }
    }
}
