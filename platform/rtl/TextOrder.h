#pragma once
// The order of the program's texts, the one its databases give their text columns: digits and
// Latin letters before Chinese, Chinese by pinyin, letters without regard to case, blanks at the
// end ignored. Two texts are equal exactly when they are equal but for the case of the ASCII
// letters and the blanks at their end, as the text columns compare them for =, GROUP BY and
// DISTINCT; texts that the order alone takes as equal (an accent, a full-width letter) follow
// one another by their characters.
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

} // namespace rtl
