// The file dialogs as shown on screen (not scripted): the Windows pattern "*.*" lists every
// file, names without a dot included, under the filter's caption as given; and once the
// application is initialised they speak Chinese: a folder's type and the dates in the
// program's locale; files with a suffix the dialog hides are not listed.
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace dialogs_files_test {

// Turns the event loop until done() holds; false when it does not within a minute (the bound
// only keeps a broken run from hanging). The dialog's file list fills from a thread of its own.
bool TurnUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A file dialog up on the screen: its file list as the views show it.
struct ShownDialog {
    QFileDialog* dialog = nullptr;
    QString folder;

    QAbstractItemModel* list() const
    {
        if (QAbstractItemModel* proxy = dialog->proxyModel()) return proxy;
        return files();
    }
    QFileSystemModel* files() const { return dialog->findChild<QFileSystemModel*>(); }
    QModelIndex root() const
    {
        const QModelIndex source = files()->index(folder);
        return dialog->proxyModel() ? dialog->proxyModel()->mapFromSource(source) : source;
    }
    // Column col of the row named name, empty without one.
    QString cell(const QString& name, int col) const
    {
        for (int r = 0; r < list()->rowCount(root()); ++r)
            if (list()->index(r, 0, root()).data().toString() == name) return list()->index(r, col, root()).data().toString();
        return QString();
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < list()->rowCount(root()); ++r) out << list()->index(r, 0, root()).data().toString();
        out.sort();
        return out;
    }
    QComboBox* filters() const { return dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); }
    QStringList captions() const
    {
        QStringList out;
        for (int i = 0; i < filters()->count(); ++i) out << filters()->itemText(i);
        return out;
    }
    // Waits until the list shows exactly these names.
    bool shows(const QStringList& expected) const
    {
        if (TurnUntil([&] { return names() == expected; })) return true;
        ADD_FAILURE() << "shown: " << names().join(u' ').toStdString();
        return false;
    }
};

// Runs look on the next file dialog once it is up, then closes it.
void OnNextFileDialog(const QString& folder, const std::function<void(const ShownDialog&)>& look, int turns = 100000)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (turns > 0) OnNextFileDialog(folder, look, turns - 1);
            return;
        }
        look(ShownDialog{dialog, folder});
        dialog->reject();
    });
}

class DialogsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(DialogScript::Active());
        // The backups the program writes have no dot in their names.
        for (const char* name : {"materialdbsample", "month-nov", "a.prt"}) {
            QFile f(Folder() + u'/' + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("sub")));
    }
    QString Folder() const { return QDir(m_dir.path()).canonicalPath(); }

    QTemporaryDir m_dir;
};

const QString kTemplates = QStringLiteral("票据打印样式(*.prt)");
const QString kAllFiles = QStringLiteral("All files(*.*)");

} // namespace dialogs_files_test
using namespace dialogs_files_test;

