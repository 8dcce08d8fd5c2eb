// The text output read by real Z80 assemblers: for each form, the assembled
// text must be byte for byte the binary output of the same conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

struct SAssembler {
    const char* name;
    // Shell command that assembles IN into OUT.
    std::string (*command)(const std::string& in, const std::string& out);
    std::vector<std::string> hexPrefixes;  // the hex forms this assembler reads
    bool wrapsAt64KiB;                     // output address wraps: later bytes overwrite the first
};

const SAssembler kAssemblers[] = {
    {"pasmo",
     [](const std::string& in, const std::string& out) { return "pasmo " + in + " " + out; },
     {"$", "0x", "#", "&", "&h"},
     true},
    {"z80asm",
     [](const std::string& in, const std::string& out) { return "z80asm -o " + out + " " + in; },
     {"$", "0x", "&h"},
     false},
};

// Test names and failure traces show the assembler by name.
void PrintTo(const SAssembler& assembler, std::ostream* out)
{
    *out << assembler.name;
}

// A picture with every kind of pixel: light and dark, opaque and see-through,
// and a width that leaves padding bits.
std::string Picture(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    std::uint32_t seed = 99;
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint8_t v = static_cast<std::uint8_t>(seed >> 16);
        rgba.insert(rgba.end(), {v, static_cast<std::uint8_t>(v * 3), static_cast<std::uint8_t>(seed >> 8),
                                 static_cast<std::uint8_t>((seed >> 24) & 0x81 ? 255 : 0)});
    }
    return EncodePng(MakeRgba(width, height, rgba));
}

// One instance per assembler. Where the assembler is missing its checks
// report themselves skipped, except in CI, which installs both and must not
// pass without them.
class Assemblers : public ::testing::TestWithParam<SAssembler> {
protected:
    void SetUp() override
    {
        // The Windows build's text output is held to the Linux build's by the
        // cross-build comparison instead.
        BITLOOM_POSIX_ONLY("the assemblers pasmo and z80asm");
        REQUIRE_COMMAND(GetParam().name);
        WriteFileBytes(m_dir.File("small.png"), Picture(21, 5));
        WriteFileBytes(m_dir.File("wide.png"), Picture(256, 4));
        WriteFileBytes(m_dir.File("tall.png"), Picture(256, 2100));  // 67,200 bytes, past 64 KiB
        WriteFileBytes(m_dir.File("sheet.png"), Picture(30, 13));
    }

    // Runs both conversions, then assembles `source` (a file the text one
    // wrote) into asm.bin.
    void ConvertAndAssemble(const SAssembler& assembler, const std::vector<std::string>& text,
                            const std::vector<std::string>& binary, const std::string& source)
    {
        ASSERT_EQ(0, RunBitloom(text, m_dir.Path()).status);
        ASSERT_EQ(0, RunBitloom(binary, m_dir.Path()).status);
        const std::string command = "cd " + ShellQuote(m_dir.Path()) + " && rm -f asm.bin && " +
                                    assembler.command(source, "asm.bin") + " >asm.log 2>&1";
        ASSERT_EQ(0, std::system(command.c_str()))
            << ReadFileBytes(m_dir.File("asm.log")) << ReadFileBytes(m_dir.File(source)).substr(0, 200);
    }

    // Converts twice (text and binary), assembles the text and compares; an
    // assembler whose address wraps at 64 KiB must give the wrapped bytes. A
    // label, when given, is on the text conversion alone (raw bytes have none).
    void Check(const SAssembler& assembler, const std::string& picture, std::vector<std::string> switches,
               const std::string& label = "")
    {
        std::string trace = std::string(assembler.name) + " " + picture + " " + label;
        for (const std::string& s : switches)
            trace += " " + s;
        SCOPED_TRACE(trace);
        std::vector<std::string> text = switches;
        if (!label.empty())
            text.push_back("-label=" + label);
        text.insert(text.end(), {"-ss", "-otxt", picture, "out.asm"});
        std::vector<std::string> binary = switches;
        binary.insert(binary.end(), {"-ss", "-obin", picture, "out.bin"});
        ConvertAndAssemble(assembler, text, binary, "out.asm");
        if (HasFatalFailure())
            return;
        std::string expected = ReadFileBytes(m_dir.File("out.bin"));
        if (assembler.wrapsAt64KiB && expected.size() > 0x10000) {
            ASSERT_LE(expected.size(), 0x20000u);
            expected = expected.substr(0x10000) + expected.substr(expected.size() - 0x10000, 0x20000 - expected.size());
        }
        EXPECT_EQ(expected, ReadFileBytes(m_dir.File("asm.bin")));
    }

    CTempDir m_dir;
};

