#pragma once
// The program folder: the executable's folder, where log, dpxdata, dpxprt, backdata and
// Database live, unless a program that is told its folder (the database tool, the build's
// sample maker, the tests in their temporary folders) sets another one in-process.
#include <QString>

QString ProgramDir();                       // with no trailing separator
void SetProgramDir(const QString& dir);     // empty restores the executable's folder
