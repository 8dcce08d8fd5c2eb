#include "zx/ZxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zx/ZxImage.h"

namespace {

// A copy 2 bytes wide and 3 rows high with these planes:
//   bitmap  1  2     mask  17 18
//           3  4           19 20
//           5  6           21 22
class ZxWriterTest : public ::testing::Test {
protected:
    // Sixteen pixels are two bytes a row, so each plane has six bytes, stored row by row. The two
    // planes share no value, so an item names its plane and place: 20 is the mask of row 1, byte
    // 1.
    ZxWriterTest() : m_copy(16, 3)
    {
        m_copy.m_image = {1, 2, 3, 4, 5, 6};
        m_copy.m_mask = {17, 18, 19, 20, 21, 22};
        m_copy.SetLeadText("db");
        m_copy.SetHexOutput(false, "$");
    }
    // Each call builds a new writer, but m_copy and m_label keep what a test has set until that
    // test ends.
    std::string Write(EZxForm form, EZxOrder order)
    {
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = form;
        writer.m_order = order;
        writer.m_label = m_label;
        writer.Write(m_copy);
        return out.str();
    }
    CZxImage m_copy;
    std::string m_label;
};

TEST_F(ZxWriterTest, EveryMaskFormatInEveryOrder)
{
    const struct {
        EZxOrder order;
        EZxMaskFormat format;
        bool rtl;
        const char* text;
    } cases[] = {
        {EZxOrder::Rows, EZxMaskFormat::ImageOnly, false, "db 1,2\ndb 3,4\ndb 5,6\n"},
        {EZxOrder::Cols, EZxMaskFormat::ImageOnly, false, "db 1,3,5\ndb 2,4,6\n"},
        {EZxOrder::Cols, EZxMaskFormat::MaskOnly, true, "db 18,20,22\ndb 17,19,21\n"},
        {EZxOrder::Cols, EZxMaskFormat::MaskImageBytes, false, "db 17,1,19,3,21,5\ndb 18,2,20,4,22,6\n"},
        {EZxOrder::Cols, EZxMaskFormat::ImageMaskBytes, false, "db 1,17,3,19,5,21\ndb 2,18,4,20,6,22\n"},
        {EZxOrder::Cols, EZxMaskFormat::MaskImageLines, false, "db 17,19,21\ndb 1,3,5\ndb 18,20,22\ndb 2,4,6\n"},
        {EZxOrder::Cols, EZxMaskFormat::ImageMaskLines, true, "db 2,4,6\ndb 18,20,22\ndb 1,3,5\ndb 17,19,21\n"},
        // Cells: the five padding rows of each cell are bitmap 0, mask 255.
        {EZxOrder::Cells, EZxMaskFormat::ImageOnly, false, "db 1,3,5,0,0,0,0,0\ndb 2,4,6,0,0,0,0,0\n"},
        {EZxOrder::Cells, EZxMaskFormat::MaskImageBytes, false,
         "db 17,1,19,3,21,5,255,0,255,0,255,0,255,0,255,0\ndb 18,2,20,4,22,6,255,0,255,0,255,0,255,0,255,0\n"},
        {EZxOrder::Cells, EZxMaskFormat::ImageMaskLines, false,
         "db 1,3,5,0,0,0,0,0\ndb 17,19,21,255,255,255,255,255\ndb 2,4,6,0,0,0,0,0\ndb 18,20,22,255,255,255,255,255\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + " format " +
                     std::to_string(static_cast<int>(c.format)));
        m_copy.m_maskFormat = c.format;
        m_copy.m_rightToLeft = c.rtl;
        EXPECT_EQ(c.text, Write(EZxForm::Text, c.order));
    }
}

// Padding rows are padding like the spare bits of a row: inverted with the plane.
TEST_F(ZxWriterTest, CellPaddingFollowsTheInversion)
{
    m_copy.m_maskFormat = EZxMaskFormat::ImageMaskBytes;
    const struct {
        bool invertImage, invertMask;
        const char* firstLine;
    } cases[] = {
        {false, false, "db 1,17,3,19,5,21,0,255,0,255,0,255,0,255,0,255\n"},
        {true, false, "db 1,17,3,19,5,21,255,255,255,255,255,255,255,255,255,255\n"},
        {false, true, "db 1,17,3,19,5,21,0,0,0,0,0,0,0,0,0,0\n"},
        {true, true, "db 1,17,3,19,5,21,255,0,255,0,255,0,255,0,255,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.invertImage) + std::to_string(c.invertMask));
        m_copy.m_invertImage = c.invertImage;
        m_copy.m_invertMask = c.invertMask;
        const std::string text = Write(EZxForm::Text, EZxOrder::Cells);
        EXPECT_EQ(c.firstLine, text.substr(0, text.find('\n') + 1));
    }
}

TEST_F(ZxWriterTest, RawHasTheItemsWithoutLineText)
{
    const struct {
        EZxOrder order;
        EZxMaskFormat format;
        bool usd;
        std::vector<int> bytes;
    } cases[] = {
        {EZxOrder::Rows, EZxMaskFormat::ImageMaskBytes, false, {1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22}},
        {EZxOrder::Cols, EZxMaskFormat::ImageOnly, true, {5, 3, 1, 6, 4, 2}},
        {EZxOrder::Cols, EZxMaskFormat::MaskImageLines, false, {17, 19, 21, 1, 3, 5, 18, 20, 22, 2, 4, 6}},
        {EZxOrder::Cells,
         EZxMaskFormat::MaskOnly,
         false,
         {17, 19, 21, 255, 255, 255, 255, 255, 18, 20, 22, 255, 255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + " format " +
                     std::to_string(static_cast<int>(c.format)));
        m_copy.m_maskFormat = c.format;
        m_copy.m_upsideDown = c.usd;
        std::string expected;
        for (int b : c.bytes)
            expected += static_cast<char>(b);
        EXPECT_EQ(expected, Write(EZxForm::Raw, c.order));
    }
}

TEST_F(ZxWriterTest, LabelLineComesBeforeTheDataWithoutLeadText)
{
    m_label = "walk_0_3";
    m_copy.SetHexOutput(true, "$");
    EXPECT_EQ("walk_0_3:\ndb $01,$02\ndb $03,$04\ndb $05,$06\n", Write(EZxForm::Text, EZxOrder::Rows));
    // An empty lead text takes the blank after db with it, so lines begin with the first item; the
    // label line does not depend on it.
    m_copy.SetLeadText("");
    EXPECT_EQ("walk_0_3:\n$01,$02\n$03,$04\n$05,$06\n", Write(EZxForm::Text, EZxOrder::Rows));
    m_label.clear();
    EXPECT_EQ("$01,$02\n$03,$04\n$05,$06\n", Write(EZxForm::Text, EZxOrder::Rows));
}

TEST_F(ZxWriterTest, CArrays)
{
    const struct {
        const char* label;
        EZxOrder order;
        EZxMaskFormat format;
        bool hex;
        const char* text;
    } cases[] = {
        {"spr", EZxOrder::Rows, EZxMaskFormat::ImageOnly, false,
         "const unsigned char spr[6] = {\n  1,2,\n  3,4,\n  5,6\n};\n"},
        {"spr", EZxOrder::Rows, EZxMaskFormat::ImageOnly, true,
         "const unsigned char spr[6] = {\n  0x01,0x02,\n  0x03,0x04,\n  0x05,0x06\n};\n"},
        {"a_1", EZxOrder::Cols, EZxMaskFormat::MaskImageBytes, false,
         "const unsigned char a_1[12] = {\n  17,1,19,3,21,5,\n  18,2,20,4,22,6\n};\n"},
        {"m", EZxOrder::Cols, EZxMaskFormat::ImageMaskLines, false,
         "const unsigned char m[12] = {\n  1,3,5,\n  17,19,21,\n  2,4,6,\n  18,20,22\n};\n"},
        // The padding rows are bytes of the copy too.
        {"c", EZxOrder::Cells, EZxMaskFormat::ImageOnly, true,
         "const unsigned char c[16] = {\n  0x01,0x03,0x05,0x00,0x00,0x00,0x00,0x00,\n"
         "  0x02,0x04,0x06,0x00,0x00,0x00,0x00,0x00\n};\n"},
        {"", EZxOrder::Rows, EZxMaskFormat::MaskOnly, false,
         "const unsigned char _[6] = {\n  17,18,\n  19,20,\n  21,22\n};\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_label = c.label;
        m_copy.m_maskFormat = c.format;
        m_copy.SetHexOutput(c.hex, "$");
        EXPECT_EQ(c.text, Write(EZxForm::C, c.order));
    }
}

// The bytes of a copy are those of its raw output, whatever form the writer
// writes in, and the writer's own settings stay as they were.
TEST_F(ZxWriterTest, BytesAreTheRawOutput)
{
    m_copy.m_maskFormat = EZxMaskFormat::MaskImageLines;
    std::ostringstream out;
    CZxWriter writer(out);
    writer.m_form = EZxForm::Text;
    writer.m_order = EZxOrder::Cols;
    writer.m_label = "name";
    std::vector<std::uint8_t> bytes = {99};
    writer.Bytes(m_copy, bytes);
    EXPECT_EQ((std::vector<std::uint8_t>{99, 17, 19, 21, 1, 3, 5, 18, 20, 22, 2, 4, 6}), bytes);
    EXPECT_EQ("", out.str());
    writer.Write(m_copy);
    EXPECT_EQ("name:\ndb 17,19,21\ndb 1,3,5\ndb 18,20,22\ndb 2,4,6\n", out.str());
}

// Bytes that are no planes: 16 to a line, in every form.
TEST(ZxWriter, WriteBytesInEveryForm)
{
    std::vector<std::uint8_t> data(17);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 16);
    const struct {
        EZxForm form;
        bool hex;
        const char* label;
        std::string text;
    } cases[] = {
        {EZxForm::Raw, false, "", std::string(data.begin(), data.end())},
        {EZxForm::Text, false, "s", "s:\n>\t0,16,32,48,64,80,96,112,128,144,160,176,192,208,224,240\n>\t0\n"},
        {EZxForm::Text, true, "", ">\t&00,&10,&20,&30,&40,&50,&60,&70,&80,&90,&a0,&b0,&c0,&d0,&e0,&f0\n>\t&00\n"},
        {EZxForm::C, true, "s",
         "const unsigned char s[17] = {\n"
         "  0x00,0x10,0x20,0x30,0x40,0x50,0x60,0x70,0x80,0x90,0xa0,0xb0,0xc0,0xd0,0xe0,0xf0,\n  0x00\n};\n"},
        {EZxForm::C, false, "",
         "const unsigned char _[17] = {\n"
         "  0,16,32,48,64,80,96,112,128,144,160,176,192,208,224,240,\n  0\n};\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = c.form;
        writer.m_label = c.label;
        writer.m_numberForm.leadText = CZxImage::LeadText(">\\t");
        writer.m_numberForm.hex = c.hex;
        writer.m_numberForm.hexPrefix = "&";
        writer.WriteBytes(data.data(), data.size());
        EXPECT_EQ(c.text, out.str());
    }
}

// A stream whose length is a multiple of 16 fills its last line: no line of
// lead text alone follows it (assemblers refuse an empty "db"), and no empty
// line ends a C array.
TEST(ZxWriter, WriteBytesOfWholeLinesEndWithTheLastFullLine)
{
    for (const std::size_t size : {16u, 32u}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> data(size, 7);
        const std::string line = "db 7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7\n";
        const std::string cLine = "  7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7";
        std::string text, c = "const unsigned char z[" + std::to_string(size) + "] = {\n";
        for (std::size_t at = 0; at < size; at += 16) {
            text += line;
            c += cLine + (at + 16 < size ? ",\n" : "\n};\n");
        }
        for (const EZxForm form : {EZxForm::Text, EZxForm::C}) {
            std::ostringstream out;
            CZxWriter writer(out);
            writer.m_form = form;
            writer.m_label = "z";
            writer.WriteBytes(data.data(), data.size());
            EXPECT_EQ(form == EZxForm::Text ? "z:\n" + text : c, out.str());
        }
    }
}

// The C file under a header starts with the line that includes it; the
// other forms have none.
TEST(ZxWriter, IncludeLineOnlyInC)
{
    for (const EZxForm form : {EZxForm::C, EZxForm::Text, EZxForm::Raw}) {
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = form;
        writer.WriteInclude("out/gfx.h");
        EXPECT_EQ(form == EZxForm::C ? "#include \"gfx.h\"\n" : "", out.str());
    }
}

TEST(ZxWriter, SeveralCopiesFollowEachOther)
{
    CZxImage a(8, 1), b(8, 1);
    a.m_image = {0x80};
    b.m_image = {0x01};
    a.SetLeadText("db");
    b.SetLeadText("db");
    std::ostringstream out;
    CZxWriter writer(out);
    writer.m_form = EZxForm::Text;
    writer.m_label = "s_0";
    writer.Write(a);
    writer.m_label = "s_1";
    writer.Write(b);
    EXPECT_EQ("s_0:\ndb 128\ns_1:\ndb 1\n", out.str());
    writer.m_form = EZxForm::C;
    // Empties the stream so that only the two arrays are compared. The label is still s_1 and
    // Write does not alter it, so both arrays carry that name.
    out.str("");
    writer.Write(a);
    writer.Write(b);
    EXPECT_EQ("const unsigned char s_1[1] = {\n  128\n};\nconst unsigned char s_1[1] = {\n  1\n};\n", out.str());
}

// The table lists the names it is given, frame by frame; the constants come
// after it in text, and go to the header in C.
TEST(ZxWriter, TableOfTheCopiesAndTheirSizes)
{
    SZxTable table;
    table.name = "walk";
    table.frames = {{"walk_0_0", "walk_0_1"}, {"walk_1_0", "walk_1_1"}, {"walk_2_0", "walk_2_1"}};
    table.copies = 2;
    table.size = 96;
    table.width = 3;
    table.height = 16;
    const struct {
        EZxForm form;
        bool sameSizes;
        const char* text;
    } cases[] = {
        {EZxForm::Text, true,
         "walk_table:\ndw walk_0_0,walk_0_1\ndw walk_1_0,walk_1_1\ndw walk_2_0,walk_2_1\n"
         "walk_FRAMES: equ 3\nwalk_COPIES: equ 2\nwalk_SIZE: equ 96\nwalk_WIDTH: equ 3\nwalk_HEIGHT: equ 16\n"},
        {EZxForm::Text, false,
         "walk_table:\ndw walk_0_0,walk_0_1\ndw walk_1_0,walk_1_1\ndw walk_2_0,walk_2_1\n"
         "walk_FRAMES: equ 3\nwalk_COPIES: equ 2\nwalk_WIDTH: equ 3\nwalk_HEIGHT: equ 16\n"},
        {EZxForm::C, true,
         "const unsigned char * const walk_table[6] = {\n  walk_0_0,walk_0_1,\n  walk_1_0,walk_1_1,\n"
         "  walk_2_0,walk_2_1\n};\n"},
        {EZxForm::Raw, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        table.sameSizes = c.sameSizes;
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = c.form;
        writer.WriteTable(table);
        EXPECT_EQ(c.text, out.str());
    }

    // One frame of one copy: the table holds the one name.
    SZxTable one;
    one.name = "s";
    one.frames = {{"s"}};
    one.size = 2;
    one.width = 1;
    one.height = 2;
    std::ostringstream out;
    CZxWriter writer(out);
    writer.m_form = EZxForm::Text;
    writer.WriteTable(one);
    EXPECT_EQ("s_table:\ndw s\ns_FRAMES: equ 1\ns_COPIES: equ 1\ns_SIZE: equ 2\ns_WIDTH: equ 1\ns_HEIGHT: equ 2\n",
              out.str());
    out.str("");
    writer.m_form = EZxForm::C;
    writer.WriteTable(one);
    EXPECT_EQ("const unsigned char * const s_table[1] = {\n  s\n};\n", out.str());
}

// Keeps what is written and the largest piece handed over at once.
class CPieceBuffer : public std::streambuf {
public:
    std::string m_data;
    std::size_t m_largest = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_data.append(s, static_cast<std::size_t>(n));
        m_largest = std::max(m_largest, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            m_data.push_back(traits_type::to_char_type(c));
            m_largest = std::max<std::size_t>(m_largest, 1);
        }
        return traits_type::not_eof(c);
    }
};

// A table of many frames goes out line by line in pieces as it is made, not
// gathered whole first (which grew a piece a line at a time).
TEST(ZxWriter, LongTableIsWrittenInPieces)
{
    SZxTable table;
    table.name = "t";
    table.copies = 2;
    std::string text = "t_table:\n";
    std::string c = "const unsigned char * const t_table[60000] = {\n";
    for (int k = 0; k < 30000; ++k) {
        const std::string frame = "t_" + std::to_string(k);
        table.frames.push_back({frame + "_0", frame + "_1"});
        text += "dw " + frame + "_0," + frame + "_1\n";
        c += "  " + frame + "_0," + frame + "_1" + (k + 1 < 30000 ? ",\n" : "\n");
    }
    text += "t_FRAMES: equ 30000\nt_COPIES: equ 2\nt_SIZE: equ 0\nt_WIDTH: equ 0\nt_HEIGHT: equ 0\n";
    c += "};\n";
    for (const EZxForm form : {EZxForm::Text, EZxForm::C}) {
        SCOPED_TRACE(form == EZxForm::C ? "C" : "text");
        CPieceBuffer pieces;
        std::ostream out(&pieces);
        CZxWriter writer(out);
        writer.m_form = form;
        writer.WriteTable(table);
        EXPECT_EQ(form == EZxForm::C ? c : text, pieces.m_data);
        EXPECT_GT(pieces.m_data.size(), 500000u);
        EXPECT_LT(pieces.m_largest, 100000u) << "the table went out in one piece";
    }
}

// What a copy takes in raw bytes, whatever the form it was written in.
TEST_F(ZxWriterTest, LastSizeIsTheRawByteCount)
{
    const struct {
        EZxOrder order;
        EZxMaskFormat format;
        std::uint64_t size;
    } cases[] = {
        {EZxOrder::Rows, EZxMaskFormat::ImageOnly, 6},        {EZxOrder::Cols, EZxMaskFormat::MaskImageBytes, 12},
        {EZxOrder::Rows, EZxMaskFormat::ImageMaskLines, 12},  {EZxOrder::Cells, EZxMaskFormat::ImageOnly, 16},
        {EZxOrder::Cells, EZxMaskFormat::MaskImageLines, 32},
    };
    for (const auto& c : cases) {
        m_copy.m_maskFormat = c.format;
        for (const EZxForm form : {EZxForm::Raw, EZxForm::Text, EZxForm::C}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(form)) + " format " +
                         std::to_string(static_cast<int>(c.format)));
            std::ostringstream out;
            CZxWriter writer(out);
            writer.m_form = form;
            writer.m_order = c.order;
            writer.Write(m_copy);
            writer.Write(m_copy);
            EXPECT_EQ(c.size, writer.LastSize());
        }
    }
}

// Lines far longer than the writer's usual room: 9000 pixels give 1125
// positions, so 2250 items a line with -mask=mb. A byte too little room for
// each item overruns the gathered output once the lines fill it.
TEST(ZxWriter, LongLinesInEveryValueForm)
{
    CZxImage copy(9000, 16);
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < copy.m_bytesPerRow; ++i) {
            copy.ImageRow(r)[i] = static_cast<std::uint8_t>(i + r);
            copy.MaskRow(r)[i] = static_cast<std::uint8_t>(255 - i);
        }
    copy.m_maskFormat = EZxMaskFormat::MaskImageBytes;
    const struct {
        const char* lead;
        bool hex;
        const char* prefix;
    } cases[] = {
        {"db", true, "$"},
        {"", true, ""},
        {"\\tdefb\\t", true, "&h"},
        {"db", false, "$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lead) + " " + c.prefix);
        copy.SetLeadText(c.lead);
        copy.SetHexOutput(c.hex, c.prefix);
        std::string expected;
        for (int r = 0; r < 16; ++r) {
            expected += copy.m_numberForm.leadText;
            for (int i = 0; i < copy.m_bytesPerRow; ++i) {
                for (const int value : {255 - i % 256, (i + r) % 256}) {
                    char item[8];
                    std::snprintf(item, sizeof item, c.hex ? "%02x" : "%d", value);
                    expected += (c.hex ? std::string(c.prefix) : std::string()) + item + ",";
                }
            }
            expected.back() = '\n';
        }
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = EZxForm::Text;
        writer.Write(copy);
        EXPECT_EQ(expected, out.str());
    }
}

// A 256 by 192 screen: 192 bitmap lines in display-file order, then 24 lines
// of 32 attribute items, never inverted, one item per position.
class ZxWriterScreenTest : public ::testing::Test {
protected:
    // The bitmap byte names the pixel row found at a place in the output, and the mask byte
    // differs from it in each row: row 8 has 8 and 247.
    ZxWriterScreenTest() : m_copy(256, 192)
    {
        // Every byte of pixel row r holds r, every mask byte 255 - r.
        for (int r = 0; r < 192; ++r)
            for (int i = 0; i < 32; ++i) {
                m_copy.ImageRow(r)[i] = static_cast<std::uint8_t>(r);
                m_copy.MaskRow(r)[i] = static_cast<std::uint8_t>(255 - r);
            }
        m_copy.SetLeadText("db");
    }
    // An attr of -1 asks for no attribute lines, while 0 is a real value and gives them.
    std::string Write(EZxForm form, int attr)
    {
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = form;
        writer.m_order = EZxOrder::Screen;
        writer.m_attr = attr;
        writer.m_label = "scr";
        writer.Write(m_copy);
        return out.str();
    }
    // A line break at the very end adds no empty line, so the counts below are those of the
    // written lines.
    static std::vector<std::string> Split(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static std::string Repeat(const std::string& value, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? "," : "") + value;
        return text;
    }
    CZxImage m_copy;
};

TEST_F(ZxWriterScreenTest, RawScreenIsTheDisplayFileThenTheAttributes)
{
    const std::string bytes = Write(EZxForm::Raw, 56);
    ASSERT_EQ(6912u, bytes.size());
    // Display-file lines 0, 1, 8, 64 hold pixel rows 0, 8, 1, 64.
    EXPECT_EQ(0, static_cast<unsigned char>(bytes[0]));
    EXPECT_EQ(8, static_cast<unsigned char>(bytes[32]));
    EXPECT_EQ(1, static_cast<unsigned char>(bytes[8 * 32]));
    EXPECT_EQ(64, static_cast<unsigned char>(bytes[64 * 32]));
    EXPECT_EQ(191, static_cast<unsigned char>(bytes[191 * 32 + 31]));
    EXPECT_EQ(std::string(768, '\x38'), bytes.substr(6144));

    EXPECT_EQ(6144u, Write(EZxForm::Raw, -1).size()) << "no attribute lines without a value";
    m_copy.m_invertImage = true;
    m_copy.m_maskFormat = EZxMaskFormat::MaskImageBytes;
    const std::string both = Write(EZxForm::Raw, 0);
    ASSERT_EQ(6144u * 2 + 768, both.size());
    EXPECT_EQ(std::string(768, '\0'), both.substr(12288)) << "attributes are never inverted, one item each";
}

TEST_F(ZxWriterScreenTest, AttributeLinesComeAfterTheSecondLines)
{
    m_copy.m_maskFormat = EZxMaskFormat::ImageMaskLines;
    m_copy.SetHexOutput(true, "$");
    const std::vector<std::string> lines = Split(Write(EZxForm::Text, 7));
    ASSERT_EQ(1u + 2 * 192 + 24, lines.size());
    EXPECT_EQ("scr:", lines[0]);
    EXPECT_EQ("db " + Repeat("$00", 32), lines[1]);
    EXPECT_EQ("db " + Repeat("$ff", 32), lines[2]);
    EXPECT_EQ("db " + Repeat("$08", 32), lines[3]) << "display-file line 1 is pixel row 8";
    EXPECT_EQ("db " + Repeat("$f7", 32), lines[4]);
    EXPECT_EQ("db " + Repeat("$bf", 32), lines[383]);
    EXPECT_EQ("db " + Repeat("$40", 32), lines[384]) << "the last bitmap line's second line (mask of row 191)";
    for (std::size_t i = 385; i < lines.size(); ++i)
        EXPECT_EQ("db " + Repeat("$07", 32), lines[i]);
}

TEST_F(ZxWriterScreenTest, CScreenCountsTheAttributes)
{
    const std::vector<std::string> lines = Split(Write(EZxForm::C, 56));
    // Display-file line n is at index n + 1. The last bitmap line, index 192, still ends in a
    // comma because attributes follow; index 216 closes the data and has none.
    ASSERT_EQ(1u + 192 + 24 + 1, lines.size());
    EXPECT_EQ("const unsigned char scr[6912] = {", lines[0]);
    EXPECT_EQ("  " + Repeat("8", 32) + ",", lines[2]);
    EXPECT_EQ("  " + Repeat("191", 32) + ",", lines[192]);
    EXPECT_EQ("  " + Repeat("56", 32) + ",", lines[193]);
    EXPECT_EQ("  " + Repeat("56", 32), lines[216]);
    EXPECT_EQ("};", lines[217]);
}

TEST_F(ZxWriterScreenTest, UpsideDownScreenStartsAtTheBottomRow)
{
    m_copy.m_upsideDown = true;
    const std::string bytes = Write(EZxForm::Raw, -1);
    EXPECT_EQ(191, static_cast<unsigned char>(bytes[0]));
    EXPECT_EQ(183, static_cast<unsigned char>(bytes[32]));
    EXPECT_EQ(190, static_cast<unsigned char>(bytes[8 * 32]));
}

// The writer's one value serves a copy without a grid in every order: one
// item per cell (1 by 1 here) after the bitmap lines.
TEST(ZxWriter, AttributeValueInEveryOrder)
{
    CZxImage copy(8, 2);
    copy.m_image = {1, 2};
    std::ostringstream out;
    CZxWriter writer(out);
    // Form and order keep the writer's defaults, which give raw bytes; 56 is the 0x38 at the end.
    writer.m_attr = 56;
    writer.Write(copy);
    EXPECT_EQ(std::string("\x01\x02\x38", 3), out.str());
}

// A copy with its own grid: 2 cells by 2 cell rows (16 by 10), attributes
// 1 2 / 3 4. Its attribute lines follow all bitmap lines (the second lines of
// mmbb too), one item a cell whatever the mask format, in the order's walk.
TEST(ZxWriter, AttributeGridInEveryOrder)
{
    CZxImage copy(16, 10);
    std::fill(copy.m_image.begin(), copy.m_image.end(), 0xAA);
    copy.m_attrs = {1, 2, 3, 4};
    copy.m_maskFormat = EZxMaskFormat::MaskImageLines;
    copy.m_invertImage = true;  // planes only: attributes are never inverted
    copy.SetLeadText("db");
    copy.SetHexOutput(true, "$");  // no digit 1..4 in the planes' items
    const struct {
        EZxOrder order;
        bool usd, rtl, zz;
        const char* attrLines;
    } cases[] = {
        {EZxOrder::Rows, false, false, false, "db $01,$02\ndb $03,$04\n"},
        {EZxOrder::Rows, true, true, false, "db $04,$03\ndb $02,$01\n"},
        {EZxOrder::Cols, false, false, true, "db $01,$03\ndb $04,$02\n"},
        {EZxOrder::Cells, false, false, true, "db $01,$02,$04,$03\n"},
        {EZxOrder::Cells, true, false, false, "db $03,$04,$01,$02\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrLines);
        copy.m_upsideDown = c.usd;
        copy.m_rightToLeft = c.rtl;
        copy.m_zigZag = c.zz;
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = EZxForm::Text;
        writer.m_order = c.order;
        writer.m_attr = 56;  // the copy's own grid wins
        writer.Write(copy);
        const std::string text = out.str();
        const std::string tail = c.attrLines;
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
        const std::string before = text.substr(0, text.size() - tail.size());
        EXPECT_EQ(std::string::npos, before.find_first_of("1234")) << "no attribute among the bitmap lines";
    }

    // Raw: 10 rows of 2 bytes, twice, then 4 attributes; C: SIZE counts them.
    copy.m_upsideDown = copy.m_rightToLeft = copy.m_zigZag = false;
    std::ostringstream raw;
    CZxWriter rawWriter(raw);
    rawWriter.Write(copy);
    ASSERT_EQ(44u, raw.str().size());
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), raw.str().substr(40));
    std::ostringstream cText;
    CZxWriter cWriter(cText);
    cWriter.m_form = EZxForm::C;
    cWriter.m_label = "t";
    cWriter.Write(copy);
    EXPECT_EQ(0u, cText.str().find("const unsigned char t[44] = {\n")) << cText.str();
    EXPECT_NE(std::string::npos, cText.str().find("  0x01,0x02,\n  0x03,0x04\n};\n")) << cText.str();
}

TEST(ZxWriter, UnknownMaskFormat)
{
    CZxImage copy(8, 1);
    copy.m_maskFormat = static_cast<EZxMaskFormat>(6);
    copy.SetLeadText("db");
    const struct {
        EZxForm form;
        const char* label;
        const char* written;
    } cases[] = {
        {EZxForm::Text, "spr", "spr:\ndb "},
        {EZxForm::Text, "", "db "},
        {EZxForm::Raw, "", ""},
        {EZxForm::C, "spr", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = c.form;
        writer.m_label = c.label;
        EXPECT_THROW(writer.Write(copy), CZxImage::CExUnknownMask);
        EXPECT_EQ(c.written, out.str());
    }
}

TEST(ZxWriter, ScreenCopyOfAnotherHeightIsRefused)
{
    // The width is right for a screen, so it is the 100 rows instead of 192 that are refused,
    // before the first byte goes out.
    CZxImage copy(256, 100);
    std::ostringstream out;
    CZxWriter writer(out);
    writer.m_order = EZxOrder::Screen;
    EXPECT_THROW(writer.Write(copy), std::invalid_argument);
    EXPECT_EQ("", out.str());
}

std::string RawOf(const CZxImage& copy, EZxOrder order, EZxAttrOrder attrOrder, int attr = -1)
{
    std::ostringstream out;
    CZxWriter writer(out);
    writer.m_order = order;
    writer.m_attrOrder = attrOrder;
    writer.m_attr = attr;
    writer.Write(copy);
    return out.str();
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// A NIRVANA+ tile of 16 by 16, every byte its own: bitmap row r holds 2r,
// 2r + 1; the cell of 2 rows at cell row k, column i holds 64 + 2k + i.
// Rows then the columns' attributes: 32 bitmap bytes, the left column's 8
// attributes top to bottom, then the right column's.
TEST(ZxWriter, NirvanaTileIsItsRowsThenEachColumnsAttributes)
{
    CZxImage tile(16, 16);
    tile.m_cellHeight = 2;
    for (int i = 0; i < 32; ++i)
        tile.m_image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    tile.FillAttributes(0);
    for (int i = 0; i < 16; ++i)
        tile.m_attrs[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(64 + i);
    std::string expected;
    for (int i = 0; i < 32; ++i)
        expected += static_cast<char>(i);
    expected += Bytes({64, 66, 68, 70, 72, 74, 76, 78, 65, 67, 69, 71, 73, 75, 77, 79});
    EXPECT_EQ(expected, RawOf(tile, EZxOrder::Rows, EZxAttrOrder::Cols));
    // Its rows of cells instead: a line pair's two cells together.
    expected.resize(32);
    expected += Bytes({64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79});
    EXPECT_EQ(expected, RawOf(tile, EZxOrder::Rows, EZxAttrOrder::Rows));
    EXPECT_EQ(expected, RawOf(tile, EZxOrder::Rows, EZxAttrOrder::Follow));
    // Columns of the bitmap too, the attribute columns after them.
    const std::string cols = RawOf(tile, EZxOrder::Cols, EZxAttrOrder::Follow);
    ASSERT_EQ(48u, cols.size());
    EXPECT_EQ(Bytes({0, 2, 4}), cols.substr(0, 3));
    EXPECT_EQ(Bytes({1, 3, 5}), cols.substr(16, 3));
    EXPECT_EQ(Bytes({64, 66, 68, 70, 72, 74, 76, 78, 65, 67, 69, 71, 73, 75, 77, 79}), cols.substr(32));
    // Wide tiles (24 by 16): 48 bitmap bytes, 3 attributes a line pair.
    CZxImage wide(24, 16);
    wide.m_cellHeight = 2;
    wide.FillAttributes(0);
    for (int i = 0; i < 24; ++i)
        wide.m_attrs[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(100 + i);
    const std::string wideBytes = RawOf(wide, EZxOrder::Rows, EZxAttrOrder::Rows);
    ASSERT_EQ(72u, wideBytes.size());
    EXPECT_EQ(Bytes({100, 101, 102, 103, 104, 105}), wideBytes.substr(48, 6));
}

// Cells of h rows in the array's size and in the writer's one value for a
// copy without a grid: 3 rows in cells of 1 are 3 cells, and in character
// cells (padded to 8 rows) cells of 4 are 2 cell rows.
TEST(ZxWriter, CellsOfEveryHeightInTheArraySize)
{
    const struct {
        EZxOrder order;
        int cellHeight;
        const char* start;
        std::size_t rawSize;
    } cases[] = {
        {EZxOrder::Rows, 1, "const unsigned char t[6] = {\n", 6},
        {EZxOrder::Rows, 2, "const unsigned char t[5] = {\n", 5},
        {EZxOrder::Cols, 8, "const unsigned char t[4] = {\n", 4},
        {EZxOrder::Cells, 4, "const unsigned char t[10] = {\n", 10},
        {EZxOrder::Cells, 1, "const unsigned char t[16] = {\n", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        CZxImage copy(8, 3);
        copy.m_cellHeight = c.cellHeight;
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = EZxForm::C;
        writer.m_order = c.order;
        writer.m_attr = 7;
        writer.m_label = "t";
        writer.Write(copy);
        EXPECT_EQ(0u, out.str().find(c.start)) << out.str();
        const std::string raw = RawOf(copy, c.order, EZxAttrOrder::Follow, 7);
        ASSERT_EQ(c.rawSize, raw.size());
        const std::size_t bitmap = c.order == EZxOrder::Cells ? 8 : 3;
        EXPECT_EQ(std::string(c.rawSize - bitmap, '\x07'), raw.substr(bitmap));
    }
}

// A grid made for other cells would be read out of place: it is refused
// before anything is written.
TEST(ZxWriter, GridOfAnotherShapeIsRefused)
{
    CZxImage copy(8, 4);
    copy.FillAttributes(7);  // one cell of 8 rows
    copy.m_cellHeight = 2;   // which would be two
    for (EZxForm form : {EZxForm::Raw, EZxForm::Text, EZxForm::C}) {
        std::ostringstream out;
        CZxWriter writer(out);
        writer.m_form = form;
        writer.m_label = "t";
        EXPECT_THROW(writer.Write(copy), std::invalid_argument);
        EXPECT_EQ("", out.str());
    }
}

// Whole thirds: a third (or two) in display-file order, 2048 bytes each,
// then the attribute lines of its rows in the rows order (H / h lines of
// 32), or with the screen's attribute order one a bitmap line.
TEST(ZxWriter, ScreenThirdsAtEveryCellHeight)
{
    for (int height : {64, 128, 192}) {
        CZxImage screen(256, height);
        for (int r = 0; r < height; ++r)
            std::fill(screen.ImageRow(r), screen.ImageRow(r) + 32, static_cast<std::uint8_t>(r));
        for (int cellHeight : {8, 4, 2, 1}) {
            SCOPED_TRACE(std::to_string(height) + " rows, cells of " + std::to_string(cellHeight));
            screen.m_cellHeight = cellHeight;
            screen.FillAttributes(0);
            // Cell row k of the grid holds k.
            for (std::size_t k = 0; k < screen.m_attrs.size(); ++k)
                screen.m_attrs[k] = static_cast<std::uint8_t>(k / 32);
            const std::string bytes = RawOf(screen, EZxOrder::Screen, EZxAttrOrder::Follow);
            const std::size_t bitmap = 32 * static_cast<std::size_t>(height);
            ASSERT_EQ(bitmap + bitmap / static_cast<std::size_t>(cellHeight), bytes.size());
            EXPECT_EQ(8, bytes[32]) << "display-file line 1 is pixel row 8";
            if (height > 64) {
                EXPECT_EQ(64, bytes[2048]) << "the second third starts at row 64";
            }
            EXPECT_EQ(1, bytes[bitmap + 32]) << "attribute line 1 is cell row 1";
            const std::string rcs = RawOf(screen, EZxOrder::Rcs, EZxAttrOrder::Follow);
            ASSERT_EQ(bytes.size(), rcs.size());
            EXPECT_EQ(bytes.substr(bitmap), rcs.substr(bitmap)) << "Rcs writes the screen's attributes";
            EXPECT_EQ(Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8}), rcs.substr(0, 9)) << "the first column top to bottom";
        }
        // Cells of 1 row in the bitmap's order: line n holds pixel row
        // ScreenRow(n), as the bitmap line does.
        const std::string mirrored = RawOf(screen, EZxOrder::Screen, EZxAttrOrder::Screen);
        const std::size_t bitmap = 32 * static_cast<std::size_t>(height);
        ASSERT_EQ(2 * bitmap, mirrored.size());
        EXPECT_EQ(mirrored.substr(0, bitmap), mirrored.substr(bitmap));
    }
}

// Attributes apart from the bitmaps: each copy's array holds its bitmap
// alone, and the attribute lines of the copies, in the order they are kept,
// are one block of their own in the writer's form. Two copies of 16 by 10,
// grids 1 2 / 3 4 and 5 6 / 7 8.
TEST(ZxWriter, AttributesApartAreOneBlockOfTheirOwn)
{
    CZxImage a(16, 10), b(16, 10);
    std::fill(a.m_image.begin(), a.m_image.end(), 0xAA);
    std::fill(b.m_image.begin(), b.m_image.end(), 0xBB);
    a.m_attrs = {1, 2, 3, 4};
    b.m_attrs = {5, 6, 7, 8};
    std::ostringstream out;
    CZxWriter writer(out);
    writer.m_attrsApart = true;
    writer.Write(a);
    EXPECT_EQ(std::string(20, '\xAA'), out.str()) << "the bitmap alone";
    EXPECT_EQ(20u, writer.LastSize());
    std::vector<std::uint8_t> bytes;
    writer.Bytes(b, bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(20, 0xBB), bytes);
    writer.m_form = EZxForm::C;
    writer.m_label = "t_0";
    out.str("");
    writer.Write(a);
    EXPECT_EQ(0u, out.str().find("const unsigned char t_0[20] = {\n")) << out.str();

    const struct {
        EZxOrder order;
        EZxForm form;
        const char* label;
        const char* text;
    } cases[] = {
        {EZxOrder::Rows, EZxForm::Text, "t_attr", "t_attr:\ndb $01,$02\ndb $03,$04\ndb $05,$06\ndb $07,$08\n"},
        {EZxOrder::Cols, EZxForm::Text, "", "db $01,$03\ndb $02,$04\ndb $05,$07\ndb $06,$08\n"},
        {EZxOrder::Cells, EZxForm::Text, "t_attr", "t_attr:\ndb $01,$02,$03,$04\ndb $05,$06,$07,$08\n"},
        {EZxOrder::Rows, EZxForm::C, "t_attr",
         "const unsigned char t_attr[8] = {\n  0x01,0x02,\n  0x03,0x04,\n  0x05,0x06,\n  0x07,0x08\n};\n"},
        {EZxOrder::Cols, EZxForm::Raw, "t_attr", "\x01\x03\x02\x04\x05\x07\x06\x08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SZxAttrBlock block;
        writer.m_order = c.order;
        writer.KeepAttributes(a, block);
        writer.KeepAttributes(b, block);
        writer.m_form = c.form;
        writer.m_label = c.label;
        writer.m_numberForm.hex = true;
        out.str("");
        writer.WriteAttributes(block);
        EXPECT_EQ(c.text, out.str());
        EXPECT_EQ(8u, writer.LastSize());
    }

    // The writer's one value for a copy without a grid; nothing without either.
    CZxImage plain(8, 3);
    plain.m_cellHeight = 1;
    SZxAttrBlock block;
    writer.KeepAttributes(plain, block);
    EXPECT_TRUE(block.items.empty());
    writer.m_attr = 56;
    writer.m_order = EZxOrder::Rows;
    writer.KeepAttributes(plain, block);
    EXPECT_EQ(std::vector<std::uint8_t>(3, 56), block.items);
    EXPECT_EQ((std::vector<std::size_t>{1, 2, 3}), block.lineEnds);
}

// The attribute block is the table's last entry.
TEST(ZxWriter, TableListsTheAttributeBlockLast)
{
    SZxTable table;
    table.name = "t";
    table.frames = {{"t_0"}, {"t_1"}};
    table.size = 32;
    table.width = 2;
    table.height = 16;
    table.attrName = "t_attr";
    EXPECT_EQ(3u, table.Entries());
    std::ostringstream text;
    CZxWriter writer(text);
    writer.m_form = EZxForm::Text;
    writer.WriteTable(table);
    EXPECT_EQ(
        "t_table:\ndw t_0\ndw t_1\ndw t_attr\n"
        "t_FRAMES: equ 2\nt_COPIES: equ 1\nt_SIZE: equ 32\nt_WIDTH: equ 2\nt_HEIGHT: equ 16\n",
        text.str());
    std::ostringstream c;
    CZxWriter cWriter(c);
    cWriter.m_form = EZxForm::C;
    cWriter.WriteTable(table);
    EXPECT_EQ("const unsigned char * const t_table[3] = {\n  t_0,\n  t_1,\n  t_attr\n};\n", c.str());
}

}  // namespace
