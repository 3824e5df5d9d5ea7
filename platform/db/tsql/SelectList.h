#pragma once
// The items of a select list, read once for every reader of one: the names the result columns
// get (the server's result), the decimals they show (ShownScales), the columns a derived table
// computes (ShownTypes).
#include "Tokenizer.h"
#include <QVector>

namespace tsql {

// One item of a select list: its tokens [from, to), its value [from, valueEnd) and the name its
// result column gets.
struct SelectItem {
    enum Kind {
        Column,    // a column alone ("c", "t.c", "s.t.c"), named by its last part
        Aliased,   // a value with its alias ("x as a", "x a")
        Star,      // "*" or "t.*": columns whose count the list does not say
        Unnamed,   // any other value: T-SQL gives its result column no name
    };
    Kind kind = Unnamed;
    int from = 0;
    int to = 0;
    int valueEnd = 0;
    QString name;   // the alias, or a column's own name; empty otherwise
};

// The index of the outermost SELECT of t (at the depth of the statement, after a WITH's
// common table expressions); -1 where there is none.
int OutermostSelect(const QVector<Token>& t);

// The items of the select list after the SELECT at t[select] (DISTINCT, ALL and TOP n skipped),
// up to the clause that ends it at its depth (FROM, WHERE, UNION, ...), a ')' closing that
// depth, ';' or to (-1: the end of t). An empty item (two commas in a row) has from == to.
QVector<SelectItem> SelectListItems(const QVector<Token>& t, int select, int to = -1);

} // namespace tsql
