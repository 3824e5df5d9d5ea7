// A change log written back to its tables never stores a value cut or rounded: a text longer
// than its column, or a number past a numeric(18,4) column's range, refuses the whole save with
// one message that names the column as the forms show it and what the column holds. Texts
// count characters as the engines do.
#include "DataProcess.h"
#include "dmfixture.h"
#include "platform/db/ClientDataSet.h"

namespace {

QString FitQuoted(const QString& text) { return vartosqlvalue(text); }

// n characters of the given one (a character past the Basic Multilingual Plane is one, too).
QString FitChars(int n, char32_t c = U'料')
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += QString::fromUcs4(&c, 1);
    return out;
}

} // namespace

class DeltaFit : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        const QString db = Folder() + QStringLiteral("/Database/");
        Run(QStringLiteral("Use Master  RESTORE DATABASE acct FROM DISK =") + FitQuoted(dpxtest::templateFile())
            + QStringLiteral(" with file=1,replace,MOVE 'materialdb_data' TO ") + FitQuoted(db + QStringLiteral("acct_data.mdf"))
            + QStringLiteral(",MOVE 'materialdB_Log' TO ") + FitQuoted(db + QStringLiteral("acct_log.ldf")));
        dbname = QStringLiteral("acct");
        Run(QStringLiteral("Use acct"));
    }
    void Load(TClientDataSet& cds, const QString& view, const QString& key, const QString& condition)
    {
        cds.SetData(dm->gettabledata(view, key, condition, 20));
    }
    QStringList Texts() const
    {
        QStringList out;
        for (const ShownMessage& m : messages)
            out << m.text;
        return out;
    }
    // A new stock-in bill of one line through the bill views, as the bill form saves it; `set`
    // changes head or line before the save. The save's outcome.
    UnitOutcome SaveBill(const std::function<void(TClientDataSet& head, TClientDataSet& line)>& set)
    {
        TClientDataSet head, line;
        Load(head, QStringLiteral("vibmaster"), QStringLiteral("fid"), QStringLiteral("1=0"));
        Load(line, QStringLiteral("vibdetail"), QStringLiteral("Fid"), QStringLiteral("1=0"));
        const int iid = dm->GetnewID(QStringLiteral("iid"));
        head.Append();
        head.FieldByName(QStringLiteral("fid"))->SetValue(iid);
        head.FieldByName(QStringLiteral("pid"))->SetValue(0);
        head.FieldByName(QStringLiteral("bdate"))->SetValue(EncodeDate(2024, 11, 5));
        line.Append();
        line.FieldByName(QStringLiteral("iid"))->SetValue(iid);
        line.FieldByName(QStringLiteral("mid"))->SetValue(1);
        line.FieldByName(QStringLiteral("qty"))->SetAsString(QStringLiteral("10"));
        line.FieldByName(QStringLiteral("sprice"))->SetAsString(QStringLiteral("4180"));
        line.FieldByName(QStringLiteral("dprice"))->SetAsString(QStringLiteral("41800"));
        set(head, line);
        head.Post();
        line.Post();
        messages.clear();
        return dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibmaster"), QStringLiteral("fid"), line.Delta(),
                                 QStringLiteral("ibdetail"), QStringLiteral("Fid"));
    }
    QStringList Stored()
    {
        return Rows(QStringLiteral("select remark from ibmaster")) + Rows(QStringLiteral("select remark, dprice from ibdetail"));
    }
};

