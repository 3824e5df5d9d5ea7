// The prices a bill form takes for a material from its price lists, told apart from their absence:
// a material of the planned-price model before its first receipt has no planned price (that
// receipt's price becomes it), and one of the moving-average model before its first receipt has no
// average. Read as a number, either absence would be a price of 0.
#include "DM.h"
#include "DataProcess.h"

namespace {

std::optional<double> listedprice(const DbResult& r)
{
    if (r.rows.isEmpty() || r.rows[0].value(0).IsEmptyOrNull())
        return std::nullopt;
    return doublevalue(r.rows[0].value(0));
}

} // namespace

std::optional<double> TrmtDM::plannedprice(int mid)
{
    return listedprice(fetch(DbStatement(QStringLiteral("select pprice from mpplist where mid=?"), {Variant(mid)}), 1, false));
}

std::optional<double> TrmtDM::averageprice(int mid)
{
    return listedprice(fetch(DbStatement(QStringLiteral("select maprice from maplist where mid=?"), {Variant(mid)}), 1, false));
}
