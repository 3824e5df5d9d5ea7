#pragma once
// Texts of the reads that find what the books still hold of a master row.
#include "platform/db/Statement.h"
#include <QString>

namespace refsql {

// The lines of stock-in (or stock-out) bills of category bid's materials whose heads meet
// recorded (a condition on the head h), with the material's name and the bill's number, in the
// order of the bills. The heads lead: the lines are reached from a bill's head through its key,
// never walked by material, whose lines grow with every bill of the books' past.
DbStatement categorylines(bool stockin, int bid, const QString& recorded);

} // namespace refsql
