#pragma once
// What the refusal tests ask of a message a clerk is shown, and the account set they are refused on.
#include "engine_support.h"
#include "platform/db/EngineMessages.h"
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

// message without the （） that hold an engine's words and the “” and '' that hold names.
inline QString OutsideNamesAndBrackets(const QString& message)
{
    QString words = message;
    words.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
    words.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
    words.remove(QRegularExpression(QStringLiteral("'[^']*'")));
    return words;
}

// Whether message is one Chinese message as a clerk is shown it, saying says: shown as it
// stands (ClerkErrorText keeps it), and with no English sentence outside the （） that hold an
// engine's words and the “” and '' that hold names.
inline ::testing::AssertionResult IsOneChineseRefusal(const QString& message, const QString& says)
{
    if (message.isEmpty()) return ::testing::AssertionFailure() << "nothing was refused";
    if (ClerkErrorText(message) != message)
        return ::testing::AssertionFailure() << "not a clerk's text: " << message.toStdString();
    if (!message.contains(says))
        return ::testing::AssertionFailure() << "does not say " << says.toStdString() << ": " << message.toStdString();
    const QString words = OutsideNamesAndBrackets(message);
    static const QRegularExpression sentence(QStringLiteral("[A-Za-z]+[ ,.:]+[A-Za-z]+[ ,.:]+[A-Za-z]+"));
    if (const auto m = sentence.match(words); m.hasMatch())
        return ::testing::AssertionFailure() << "English outside （）: " << m.captured().toStdString() << " in "
                                             << message.toStdString();
    return ::testing::AssertionSuccess();
}

// Whether message is Chinese throughout: no ASCII letter outside the （） that hold the engine's
// own words for the administrator and the “” and '' that hold names.
inline ::testing::AssertionResult IsChineseThroughout(const QString& message)
{
    const QString words = OutsideNamesAndBrackets(message);
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]+"));
    if (const auto m = letter.match(words); m.hasMatch())
        return ::testing::AssertionFailure() << "letters outside names and （）: " << m.captured().toStdString() << " in "
                                             << message.toStdString();
    return ::testing::AssertionSuccess();
}

// The engine under test with account set acc (one bill, 1 "入库 11-1") and its backup "good" in
// the test's folder backdata; master current.
class AccountSetWithBackup : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        MakeTemplate(MiniSchema());
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
        Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, N'入库 11-1', '2024/1/5')"));
        Run(QStringLiteral("Use Master"));
        QDir().mkpath(Folder() + QStringLiteral("/backdata"));
        Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("good"))));
    }
    QString Backup(const QString& name) const { return Folder() + QStringLiteral("/backdata/") + name; }
    // What acc holds and whether it is online, read by a client of its own.
    QString AccState()
    {
        auto client = OpenClient();
        bool online = false;
        for (const DbDatabaseInfo& d : client->Databases())
            if (d.name.compare(QLatin1String("acc"), Qt::CaseInsensitive) == 0) online = d.online;
        DbResult r;
        client->Execute(QStringLiteral("Use acc"), r);
        client->Execute(QStringLiteral("select fid, billnum from ibmaster order by fid"), r);
        QStringList rows;
        for (const DbRow& row : r.rows) rows << row.value(0).ToString() + u'|' + row.value(1).ToString();
        return (online ? QStringLiteral("online: ") : QStringLiteral("offline: ")) + rows.join(u';');
    }
};
