#include "SelectInto.h"
#include "SelectList.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

using namespace translation;

QString SelectIntoNameError(int column)
{
    return QStringLiteral("SELECT … INTO 所列的第 %1 列没有列名：新表的每一列都要有名字（可用 AS 起名），这条语句没有执行。").arg(column);
}

int SelectIntoAt(const QVector<Token>& t, QString& name, int& end)
{
    if (t.isEmpty() || !t[0].isWord("select")) return -1;
    int into = -1;
    for (int i = 1, depth = 0; i < t.size() && into < 0; ++i) {
        if (t[i].isOp("(")) ++depth;
        else if (t[i].isOp(")")) --depth;
        else if (depth == 0 && t[i].isWord("into")) into = i;
        else if (depth == 0 && (t[i].isOp(";") || oneOf(t[i], {"from", "where", "group", "having", "order", "union", "except", "intersect"})))
            break;
    }
    if (into < 0) return -1;
    QualName qn;
    end = readName(t, into + 1, qn);
    name = qn.name;
    const QVector<SelectItem> items = SelectListItems(t, 0, into);
    for (int k = 0; k < items.size(); ++k)
        if (items[k].kind == SelectItem::Unnamed) throw EOleException(SelectIntoNameError(k + 1));
    return into;
}

} // namespace tsql
