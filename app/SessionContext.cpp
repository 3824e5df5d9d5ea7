/*
 * Reloads the part of the session that depends on the account set: system parameters and the open
 * period from the data module, and the print-template names from printsetting.ini under the log
 * folder, keyed by dbname. restartsession chains these steps after a restore. It first looks the
 * trimmed username up in userpw, then rereads the parameters, then the templates. A template kind
 * that is still empty is filled only with a fitting file from dpxprt, and that choice is written
 * back to the ini. A failure before the template step ends the session through endsession.
 */
#include "SessionContext.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/db/ClientDataSet.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QFile>

namespace {

TIniFile printsettings()
{
    // Readers and writers all open this one path, so a template written by restartsession is what
    // the next readprinttemplates returns.
    return TIniFile(getappsubdir(QStringLiteral("log")) + QStringLiteral("printsetting.ini"));
}

// The template name when dpxprt holds it, otherwise empty.
QString present(const QString& file)
{
    // Returns the bare file name, the form the ini stores. A file missing from dpxprt yields
    // empty, and restartsession then writes nothing for that kind.
    return QFile::exists(getappsubdir(QStringLiteral("dpxprt")) + file) ? file : QString();
}

// Ends the session: the function tree, backup and restore refuse until the next login.
void endsession(const QString& why)
{
    loggedin = false;
    // The admin flag is cleared with loggedin, so no admin right outlives the ended session.
    userisadmin = false;
    MessageDlg(why + QStringLiteral("请重新登录！"), mtWarning, {mbOK});
}

} // namespace

void readaccountsetparameters()
{
    imbilltype = quint8(rmtDM->getsystemvalue(QStringLiteral("imbilltype")));
    systype = TSystype(rmtDM->getsystemvalue(QStringLiteral("systype")));
    monthid = rmtDM->getsystemvalue(QStringLiteral("monthid"));
    spricedots = rmtDM->getsystemvalue(QStringLiteral("spricedots"));
    dpricedots = rmtDM->getsystemvalue(QStringLiteral("dpricedots"));
    defaultcryid = rmtDM->getsystemvalue(QStringLiteral("defaultcryid"));
    // curpid comes from the IDlist counter, not from systemset; followopenperiod later compares
    // the database's counter against this value.
    curpid = rmtDM->GetID(QStringLiteral("pid"));
}

bool followopenperiod()
{
    const int pid = rmtDM->GetID(QStringLiteral("pid"));
    // Equal ids mean no other workstation has closed the period, so nothing is reread.
    if (pid == curpid)
        return false;
    curpid = pid;
    monthid = rmtDM->getsystemvalue(QStringLiteral("monthid"));
    return true;
}

void readprinttemplates()
{
    const TIniFile ini = printsettings();
    imbillprintfile = ini.ReadString(dbname, QStringLiteral("imbillprint"), QString());
    exbillprintfile = ini.ReadString(dbname, QStringLiteral("exbillprint"), QString());
}

TFittingTemplates fittingtemplates()
{
    if (systype == TSystype::overseas)
        return {present(QStringLiteral("材料入库单（多币种）.prt")), present(QStringLiteral("材料出库单（多币种）.prt"))};
    // Domestic sets pick the stock-in template by imbilltype: 1 gives the 运杂类 file, any other
    // value the 成品型 one. The stock-out template does not depend on imbilltype.
    return {present(imbilltype == 1 ? QStringLiteral("材料入库单（运杂类）.prt") : QStringLiteral("材料入库单（成品型）.prt")),
            present(QStringLiteral("材料出库单（普通型）.prt"))};
}

bool restartsession()
{
    const QString name = username.trimmed();
    try {
        TClientDataSet user;
        user.SetData(rmtDM->getsqldata(QStringLiteral("select * from userpw"), QStringLiteral("fid"), QStringLiteral("fid"),
                                       DbStatement(QStringLiteral("uname=?"), {sqlvalue(Variant(name))}), 20));
        // An inactive or empty result means the user no longer exists in the restored set, so the
        // session ends rather than keep the old userid.
        if (!user.Active() || user.IsEmpty()) {
            endsession(QStringLiteral("还原后的帐套里没有用户“") + name + QStringLiteral("”，"));
            return false;
        }
        // Only the first matching row decides userid and the admin flag.
        user.First();
        userid = user.FieldByName(QStringLiteral("fid"))->AsInteger();
        userisadmin = user.FieldByName(QStringLiteral("isadmin"))->AsBoolean();
        // The parameters are read inside the try, so a failing read ends the session too; values
        // read before the failure stay written.
        readaccountsetparameters();
    } catch (const std::exception&) {   // a silent abort of a lookup too
        endsession(QStringLiteral("没能读出还原后帐套的设置，"));
        return false;
    }
    // The templates are read outside the try: only the user and parameter reads can end the
    // session.
    readprinttemplates();
    // A template the folder already chose is never replaced; an empty kind is filled only when
    // dpxprt holds the fitting file.
    if (imbillprintfile.isEmpty() || exbillprintfile.isEmpty()) {
        const TFittingTemplates fitting = fittingtemplates();
        TIniFile ini = printsettings();
        if (imbillprintfile.isEmpty() && !fitting.imbill.isEmpty()) {
            imbillprintfile = fitting.imbill;
            ini.WriteString(dbname, QStringLiteral("imbillprint"), imbillprintfile);
        }
        if (exbillprintfile.isEmpty() && !fitting.exbill.isEmpty()) {
            exbillprintfile = fitting.exbill;
            ini.WriteString(dbname, QStringLiteral("exbillprint"), exbillprintfile);
        }
    }
    return true;
}
