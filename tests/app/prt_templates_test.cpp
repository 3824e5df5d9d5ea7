// The five bill templates the build writes into the program folder's dpxprt:
// their contents, and a sample bill printed through each to PDF and PNG.
#include "prt_support.h"

#include <QApplication>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace prttest;

namespace {

// One row per shipped template: the resource name labels the test instance and its artifacts,
// billtype picks the head and body datasets (0 stock-in, otherwise stock-out), and top and bottom
// are margins in millimetres that the header stores in pixels.
struct Shipped {
    const char* resource;
    const char16_t* file;
    int billtype, lines, top, bottom;
    const char16_t* title;
};

// Each entry runs both tests once. Titles are compared exactly, so the differing spaces between
// characters matter.
const Shipped kShipped[] = {
    {"EXBILLA", u"材料出库单（普通型）.prt", 1, 10, 10, 15, u"物 资 材 料 出 库 单"},
    {"EXBILLC", u"材料出库单（多币种）.prt", 1, 11, 10, 10, u"物  资  材  料  出  库  单"},
    {"IMBILLA", u"材料入库单（成品型）.prt", 0, 10, 10, 10, u"物  资  材  料  入  库  单"},
    {"IMBILLB", u"材料入库单（运杂类）.prt", 0, 11, 15, 15, u"物  资  材  料  入  库  单"},
    {"IMBILLC", u"材料入库单（多币种）.prt", 0, 11, 15, 15, u"物  资  材  料  入  库  单"},
};

// The file name is a UTF-16 literal, so the Chinese name reaches QString intact; the folder is
// fixed at build time.
QString shippedFile(const Shipped& s) { return QStringLiteral(DPX_PROGRAM_DIR "/dpxprt/") + QString::fromUtf16(s.file); }

class ShippedTemplate : public ::testing::TestWithParam<Shipped> {
protected:
    TDialogScriptScope script;
};

TEST_P(ShippedTemplate, HoldsWhatTheSetupPromises)
{
    const Shipped s = GetParam();
    QFile f(shippedFile(s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QByteArray bytes = f.readAll();
    // Reads a little-endian 32-bit integer starting at a byte offset of the raw file, with no
    // alignment assumed.
    auto i32 = [&](int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); };
    EXPECT_EQ(i32(2), 100);
    EXPECT_EQ(i32(6), 884);
    EXPECT_EQ(i32(10), 490);
    EXPECT_EQ(i32(14), 240);
    EXPECT_EQ(i32(18), 138);
    EXPECT_EQ(i32(22), s.billtype);
    EXPECT_EQ(i32(26), 96);
    EXPECT_EQ(i32(34), 96);
    // The header holds the top and bottom margins converted to pixels, while GetMargin below
    // reports the same margins in millimetres.
    EXPECT_EQ(i32(30), MmToPixels(s.top));
    EXPECT_EQ(i32(38), MmToPixels(s.bottom));
    // A single byte sits at offset 58, so the 32-bit fields resume at the odd offset 59.
    EXPECT_EQ(bytes[58], 1);
    EXPECT_EQ(i32(59), 57);
    EXPECT_EQ(i32(63), 1);

    TReportControl rc;
    // The design-time load; the print test uses LoadFromFileforprint instead.
    ASSERT_TRUE(rc.LoadFromFile(shippedFile(s)));
    EXPECT_TRUE(DialogScript::Texts().isEmpty());
    ASSERT_EQ(rc.LineCount(), s.lines);
    EXPECT_EQ(rc.GetMargin(), TRect(25, s.top, 25, s.bottom));
    int dataLines = 0;
    // Every line must start at x 96. Only Linetype 1 lines are data lines, and each template must
    // have exactly one.
    for (int l = 0; l < rc.LineCount(); ++l) {
        TReportLine* line = rc.Line(l);
        EXPECT_EQ(line->Cell(0)->CellLeft(), 96) << l;
        if (line->Linetype() != 1) continue;
        ++dataLines;
        EXPECT_EQ(line->prtlines(), 5);
        for (int c = 0; c < line->CellCount(); ++c) {
            EXPECT_EQ(line->Cell(c)->BkColor(), 0xC0C0C0);
            EXPECT_EQ(line->Cell(c)->varraytype(), vkField);
            // The third argument 1 looks names up among body fields; the head check below passes
            // 0.
            EXPECT_FALSE(getvarfieldname(line->Cell(c)->CellText(), s.billtype, 1).isEmpty())
                << line->Cell(c)->CellText().toStdString();
        }
    }
    EXPECT_EQ(dataLines, 1);
    TReportCell* title = rc.Line(0)->Cell(0);
    EXPECT_EQ(title->CellText(), QString::fromUtf16(s.title));
    EXPECT_EQ(title->LogFont().FaceName(), QStringLiteral("黑体"));
    EXPECT_EQ(title->LogFont().lfHeight, -21);
    EXPECT_EQ(title->LogFont().lfWeight, 700);
    EXPECT_EQ(title->HorzAlign(), 1);
    // Every placeholder of the head names a field of its bill kind, except the one
    // that carries a colon on purpose.
    for (int l = 0; l < rc.LineCount(); ++l)
        for (int c = 0; c < rc.Line(l)->CellCount(); ++c) {
            TReportCell* cell = rc.Line(l)->Cell(c);
            // Only head lines (Linetype 0) are checked against head field names.
            if (cell->varraytype() == vkField && rc.Line(l)->Linetype() == 0
                && cell->CellText() != QStringLiteral("#票据编号：")) {
                EXPECT_FALSE(getvarfieldname(cell->CellText(), s.billtype, 0).isEmpty()) << cell->CellText().toStdString();
            }
            // Page sums on any line must name body fields.
            if (cell->varraytype() == vkPageSum || cell->varraytype() == vkPageSumCapitals) {
                EXPECT_FALSE(getvarfieldname(cell->CellText(), s.billtype, 1).isEmpty());
            }
        }

    // The designer's view of it.
    rc.show();
    // Lets the control paint before it is grabbed, so the PNG is not blank.
    QApplication::processEvents();
    EXPECT_TRUE(rc.grab().toImage().save(Artifact(QStringLiteral("prt_design_%1.png").arg(QLatin1String(s.resource)))));
}

TEST_P(ShippedTemplate, PrintsASampleBillToPdf)
{
    const Shipped s = GetParam();
    TReportControl rc;
    ASSERT_TRUE(rc.LoadFromFileforprint(shippedFile(s)));
    // Seven lines, which the checks below expect to fill two pages: the first, 螺纹钢, on page 1 and
    // the sixth, 石子, on page 2.
    std::vector<BillLine> lines = {
        {QStringLiteral("螺纹钢"), 12.5, 4150}, {QStringLiteral("水泥"), 30, 420},  {QStringLiteral("钢模板"), 8, 95},
        {QStringLiteral("盘圆"), 2.25, 4080},   {QStringLiteral("砂子"), 16, 78},   {QStringLiteral("石子"), 21, 82},
        {QStringLiteral("扣件"), 500, 5.6},
    };
    // The bill kind decides which sample head and body the template is fed.
    auto head = s.billtype == 0 ? StockInHead() : StockOutHead();
    auto body = s.billtype == 0 ? StockInLines(lines) : StockOutLines(lines);
    // The control keeps only raw pointers, so head and body must stay alive until printing ends at
    // the end of the test.
    rc.Setheaddataset(head.get());
    rc.Setbodydataset(body.get());
    const QString pdf = Artifact(QStringLiteral("prt_%1.pdf").arg(QLatin1String(s.resource)));
    {
        // The braces end the printer scope before the PDF is counted and rendered below.
        PdfPrinterScope printer(pdf);
        rc.PrintIt();
    }
    EXPECT_TRUE(DialogScript::Texts().isEmpty()) << DialogScript::Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PdfPages(pdf), 2);
    const QStringList pngs = PdfToPng(pdf, Artifact(QStringLiteral("prt_%1").arg(QLatin1String(s.resource))));
    ASSERT_EQ(pngs.size(), 2);
    // The same bill on the recording device: head values and the lines of page 1.
    RecordingTarget t;
    // A second rendering of the same bill that keeps each page's text, so page content can be
    // checked without reading the PDF.
    rc.PrintTo(t, TReportControl::pmFull);
    ASSERT_EQ(t.Pages().size(), 2u);
    EXPECT_TRUE(t.Pages()[0].contains(QStringLiteral("螺纹钢")));
    EXPECT_TRUE(t.Pages()[1].contains(QStringLiteral("石子")));
    EXPECT_TRUE(t.Pages()[0].contains(QStringLiteral("第1页共2页")));
    // Each bill kind's sample head carries a different value to look for.
    EXPECT_TRUE(t.Pages()[0].contains(s.billtype == 0 ? QStringLiteral("材料 11-7") : QStringLiteral("一工区")));
    if (s.billtype == 0) {
        EXPECT_TRUE(t.Pages()[0].contains(QStringLiteral("自购"))) << "#材料来源 is the source's name";
    }
}

// Each instance is named by its resource, for example
// Dpxprt/ShippedTemplate.PrintsASampleBillToPdf/EXBILLA; the resource names are plain letters, as
// gtest's parameter names need.
INSTANTIATE_TEST_SUITE_P(Dpxprt, ShippedTemplate, ::testing::ValuesIn(kShipped),
                         [](const auto& info) { return std::string(info.param.resource); });

} // namespace
