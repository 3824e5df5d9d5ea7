// Field types: conversions, texts, exact BCD, ranges and their errors.
#include "dataset_support.h"
#include <cstring>
#include "testmain/testvariant.h"

using namespace dstest;

namespace {

// Builds an open dataset with one column per field type under test and leaves a new record
// appended, so tests can assign fields at once without Edit; "s" has Size 5 and "nc" Size 6, which
// the length cases below rely on.
std::unique_ptr<TClientDataSet> AllTypes()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add("s", ftString, 5);
    ds->FieldDefs().Add("nc", ftFixedWideChar, 6);
    ds->FieldDefs().Add("i", ftInteger);
    ds->FieldDefs().Add("si", ftSmallint);
    ds->FieldDefs().Add("b", ftBoolean);
    ds->FieldDefs().Add("f", ftFloat);
    ds->FieldDefs().Add("bcd", ftBCD);
    ds->FieldDefs().Add("dt", ftDateTime);
    ds->FieldDefs().Add("big", ftLargeint);
    ds->CreateDataSet();
    ds->Append();
    return ds;
}

} // namespace

// Each field type yields its own field class, and alignment follows the kind of value: right for
// the BCD number, left for text.
TEST(Fields, ClassesFollowTheColumnTypes)
{
    auto ds = AllTypes();
    EXPECT_NE(dynamic_cast<TStringField*>(ds->FieldByName("s")), nullptr);
    EXPECT_NE(dynamic_cast<TWideStringField*>(ds->FieldByName("nc")), nullptr);
    EXPECT_NE(dynamic_cast<TIntegerField*>(ds->FieldByName("i")), nullptr);
    EXPECT_NE(dynamic_cast<TSmallintField*>(ds->FieldByName("si")), nullptr);
    EXPECT_NE(dynamic_cast<TBooleanField*>(ds->FieldByName("b")), nullptr);
    EXPECT_NE(dynamic_cast<TFloatField*>(ds->FieldByName("f")), nullptr);
    EXPECT_NE(dynamic_cast<TBCDField*>(ds->FieldByName("bcd")), nullptr);
    EXPECT_NE(dynamic_cast<TDateTimeField*>(ds->FieldByName("dt")), nullptr);
    EXPECT_NE(dynamic_cast<TLargeintField*>(ds->FieldByName("big")), nullptr);
    EXPECT_EQ(ds->FieldByName("bcd")->Alignment(), taRightJustify);
    EXPECT_EQ(ds->FieldByName("s")->Alignment(), taLeftJustify);
}

TEST(Fields, AssignmentsConvertToTheFieldType)
{
    auto ds = AllTypes();
    // One assignment: the field, the value given, the Variant type the field must store it as and
    // the text AsString must then give.
    struct Case {
        const char* field;
        Variant in;
        VarType storedType;
        QString asString;
    };
    // Date text with no time stays date-only in AsString; "12.34567" keeps four decimals, so
    // 12.34567 rounds to 12.3457; "9000000000" is past the 32-bit range and still stores as
    // Integer in the large-integer field.
    const std::vector<Case> cases = {
        {"s", "abcdefg", VarType::String, "abcdefg"},        // longer than Size: kept whole, never cut
        {"s", 12345678, VarType::String, "12345678"},
        {"nc", "ab    ", VarType::String, "ab    "},         // fixed width keeps its blanks
        {"i", "42", VarType::Integer, "42"},
        {"i", 2.5, VarType::Integer, "2"},                   // rounds half to even
        {"si", -32768, VarType::Integer, "-32768"},
        {"b", "true", VarType::Boolean, "True"},
        {"b", 0, VarType::Boolean, "False"},
        {"f", "1.25", VarType::Double, "1.25"},
        {"bcd", 0.1, VarType::Currency, "0.1"},
        {"bcd", "12.34567", VarType::Currency, "12.3457"},   // 4 decimals
        {"bcd", 3, VarType::Currency, "3"},
        {"dt", "2024-01-05 08:30:00", VarType::Date, "2024-01-05 08:30:00"},
        {"dt", "2024-01-05", VarType::Date, "2024-01-05"},
        {"big", "9000000000", VarType::Integer, "9000000000"},
    };
    for (const Case& c : cases) {
        // Every case shares one loop and one record, so the trace names the field and input of a
        // failure.
        SCOPED_TRACE(std::string(c.field) + " <- " + c.in.ToString().toStdString());
        TField* f = ds->FieldByName(c.field);
        // All cases write the same appended record, so a later case on a field replaces the
        // earlier value; each check runs right after its own assignment.
        f->SetValue(c.in);
        EXPECT_EQ(f->Value().Type(), c.storedType);
        EXPECT_EQ(f->AsString(), c.asString);
    }
}

