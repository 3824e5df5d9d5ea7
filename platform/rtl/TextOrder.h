#pragma once
// The order of the program's texts, the one its databases give their text columns: digits and
// Latin letters before Chinese, Chinese by pinyin, blanks at the end ignored. Two texts are
// equal, for =, GROUP BY, DISTINCT and a unique index as for the order, when they differ only in
// case (any script's: 'Ä' and 'ä', 'Σ' and 'σ'), in width ('（' and '(', 'ＰＶＣ' and 'PVC'), in
// characters the order passes by, or in the blanks at their end; an accent counts ('é' is not
// 'e'). Case-insensitive, accent-sensitive, width-insensitive: the text columns' collation.
//
// The embedded engine's text collation, the sorts the program makes in memory (datasets, the
// grid) and the server's collation (the locale below) give one order.
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace rtl {

// The order's locale as a language tag: the server's collation of text columns is made with it.
extern const char* const kTextOrderLocale;

// <0, 0 or >0 as a comes before, with or after b.
int CompareTexts(QStringView a, QStringView b);
// The same of UTF-8 texts.
int CompareTextsUtf8(const char* a, qsizetype na, const char* b, qsizetype nb);

// The comparison by the order alone, without the shortcut that compares character by character
// (tests compare the two).
int CompareTextsSlowly(QStringView a, QStringView b);

// The range of the order that holds every text beginning with prefix: each of them sorts from
// `from` up to `below`, not reaching it, so that "c >= from and c < below" holds them all and an
// index of c serves the range. `from` is the prefix, or the prefix cut back where its last
// characters may weigh together with what follows them (沈 before 阳, ü before a tone mark).
// False where no range is left: an empty prefix, or one of such characters alone.
bool PrefixRange(QStringView prefix, QString& from, QString& below);

// A character as LIKE matches it, by the text columns' collation: its narrow form (full-width
// Latin letters, digits and signs, the ideographic space) without case. The full-width forms of
// LIKE's and its escape's signs (！％＼＿) stay as they are: they never become the signs.
char32_t LikeFolded(char32_t c);
// The narrow form alone (as above), or c.
char32_t WidthFolded(char32_t c);

} // namespace rtl
