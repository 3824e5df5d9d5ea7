#pragma once
// The workstation's connection settings (log/adolinksetting.ini, section [Login]) as the data
// module opens its connection from them: the server, the login (the operating-system user, or
// the saved user name with its stored password) and the connection's options. Tools that reach
// the server for the workstation use the same, so that they log in as the program does.
#include <QString>

class TIniFile;

struct LinkSettings {
    QString server;          // "Server Name"
    QString appname;         // "App Name"
    QString connectstring;   // the whole connection string, login included
    bool keepconnection = true;
    bool loginprompt = false;
    int timeout = 5;         // seconds
};

// The settings of ini, every missing or empty key but "Server Name" taking the value the first
// settings give it.
LinkSettings ReadLinkSettings(const TIniFile& ini);