TEST(Fields, BadValuesRaiseTheClassLibraryErrors)
{
    auto ds = AllTypes();
    // Text that is not a number fails as a conversion error, while the range and logical-value
    // errors below are database errors naming the field.
    ExpectError<EConvertError>([&] { ds->FieldByName("i")->SetAsString("abc"); },
                               "“abc”不是有效的整数，应为不带小数的数字，如 12 或 -3");
    ExpectError<EDatabaseError>([&] { ds->FieldByName("si")->SetAsInteger(70000); },
                                "70000 不是字段“si”的有效值，允许的范围是 -32768 至 32767");
    ExpectError<EDatabaseError>([&] { ds->FieldByName("b")->SetAsString("maybe"); },
                                "“maybe”不是字段“b”的有效逻辑值，应为 True 或 False");
    // The cast holds because "i" was shown to be a TIntegerField above.
    auto* i = static_cast<TIntegerField*>(ds->FieldByName("i"));
    i->SetMinValue(1);
    i->SetMaxValue(10);
    // Limits set after creation apply to later assignments: 11 is past MaxValue 10.
    ExpectError<EDatabaseError>([&] { i->SetAsInteger(11); },
                                "11 不是字段“i”的有效值，允许的范围是 1 至 10");
    // Neither refused assignment (the "abc" text nor 11) left a value in "i".
    EXPECT_TRUE(i->IsNull());
}

TEST(Fields, ExactBcdSums)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add("qty", ftBCD);
    ds->CreateDataSet();
    for (int k = 0; k < 3; ++k)
        ds->AppendRecord({0.1});
    // Currency is fixed point with four decimals: raw 3000 is 0.3, so raw = value × 10000.
    Currency sum;
    double fsum = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        sum += ds->FieldByName("qty")->AsCurrency();
        // The same three values summed as doubles, for contrast with the Currency sum.
        fsum += ds->FieldByName("qty")->AsFloat();
    }
    EXPECT_EQ(sum, Currency::FromRaw(3000));            // exactly 0.3
    EXPECT_EQ(sum.ToString(), "0.3");
    EXPECT_NE(fsum, 0.3);                               // the binary sum drifts; the field does not
    ds->Edit();
    // 1/3 = 0.33333… keeps four decimals, raw 3333.
    ds->FieldByName("qty")->SetAsFloat(1.0 / 3.0);
    EXPECT_EQ(ds->FieldByName("qty")->AsCurrency(), Currency::FromRaw(3333));
    // Cancel drops the edit, so the record keeps 0.1.
    ds->Cancel();
}

TEST(Fields, TextsAndFormats)
{
    auto ds = AllTypes();
    auto* bcd = static_cast<TBCDField*>(ds->FieldByName("bcd"));
    bcd->SetAsString("1234.5");
    bcd->SetDisplayFormat("#,##0.00");
    // With no EditFormat, Text uses the DisplayFormat too: 1234.5 shows as 1,234.50 in both.
    EXPECT_EQ(bcd->DisplayText(), "1,234.50");
    EXPECT_EQ(bcd->Text(), "1,234.50");
    // Once an EditFormat is set, Text follows it ("0.####" drops the trailing zero) while
    // DisplayText keeps "#,##0.00".
    bcd->SetEditFormat("0.####");
    EXPECT_EQ(bcd->Text(), "1234.5");
    bcd->SetText("");                                   // empty text clears a number
    EXPECT_TRUE(bcd->IsNull());
    EXPECT_EQ(bcd->DisplayText(), "");
    // A null numeric field reads as 0.0 through AsFloat.
    EXPECT_EQ(bcd->AsFloat(), 0.0);

    auto* b = static_cast<TBooleanField*>(ds->FieldByName("b"));
    // DisplayValues gives the true text, then the false text after ';'; SetText with the second
    // stores false.
    b->SetDisplayValues(QStringLiteral("是;否"));
    b->SetText(QStringLiteral("否"));
    EXPECT_FALSE(b->AsBoolean());
    EXPECT_EQ(b->DisplayText(), QStringLiteral("否"));

    auto* dt = static_cast<TDateTimeField*>(ds->FieldByName("dt"));
    dt->SetAsDateTime(EncodeDate(2024, 3, 9));
    // Without a DisplayFormat, a date with no time part shows only the date.
    EXPECT_EQ(dt->DisplayText(), "2024-03-09");
    // "m" and "d" give month and day without a leading zero: 3 and 9.
    dt->SetDisplayFormat("yyyy年m月d日");
    EXPECT_EQ(dt->DisplayText(), QStringLiteral("2024年3月9日"));

    TField* s = ds->FieldByName("s");
    // DisplayText calls OnGetText with display true and Text with false; the "<" and "[" prefixes
    // tell the two apart.
    s->OnGetText = [](TField* f, QString& text, bool display) { text = (display ? "<" : "[") + f->AsString(); };
    // OnSetText takes the place of the plain assignment, so SetText("ab") stores "AB".
    s->OnSetText = [](TField* f, const QString& text) { f->SetAsString(text.toUpper()); };
    s->SetText("ab");
    EXPECT_EQ(s->AsString(), "AB");
    EXPECT_EQ(s->DisplayText(), "<AB");
    EXPECT_EQ(s->Text(), "[AB");
    ds->Cancel();
}

