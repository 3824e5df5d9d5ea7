#pragma once
// The words a bill rule refuses with: the step it refuses ("票据不能保存！", "票据不能记帐！",
// "票据不能反记帐！") and, for a rule about one line, the line and its material before the fault.
#include <QString>

enum class BillStep { save, audit, reversal };

inline QString billrefused(BillStep step)
{
    switch (step) {
    case BillStep::save: return QStringLiteral("票据不能保存！");
    case BillStep::audit: return QStringLiteral("票据不能记帐！");
    case BillStep::reversal: return QStringLiteral("票据不能反记帐！");
    }
    return {};
}

// "第N行材料“…”" (line counted from 0), the fault as the rule words it, then the step refused.
inline QString linerefusal(qsizetype line, const QString& material, const QString& fault, BillStep step)
{
    return QStringLiteral("第%1行材料“%2”").arg(line + 1).arg(material) + fault + billrefused(step);
}
