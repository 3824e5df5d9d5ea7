// Import errors and list columns: the Yes/No/All question through the dialog
// service, the binary reader's checks of signature, lengths and counts, its
// value tags, and the whole-value match of lookup and key pick-list columns.
#include "dbgrid_impexp_fixture.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include <QtEndian>
#include <gtest/gtest.h>

using namespace gxpaint;

namespace dbgrid_import_errors_test {

// Builds the start of a binary stream that the reader accepts: the signature, five prefix bytes
// that carry `columns`, then one two-byte entry per column. Callers append the cell bytes after
// it.
QByteArray Header(int columns)
{
    QByteArray h = QByteArray("VCLDBIF") + Bytes({1, columns, 0, 0, 0});
    for (int i = 0; i < columns; ++i)
        h += Bytes({1, 0});
    return h;
}

// The script scope feeds queued answers to the import's error question and records each question
// it was asked.
struct ImportErrors : ImpExpFixture {
    TDialogScriptScope dialogs;
    // Only the 8-bit text column takes the cells.
    void OnlyCode()
    {
        // Columns 0 to 2 are hidden, so each line's single cell lands in the fourth column, code.
        for (int i = 0; i < 3; ++i)
            column(i)->SetVisible(false);
    }
};

const QString FormatError = QStringLiteral("TDBGridGxImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式");

} // namespace dbgrid_import_errors_test
using namespace dbgrid_import_errors_test;

TEST_F(ImportErrors, YesNoAllQuestion)
{
    OnlyCode();
    // Any text starting with "bad" fails to convert, which brings up the import's error question.
    // Any other text is stored as is.
    ds->FieldByName(QStringLiteral("code"))->OnSetText = [](TField* f, const QString& text) {
        if (text.startsWith(QLatin1String("bad")))
            throw EConvertError(QStringLiteral("'%1' is not a valid code").arg(text));
        f->SetAsString(text);
    };
    // Yes goes on, All asks no more.
    DialogScript::Answer(mrYes);
    // The stream has three failing cells. bad1 is answered with Yes and bad3 with All, so bad4
    // asks nothing. This is why the log holds exactly two questions.
    DialogScript::Answer(mrAll);
    Import<TDBGridGxImportAsText>("bad1\r\nok2\r\nbad3\r\nbad4\0", true);
    ASSERT_EQ(DialogScript::Log().size(), 2);
    EXPECT_EQ(DialogScript::Log().at(0).Text,
              QStringLiteral("插入值过程中出错：\n'bad1' is not a valid code\n\n忽略错误？"));
    EXPECT_EQ(DialogScript::Log().at(0).Buttons, (QList<int>{mrYes, mrNo, mrAll}));
    // A failed cell keeps the field's old value: A"1 and C3 stay. The fourth line still appends a
    // record, which stays empty because its only cell failed.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("钢筋|1.5|A\"1"), QStringLiteral("cement|2.25|ok2"),
                                   QStringLiteral("~|5|C3"), QStringLiteral("~|~|~")}));
    // No ends the import without a message of its own.
    ds->CancelUpdates();
    DialogScript::ClearLog();
    DialogScript::Answer(mrNo);
    // No stops at the first line. ok2 never reaches record 2, and the cursor stays on record 1.
    EXPECT_THROW(Import<TDBGridGxImportAsText>("bad1\r\nok2\0", true), EAbort);
    EXPECT_EQ(DialogScript::Log().size(), 1);
    EXPECT_EQ(Rows().value(1), QStringLiteral("cement|2.25|~"));
    EXPECT_EQ(ds->RecNo(), 1);
}

// A lone CR that no LF follows is a format error in both readers. Each message names its own
// reader class.
TEST_F(ImportErrors, CarriageReturnWithoutLineFeed)
{
    EXPECT_THROW(
        {
            try {
                Import<TDBGridGxImportAsText>("a\rb", true);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("TDBGridGxImportAsText.CheckState: 错误的文本格式"));
                throw;
            }
        },
        Exception);
    EXPECT_THROW(
        {
            try {
                Import<TDBGridGxImportAsUnicodeText>(Bytes({'a', 0, '\r', 0, 'b', 0}), true);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("TDBGridGxImportAsUnicodeText.CheckState: 错误的文本格式"));
                throw;
            }
        },
        Exception);
    // A byte-order mark is no mark to the reader: it is the first character of the first cell.
    column(0)->SetVisible(false);
    Import<TDBGridGxImportAsUnicodeText>(Bytes({0xFF, 0xFE, 'x', 0}), true);
    EXPECT_EQ(Rows().value(0), QString(QChar(0xFEFF)) + QStringLiteral("x|1.5|A\"1"));
}

