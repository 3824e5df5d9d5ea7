#pragma once
// Texts of the run-time layer's errors that are built in more than one place. Every error
// text of this layer is Chinese and names the value and what is allowed, since any of them
// may reach a clerk through the error display.
#include <QString>

// EOverflow for a number outside the range of Currency (and of numeric(18,4) fields); the value
// is named when it is given.
QString CurrencyOverflowText(const QString& value);
// EConvertError for a year, month and day that make no date.
QString InvalidDateText(int year, int month, int day);
