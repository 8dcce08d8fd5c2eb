#include "cli/ZxOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Parses "prog" followed by `args`; the result object is kept for inspection.
int ParseInto(CZxOptions& options, const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"prog"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return options.Parse(static_cast<int>(argv.size()), argv.data());
}

TEST(ZxOptions, DefaultsBeforeAnyArgument)
{
    CZxOptions o;
    EXPECT_EQ("db ", o.m_leadText);
    EXPECT_EQ("$", o.m_hexPrefix);
    EXPECT_EQ(0, o.m_posX);
    EXPECT_EQ(0, o.m_posY);
    EXPECT_EQ(-1, o.m_sizeX);
    EXPECT_EQ(-1, o.m_sizeY);
    EXPECT_EQ(ImageOnly, o.m_maskFormat);
    EXPECT_FALSE(o.m_useMaskColour || o.m_upsideDown || o.m_rightToLeft || o.m_zigZag || o.m_toStdout ||
                 o.m_textOutput || o.m_silent || o.m_version || o.m_invertImage || o.m_invertMask || o.m_append ||
                 o.m_hexOutput || o.m_help);
    EXPECT_TRUE(o.m_inputFile.empty() && o.m_outputFile.empty());
}

// Accepted command lines and what each must set.
TEST(ZxOptions, AcceptedSwitchesSetTheirFields)
{
    using Check = std::function<void(const CZxOptions&)>;
    const struct {
        std::vector<std::string> args;
        Check check;
    } cases[] = {
        {{"-OTXT"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_textOutput); }},
        {{"/otxt"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_textOutput); }},
        {{"-Otxt", "-obin"}, [](const CZxOptions& o) { EXPECT_FALSE(o.m_textOutput); }},
        {{"-HELP"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help); }},
        {{"/H"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help); }},
        {{"-ss"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_silent && !o.m_toStdout); }},
        {{"-ver"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_version); }},
        {{"-ostd"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_silent && o.m_toStdout); }},
        {{"-zz", "-usd", "-iimg", "-imask", "-oapp"},
         [](const CZxOptions& o) {
             EXPECT_TRUE(o.m_zigZag && o.m_upsideDown && o.m_invertImage && o.m_invertMask && o.m_append);
         }},
        {{"-rtl"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_rightToLeft); }},
        {{"-rtl", "-ltr"}, [](const CZxOptions& o) { EXPECT_FALSE(o.m_rightToLeft); }},
        {{"-odb=DB "}, [](const CZxOptions& o) { EXPECT_EQ("db ", o.m_leadText); }},
        {{"-odb="}, [](const CZxOptions& o) { EXPECT_EQ("", o.m_leadText); }},
        {{"-odb=a=b"}, [](const CZxOptions& o) { EXPECT_EQ("a=b", o.m_leadText); }},
        {{"-ohex"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_hexOutput && o.m_hexPrefix == "$" && !o.m_textOutput); }},
        {{"-ohex="}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_hexOutput && o.m_hexPrefix.empty()); }},
        {{"-ohex=0X"}, [](const CZxOptions& o) { EXPECT_EQ("0x", o.m_hexPrefix); }},
        // Plain -ohex only turns hexadecimal on: an earlier prefix stays.
        {{"-ohex=0x", "-ohex"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_hexOutput && o.m_hexPrefix == "0x"); }},
        {{"-ohex", "-ohex=#"}, [](const CZxOptions& o) { EXPECT_EQ("#", o.m_hexPrefix); }},
        {{"-pos=-8,16"},
         [](const CZxOptions& o) {
             EXPECT_EQ(-8, o.m_posX);
             EXPECT_EQ(16, o.m_posY);
         }},
        {{"-pos=,"},
         [](const CZxOptions& o) {
             EXPECT_EQ(0, o.m_posX);
             EXPECT_EQ(0, o.m_posY);
         }},
        {{"-pos=3-,4"},
         [](const CZxOptions& o) {
             EXPECT_EQ(3, o.m_posX);
             EXPECT_EQ(4, o.m_posY);
         }},
        {{"-pos=--2,1"},
         [](const CZxOptions& o) {
             EXPECT_EQ(0, o.m_posX);
             EXPECT_EQ(1, o.m_posY);
         }},
        {{"-pos=1,2", "-pos=5,6"},
         [](const CZxOptions& o) {
             EXPECT_EQ(5, o.m_posX);
             EXPECT_EQ(6, o.m_posY);
         }},
        {{"-pos=2147483647,-2147483648"},
         [](const CZxOptions& o) {
             EXPECT_EQ(2147483647, o.m_posX);
             EXPECT_EQ(-2147483647 - 1, o.m_posY);
         }},
        {{"-pos=0000000000000000000007,0"}, [](const CZxOptions& o) { EXPECT_EQ(7, o.m_posX); }},
        {{"-size=0,10"},
         [](const CZxOptions& o) {
             EXPECT_EQ(0, o.m_sizeX);
             EXPECT_EQ(10, o.m_sizeY);
         }},
        {{"-mask=BBMM"}, [](const CZxOptions& o) { EXPECT_EQ(ImageMaskLines, o.m_maskFormat); }},
        {{"-mask=mb"}, [](const CZxOptions& o) { EXPECT_EQ(MaskImageBytes, o.m_maskFormat); }},
        {{"-mask=mmbb"}, [](const CZxOptions& o) { EXPECT_EQ(MaskImageLines, o.m_maskFormat); }},
        {{"-mc=F80"},
         [](const CZxOptions& o) {
             EXPECT_TRUE(o.m_useMaskColour);
             EXPECT_EQ(0xF0, o.m_maskColour[0]);
             EXPECT_EQ(0x80, o.m_maskColour[1]);
             EXPECT_EQ(0x00, o.m_maskColour[2]);
             EXPECT_EQ(0x00, o.m_maskColour[3]);
         }},
        {{"a.png", "-otxt", "b.out"},
         [](const CZxOptions& o) {
             EXPECT_EQ("a.png", o.m_inputFile);
             EXPECT_EQ("b.out", o.m_outputFile);
         }},
        {{"", "B.png"},
         [](const CZxOptions& o) {
             EXPECT_EQ("B.png", o.m_inputFile);
             EXPECT_EQ("", o.m_outputFile);
         }},
        // A "/" argument that is no switch is a path, taken whole and as typed.
        {{"/Tmp/In.PNG", "/tmp/out.bin"},
         [](const CZxOptions& o) {
             EXPECT_EQ("/Tmp/In.PNG", o.m_inputFile);
             EXPECT_EQ("/tmp/out.bin", o.m_outputFile);
         }},
        {{"/"}, [](const CZxOptions& o) { EXPECT_EQ("/", o.m_inputFile); }},
        {{"/ostd.png"},
         [](const CZxOptions& o) {
             EXPECT_EQ("/ostd.png", o.m_inputFile);
             EXPECT_FALSE(o.m_toStdout);
         }},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += "[" + a + "]";
        SCOPED_TRACE(trace);
        CZxOptions o;
        EXPECT_EQ(0, ParseInto(o, c.args));
        c.check(o);
    }
}

