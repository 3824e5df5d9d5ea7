#pragma once
// Key lists: one statement value that stands for a list of integer keys, a one-dimensional array
// of integers. The program writes it as "column in (?)" (or "column not in (?)"); its display
// text is the keys in their order, comma separated, so that the statement reads as the list
// written out. A list without keys is written NULL: "column in (NULL)" matches no row, and so
// does its negation. Each engine binds the list as one value, one statement text for every
// length of list.
#include "platform/rtl/Variant.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>

// The key list of keys, in their order (duplicates kept: "in" reads each key once).
Variant KeyListValue(const QList<int>& keys);
// Whether v is a key list: an array whose items are all integers.
bool IsKeyList(const Variant& v);
bool HasKeyList(const QVector<Variant>& values);
// What a translation may read of a key list: 'E' without keys, 'M' with a negative key, 'L' else.
char KeyListKind(const Variant& list);
// Whether every key of a list is an integer of 32 bits.
bool KeyListFits32(const Variant& list);
// values, each key list cut to at most two keys of its kind (its first negative key, its first
// other key): the values a translation is tried with, as short as the statement's kinds allow.
QVector<Variant> WithShortKeyLists(const QVector<Variant>& values);
// The keys written between open and close, separated by commas; none as nothing: the text
// given as none ("[null]", "{NULL}").
QByteArray KeyListText(const Variant& list, char open, char close, const char* none);

// sql (an engine's own SQL text, its marks standing for values in their order, "?" or "$n") with
// each mark of a key list of values, and the "in (" before it and the ")" after it, replaced by
// what in gives for the mark's text (and not for "not in"). Empty where a key list's mark does
// not stand so.
using KeyListIn = std::function<QString(QStringView mark, bool negated)>;
QString WithKeyListsIn(const QString& sql, const QVector<Variant>& values, const KeyListIn& in);
