// A restore checks every value it loads against the template's column: a backup with a value
// that does not fit (text in a number or date column, NULL where the column takes none, a
// repeated key, a text longer than its column, a bit other than 0 or 1, more decimals than the
// column keeps, a date no calendar spells, binary data) or with columns that are not the
// account set's is refused as a new account set and over one, on both engines, in Chinese,
// naming the table, the column and the row; the existing set stays as it was.
#include "restore_support.h"
#include <QRegularExpression>

namespace {

// The statements that give a table of the backup the same columns without any constraint, so
// that an edit can store what the account set's own schema would refuse.
QString Loosen(const QString& table)
{
    // The rows go to a temp table first because the table is dropped next; "create table ... as
    // select" brings back the columns and rows but not NOT NULL, the key or unique indexes, so a
    // repeated key or a NULL can be stored. The trailing "; " lets the caller append its edit
    // straight after.
    return QStringLiteral("create temp table loose as select * from main.%1; drop table main.%1; "
                          "create table main.%1 as select * from temp.loose; drop table temp.loose; ").arg(table);
}

} // namespace

// Fixture over the hostile-backup one; adds only a listing of the databases, taken before and
// after each refused restore to show that none appeared, vanished or was left offline.
class EngineRestoreValues : public EngineHostileBackup {
protected:
    // The databases there are, those offline marked.
    QStringList Names()
    {
        // Each name is lowercased and tagged "(offline)" when not online, so acc online and acc2
        // offline give "acc" and "acc2(offline)"; a set the "over" batch took offline and never
        // brought back shows up as a changed entry.
        QStringList out;
        for (const DbDatabaseInfo& d : engine->Databases()) out << d.name.toLower() + (d.online ? QString() : QStringLiteral("(offline)"));
        // Sorted so the comparison does not depend on the order the engine lists its databases in.
        out.sort();
        return out;
    }
};

