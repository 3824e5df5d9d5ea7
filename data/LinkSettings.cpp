/*
 * Reads the [Login] section of ini into a LinkSettings, building the connection string for either
 * the operating-system login or a saved user name with its unscrambled stored password.
 */
#include "LinkSettings.h"

#include "DM.h"
#include "PasswordCipher.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"

#include <QHash>

LinkSettings ReadLinkSettings(const TIniFile& ini)
{
    static const QString section = QStringLiteral("Login");
    static const QHash<QString, QString> firstsettings{
        {QStringLiteral("ConnectTimeOut"), QStringLiteral("5")},   {QStringLiteral("KeepConnection"), QStringLiteral("True")},
        {QStringLiteral("Security Info"), QStringLiteral("False")}, {QStringLiteral("LoginPrompt"), QStringLiteral("False")}};
    auto read = [&](const char* key) {
        const QString name = QString::fromLatin1(key);
        const QString value = ini.ReadString(section, name, QString());
        // A blank value falls back to its first setting; a key that has none, such as "Server
        // Name", keeps what was read.
        return value.trimmed().isEmpty() ? firstsettings.value(name, value) : value;
    };
    LinkSettings s;
    s.server = read("Server Name");
    s.appname = read("App Name");
    // A missing "Security Info" reads as "False", so the operating-system login is the default;
    // any other value uses the saved user and password.
    if (read("Security Info") == QLatin1String("False")) {
        s.connectstring = TrmtDM::windowsconnectstring(s.server);
    } else {
        const QString user = read("User ID");
        const QString password = unscrambletext(cipherseeda, cipherseedb, read("Password"));
        s.connectstring = TrmtDM::sqlloginconnectstring(s.server, user, password);
    }
    s.keepconnection = read("KeepConnection") == QLatin1String("True");
    s.loginprompt = read("LoginPrompt") == QLatin1String("True");
    s.timeout = StrToInt(read("ConnectTimeOut"));
    return s;
}
