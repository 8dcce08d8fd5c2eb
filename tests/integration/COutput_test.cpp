// The C output read by a real C compiler: it compiles cleanly on its own, and
// a program that includes it prints, array by array, exactly the bytes of the
// raw output of the same conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "zx/ZxHeader.h"
#include "zx/ZxImage.h"
#include "zx/ZxMapWriter.h"
#include "zx/ZxWriter.h"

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
// the compiled -oc file, as C and as C++: the header's declarations match
// the definitions (the C file starts by including the header, which as C++
// keeps its arrays external), the table reaches every copy, and the
// constants are the sizes.
TEST_F(COutput, HeaderServesTwoSourceFiles)
{
    BITLOOM_POSIX_ONLY("gcc run through a POSIX shell");
    REQUIRE_COMMAND("gcc");
    REQUIRE_COMMAND("g++");
    const struct {
        std::vector<std::string> switches;
        std::string name;  // NAME of the constants and the table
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
        const std::string flags = " -Wall -Wextra -Werror -pedantic";
        for (const std::string compiler : {"gcc", "g++"}) {
            SCOPED_TRACE(compiler);
            const std::string compile = compiler + (compiler == "g++" ? " -x c++" : "") + flags + " -c ";
            for (const char* unit : {"gfx", "a", "b"}) {
                const std::string command = cd + compile + unit + ".c -o " + unit + ".o >cc.log 2>&1";
                ASSERT_EQ(0, std::system(command.c_str()))
                    << ReadFileBytes(m_dir.File("cc.log")) << ReadFileBytes(m_dir.File("gfx.h"));
            }
            ASSERT_EQ(0, std::system((cd + compiler + " a.o b.o gfx.o -o prog >cc.log 2>&1").c_str()))
                << ReadFileBytes(m_dir.File("cc.log")) << ReadFileBytes(m_dir.File("gfx.h"));
            ASSERT_EQ(0, std::system((cd + "./prog >constants.txt").c_str()));
            EXPECT_EQ(c.constants, ReadFileBytes(m_dir.File("constants.txt")));
            EXPECT_EQ(ReadFileBytes(m_dir.File("out.bin")), ReadFileBytes(m_dir.File("c.bin")));
        }
    }
}