TEST(Fields, LoadedRowsConvertWhereTheyAre)
{
    // Rows converted in their store: values of their field's type stay as they are (a short
    // text too, and a text longer than the field's size, kept whole), others take it; Unassigned reads as Null; a limit of the converter field
    // itself is checked even on a value of the field's type.
    TFieldDefs defs;
    defs.Add("s", ftString, 3);
    defs.Add("i", ftInteger);
    defs.Add("bcd", ftBCD);
    defs.Add("lim", ftInteger);
    // One converter field per def, in def order, so index 3 is "lim"; limits set on it are checked
    // by ConvertRows.
    TMemDataSet::TValueConverters converters = TMemDataSet::ValueConverters(defs);
    auto& limited = static_cast<TIntegerField&>(*converters[3]);
    limited.SetMinValue(1);
    limited.SetMaxValue(9);
    const auto text = [](const char* s) { return Variant::FromUtf8(s, qsizetype(std::strlen(s))); };
    // Four columns, one per def.
    TRowStore rows(4);
    // 1.5 in the BCD column as raw 15000; the qint64 7 comes back as the plain integer 7.
    rows.AddRow({text("材料"), Variant(qint64(7)), Variant(Currency::FromRaw(15000)), Variant(5)});
    // "abcdef" is past Size 3 and stays whole; "12" becomes 12; 2.5 becomes raw 25000; Unassigned
    // becomes Null.
    rows.AddRow({text("abcdef"), Variant("12"), Variant(2.5), Variant()});
    // 42 becomes text "42", true becomes -1 in the integer column, "1.25" becomes raw 12500, and
    // Null passes lim's 1..9 limit.
    rows.AddRow({Variant(42), Variant(true), Variant("1.25"), Variant::Null()});
    TMemDataSet::ConvertRows(converters, rows, 0, rows.Rows());
    const std::vector<std::vector<Variant>> expected = {
        {Variant("材料"), Variant(7), Variant(Currency::FromRaw(15000)), Variant(5)},
        {Variant("abcdef"), Variant(12), Variant(Currency::FromRaw(25000)), Variant::Null()},
        {Variant("42"), Variant(-1), Variant(Currency::FromRaw(12500)), Variant::Null()},
    };
    for (qsizetype r = 0; r < rows.Rows(); ++r)
        for (int c = 0; c < rows.Columns(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(rows.Value(r, c), expected[size_t(r)][size_t(c)]);
            // The type is checked apart from the value, so a value that compares equal but has
            // another type still fails.
            EXPECT_EQ(rows.Value(r, c).Type(), expected[size_t(r)][size_t(c)].Type());
        }
    EXPECT_TRUE(dpxtest::IsShortText(rows.Value(0, 0)));
    // Beyond the limits of the converter field, or of an integer field: the field's error.
    struct Bad {
        int column;
        Variant value;
    };
    // 3000000000 is past the 32-bit range of "i"; 10 and 0 lie outside lim's 1..9. Each bad value
    // sits in its own one-row store with Nulls elsewhere, so the error comes from that column
    // alone.
    for (const Bad& bad : {Bad{1, Variant(qint64(3000000000))}, Bad{3, Variant(10)}, Bad{3, Variant(0)}}) {
        SCOPED_TRACE(bad.column);
        std::vector<Variant> values(4, Variant::Null());
        values[size_t(bad.column)] = bad.value;
        TRowStore row(4);
        row.AddRow(std::move(values));
        EXPECT_THROW(TMemDataSet::ConvertRows(converters, row, 0, 1), EDatabaseError);
    }
}

// A text field measures a text as the engines' text columns do: in characters, one for a
// character of two UTF-16 units too, so that the editors and the save agree with the column.
TEST(Fields, TextsAreMeasuredInCharactersAsTheColumnsCountThem)
{
    // Both code points lie above U+FFFF, two UTF-16 units each, so astral has four units but two
    // characters.
    const char32_t wide[] = {U'\U00020000', U'\U00020001'};
    const QString astral = QString::fromUcs4(wide, 2);
    const struct {
        QString text;
        qsizetype length;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("螺纹钢"), 3},
        {astral, 2},
        {QStringLiteral("钢") + astral + QStringLiteral("a"), 4},
        {QString(QChar(0xD840)), 1},   // a lone half of a pair is one
    };
    for (const auto& c : cases)
        EXPECT_EQ(TStringField::TextLength(c.text), c.length) << c.text.toStdString();
    auto ds = AllTypes();
    const auto* s = static_cast<TStringField*>(ds->FieldByName("s"));
    EXPECT_FALSE(s->TooLong(QStringLiteral("abcde")));
    EXPECT_TRUE(s->TooLong(QStringLiteral("abcdef")));
    // Two plus three is 5 characters, within Size 5 though seven UTF-16 units; one more letter
    // makes 6.
    EXPECT_FALSE(s->TooLong(astral + QStringLiteral("abc")));
    EXPECT_TRUE(s->TooLong(astral + QStringLiteral("abcd")));
}
