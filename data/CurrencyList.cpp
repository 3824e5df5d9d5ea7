/*
 * Checks a currency list in a fixed order and returns the clerk's message for the first fault: no
 * settlement currency, more than one, the settlement currency not shown, then the first shown or
 * settlement row without a rate above 0. An empty text means the list is usable.
 */
#include "CurrencyList.h"
#include "DataProcess.h"

#include <QStringList>

namespace {

bool rated(const CurrencyRow& row)
{
    // A Null or empty rate fails before doublevalue is asked for a number.
    return !row.rate.IsEmptyOrNull() && doublevalue(row.rate) > 0;
}

QString shownCurrency(const QString& name)
{
    return QStringLiteral("“") + name.trimmed() + QStringLiteral("”");
}

} // namespace

QString currencylistfault(const QList<CurrencyRow>& rows)
{
    QStringList settlement;
    const CurrencyRow* chosen = nullptr;
    for (const CurrencyRow& row : rows)
        if (row.settlement) {
            settlement << shownCurrency(row.name);
            // chosen is read only when exactly one row is ticked, so it then points at that row.
            chosen = &row;
        }
    if (settlement.isEmpty())
        return QStringLiteral("币种列表里没有结算币种：请在结算币种一行的“是否为结算货种”一栏打勾（只勾一个币种）。");
    if (settlement.size() > 1)
        return QStringLiteral("币种列表里有%1个结算币种（%2）：“是否为结算货种”一栏只能给一个币种打勾，请去掉多余的勾。")
            .arg(settlement.size())
            .arg(settlement.join(QStringLiteral("、")));
    if (!chosen->shown)
        return QStringLiteral("结算币种%1没有显示：请在它一行的“是否显示”一栏打勾。").arg(shownCurrency(chosen->name));
    for (const CurrencyRow& row : rows)
        if ((row.shown || row.settlement) && !rated(row))
            return QStringLiteral("币种%1的“1美元折本币种数”是%2：汇率要大于0，请填入它的汇率。")
                .arg(shownCurrency(row.name), row.rate.IsEmptyOrNull() ? QStringLiteral("空的") : VarToStr(row.rate));
    return QString();
}