// A tile set's three C files from one run, in a folder of their own: the
// data and the map each start by including the header by its name alone,
// and the header declares the map and its size. A program reaches the tiles
// through the table and prints the map, built with gcc and as C++ with g++;
// sdcc compiles and links the same files for the Z80. Past 256 tiles the map
// is of unsigned short.
TEST_F(COutput, TileSetFilesLinkWithTheirHeader)
{
    BITLOOM_POSIX_ONLY("compilers run through a POSIX shell");
    REQUIRE_COMMAND("gcc");
    REQUIRE_COMMAND("g++");
    REQUIRE_COMMAND("sdcc");
    ASSERT_EQ(0, std::system(("mkdir " + ShellQuote(m_dir.File("out"))).c_str()));
    // Frames of 16 by 1 whose two bytes are k & 255 and k >> 8 (k of 260
    // distinct frames), or (of 6) picked so that tiles 0, 1, 0, 2, 1, 0 come.
    auto sheet = [](const std::vector<int>& frames, int columns) {
        const int rows = static_cast<int>(frames.size()) / columns;
        std::vector<std::uint8_t> rgba;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                for (int bit = 15; bit >= 0; --bit) {
                    const int k = frames[static_cast<std::size_t>(j * columns + i)];
                    const std::uint8_t v = ((k >> (bit < 8 ? bit + 8 : bit - 8)) & 1) ? 255 : 0;
                    rgba.insert(rgba.end(), {v, v, v, 255});
                }
        return EncodePng(MakeRgba(16 * columns, rows, rgba));
    };
    std::vector<int> many;
    for (int k = 0; k < 260; ++k)
        many.push_back(k);
    const struct {
        std::vector<int> frames;
        int columns, rows;
        std::string map;
    } cases[] = {
        {{5, 9, 5, 300, 9, 5}, 3, 2, "0 1 0 2 1 0"},
        {many, 130, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames.size()) + " frames");
        WriteFileBytes(m_dir.File("lvl.png"), sheet(c.frames, c.columns));
        const std::string frames = "-frames=" + std::to_string(c.columns) + "," + std::to_string(c.rows);
        SRunResult r = RunBitloom(
            {"-ss", "-oc", "-unique", "-table", frames, "-oh=out/gfx.h", "-map=out/map.c", "lvl.png", "out/gfx.c"},
            m_dir.Path());
        ASSERT_EQ(0, r.status) << r.err;
        const std::string header = ReadFileBytes(m_dir.File("out/gfx.h"));
        const bool words = c.frames.size() > 256;
        EXPECT_NE(std::string::npos,
                  header.find(std::string(words ? "extern const unsigned short" : "extern const unsigned char") +
                              " lvl_map[];"))
            << header;
        EXPECT_EQ(0u, ReadFileBytes(m_dir.File("out/map.c")).find("#include \"gfx.h\""));
        EXPECT_EQ(0u, ReadFileBytes(m_dir.File("out/gfx.c")).find("#include \"gfx.h\""));

        WriteFileBytes(m_dir.File("out/main.c"),
                       "#include <stdio.h>\n#include \"gfx.h\"\n"
                       "int main(void)\n{\n"
                       "    unsigned i;\n"
                       "    for (i = 0; i < lvl_FRAMES; ++i)\n"
                       "        printf(\"%02x%02x \", lvl_table[i][0], lvl_table[i][lvl_SIZE - 1]);\n"
                       "    for (i = 0; i < lvl_MAP_WIDTH * lvl_MAP_HEIGHT; ++i)\n"
                       "        printf(\" %u\", (unsigned)lvl_map[i]);\n"
                       "    printf(\" %d %d\", lvl_MAP_WIDTH, lvl_MAP_HEIGHT);\n"
                       "    return 0;\n}\n");
        WriteFileBytes(m_dir.File("out/zmain.c"),
                       "#include \"gfx.h\"\n"
                       "unsigned char sink;\n"
                       "int main(void)\n{\n"
                       "    unsigned i;\n"
                       "    for (i = 0; i < lvl_FRAMES; ++i)\n"
                       "        sink ^= lvl_table[i][lvl_SIZE - 1];\n"
                       "    for (i = 0; i < lvl_MAP_WIDTH * lvl_MAP_HEIGHT; ++i)\n"
                       "        sink ^= (unsigned char)lvl_map[i];\n"
                       "    return sink;\n}\n");
        std::string expected;
        std::vector<int> seen;
        std::string map;
        for (const int k : c.frames) {
            const auto at = std::find(seen.begin(), seen.end(), k);
            if (at == seen.end()) {
                static const char kHex[] = "0123456789abcdef";
                expected +=
                    std::string{kHex[(k >> 4) & 15], kHex[k & 15], kHex[(k >> 12) & 15], kHex[(k >> 8) & 15]} + " ";
                seen.push_back(k);
            }
            map += " " + std::to_string(std::find(seen.begin(), seen.end(), k) - seen.begin());
        }
        if (!c.map.empty()) {
            EXPECT_EQ(" " + c.map, map) << "the sheet's tiles";
        }
        expected += map + " " + std::to_string(c.columns) + " " + std::to_string(c.rows);

        const std::string cd = "cd " + ShellQuote(m_dir.File("out")) + " && ";
        auto run = [&](const std::string& command) {
            ASSERT_EQ(0, std::system((cd + command + " >cc.log 2>&1").c_str()))
                << command << "\n"
                << ReadFileBytes(m_dir.File("out/cc.log")) << header;
        };
        for (const std::string compiler : {"gcc -std=c99", "g++ -x c++"}) {
            SCOPED_TRACE(compiler);
            for (const char* unit : {"gfx", "map", "main"})
                run(compiler + " -Wall -Wextra -Werror -pedantic -c " + unit + ".c -o " + unit + ".o");
            run(compiler.substr(0, 3) + " main.o gfx.o map.o -o prog");
            ASSERT_EQ(0, std::system((cd + "./prog >out.txt").c_str()));
            EXPECT_EQ(expected, ReadFileBytes(m_dir.File("out/out.txt")));
        }
        run("sdcc -mz80 -c gfx.c");
        run("sdcc -mz80 -c map.c");
        run("sdcc -mz80 zmain.c gfx.rel map.rel");
    }
}

