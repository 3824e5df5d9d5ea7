/*
 * Loads Qt's own Chinese translation once per application and makes zh_CN the default locale.
 * UseChineseLocale sets the locale before loading and ignores the load result, so the locale is
 * set even when no translation is installed.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {

QLocale chinese() { return QLocale(QLocale::Chinese, QLocale::China); }

} // namespace

bool LoadQtTranslations()
{
    // Owned by the application object, so it goes with it.
    static QPointer<QTranslator> translator;
    // A later call returns at once; the QPointer clears itself if the application object deletes
    // the translator.
    if (translator) return true;
    auto t = std::make_unique<QTranslator>();
    if (!t->load(chinese(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    t->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(t.get());
    translator = t.release();
    return true;
}

void UseChineseLocale()
{
    QLocale::setDefault(chinese());
    LoadQtTranslations();
}