TEST_F(EngineRestoreValues, AValueThatDoesNotFitItsColumnRefusesTheRestore)
{
    // Each case is an SQL edit applied to a copy of the good backup, and the substrings its
    // refusal must contain; cases that store what the schema itself refuses (NULL, repeated key,
    // text in an integer) first Loosen the table.
    const struct {
        const char* name;
        QString edit;
        QStringList named;   // what the message names: the table, the column, the row
    } cases[] = {
        {"text in an integer key", QStringLiteral("update ibmaster set fid='x1' where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 fid"), QStringLiteral("第 2 行"), QStringLiteral("fid = 'x1'"),
          QStringLiteral("不是整数")}},
        {"NULL in a NOT NULL column", Loosen(QStringLiteral("emylist")) + QStringLiteral("update emylist set visibled=NULL"),
         {QStringLiteral("emylist"), QStringLiteral("列 visibled"), QStringLiteral("第 1 行"), QStringLiteral("fid = '1'"),
          QStringLiteral("NULL")}},
        {"a repeated key", Loosen(QStringLiteral("ibmaster")) + QStringLiteral("update ibmaster set fid=1 where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 fid"), QStringLiteral("第 2 行"), QStringLiteral("fid = '1'"),
          QStringLiteral("重复")}},
        {"a value repeated in a unique index",
         Loosen(QStringLiteral("emylist")) + QStringLiteral("insert into emylist (fid, emyname, visibled) values (101, '同名', 1), (102, '同名', 1)"),
         {QStringLiteral("emylist"), QStringLiteral("列 emyname"), QStringLiteral("fid = '102'"), QStringLiteral("重复")}},
        {"a text longer than its column",
         QStringLiteral("update ibmaster set billnum='%1' where fid=2").arg(QString(31, u'长')),
         {QStringLiteral("ibmaster"), QStringLiteral("列 billnum"), QStringLiteral("第 2 行"), QStringLiteral("fid = '2'"),
          QStringLiteral("31 个字符")}},
        {"text in a date column", QStringLiteral("update ibmaster set bdate='2024-13-45' where fid=1"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 bdate"), QStringLiteral("第 1 行"), QStringLiteral("不是日期")}},
        {"text in a number column", QStringLiteral("update msrglist set qty='一点五' where mid=1"),
         {QStringLiteral("msrglist"), QStringLiteral("列 qty"), QStringLiteral("第 1 行"), QStringLiteral("mid = '1'"),
          QStringLiteral("不是数字")}},
        {"a number out of its column's range", QStringLiteral("update ibmaster set fid=4294967296 where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 fid"), QStringLiteral("第 2 行"), QStringLiteral("超出")}},
        {"a bit of 5", QStringLiteral("update ibmaster set brecorded=5 where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 brecorded"), QStringLiteral("第 2 行"), QStringLiteral("fid = '2'"),
          QStringLiteral("值 5 不是 0 或 1")}},
        {"a bit of -1", QStringLiteral("update ibmaster set breverse=-1 where fid=1"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 breverse"), QStringLiteral("第 1 行"), QStringLiteral("fid = '1'"),
          QStringLiteral("值 -1 不是 0 或 1")}},
        {"an infinite date", QStringLiteral("update ibmaster set bdate=9e999 where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 bdate"), QStringLiteral("第 2 行"), QStringLiteral("fid = '2'"),
          QStringLiteral("作为日期超出")}},
        {"a yyyymmdd date as a number of days", QStringLiteral("update ibmaster set bdate=20240105 where fid=1"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 bdate"), QStringLiteral("第 1 行"), QStringLiteral("20240105"),
          QStringLiteral("作为日期超出")}},
        {"a missing column", QStringLiteral("alter table ibmaster drop column breverse"),
         {QStringLiteral("不是本程序的帐套"), QStringLiteral("表 ibmaster"), QStringLiteral("缺少列 breverse")}},
        {"an extra column", QStringLiteral("alter table msrglist add column extra int"),
         {QStringLiteral("不是本程序的帐套"), QStringLiteral("表 msrglist"), QStringLiteral("列 extra 不在帐套中")}},
        {"binary data", QStringLiteral("update msrglist set cost=x'0102' where mid=1"),
         {QStringLiteral("msrglist"), QStringLiteral("列 cost"), QStringLiteral("第 1 行"), QStringLiteral("mid = '1'"),
          QStringLiteral("二进制数据")}},
        {"more decimals than the column keeps", QStringLiteral("update msrglist set qty=1.23456 where mid=1"),
         {QStringLiteral("msrglist"), QStringLiteral("列 qty"), QStringLiteral("第 1 行"), QStringLiteral("mid = '1'"),
          QStringLiteral("小数位多于列类型 numeric(18,4) 的 4 位")}},
        {"a text with a NUL character", QStringLiteral("update ibmaster set billnum=cast(x'410042' as text) where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 billnum"), QStringLiteral("第 2 行"), QStringLiteral("fid = '2'"),
          QStringLiteral("'A\\0B'"), QStringLiteral("空字符")}},
        {"a text of bytes that are no UTF-8", QStringLiteral("update ibmaster set billnum=cast(x'41ff42c0af' as text) where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 billnum"), QStringLiteral("第 2 行"), QStringLiteral("fid = '2'"),
          QStringLiteral("不是有效的 UTF-8")}},
        {"an integer given 1 and a NUL",
         Loosen(QStringLiteral("ibmaster")) + QStringLiteral("update ibmaster set pid=cast(x'3100' as text) where fid=2"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 pid"), QStringLiteral("第 2 行"), QStringLiteral("fid = '2'"),
          QStringLiteral("空字符")}},
        {"a date before 1753", QStringLiteral("update ibmaster set bdate='1752-12-31' where fid=1"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 bdate"), QStringLiteral("第 1 行"), QStringLiteral("'1752-12-31'"),
          QStringLiteral("作为日期超出"), QStringLiteral("1753-01-01")}},
        {"a day count before 1753", QStringLiteral("update ibmaster set bdate=-53691 where fid=1"),
         {QStringLiteral("ibmaster"), QStringLiteral("列 bdate"), QStringLiteral("第 1 行"), QStringLiteral("作为日期超出")}},
        {"more decimals than the column keeps, as text",
         Loosen(QStringLiteral("msrglist")) + QStringLiteral("update msrglist set cost='10.25001' where mid=1"),
         {QStringLiteral("msrglist"), QStringLiteral("列 cost"), QStringLiteral("第 1 行"), QStringLiteral("'10.25001'"),
          QStringLiteral("小数位多于")}},
    };
    // a refusal says why in Chinese: no English sentence in it
    const QRegularExpression english(QStringLiteral("[A-Za-z]+ [A-Za-z]+ [A-Za-z]+"));
    // Taken once before any restore: every refused restore must leave acc equal to this, and the
    // restore of the good backup at the end must change it from 2 entries to 3.
    const QStringList before = Contents(QStringLiteral("acc"));
    const QStringList names = Names();
    ASSERT_EQ(before.size(), 2);
    int n = 0;
    for (const auto& c : cases) {
        // Files are numbered case1, case2 and so on in the order of the cases, so a failing case
        // leaves its own edited backup behind.
        const QString file = Backup(QStringLiteral("case%1").arg(++n));
        // QFile::copy does not overwrite an existing file, so a file left by an earlier run is
        // removed first.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(Backup(QStringLiteral("good")), file));
        Edit(file, c.edit);
        // As a new set the restore creates acc2, with both logical files moved into the data
        // folder.
        const QString asNew = QStringLiteral("Use Master  RESTORE DATABASE acc2 FROM DISK ='%1' with file=1,replace,MOVE 'materialdb_data' "
                                             "TO '%2/acc2_data.mdf',MOVE 'materialdB_Log' TO '%2/acc2_log.ldf'")
                                  .arg(QDir::toNativeSeparators(file), DataFolder());
        // Over acc the batch takes acc offline, restores and brings it back online; a refusal in
        // the middle must not leave acc offline, which Names would show.
        const QString over = QStringLiteral("use Master ALTER DATABASE acc set offline with rollback immediate  RESTORE DATABASE acc "
                                            "FROM DISK ='%1' with file=1,replace  alter database acc set online with rollback immediate  Use acc")
                                 .arg(QDir::toNativeSeparators(file));
        // Both batches run for every case, the second one even when the first was refused.
        for (const QString& batch : {asNew, over}) {
            const std::string what = std::string(c.name) + (batch == asNew ? " (new set)" : " (over acc)");
            // Stays empty when the batch throws nothing, so an accepted restore fails every named
            // check below instead of passing.
            QString message;
            try {
                Run(batch);
            } catch (const EOleException& e) {
                message = e.Message();
            }
            // Each named substring is checked on its own so a failure says which one is missing;
            // this n is the loop's string, not the case counter.
            for (const QString& n : c.named) EXPECT_TRUE(message.contains(n)) << what << ": " << message.toStdString() << " names no " << n.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("还原已取消"))) << what << ": " << message.toStdString();
            // Three ASCII words separated by single spaces make an English sentence; quoted values
            // such as "fid = 'x1'" do not match because "=" and quotes break the run.
            EXPECT_FALSE(message.contains(english)) << what << ": " << message.toStdString();
            // Back in master before the checks, whatever step of the batch the refusal stopped at.
            Run(QStringLiteral("Use Master"));
            EXPECT_EQ(Names(), names) << what;
            EXPECT_EQ(Contents(QStringLiteral("acc")), before) << what;
        }
    }
    // the backup the cases were made from restores over acc
    Run(QStringLiteral("RESTORE DATABASE acc FROM DISK ='%1' with file=1,replace").arg(QDir::toNativeSeparators(Backup(QStringLiteral("good")))));
    // From 2 entries to 3, so Contents does see a restore and the refusals above really left acc
    // alone.
    EXPECT_EQ(Contents(QStringLiteral("acc")).size(), 3);
}