TEST_F(DialogsFiles, AllFilesListsNamesWithoutADot)
{
    const QStringList every = {"a.prt", "materialdbsample", "month-nov", "sub"};
    const QStringList templates = {"a.prt", "sub"};
    struct Case {
        const char* what;
        QString filter;
        int index;
        QStringList captions, shown;
    };
    const QString allFiles = QStringLiteral("所有文件 (*)");
    const Case cases[] = {
        {"the program's filter for every file", AllFilesFilter(), 1, {allFiles}, every},
        {"the templates' filter, every file chosen", QStringLiteral("票据打印样式(*.prt)|*.prt|") + AllFilesFilter(), 2,
         {kTemplates, allFiles}, every},
        {"a Windows filter for every file", QStringLiteral("All files(*.*)|*.*"), 1, {kAllFiles}, every},
        {"the templates' filter, all files chosen", QStringLiteral("票据打印样式(*.prt)|*.prt|All files(*.*)|*.*"), 2,
         {kTemplates, kAllFiles}, every},
        {"the templates' filter, templates chosen", QStringLiteral("票据打印样式(*.prt)|*.prt|All files(*.*)|*.*"), 1,
         {kTemplates, kAllFiles}, templates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnNextFileDialog(Folder(), [&](const ShownDialog& shown) {
            EXPECT_EQ(shown.captions(), c.captions);
            EXPECT_TRUE(shown.shows(c.shown));
            if (c.captions.size() < 2) return;
            // The other filter chosen in the dialog, then this one again.
            QTest::keyClick(shown.filters(), c.index == 1 ? Qt::Key_Down : Qt::Key_Up);
            EXPECT_TRUE(shown.shows(c.index == 1 ? every : templates));
            QTest::keyClick(shown.filters(), c.index == 1 ? Qt::Key_Up : Qt::Key_Down);
            EXPECT_TRUE(shown.shows(c.shown));
            EXPECT_EQ(shown.filters()->currentText(), c.captions.value(c.index - 1));
        });
        TOpenDialog dialog;
        dialog.Title = QStringLiteral("选择备份文件");
        dialog.InitialDir = Folder();
        dialog.Filter = c.filter;
        dialog.FilterIndex = c.index;
        EXPECT_FALSE(dialog.Execute());
    }
}

TEST_F(DialogsFiles, TheApplicationSetsTheChineseLocaleForTheDialogs)
{
    const QLocale before;
    Application->Initialize();
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为"));
    const QDateTime modified = QFileInfo(Folder() + QStringLiteral("/month-nov")).lastModified();
    OnNextFileDialog(Folder(), [&](const ShownDialog& shown) {
        ASSERT_TRUE(shown.shows({"a.prt", "materialdbsample", "month-nov", "sub"}));
        EXPECT_EQ(shown.cell(QStringLiteral("sub"), 2), QStringLiteral("文件夹"));
        EXPECT_EQ(shown.cell(QStringLiteral("month-nov"), 3), chinese.toString(modified, QLocale::ShortFormat));
        EXPECT_EQ(shown.list()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
    });
    TSaveDialog dialog;
    dialog.InitialDir = Folder();
    dialog.Filter = QStringLiteral("All files(*.*)|*.*");
    EXPECT_FALSE(dialog.Execute());
    QLocale::setDefault(before);
}

// A file whose name ends with one of the dialog's hidden suffixes (a backup still being written)
// is not listed; the others are, as without them.
TEST_F(DialogsFiles, FilesWithAHiddenSuffixAreNotListed)
{
    {
        QFile f(Folder() + QStringLiteral("/month-dec.PART"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    OnNextFileDialog(Folder(), [&](const ShownDialog& shown) {
        // Every file of the folder is read into the dialog's own list first.
        ASSERT_TRUE(TurnUntil([&] { return shown.files()->rowCount(shown.files()->index(shown.folder)) == 5; }));
        EXPECT_TRUE(shown.shows({"a.prt", "materialdbsample", "month-nov", "sub"}));
    });
    TOpenDialog dialog;
    dialog.InitialDir = Folder();
    dialog.Filter = AllFilesFilter();
    dialog.HiddenSuffixes = {QStringLiteral(".part")};
    EXPECT_FALSE(dialog.Execute());
}

// A dialog kept in its folder lists no folders, offers only that folder on its side, and a
// folder typed into the name box leads back to it.
TEST_F(DialogsFiles, ADialogKeptInItsFolderOffersNoOther)
{
    const QString elsewhere = QDir(Folder() + QStringLiteral("/sub")).canonicalPath();
    OnNextFileDialog(Folder(), [&](const ShownDialog& shown) {
        EXPECT_TRUE(shown.shows({"a.prt", "materialdbsample", "month-nov"}));
        EXPECT_EQ(shown.dialog->sidebarUrls(), QList<QUrl>{QUrl::fromLocalFile(Folder())});
        for (const QString& visited : shown.dialog->history())
            EXPECT_EQ(QDir(visited).canonicalPath(), Folder());
        auto* name = shown.dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(elsewhere);
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(TurnUntil([&] { return QDir(shown.dialog->directory()).canonicalPath() == Folder(); }));
        EXPECT_TRUE(shown.dialog->isVisible());
    });
    TOpenDialog dialog;
    dialog.Title = QStringLiteral("选择备份文件");
    dialog.InitialDir = Folder();
    dialog.StayInInitialDir = true;
    dialog.Filter = AllFilesFilter();
    EXPECT_FALSE(dialog.Execute());
}
