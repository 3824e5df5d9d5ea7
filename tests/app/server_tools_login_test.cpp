// The tools a workstation runs beside the program (dpxsql and scripts/first-accountset.sh) log in
// to the server as the program does: with the saved user name and password when the settings
// say 以用户名和密码登录服务器, not as the operating-system user. On the test server only.
#include "data/PasswordCipher.h"
#include "data/schema_accountset.h"
#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A program folder on the server at source, logging in as user with password (the operating-
// system user when user is empty), with the build's tool, template and the sample.
struct Workstation {
    QTemporaryDir dir;

    Workstation(const QString& source, const QString& user, const QString& password)
    {
        for (const char* sub : {"log", "backdata", "Database", "dpxdata"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        TIniFile ini(Path(QStringLiteral("log/adolinksetting.ini")));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), source);
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Security Info"), user.isEmpty() ? QStringLiteral("False") : QStringLiteral("True"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("User ID"), user);
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Password"), scrambletext(cipherseeda, cipherseedb, password));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("ConnectTimeOut"), QStringLiteral("30"));
        dpxtest::installTemplate(dir.path());
        QFile::copy(dpxtest::sampleFile(), Path(QStringLiteral("backdata/materialdbsample")));
        QFile::link(QStringLiteral(DPX_BIN_DIR "/dpxsql"), Path(QStringLiteral("dpxsql")));
    }
    QString Path(const QString& rel) const { return dir.filePath(rel); }

    // Runs program with args, sql on its standard input; exit code and merged output.
    static std::pair<int, QString> Run(const QString& program, const QStringList& args, const QString& sql = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(300000))
            return {-1, QStringLiteral("did not finish")};
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }
    std::pair<int, QString> Sql(const QString& sql, const QString& database = QString()) const
    {
        QStringList args{dir.path()};
        if (!database.isEmpty())
            args << database;
        return Run(Path(QStringLiteral("dpxsql")), args, sql + u'\n');
    }
    std::pair<int, QString> FirstStart() const
    {
        return Run(QStringLiteral("bash"), {QStringLiteral(DPX_SCRIPTS_DIR "/first-accountset.sh"), dir.path()});
    }
};

// The address of the databases as a newcomer writes it: no user in it.
QString withoutUser(const QString& source)
{
    QUrl url(source);
    url.setUserName(QString());
    return url.toString();
}

} // namespace

TEST(ServerToolsLogin, DpxsqlAndTheFirstStartLogInWithTheSavedUserAndPassword)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "a login with a user name and password is the server's";
    ASSERT_EQ(dpxtest::TestDatabases::problem(), QString());
    const QString role = pgtest::NewPrefix() + QStringLiteral("clerk");
    const QString password = QStringLiteral("pw 1;x");
    ASSERT_EQ(dpxtest::serverExec(QStringLiteral("create role \"%1\" login createdb password 'pw 1;x' nosuperuser").arg(role)),
              QString());
    {
        const dpxtest::TestDatabases databases(dpxtest::TestDatabases::Fresh);
        const QString source = withoutUser(databases.source());
        Workstation ws(source, role, password);
        // The tool logs in as the saved user.
        auto [code, out] = ws.Sql(QStringLiteral("select current_user as who"));
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_EQ(out, QStringLiteral("who\n%1\n").arg(role));
        // The first start registers the sample as that user; the program's login sees it.
        auto [started, said] = ws.FirstStart();
        ASSERT_EQ(started, 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("示例工地"))) << said.toStdString();
        auto [listed, sets] = ws.Sql(QStringLiteral("select dbname from materialdblist"));
        EXPECT_EQ(sets, QStringLiteral("dbname\nsample\n")) << listed;
        auto [found, admin] = ws.Sql(QStringLiteral("select count(*) as n from userpw where Uname='admin'"), QStringLiteral("sample"));
        EXPECT_EQ(admin, QStringLiteral("n\n1\n")) << found;
    }
    EXPECT_EQ(dpxtest::serverExec(QStringLiteral("drop role if exists \"%1\"").arg(role)), QString());
}