TEST_F(ImportErrors, BinaryReader)
{
    // With columns 0 and 1 hidden, each binary row's two values go to qty and code.
    for (int i = 0; i < 2; ++i)
        column(i)->SetVisible(false);   // qty and code take the values
    struct Case {
        const char* name;
        QByteArray stream;
        bool fails;
        QStringList rows;
    };
    const QStringList original = Rows();
    const Case cases[] = {
        {"a wrong signature", QByteArray("VCLDBIX") + Bytes({1, 2, 0, 0, 0, 1, 0, 1, 0, 2, 2, 0}), true, original},
        {"a short header", QByteArray("VCLD"), true, original},
        {"tags: no value, NULL, double, 8-bit text, wide text; then the end",
         Header(2) + Bytes({1, 5, 2, 0, 0, 0, 'Z', '9', 4, 0, 0, 0, 0, 0, 0, 0x20, 0x40, 2, 2, 7, 2, 0, 0, 0, 'w', 0, 0}),
         false,
         {QStringLiteral("钢筋|1.5|Z9"), QStringLiteral("cement|8|~"), QStringLiteral("~|~|w")}},
        {"a text length beyond the stream", Header(2) + Bytes({3, 7, 0, 0, 0, 5, 0x10, 0x27, 0, 0, 'a', 'b'}), true,
         {QStringLiteral("钢筋|7|A\"1"), QStringLiteral("cement|2.25|~"), QStringLiteral("~|5|C3")}},
        {"a negative length", Header(2) + Bytes({5, 0xFF, 0xFF, 0xFF, 0xFF, 0}), true, original},
        {"a column count beyond the stream", QByteArray("VCLDBIF") + Bytes({1, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0}), true,
         original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the original records with the cursor on record 1. This lets the
        // expected rows be compared case by case.
        ds->CancelUpdates();
        ds->First();
        if (c.fails) {
            try {
                Import<TDBGridGxImportAsVCLDBIF>(c.stream, true);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                // Every failing check expects the same ReadPrefix format message, whatever it was
                // that failed.
                EXPECT_EQ(e.Message(), FormatError);
            }
        } else {
            Import<TDBGridGxImportAsVCLDBIF>(c.stream, true);
        }
        // In the length case the first row's 7 stays after the failure: values read before the bad
        // length are kept.
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(ds->RecNo(), 1);
    }
}

// A stream written by the grid reads back into the grid.
TEST_F(ImportErrors, BinaryRoundTrip)
{
    // The whole grid is saved first. Every record is then spoiled, with mname set to x and qty
    // cleared, so that only the import can bring the original values back.
    const QByteArray saved = Export<TDBGridGxExportAsVCLDBIF>(true);
    const QStringList original = Rows();
    ds->First();
    while (!ds->Eof()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("mname"))->SetAsString(QStringLiteral("x"));
        ds->FieldByName(QStringLiteral("qty"))->Clear();
        ds->Post();
        ds->Next();
    }
    // The import writes from the current record onward, so the saved rows land back on records 1
    // to 3.
    ds->First();
    Import<TDBGridGxImportAsVCLDBIF>(saved, true);
    EXPECT_EQ(Rows(), original);
}

TEST_F(ImportErrors, LookupAndKeyPickListColumns)
{
    TClientDataSet units;
    units.FieldDefs().Add(QStringLiteral("uid"), ftInteger);
    units.FieldDefs().Add(QStringLiteral("uname"), ftWideString, 10);
    units.CreateDataSet();
    units.AppendRecord({Variant(1), Variant(QStringLiteral("吨"))});
    // 米制 comes before 米 and begins with it. A prefix match would give 米 the key 2, but the test
    // expects 3.
    units.AppendRecord({Variant(2), Variant(QStringLiteral("米制"))});
    units.AppendRecord({Variant(3), Variant(QStringLiteral("米"))});
    units.First();
    TClientDataSet lines;
    lines.FieldDefs().Add(QStringLiteral("unitid"), ftInteger);
    lines.FieldDefs().Add(QStringLiteral("kind"), ftInteger);
    auto* unit = lines.AddField<TWideStringField>(QStringLiteral("unit"), fkLookup, 10);
    unit->KeyFields = QStringLiteral("unitid");
    unit->LookupKeyFields = QStringLiteral("uid");
    unit->LookupResultField = QStringLiteral("uname");
    unit->LookupDataSet = &units;
    lines.CreateDataSet();
    for (int i = 0; i < 3; ++i)
        lines.AppendRecord({Variant(1), Variant(1)});
    lines.First();
    host.Bind(&lines);
    grid()->Columns()->Clear();
    TColumnGx* u = grid()->Columns()->Add();
    u->SetFieldName(QStringLiteral("unit"));
    TColumnGx* k = grid()->Columns()->Add();
    k->SetFieldName(QStringLiteral("kind"));
    // With a key list next to the pick list, the column stores the key, for example 辅材 as 2, and
    // shows the picked text.
    k->PickList() = QStringList{QStringLiteral("主材"), QStringLiteral("辅材")};
    k->KeyList() = QStringList{QStringLiteral("1"), QStringLiteral("2")};
    ASSERT_EQ(k->GetColumnType(), ctKeyPickList);

    // The whole unit name, not the first that begins with it; a name the list lacks is reported.
    DialogScript::Answer(mrYes);
    const QString text = QStringLiteral("米\t辅材\r\n千克\t辅材\r\n\t其他\0");
    Import<TDBGridGxImportAsText>(text.toLocal8Bit(), true);
    EXPECT_EQ(DialogScript::Texts(), QStringList{QStringLiteral("插入值过程中出错：\n“千克”不在列表中\n\n忽略错误？")});
    QStringList got;
    for (lines.First(); !lines.Eof(); lines.Next())
        got << lines.FieldByName(QStringLiteral("unitid"))->AsString() + QLatin1Char('/') +
                   lines.FieldByName(QStringLiteral("kind"))->AsString();
    // An empty lookup cell empties the key; a kind the pick list lacks clears the field.
    EXPECT_EQ(got, (QStringList{QStringLiteral("3/2"), QStringLiteral("1/2"), QStringLiteral("/")}));
    // The fixture's dataset is bound again before the local `lines` and `units` go out of scope.
    host.Bind(ds.get());
}
