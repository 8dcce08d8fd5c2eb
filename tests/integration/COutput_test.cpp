// The C output read by a real C compiler: it compiles cleanly on its own, and
// a program that includes it prints, array by array, exactly the bytes of the
// raw output of the same conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// Builds a PNG of pseudo-random pixels. The fixed seed gives the same picture on each run, so a
// failure can be repeated.
std::string Picture(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    std::uint32_t seed = 4242;
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint8_t v = static_cast<std::uint8_t>(seed >> 16);
        // Alpha depends on bits 24 and 30 of the seed: a pixel is opaque when either is set, and
        // fully transparent otherwise.
        rgba.insert(rgba.end(), {v, static_cast<std::uint8_t>(v * 5), static_cast<std::uint8_t>(seed >> 8),
                                 static_cast<std::uint8_t>((seed >> 24) & 0x41 ? 255 : 0)});
    }
    return EncodePng(MakeRgba(width, height, rgba));
}

// Holds a temporary folder with the source pictures, where the conversions, the generated C
// sources and the compiled programs also go. Each test gets a fresh folder.
class COutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hyphen cannot stand in a C identifier, so the arrays named after this file are
        // expected as sheet_1.
        WriteFileBytes(m_dir.File("sheet-1.png"), Picture(30, 13));
        WriteFileBytes(m_dir.File("screen.png"), Picture(256, 192));
    }

    // `names` are the arrays the switches must give, in writing order.
    void Check(const std::string& picture, const std::vector<std::string>& switches,
               const std::vector<std::string>& names)
    {
        std::string trace = picture;
        for (const std::string& s : switches)
            trace += " " + s;
        SCOPED_TRACE(trace);
        // The same switches drive two conversions, one to C and one to raw bytes, and the raw file
        // is the reference for the comparison at the end.
        std::vector<std::string> c = switches;
        c.insert(c.end(), {"-ss", "-oc", picture, "out.c"});
        std::vector<std::string> raw;
        for (const std::string& s : switches) {
            // The label only names arrays, so it is left out of the raw conversion.
            if (s.compare(0, 7, "-label=") != 0)
                raw.push_back(s);
        }
        raw.insert(raw.end(), {"-ss", "-obin", picture, "out.bin"});
        ASSERT_EQ(0, RunBitloom(c, m_dir.Path()).status);
        ASSERT_EQ(0, RunBitloom(raw, m_dir.Path()).status);

        // The program includes out.c itself, so the array types are complete and sizeof gives
        // their full length. The arrays are written one after another, so the order of names
        // matters: a name that does not exist stops the compilation, and a missing or misplaced
        // one changes the bytes.
        std::string program = "#include <stdio.h>\n#include \"out.c\"\nint main(void)\n{\n";
        for (const std::string& name : names)
            program += "    fwrite(" + name + ", 1, sizeof " + name + ", stdout);\n";
        program += "    return 0;\n}\n";
        WriteFileBytes(m_dir.File("main.c"), program);

        // Each std::system call starts a new shell, so every command has to change folder again.
        const std::string cd = "cd " + ShellQuote(m_dir.Path()) + " && ";
        // out.c is first compiled alone under the strict flags, to show that it needs nothing from
        // an including file.
        ASSERT_EQ(0, std::system((cd + "gcc -c -Wall -Werror -Wextra -pedantic out.c -o out.o >cc.log 2>&1").c_str()))
            << ReadFileBytes(m_dir.File("cc.log")) << ReadFileBytes(m_dir.File("out.c")).substr(0, 300);
        // The && makes a failed compilation give a nonzero status instead of running a program
        // that was not built.
        ASSERT_EQ(0, std::system((cd + "gcc -Wall -Werror main.c -o main >cc.log 2>&1 && ./main >c.bin").c_str()))
            << ReadFileBytes(m_dir.File("cc.log"));
        EXPECT_EQ(ReadFileBytes(m_dir.File("out.bin")), ReadFileBytes(m_dir.File("c.bin")));
    }

    CTempDir m_dir;
};

TEST_F(COutput, ArraysHoldTheRawBytes)
{
    BITLOOM_POSIX_ONLY("gcc run through a POSIX shell");
    // Skipped where gcc is missing, except in CI, which must not pass without it.
    REQUIRE_COMMAND("gcc");
    Check("sheet-1.png", {}, {"sheet_1"});
    Check("sheet-1.png", {"-mask=mb", "-ohex"}, {"sheet_1"});
    // Two frames with two shifted copies each give four arrays with two indices, the first
    // changing slowest. When only frames or only copies are numbered, as in the next two calls, a
    // single index is used.
    Check("sheet-1.png", {"-frames=2,1", "-shift=2", "-mask=mmbb", "-label=Walk"},
          {"Walk_0_0", "Walk_0_1", "Walk_1_0", "Walk_1_1"});
    Check("sheet-1.png", {"-order=cells", "-frames=3,1", "-mask=bm", "-ohex=#", "-usd"},
          {"sheet_1_0", "sheet_1_1", "sheet_1_2"});
    Check("sheet-1.png", {"-order=cols", "-shift=4", "-rtl", "-zz", "-iimg", "-odb=defb"},
          {"sheet_1_0", "sheet_1_1", "sheet_1_2", "sheet_1_3"});
    // The screen comes as one array, so scr alone must equal the entire raw output.
    Check("screen.png", {"-order=screen", "-attr=7", "-mask=bbmm", "-label=scr"}, {"scr"});
}

