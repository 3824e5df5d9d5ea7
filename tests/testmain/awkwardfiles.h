#pragma once
// File names that a statement with the name written in as a literal would have to quote, or
// that read as SQL of their own: quotes, blanks (one at the end), Chinese, separators, comment
// marks, a national literal's look, LIKE's classes and a "?".
#include <QStringList>

namespace dpxtest {

inline QStringList awkwardFileNames()
{
    return {
        QStringLiteral("it's 'quoted''"),
        QStringLiteral("  two  blanks  and one at the end "),
        QStringLiteral("帐套备份 二〇二四年十二月"),
        QStringLiteral("a;b; drop database x"),
        QStringLiteral("x -- the rest a comment"),
        QStringLiteral("N'abc"),
        QStringLiteral("N'"),
        QStringLiteral("what? [1] ]x[ %_"),
        QStringLiteral("end'; --"),
    };
}

} // namespace dpxtest
