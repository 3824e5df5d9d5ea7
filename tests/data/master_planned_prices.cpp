// A material keeps one planned price: the save of the planned-price list refuses a second row for
// a material, whether the material had one before or the save adds two, with the material
// named and nothing written; a set that already holds more than one price for a material is not
// held up in the rest of its work, and the data module names those materials. A posting adds a
// planned price only where the material has none.
#include "stock_fixture.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"

using namespace stocktest;

namespace master_planned_prices_test {

class PlannedPrices : public StockTest {
protected:
    // The list's rows as the planned-price list loads them, changed by edit, saved as it saves.
    UnitOutcome save(const std::function<void(TClientDataSet&)>& edit)
    {
        messages.clear();
        TClientDataSet rows;
        rows.SetData(dm->gettabledata(QStringLiteral("mpplist"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
        edit(rows);
        return dm->applymasterdelta(rows.Delta(), QStringLiteral("mpplist"), QStringLiteral("FID"));
    }
    QString prices() { return table("select mid,pprice from mpplist order by fid"); }
};

struct Price {
    int mid;
    double price;
};

void add(TClientDataSet& rows, const std::vector<Price>& added)
{
    for (const Price& p : added) {
        rows.Append();
        rows.FieldByName(QStringLiteral("mid"))->SetAsInteger(p.mid);
        rows.FieldByName(QStringLiteral("pprice"))->SetAsFloat(p.price);
        rows.Post();
    }
}

} // namespace master_planned_prices_test
using namespace master_planned_prices_test;

TEST_F(PlannedPrices, ASaveRefusesASecondPriceForAMaterial)
{
    const char* const second = "材料“方木”已有计划成本价：一种材料只能有一个计划成本价，不能再新增！";
    const struct {
        const char* name;
        std::vector<Price> before;   // written straight into the table
        std::function<void(TClientDataSet&)> edit;
        const char* told;   // nullptr: saved
        const char* after;
    } cases[] = {
        {"a first price", {}, [](TClientDataSet& r) { add(r, {{Timber, 80}}); }, nullptr, "3|80"},
        {"a second price", {{Timber, 80}}, [](TClientDataSet& r) { add(r, {{Timber, 81}}); }, second, "3|80"},
        {"three prices in one save", {}, [](TClientDataSet& r) { add(r, {{Timber, 80}, {Timber, 81}, {Timber, 82}}); },
         second, ""},
        {"a price moved to a priced material", {{Timber, 80}, {Rebar, 5}},
         [](TClientDataSet& r) {
             r.Last();
             r.Edit();
             r.FieldByName(QStringLiteral("mid"))->SetAsInteger(Timber);
             r.Post();
         },
         second, "3|80\n1|5"},
        {"the price of a material held twice before", {{Timber, 80}, {Timber, 81}},
         [](TClientDataSet& r) {
             r.First();
             r.Edit();
             r.FieldByName(QStringLiteral("pprice"))->SetAsFloat(79);
             r.Post();
         },
         nullptr, "3|79\n3|81"},
        {"another material beside one held twice", {{Timber, 80}, {Timber, 81}},
         [](TClientDataSet& r) { add(r, {{Rebar, 5}}); }, nullptr, "3|80\n3|81\n1|5"},
        {"one of two prices deleted", {{Timber, 80}, {Timber, 81}},
         [](TClientDataSet& r) {
             r.First();
             r.Delete();
         },
         nullptr, "3|81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from mpplist");
        for (const Price& p : c.before)
            exec(QStringLiteral("insert into mpplist (mid,pprice) values (%1,%2)").arg(p.mid).arg(p.price));
        const UnitOutcome saved = save(c.edit);
        EXPECT_EQ(saved.done(), c.told == nullptr);
        if (c.told) {
            EXPECT_EQ(saved.reason, QString::fromUtf8(c.told));
        }
        EXPECT_EQ(prices(), QString::fromUtf8(c.after));
    }
}

TEST_F(PlannedPrices, TheMaterialsHeldTwiceAreNamed)
{
    EXPECT_EQ(dm->plannedpriceduplicates(), QStringList());
    for (const char* sql : {"insert into mpplist (mid,pprice) values (3,80)", "insert into mpplist (mid,pprice) values (1,5)",
                            "insert into mpplist (mid,pprice) values (3,81.5)", "insert into mpplist (mid,pprice) values (2,7)",
                            "insert into mpplist (mid,pprice) values (1,null)"})
        exec(sql);
    EXPECT_EQ(dm->plannedpriceduplicates(),
              (QStringList{QStringLiteral("螺纹钢（钢材）：5、空"), QStringLiteral("方木（木材）：80、81.5")}));
}

TEST_F(PlannedPrices, APostingAddsAPriceOnlyWhereThereIsNone)
{
    for (int fid : {1, 2}) {
        inhead(fid);
        inline_(fid * 10 + 1, fid, Timber, 2, 80 + fid);
        ASSERT_TRUE(apply(PostIn, fid)) << messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(prices(), QStringLiteral("3|81"));
}