TEST_P(Assemblers, EveryMaskFormatInDecimalAndHex)
{
    const SAssembler& a = GetParam();
    for (const char* mask : {"b", "m", "mb", "bm", "mmbb", "bbmm"}) {
        Check(a, "small.png", {std::string("-mask=") + mask});
        Check(a, "small.png", {std::string("-mask=") + mask, "-ohex"});
    }
    Check(a, "small.png", {"-mask=mb", "-usd", "-zz", "-rtl"});
}

TEST_P(Assemblers, HexPrefixesEachAssemblerReads)
{
    const SAssembler& a = GetParam();
    for (const std::string& prefix : a.hexPrefixes)
        Check(a, "small.png", {"-mask=bm", "-ohex=" + prefix});
}

TEST_P(Assemblers, LeadTexts)
{
    const SAssembler& a = GetParam();
    for (const char* lead : {"-odb=db ", "-odb=defb", "-odb=DEFB ", "-odb=\\tdb", "-odb=\\tdefb\\t", "-odb=defm"})
        Check(a, "small.png", {"-mask=mmbb", lead});
}

TEST_P(Assemblers, WidePictureWith32BytesToALine)
{
    const SAssembler& a = GetParam();
    Check(a, "wide.png", {});
    Check(a, "wide.png", {"-ohex", "-mask=bm"});
}

// Sheets of frames with their copies, in every order, each copy under its
// own label: the labels take no bytes.
TEST_P(Assemblers, LabelledCopiesInEveryOrder)
{
    const SAssembler& a = GetParam();
    for (const char* order : {"-order=rows", "-order=cols", "-order=cells"}) {
        Check(a, "sheet.png", {order, "-frames=3,1", "-mask=mb"}, "spr");
        Check(a, "sheet.png", {order, "-frames=2,2", "-shift=4", "-mask=mmbb", "-ohex"}, "Spr_A");
        Check(a, "sheet.png", {order, "-shift=8", "-mask=bm", "-usd", "-zz", "-rtl", "-mirror"}, "s");
        Check(a, "sheet.png", {order, "-shift=2", "-mask=b", "-iimg", "-imask", "-odb=defb"}, "_x");
    }
    Check(a, "small.png", {"-frames=1,1", "-mask=m"}, "one");
}

TEST_P(Assemblers, ScreenOrderWithAttributes)
{
    const SAssembler& a = GetParam();
    WriteFileBytes(m_dir.File("screen.png"), Picture(256, 192));
    Check(a, "screen.png", {"-order=screen", "-attr=56", "-mask=bbmm"}, "screen");
    Check(a, "screen.png", {"-order=screen", "-usd", "-rtl", "-zz", "-ohex"}, "scr");
}

// A tile map as text, assembled, is the raw map: a byte a frame up to 256
// tiles, past that words (dw, low byte first) like the raw map's two bytes.
TEST_P(Assemblers, TileMapsAsBytesAndWords)
{
    const SAssembler& a = GetParam();
    WriteFileBytes(m_dir.File("tiles.png"), Picture(256, 40));  // 1280 frames of 8 by 1
    const struct {
        std::vector<std::string> switches;
        std::size_t mapBytes;
    } cases[] = {
        {{"-mask=b"}, 1280},  // at most 256 bitmap bytes: one byte a frame
        {{"-mask=b", "-ohex", "-odb=defb"}, 1280},
        {{"-mask=bm"}, 2560},  // bitmap and mask: more than 256 tiles
        {{"-mask=bm", "-ohex=0x", "-odb=\\tdefb\\t"}, 2560},
    };
    for (const auto& c : cases) {
        std::string trace = a.name;
        for (const std::string& s : c.switches)
            trace += " " + s;
        SCOPED_TRACE(trace);
        std::vector<std::string> text = c.switches, binary = c.switches;
        text.insert(text.end(),
                    {"-ss", "-frames=32,40", "-unique", "-otxt", "-label=t", "-map=map.asm", "tiles.png", "out.asm"});
        binary.insert(binary.end(), {"-ss", "-frames=32,40", "-unique", "-map=map.bin", "tiles.png", "out.bin"});
        ConvertAndAssemble(a, text, binary, "map.asm");
        if (HasFatalFailure())
            return;
        const std::string map = ReadFileBytes(m_dir.File("map.bin"));
        EXPECT_EQ(c.mapBytes, map.size());
        EXPECT_EQ(map, ReadFileBytes(m_dir.File("asm.bin")));
    }
}

// What README's note on pasmo says: its output stays 64 KiB, the bytes past
// 64 KiB overwriting the first ones; z80asm writes all of them.
TEST_P(Assemblers, OutputPast64KiB)
{
    Check(GetParam(), "tall.png", {});
}

INSTANTIATE_TEST_SUITE_P(, Assemblers, ::testing::ValuesIn(kAssemblers),
                         [](const ::testing::TestParamInfo<SAssembler>& info) { return std::string(info.param.name); });

}  // namespace