// A file that is no backup at all (a text, random bytes) is refused in Chinese as such; the account
// set stays as it was.
TEST_F(EngineRestoreValues, AFileThatIsNoBackupIsRefusedAsSuch)
{
    // 64 KiB of pseudo-random bytes from a fixed seed, the same on every run.
    QByteArray random(64 * 1024, 0);
    quint32 x = 2463534242u;
    for (char& b : random) {
        // Shifts of 13, 17 and 5 step a 32-bit xorshift generator; the low byte of each state
        // fills one byte.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x);
    }
    const std::pair<const char*, QByteArray> files[] = {
        {"a text file", QByteArray("帐套备份\nnot a backup at all\n")}, {"random bytes", random}};
    const QRegularExpression english(QStringLiteral("[A-Za-z]+ [A-Za-z]+ [A-Za-z]+"));
    const QStringList before = Contents(QStringLiteral("acc"));
    for (const auto& [name, bytes] : files) {
        // The case's name with spaces turned to underscores names the file, as "a_text_file".
        const QString file = Backup(QString::fromLatin1(name).replace(u' ', u'_'));
        {
            // The inner scope closes the file, so all bytes are written before the restore reads
            // it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // Both ways for each file: as the new set acc2 and over acc.
        for (const bool asNew : {true, false}) {
            const std::string what = std::string(name) + (asNew ? " (new set)" : " (over acc)");
            const QString batch =
                asNew ? QStringLiteral("Use Master  RESTORE DATABASE acc2 FROM DISK ='%1' with file=1,replace").arg(QDir::toNativeSeparators(file))
                      : QStringLiteral("use Master ALTER DATABASE acc set offline with rollback immediate  RESTORE DATABASE acc FROM DISK ='%1' "
                                       "with file=1,replace  alter database acc set online with rollback immediate  Use acc")
                            .arg(QDir::toNativeSeparators(file));
            QString message;
            try {
                Run(batch);
            } catch (const EOleException& e) {
                message = e.Message();
            }
            EXPECT_TRUE(message.contains(QStringLiteral("不是帐套的备份文件"))) << what << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("还原已取消"))) << what << ": " << message.toStdString();
            EXPECT_FALSE(message.contains(english)) << what << ": " << message.toStdString();
            Run(QStringLiteral("Use Master"));
            // A refused restore as a new set must not leave acc2 behind.
            EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("acc2"))) << what;
            EXPECT_EQ(Contents(QStringLiteral("acc")), before) << what;
        }
    }
}

