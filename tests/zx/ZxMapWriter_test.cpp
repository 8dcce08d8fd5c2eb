// The map in each form, worked out by hand: one byte per number up to 256
// tiles, two past that (raw low byte first, text words, C unsigned short).
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zx/ZxMapWriter.h"

namespace {

// Runs a map writer into a string stream and compares the whole output, byte for byte, with text
// worked out by hand. A table row holds the writer's settings, the arguments of one write and the
// expected output; a helper turns the row into a string, and the first test loops over the rows.
// The later tests drive the writer directly for the header line, the upper limit on tiles and the
// change of a byte directive into a word one.
struct SMapCase {
    const char* what;
    EZxForm form;
    std::string name;
    std::string lead;
    bool hex;
    std::string prefix;
    std::vector<std::uint32_t> map;
    int columns;
    std::uint64_t tiles;
    std::string expected;
};

// Builds a fresh writer for each case, so no setting leaks from one row to the next. The header is
// left at its default, which is why no expected C text here starts with an include line.
std::string Written(const SMapCase& c)
{
    std::ostringstream out;
    CZxMapWriter writer(out);
    writer.m_form = c.form;
    writer.m_name = c.name;
    writer.m_numberForm.leadText = c.lead;
    writer.m_numberForm.hex = c.hex;
    writer.m_numberForm.hexPrefix = c.prefix;
    writer.Write(c.map, c.columns, c.tiles);
    return out.str();
}

TEST(ZxMapWriter, EveryFormOneLinePerFrameRow)
{
    const std::vector<std::uint32_t> grid = {0, 1, 0, 2, 0, 1};  // 3 by 2 frames, 3 tiles
    // The tile count passed with the map, 257, is what calls for two bytes per number, so 0 and 1
    // widen too. In raw form 256 (0x0100) comes out as 00 01.
    const std::vector<std::uint32_t> wide = {0, 255, 256, 1};    // 2 by 2 frames, 257 tiles
    // Raw expectations give std::string an explicit length because they hold zero bytes; built
    // from the bare literal, the string would end at the first one. The column count only breaks
    // lines in text and C: the same six numbers make three lines at 2 columns and one at 6.
    const SMapCase cases[] = {
        {"raw bytes", EZxForm::Raw, "", "db ", false, "$", grid, 3, 3, std::string("\0\1\0\2\0\1", 6)},
        {"raw words, low byte first", EZxForm::Raw, "", "db ", false, "$", wide, 2, 257,
         std::string("\0\0\xFF\0\0\1\1\0", 8)},
        {"256 tiles still fit a byte", EZxForm::Raw, "", "db ", false, "$", {255, 0}, 2, 256, std::string("\xFF\0", 2)},
        {"text", EZxForm::Text, "", "db ", false, "$", grid, 3, 3, "db 0,1,0\ndb 2,0,1\n"},
        {"text with a label", EZxForm::Text, "lvl", "db ", false, "$", grid, 3, 3, "lvl_map:\ndb 0,1,0\ndb 2,0,1\n"},
        {"text hex", EZxForm::Text, "", "defb ", true, "$", grid, 2, 3, "defb $00,$01\ndefb $00,$02\ndefb $00,$01\n"},
        {"text without lead text", EZxForm::Text, "", "", true, "", grid, 6, 3, "00,01,00,02,00,01\n"},
        {"text words", EZxForm::Text, "m", "db ", true, "$", wide, 2, 257, "m_map:\ndw $0000,$00ff\ndw $0100,$0001\n"},
        {"text words, TAB form", EZxForm::Text, "", "\tdefb\t", false, "$", wide, 2, 257, "\tdw\t0,255\n\tdw\t256,1\n"},
        {"C", EZxForm::C, "lvl", "db ", false, "$", grid, 3, 3,
         "const unsigned char lvl_map[6] = {\n  0,1,0,\n  2,0,1\n};\n"},
        {"C hex, whatever the prefix", EZxForm::C, "lvl", "db ", true, "$", grid, 3, 3,
         "const unsigned char lvl_map[6] = {\n  0x00,0x01,0x00,\n  0x02,0x00,0x01\n};\n"},
        {"C words", EZxForm::C, "w", "db ", false, "$", wide, 2, 257,
         "const unsigned short w_map[4] = {\n  0,255,\n  256,1\n};\n"},
        {"C words hex", EZxForm::C, "w", "db ", true, "&", wide, 4, 257,
         "const unsigned short w_map[4] = {\n  0x0000,0x00ff,0x0100,0x0001\n};\n"},
        {"one frame", EZxForm::C, "pic", "db ", false, "$", {0}, 1, 1, "const unsigned char pic_map[1] = {\n  0\n};\n"},
        {"one frame, text", EZxForm::Text, "", "db ", false, "$", {0}, 1, 1, "db 0\n"},
    };
    for (const SMapCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, Written(c));
    }
}

// A C map under a header starts with the line that includes it; the other
// forms have no such line.
TEST(ZxMapWriter, CMapIncludesTheHeaderFirst)
{
    const std::vector<std::uint32_t> map = {0, 1};
    const struct {
        EZxForm form;
        std::string expected;
    } cases[] = {
        {EZxForm::C, "#include \"lvl.h\"\nconst unsigned char lvl_map[2] = {\n  0,1\n};\n"},
        {EZxForm::Text, "lvl_map:\ndb 0,1\n"},
        {EZxForm::Raw, std::string("\0\1", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::ostringstream out;
        CZxMapWriter writer(out);
        writer.m_form = c.form;
        writer.m_name = "lvl";
        // The directory is there on purpose: the include line must name just "lvl.h".
        writer.m_header = "gfx/lvl.h";
        writer.Write(map, 2, 2);
        EXPECT_EQ(c.expected, out.str());
    }
    EXPECT_EQ("lvl_map", CZxMapWriter::ArrayName("lvl"));
    EXPECT_FALSE(CZxMapWriter::Words(256));
    EXPECT_TRUE(CZxMapWriter::Words(257));
}

TEST(ZxMapWriter, MoreTilesThanTwoBytesNumberAreRefusedBeforeWriting)
{
    // With 65536 tiles the highest number is 65535, which still fits two bytes as FF FF.
    SMapCase c{"", EZxForm::Raw, "", "db ", false, "$", {65535}, 1, 65536, "\xFF\xFF"};
    EXPECT_EQ(c.expected, Written(c));
    for (const EZxForm form : {EZxForm::Raw, EZxForm::Text, EZxForm::C}) {
        std::ostringstream out;
        CZxMapWriter writer(out);
        writer.m_form = form;
        writer.m_name = "big";
        // The map's single 0 would fit a byte, so the throw must come from the tile count alone.
        EXPECT_THROW(writer.Write({0}, 1, 65537), std::length_error);
        // An empty stream shows the check runs before any label or array opening goes out.
        EXPECT_EQ("", out.str());
    }
}

TEST(ZxMapWriter, WordLeadSwapsTheDirectiveWord)
{
    // Just the first word is replaced, and the blanks around it stay: " .byte  x" becomes " dw
    // x". A lead that is empty or all blanks has no word to swap and comes back unchanged.
    const struct {
        const char* lead;
        const char* word;
    } cases[] = {
        {"db ", "dw "}, {"defb ", "dw "}, {"\tdb ", "\tdw "},      {"\tdefb\t", "\tdw\t"},
        {"", ""},       {"  ", "  "},     {" .byte  x", " dw  x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lead);
        EXPECT_EQ(c.word, CZxMapWriter::WordLead(c.lead));
    }
}

}  // namespace