TEST_F(DeltaFit, ABillWithAValueItsColumnCannotHoldIsNotSaved)
{
    const struct {
        const char* what;
        const char* view;    // vibmaster: the head, vibdetail: the line
        const char* field;
        QString value;
        QString refusal;     // empty: saved as it is
    } cases[] = {
        {"a remark of 120 characters", "vibmaster", "remark", FitChars(120),
         QStringLiteral("入库单的“备注”最多能存 50 个字符，这里有 120 个（将截断字符串或二进制数据），本次没有保存！"
                        "请删减到 50 个字符以内再保存。")},
        {"a line's remark one character too long", "vibdetail", "remark", FitChars(51),
         QStringLiteral("入库单明细的“备注”最多能存 50 个字符，这里有 51 个（将截断字符串或二进制数据），本次没有保存！"
                        "请删减到 50 个字符以内再保存。")},
        {"an amount past numeric(18,4)", "vibdetail", "dprice", QStringLiteral("100000000000000"),
         QStringLiteral("入库单明细的“复价”(100000000000000)超出了它能存的范围：整数部分最多 14 位，本次没有保存！"
                        "请改正后再保存。")},
        {"a remark as long as its column", "vibmaster", "remark", FitChars(50), QString()},
        {"characters of two UTF-16 units count one each", "vibdetail", "remark", FitChars(50, U'\U00020000'), QString()},
        {"an amount of 14 integer digits", "vibdetail", "dprice", QStringLiteral("99999999999999"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Run(QStringLiteral("delete ibdetail"));
        Run(QStringLiteral("delete ibmaster"));
        const UnitOutcome saved = SaveBill([&](TClientDataSet& head, TClientDataSet& line) {
            TClientDataSet& ds = QLatin1String(c.view) == QLatin1String("vibmaster") ? head : line;
            ds.FieldByName(QString::fromLatin1(c.field))->SetAsString(c.value);
        });
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(saved.done()) << Texts().join(u'\n').toStdString();
            EXPECT_EQ(Texts(), QStringList());
            const QString stored = QLatin1String(c.field) == QLatin1String("dprice")
                                       ? Rows(QStringLiteral("select dprice from ibdetail")).value(0)
                                       : Rows(QStringLiteral("select remark from ") + QLatin1String(c.view).mid(1)).value(0);
            EXPECT_EQ(stored, c.value);   // whole, not cut
            continue;
        }
        EXPECT_FALSE(saved.committed());
        EXPECT_EQ(saved.rulekind, MsgKind::Error);
        EXPECT_EQ(saved.reason, c.refusal);
        EXPECT_TRUE(messages.isEmpty());
        saved.tell(QStringLiteral("保存失败！"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].kind, MsgKind::Error);
        EXPECT_EQ(messages[0].text, c.refusal);
        EXPECT_EQ(Stored(), QStringList());
    }
}

// Every table written from a change log is measured against its own columns: a list of the
// master data as its form saves it, a new row and a changed one.
TEST_F(DeltaFit, AListRowWithATextTooLongIsNotSavedNewOrChanged)
{
    Run(QStringLiteral("insert into emylist (emyname,tel,remark,visibled) values ('张建国','13800000001','材料员',1)"));
    const QString refusal = QStringLiteral("往来人员的“单位及电话”最多能存 50 个字符，这里有 51 个（将截断字符串或二进制数据），"
                                           "本次没有保存！请删减到 50 个字符以内再保存。");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "new");
        TClientDataSet cds;
        cds.SetData(dm->gettabledata(QStringLiteral("emylist"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
        ASSERT_EQ(cds.RecordCount(), 1);
        if (changed) {
            cds.Edit();
        } else {
            cds.Append();
            cds.FieldByName(QStringLiteral("emyname"))->SetAsString(QStringLiteral("李明"));
        }
        cds.FieldByName(QStringLiteral("tel"))->SetAsString(FitChars(51, U'1'));
        cds.Post();
        messages.clear();
        const UnitOutcome saved = dpxtest::inside(*dm).ApplyUpdateDelta(cds.Delta(), QStringLiteral("emylist"), QStringLiteral("fid"));
        EXPECT_FALSE(saved.committed());
        saved.tell(QStringLiteral("数据保存失败！"));
        EXPECT_EQ(Texts(), QStringList{refusal});
        EXPECT_EQ(Rows(QStringLiteral("select emyname, tel from emylist")), QStringList{QStringLiteral("张建国|13800000001")});
    }
}
