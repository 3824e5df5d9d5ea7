#pragma once
// What an engine tells the administrator and the clerk of its own accord, outside any statement:
// a line in the program's log (log/depotrix.log in the program folder), and a notice to the
// clerk after the work under way (when the program's event loop runs again, never in the middle
// of a unit of work). The words both engines use for texts a unique index holds that the
// present text comparison takes as equal.
#include <QString>
#include <QStringList>

// Writes line to the program's log, after the time.
void WriteProgramLog(const QString& line);
// Tells the clerk text after the work under way, once a process for key.
void TellOnce(const QString& key, const QString& text);

// One unique index's clashing texts, for the clerk: "表 t 的唯一索引 i（c1、c2）中：…"; groups:
// each group of values equal now, already written as “a”与“b”.
QString UniqueTextClashLine(const QString& table, const QString& index, const QStringList& columns, const QStringList& groups);