// Values of another storage class that hold what the column takes are restored as the column's
// values: an integer key written as text or as a whole real, a number as text, blanks as a date,
// decimals with trailing zeros beyond the column's, a bit of 1.
TEST_F(EngineRestoreValues, ValuesThatFitTheirColumnAreRestoredAsItsValues)
{
    // One copy of the good backup with values of other storage classes that still fit their
    // columns.
    const QString file = Backup(QStringLiteral("loose"));
    ASSERT_TRUE(QFile::copy(Backup(QStringLiteral("good")), file));
    // Both tables are loosened so text and reals can be stored in integer and number columns. The
    // third update hits the row the second made: fid 1 became 3, so brecorded=1 lands on that row.
    Edit(file, Loosen(QStringLiteral("ibmaster")) + Loosen(QStringLiteral("msrglist"))
                   + QStringLiteral("update ibmaster set fid=' 7 ', bdate='' where fid=2; update ibmaster set fid=3.0 where fid=1; "
                                    "update msrglist set qty='2.50', cost='10.250000'; "
                                    "update ibmaster set brecorded=1 where fid=3"));
    // Must go through: Run throws on any refusal, which fails the test.
    Run(QStringLiteral("RESTORE DATABASE acc FROM DISK ='%1' with file=1,replace").arg(QDir::toNativeSeparators(file)));
    Run(QStringLiteral("Use acc"));
    // Blanks around the key are dropped (' 7 ' to 7), 3.0 becomes the integer 3, and an empty date
    // becomes 1900-01-01; the first row keeps its date 2024-01-05.
    EXPECT_EQ(Rows(QStringLiteral("select fid, bdate from ibmaster order by fid")),
              (QStringList{QStringLiteral("3|2024-01-05"), QStringLiteral("7|1900-01-01")}));
    // Only the row whose fid was changed from 1 to 3 has brecorded=1.
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where brecorded=1")), QStringList{QStringLiteral("3")});
    // Comparing with numbers shows qty and cost came back as numbers: '2.50' is 2.5, and
    // '10.250000' is kept as 10.25 because its extra decimals are zeros.
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty, cost from msrglist where qty = 2.5 and cost = 10.25")),
              QStringList{QStringLiteral("1|2.5|10.25")});
}