TEST(ZxOptions, RejectedArgumentsGiveTheirIndex)
{
    const struct {
        std::vector<std::string> args;
        int index;
    } cases[] = {
        {{"-"}, 1},
        {{"--ss"}, 1},
        {{"-pos"}, 1},
        {{"-odb"}, 1},
        {{"-mask"}, 1},
        {{"-unknown"}, 1},
        {{"a.png", "b.out", "c"}, 3},
        {{"-pos=1,2,3"}, 1},
        {{"-pos=12"}, 1},
        {{"-pos=1;2"}, 1},
        {{"/pos=1;2"}, 1},  // a "/" switch with a bad value is still a bad switch
        {{"-pos="}, 1},
        {{"-pos=+1,2"}, 1},
        {{"-pos= 1,2"}, 1},
        {{"-pos=2147483648,0"}, 1},
        {{"-size=1,-2147483649"}, 1},
        {{"-size=99999999999999999999,1"}, 1},
        {{"-mask=bmb"}, 1},
        {{"-mask="}, 1},
        {{"-mc=ff"}, 1},
        {{"-mc=ffff"}, 1},
        {{"-mc=0g0"}, 1},
        {{"in.png", "-otxt", "-bogus", "-h"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CZxOptions o;
        EXPECT_EQ(c.index, ParseInto(o, c.args));
        EXPECT_TRUE(o.m_rejected);
        EXPECT_FALSE(o.m_help);
    }
}

TEST(ZxOptions, RejectedMaskColourKeepsEarlierColour)
{
    CZxOptions o;
    EXPECT_EQ(2, ParseInto(o, {"-mc=123", "-mc=12"}));
    EXPECT_EQ(0x10, o.m_maskColour[0]);
    EXPECT_EQ(0x20, o.m_maskColour[1]);
    EXPECT_EQ(0x30, o.m_maskColour[2]);
}

TEST(ZxOptions, UsageTextIsExact)
{
    CZxOptions o;
    const char* argv[] = {"C:\\bin\\tool.exe"};
    o.Parse(1, argv);
    const std::string expected =
        "Usage:\n"
        "  tool.exe [-h|-help] [-ver] [-ss] [-pos=x,y] [-size=x,y] [-imask] [-mask=<mask>] [-ostd] [-otxt|-obin] "
        "[-ltr|rtl] [-zz] [-usd] [-ohex[=<$>]] [-oapp] input <output>\n"
        "\n"
        "Flags:\n"
        "  -h / -help      Display Help\n"
        "  -ver            Display Version information only\n"
        "  -ss             Silent operation\n"
        "  -pos=x,y        Origin of conversion image, may be negative 0,0 = top left\n"
        "  -size=x,y       Size of conversion image in pixels\n"
        "  -mask=<mask>    Mask format - one of:\n"
        "                    b    : Output only Image (default)\n"
        "                    m    : Output only Mask\n"
        "                    mb   : Alternate Mask and Image bytes\n"
        "                    bm   : Alternate Image and Mask bytes\n"
        "                    mmbb : Alternate Mask and Image lines\n"
        "                    bbmm : Alternate Image and Mask lines\n"
        "  -mc=rgb         Take mask from 3-char RGB value rather than alpha channel\n"
        "  -imask          Inverse mask. Default is Pixel On\n"
        "  -iimg           Inverse image. Default is White = On\n"
        "  -ostd           Send output to stdout rather than a file\n"
        "                  This option implies -ss to remove junk from output\n"
        "  -otxt           Output as text\n"
        "  -odb=<db>       Leading text when -otxt option used. Default is \"db \".\n"
        "                  \"-odb=\" will give no leading text in output.\n"
        "  -ohex[=<$>]     Set text output to Hex format, with optional leading char.\n"
        "                  Default output is decimal. Default leading hex char is \"$\".\n"
        "  -obin           Output as binary (default)\n"
        "  -oapp           Append output (default erases original output file)\n"
        "  -ltr|rtl        Set output left-to-right (default) or right-to-left\n"
        "  -zz             ZigZag Output (alternate ltr, rtl)\n"
        "  -usd            Upside down (output bottom line first)\n"
        "  input           Input PNG File\n"
        "  output          Output File. Defaults to \"input.out\" if not given.";
    EXPECT_EQ(expected, o.Usage());
}

}  // namespace
