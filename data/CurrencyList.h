#pragma once
// The currency list of an overseas account set (table currencyset) and what makes it usable: a
// receipt converts its purchase-currency amounts into the settlement currency at the two rates
// (amount / the purchase currency's rate × the settlement currency's rate), so the list needs
// exactly one settlement currency, shown, and every shown currency a rate above 0. The settings
// form refuses to keep a list that breaks this, and the bills tell of a stored one that does.
#include "platform/rtl/Variant.h"
#include <QList>
#include <QString>

struct CurrencyRow {
    QString name;        // cryname
    Variant rate;        // tobalance: how many of this currency one US dollar buys
    bool settlement = false;   // isbalance
    bool shown = false;        // visibled
};

// What is wrong with the list, in the clerk's words and naming the box to tick or the rate to
// type; empty when the list is usable.
QString currencylistfault(const QList<CurrencyRow>& rows);