// A program of two C files that both include the -oh= header, linked with
// the compiled -oc file: the header's declarations match the definitions
// (the C file compiles with the header included first), the table reaches
// every copy, and the constants are the sizes.
TEST_F(COutput, HeaderServesTwoSourceFiles)
{
    BITLOOM_POSIX_ONLY("gcc run through a POSIX shell");
    REQUIRE_COMMAND("gcc");
    const struct {
        std::vector<std::string> switches;
        std::string name;  // NAME of the constants and the table
        // The order is frames, copies, size, width in bytes and height, as a.c prints them. In the
        // last case 30 pixels take 4 bytes, and 4 * 13 rows * 2 for mask and bitmap gives 104. In
        // the cells case the 13 rows fill two cells of 8, so the size is 2 * 16 * 2 = 64 while the
        // height stays 13.
        std::string constants;
    } cases[] = {
        {{"-frames=2,1", "-shift=2", "-mask=mmbb", "-label=Walk"}, "Walk", "2 2 78 3 13"},
        {{"-order=cells", "-frames=3,1", "-mask=bm", "-ohex"}, "sheet_1", "3 1 64 2 13"},
        {{"-mask=mb", "-frames=1,1"}, "sheet_1", "1 1 104 4 13"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& s : c.switches)
            trace += " " + s;
        SCOPED_TRACE(trace);
        std::vector<std::string> args = c.switches;
        args.insert(args.end(), {"-ss", "-oc", "-table", "-oh=gfx.h", "sheet-1.png", "gfx.c"});
        std::vector<std::string> raw;
        for (const std::string& s : c.switches) {
            if (s.compare(0, 7, "-label=") != 0)
                raw.push_back(s);
        }
        raw.insert(raw.end(), {"-ss", "-obin", "sheet-1.png", "out.bin"});
        ASSERT_EQ(0, RunBitloom(args, m_dir.Path()).status);
        ASSERT_EQ(0, RunBitloom(raw, m_dir.Path()).status);

        // b.c includes the header twice, so it compiles only if a second inclusion is harmless.
        // Its loop follows the table order, which must therefore match the order of the raw
        // output.
        const std::string& n = c.name;
        // b.c reaches the copies through the table alone.
        WriteFileBytes(m_dir.File("b.c"),
                       "#include <stdio.h>\n#include \"gfx.h\"\n#include \"gfx.h\"\n"
                       "void write_all(FILE* out)\n{\n"
                       "    unsigned i;\n"
                       "    for (i = 0; i < " +
                           n + "_FRAMES * " + n +
                           "_COPIES; ++i)\n"
                           "        fwrite(" +
                           n + "_table[i], 1, " + n + "_SIZE, out);\n}\n");
        // a.c takes sizeof of the table, so the header must declare it with its length. A length
        // other than frames times copies ends the program with status 2. The %d formats, under
        // -Wall -Werror, also require the constants to have type int.
        WriteFileBytes(m_dir.File("a.c"),
                       "#include <stdio.h>\n#include \"gfx.h\"\n"
                       "void write_all(FILE* out);\n"
                       "int main(void)\n{\n"
                       "    FILE* out = fopen(\"c.bin\", \"wb\");\n"
                       "    if (!out)\n        return 1;\n"
                       "    write_all(out);\n"
                       "    if (fclose(out) != 0)\n        return 1;\n"
                       "    printf(\"%d %d %d %d %d\", " +
                           n + "_FRAMES, " + n + "_COPIES, " + n + "_SIZE, " + n + "_WIDTH, " + n +
                           "_HEIGHT);\n"
                           "    return sizeof " +
                           n + "_table / sizeof " + n + "_table[0] == " + n + "_FRAMES * " + n +
                           "_COPIES ? 0 : 2;\n}\n");

        const std::string cd = "cd " + ShellQuote(m_dir.Path()) + " && ";
        const std::string flags = "-Wall -Wextra -Werror -pedantic ";
        ASSERT_EQ(0, std::system((cd + "gcc -c " + flags + "-include gfx.h gfx.c -o gfx.o >cc.log 2>&1").c_str()))
            << ReadFileBytes(m_dir.File("cc.log")) << ReadFileBytes(m_dir.File("gfx.h"));
        // Neither a.c nor b.c sees gfx.c: they know the arrays only through the header and get the
        // data from gfx.o at link time.
        ASSERT_EQ(0, std::system((cd + "gcc " + flags + "a.c b.c gfx.o -o prog >cc.log 2>&1").c_str()))
            << ReadFileBytes(m_dir.File("cc.log")) << ReadFileBytes(m_dir.File("gfx.h"));
        // Standard output carries only the constants, without a newline, so the file can be
        // compared whole. The picture bytes go to c.bin, which the program opens itself.
        ASSERT_EQ(0, std::system((cd + "./prog >constants.txt").c_str()));
        EXPECT_EQ(c.constants, ReadFileBytes(m_dir.File("constants.txt")));
        EXPECT_EQ(ReadFileBytes(m_dir.File("out.bin")), ReadFileBytes(m_dir.File("c.bin")));
    }
}

}  // namespace