// The C file, the map's C file and the header as the writers make them, in a
// program that reaches the copies through the table and prints them and the
// map. As C++ a const array has internal linkage unless a declaration with
// extern comes first, which the include line at the top of each C file is.
class CFilesLink : public ::testing::Test {
protected:
    // Writes gfx.h, gfx.c, map.c and the two programs: main.c prints what it
    // reaches, zmain.c (for a Z80, no standard library) only uses it all.
    void WriteFiles(bool words)
    {
        const std::string header = m_dir.File("gfx.h");
        CZxHeader h(header);
        SZxTable table;
        table.name = "walk";
        table.size = 2;
        table.width = 1;
        table.height = 2;
        std::ofstream c(m_dir.File("gfx.c"), std::ios::binary);
        CZxWriter writer(c);
        writer.m_form = EZxForm::C;
        writer.WriteInclude(header);
        for (int k = 0; k < 2; ++k) {
            CZxImage copy(8, 2);
            copy.m_image = {static_cast<std::uint8_t>(0x41 + k), static_cast<std::uint8_t>(0x61 + k)};
            writer.m_label = "walk_" + std::to_string(k);
            writer.Write(copy);
            h.AddArray(writer.m_label, writer.LastSize());
            table.frames.push_back({writer.m_label});
        }
        writer.WriteTable(table);
        ASSERT_TRUE(c.flush());
        h.SetTable("walk_table", table.Entries());
        for (const auto& constant : table.Constants())
            h.AddConstant(constant.first, constant.second);
        h.SetMap(CZxMapWriter::ArrayName("walk"), "walk", 3, 2, words);
        std::ofstream hOut(header, std::ios::binary);
        h.Write(hOut);
        ASSERT_TRUE(hOut.flush());

        std::ofstream mapOut(m_dir.File("map.c"), std::ios::binary);
        CZxMapWriter map(mapOut);
        map.m_form = EZxForm::C;
        map.m_name = "walk";
        map.m_header = header;
        map.Write({0, 1, 1, 0, words ? 300u : 1u, 0}, 3, words ? 301 : 2);
        ASSERT_TRUE(mapOut.flush());

        WriteFileBytes(m_dir.File("main.c"),
                       "#include <stdio.h>\n#include \"gfx.h\"\n"
                       "int main(void)\n{\n"
                       "    unsigned i;\n"
                       "    for (i = 0; i < walk_FRAMES; ++i)\n"
                       "        fwrite(walk_table[i], 1, walk_SIZE, stdout);\n"
                       "    for (i = 0; i < walk_MAP_WIDTH * walk_MAP_HEIGHT; ++i)\n"
                       "        printf(\" %u\", (unsigned)walk_map[i]);\n"
                       "    return 0;\n}\n");
        WriteFileBytes(m_dir.File("zmain.c"),
                       "#include \"gfx.h\"\n"
                       "unsigned char sink;\n"
                       "int main(void)\n{\n"
                       "    unsigned i;\n"
                       "    for (i = 0; i < walk_FRAMES; ++i)\n"
                       "        sink ^= walk_table[i][walk_SIZE - 1];\n"
                       "    for (i = 0; i < walk_MAP_WIDTH * walk_MAP_HEIGHT; ++i)\n"
                       "        sink ^= (unsigned char)walk_map[i];\n"
                       "    return sink;\n}\n");
    }

    // Runs `command` in the folder, its output to `log`; a failure shows the
    // output and the files.
    void Run(const std::string& command, const std::string& log = "cc.log")
    {
        const std::string full = "cd " + ShellQuote(m_dir.Path()) + " && " + command + " >" + log + " 2>cc.log";
        ASSERT_EQ(0, std::system(full.c_str()))
            << command << "\n"
            << ReadFileBytes(m_dir.File("cc.log")) << ReadFileBytes(m_dir.File("gfx.h"))
            << ReadFileBytes(m_dir.File("gfx.c")) << ReadFileBytes(m_dir.File("map.c"));
    }

    // Each C file compiled on its own with `compile`, the three linked with
    // `link`.
    void CompileLinkAndRun(const std::string& compile, const std::string& link)
    {
        for (const bool words : {false, true}) {
            SCOPED_TRACE(words ? "map of words" : "map of bytes");
            WriteFiles(words);
            for (const char* unit : {"gfx", "map", "main"})
                Run(compile + " -c " + unit + ".c -o " + unit + ".o");
            Run(link + " main.o gfx.o map.o -o prog");
            Run("./prog", "out.txt");
            EXPECT_EQ(std::string("AaBb 0 1 1 0 ") + (words ? "300" : "1") + " 0",
                      ReadFileBytes(m_dir.File("out.txt")));
        }
    }

    CTempDir m_dir;
};

TEST_F(CFilesLink, WithGcc)
{
    BITLOOM_POSIX_ONLY("gcc run through a POSIX shell");
    REQUIRE_COMMAND("gcc");
    CompileLinkAndRun("gcc -std=c99 -Wall -Wextra -Werror -pedantic", "gcc");
}

TEST_F(CFilesLink, WithGxx)
{
    BITLOOM_POSIX_ONLY("g++ run through a POSIX shell");
    REQUIRE_COMMAND("g++");
    CompileLinkAndRun("g++ -x c++ -Wall -Wextra -Werror -pedantic", "g++");
}

// sdcc compiles for the Z80 and links: a declaration that does not match
// its definition, or a name that nothing defines, fails.
TEST_F(CFilesLink, WithSdccForTheZ80)
{
    BITLOOM_POSIX_ONLY("sdcc run through a POSIX shell");
    REQUIRE_COMMAND("sdcc");
    for (const bool words : {false, true}) {
        SCOPED_TRACE(words ? "map of words" : "map of bytes");
        WriteFiles(words);
        Run("sdcc -mz80 -c gfx.c");
        Run("sdcc -mz80 -c map.c");
        Run("sdcc -mz80 zmain.c gfx.rel map.rel");
        EXPECT_TRUE(FileExists(m_dir.File("zmain.ihx")));
    }
}

}  // namespace
