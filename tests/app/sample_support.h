#pragma once
// The sample account set as the first start registers it (scripts/first-accountset.sh on a
// program folder that lists no account set), logged in as its administrator, with the bill forms.
#include "exbill_support.h"
#include "prt_support.h"

#include "app/SysSetForm.h"
#include "platform/gui/RadioGroup.h"
#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QProcess>

class SampleSite : public ExBillTest {
protected:
    void SetUp() override
    {
        // The sample alone, without the account set of the other bill tests.
        AppTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program folder as the build lays it out: the tool, the sample and the templates.
        const QDir templates(QStringLiteral(DPX_PROGRAM_DIR "/dpxprt"));
        for (const QString& name : templates.entryList({QStringLiteral("*.prt")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(templates.filePath(name), Path(QStringLiteral("dpxprt/")) + name));
        ASSERT_TRUE(QFile::copy(dpxtest::sampleFile(), Path(QStringLiteral("backdata/materialdbsample"))));
        ASSERT_TRUE(QFile::link(QStringLiteral(DPX_BIN_DIR "/dpxsql"), Path(QStringLiteral("dpxsql"))));
        // On the server the first start's restore costs the server seconds of work: the tests of
        // what comes after it start from a copy of the sample registered as it registers the
        // sample, and the first start then finds it registered.
        if (dpxtest::onServer() && !SampleRestoredByTheFirstStart()) {
            ASSERT_TRUE(MakeAccountSet(QStringLiteral("sample"), QStringLiteral("示例工地"), QStringLiteral("示例帐套"), dpxtest::sampleFile()))
                << lastCreation.toStdString();
        }
        RunFirstStart();
        if (HasFatalFailure())
            return;
        db = QStringLiteral("sample");
        ASSERT_TRUE(Login(db, QStringLiteral("admin"), QStringLiteral("tulip"))) << Texts().join(u'\n').toStdString();
        DialogScript::ClearLog();
    }

    // The tests that do not test the first start override this.
    virtual bool SampleRestoredByTheFirstStart() const { return true; }

    // scripts/first-accountset.sh on the program folder, as the first start runs it.
    void RunFirstStart()
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {QStringLiteral(DPX_SCRIPTS_DIR "/first-accountset.sh"), Folder()});
        ASSERT_TRUE(script.waitForFinished(300000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
    }

    static QStringList Fields(TDBGridGx* grid)
    {
        QStringList out;
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            out << grid->Columns()->Items(i)->FieldName();
        return out;
    }

    // The audited bill printed to a PDF, as text.
    static QString Printed(Tfrmbasicbill& bill, const QString& file)
    {
        EXPECT_TRUE(bill.acPrint->isEnabled());
        const QString pdf = prttest::Artifact(file);
        {
            prttest::PdfPrinterScope scope(pdf);
            bill.acPrint->trigger();
        }
        return prttest::PdfText(pdf);
    }

    QString Stock(int mid) { return Q(QStringLiteral("select qty from msrglist where mid=%1").arg(mid)).value(0); }

    // Fills a new bill's head from the two tree pickers (SpeedButton2, SpeedButton3) and takes a
    // number of the category 主材, which no bill of the table has yet; returns it.
    template <class Bill>
    QString WriteHead(Bill& bill, const QString& second, const QString& third, const QString& table)
    {
        const QStringList taken = Q(QStringLiteral("select billnum from ") + table);
        PickNode(second);
        bill.SpeedButton2Click();
        PickNode(third);
        bill.SpeedButton3Click();
        PickType(bill, QStringLiteral("主材"));
        const QString number = bill.cdsmaster.FieldByName(QStringLiteral("billnum"))->AsString();
        EXPECT_TRUE(number.startsWith(QStringLiteral("主材 11-"))) << number.toStdString();
        EXPECT_FALSE(taken.contains(number)) << number.toStdString();
        return number;
    }

    // Saves and audits the bill; its number is then the number of one bill of the table.
    void SaveAndAudit(Tfrmbasicbill& bill, const QString& number, const QString& table)
    {
        DialogScript::ClearLog();
        bill.acSaveExecute();
        bill.acAuditingExecute();
        EXPECT_EQ(Texts(), (QStringList{QStringLiteral("哈哈，保存成功！"), QStringLiteral("数据记帐成功！")}));
        EXPECT_EQ(Q(QStringLiteral("select count(*) from %1 where billnum='%2'").arg(table, number)),
                  QStringList{QStringLiteral("1")});
    }
};
