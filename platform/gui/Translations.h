#pragma once
// Qt's own texts in Chinese: the file, print, input and colour dialogs and the
// standard buttons speak the language of the program's own texts.

// Loads the distribution's Chinese translation of Qt's texts, once; false when
// it is not installed.
bool LoadQtTranslations();

// The Chinese locale (zh_CN) for everything Qt shows: its translation loaded
// and the default locale set, so that the file dialogs name file types and
// write dates in Chinese. The application's initialisation calls it.
void UseChineseLocale();
