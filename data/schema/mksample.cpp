// dpx-mksample TEMPLATE OUTPUT [SERVER]
//
// Builds the sample account set at build time: restores the account-set template into a work
// folder (with SERVER, a "Server Name" such as postgres://host:port/prefix, onto that server from
// a template made there), enters the master data of a small construction project, saves two
// months of stock-in and stock-out bills the way the bill forms save them, audits them through the data module's
// posting, closes the first month the way the period-close form does, and writes the database
// as an engine backup to OUTPUT. The backup is restored like any other; it is registered nowhere.
#include "SampleBooks.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace samplebooks;

namespace {

const char* const kDatabase = "materialdbsample";

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: dpx-mksample TEMPLATE OUTPUT [SERVER]\n");
        return 2;
    }
    const QString templatePath = QFileInfo(args.at(1)).absoluteFilePath();
    const QString outputPath = QFileInfo(args.at(2)).absoluteFilePath();
    const QString partial = outputPath + QStringLiteral(".new");   // not ".part": a backup is never written under the unfinished files' ending
    const QString server = args.size() == 4 ? args.at(3) : QStringLiteral("\\sqlexpress");

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "dpx-mksample: cannot create a work folder\n");
        return 1;
    }
    SetProgramDir(work.path());
    for (const char* sub : {"Database", "log", "dpxdata"})
        QDir(work.path()).mkpath(QString::fromLatin1(sub));
    // Restores take their schema from the program folder's template.
    QFile::copy(templatePath, work.filePath(QStringLiteral("dpxdata/materialdb")));
    {
        TIniFile ini(work.filePath(QStringLiteral("log/adolinksetting.ini")));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), server);
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Security Info"), QStringLiteral("False"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("ConnectTimeOut"), QStringLiteral("30"));
    }
    QStringList shown;
    MessageSink::Set([&shown](MsgKind, const QString& text, const QString&) {
        shown << text;
        return true;
    });

    try {
        TADOConnection con;
        con.SetLoginPrompt(false);
        con.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                               "Initial Catalog=master;Data Source=")
                                + server);
        con.Open();
        SampleBooks sample(con);
        const QString name = QString::fromLatin1(kDatabase);
        const auto file = [](const QString& path) { return Variant(QDir::toNativeSeparators(path)); };
        const QString database = work.filePath(QStringLiteral("Database/") + name);
        sample.exec(DbStatement(QStringLiteral("Use Master  RESTORE DATABASE ") + name
                                    + QStringLiteral(" FROM DISK =? with file=1,replace,MOVE ? TO ?,MOVE ? TO ?"),
                                {file(templatePath), "materialdb_data", file(database + QStringLiteral("_data.mdf")),
                                 "materialdB_Log", file(database + QStringLiteral("_log.ldf"))}));
        sample.exec(QStringLiteral("Use ") + name);
        for (const DbStatement& s : masterdata())
            sample.exec(s);

        {
            TrmtDM dm;
            if (!dbconnected)
                fail(QStringLiteral("no connection"));
            dbname = name;
            username = QStringLiteral("张建国");
            systype = TSystype::local;
            spricedots = 2;
            dpricedots = 2;
            monthid = dm.getsystemvalue(QStringLiteral("monthid"));
            curpid = dm.GetID(QStringLiteral("pid"));
            // The bill categories' pool, made anew as saving the categories in the settings makes
            // it; the close of October makes it anew once more, so that November's numbers
            // start again at 1.
            if (!dm.deletebilltypelist()
                || !dm.createnewbilltypelist({QStringLiteral("A3"), QStringLiteral("A4")}))
                fail(QStringLiteral("the bill-number pool could not be made"));
            for (const Bill& b : bills()) {
                if (QString::fromLatin1(b.date).startsWith(QLatin1String("2024-11")) && curpid == 0) {
                    sample.audit(dm);
                    sample.closeperiod(dm, QDate(2024, 10, 1), QDate(2024, 10, 31));
                }
                sample.save(dm, b);
                sample.audit(dm);
            }
            sample.audit(dm);
            if (!shown.isEmpty())
                fail(QStringLiteral("the data module said: ") + shown.join(QLatin1Char('\n')));
        }
        sample.exec(QStringLiteral("Use Master"));
        QDir().mkpath(QFileInfo(outputPath).absolutePath());
        QFile::remove(partial);
        sample.exec(DbStatement(QStringLiteral("BACKUP DATABASE ") + name + QStringLiteral(" TO DISK =? with init"),
                                {Variant(QDir::toNativeSeparators(partial))}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dpx-mksample: %s\n", e.what());
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(outputPath);
    if (!QFile::rename(partial, outputPath)) {
        std::fprintf(stderr, "dpx-mksample: cannot write %s\n", outputPath.toLocal8Bit().constData());
        return 1;
    }
    std::printf("dpx-mksample: %lld bills into %s\n", static_cast<long long>(bills().size()),
                outputPath.toLocal8Bit().constData());
    return 0;
}
