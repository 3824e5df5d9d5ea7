#include "Engine.h"
#include "sqlite/BackupRows.h"
#include "sqlite/SqliteEngine.h"
#include "postgres/PgEngine.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Program.h"
#include <QRegularExpression>

QString SchemaTemplateFile()
{
    return ProgramDir() + QStringLiteral("/dpxdata/materialdb");
}

bool IsEmbeddedInstance(const QString& dataSource)
{
    // An instance of this computer (\sqlexpress, .\sqlexpress, (local)\sqlexpress, localhost\sqlexpress).
    static const QRegularExpression instance(QStringLiteral("^(\\.|\\(local\\)|localhost)?\\\\[A-Za-z_][A-Za-z0-9_$#]*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return instance.match(dataSource.trimmed()).hasMatch();
}

bool IsServerAddress(const QString& dataSource)
{
    return pgdb::IsPgAddress(dataSource);
}

std::unique_ptr<DbEngine> OpenDbEngine(const QString& dataSource, int timeoutSeconds, const QString& dataFolder)
{
    const QString ds = dataSource.trimmed();
    if (pgdb::IsPgAddress(ds)) return pgdb::OpenPgEngine(ds, timeoutSeconds);
    // An instance of this computer is the embedded engine. Anything else names a server this
    // program cannot reach; it is refused rather than taken for this computer's (empty) registry.
    if (!IsEmbeddedInstance(ds))
        throw EOleException(QStringLiteral("服务器名“%1”无法识别：本机的帐套请填 \\sqlexpress，"
                                           "数据库服务器请填 postgres://[用户名@]主机[:端口][/前缀]。").arg(ds));
    const QString folder = dataFolder.isEmpty() ? ProgramDir() + QStringLiteral("/Database") : dataFolder;
    return std::make_unique<sqlitedb::SqliteEngine>(folder, timeoutSeconds);
}
