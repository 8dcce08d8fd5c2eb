/*
 * Checks the C header text that CZxHeader produces, as whole strings, so a changed line, order or
 * newline fails. A header is built from a path, told its arrays, table, constants and map, and
 * then written to a stream. Guard and IncludeLine need a path alone.
 */
#include "zx/ZxHeader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Only the part after the last slash counts. Letters go to upper case, and a byte that is neither
// letter nor digit becomes an underscore, so the two bytes of the accented letter and the dot give
// CAF___H. A leading digit gets an underscore before it, and an empty name gives a lone one.
TEST(ZxHeader, GuardFromTheFileName)
{
    const struct {
        const char* file;
        const char* guard;
    } cases[] = {
        {"walk.h", "WALK_H"},         {"gfx/Sprites-2.H", "SPRITES_2_H"},
        {"/abs/dir.d/3d.h", "_3D_H"}, {"my sprite.hpp", "MY_SPRITE_HPP"},
        {"_a_Z9.h", "_A_Z9_H"},       {"dir/", "_"},
        {"caf\xc3\xa9.h", "CAF___H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.guard, CZxHeader::Guard(c.file));
    }
}

TEST(ZxHeader, DeclarationsThenConstants)
{
    CZxHeader header("out/walk.h");
    header.AddArray("walk_0", 32);
    header.AddArray("walk_1", 32);
    header.SetTable("walk_table", 2);
    header.AddConstant("walk_FRAMES", 2);
    header.AddConstant("walk_SIZE", 32);
    std::ostringstream out;
    header.Write(out);
    EXPECT_EQ(
        "#ifndef WALK_H\n#define WALK_H\n"
        "extern const unsigned char walk_0[32];\n"
        "extern const unsigned char walk_1[32];\n"
        "extern const unsigned char * const walk_table[2];\n"
        "#define walk_FRAMES 2\n#define walk_SIZE 32\n"
        "#endif\n",
        out.str());

    CZxHeader plain("x.h");
    plain.AddArray("x", 7);
    // Empties the stream, or the second header would be compared together with the first.
    out.str("");
    plain.Write(out);
    EXPECT_EQ("#ifndef X_H\n#define X_H\nextern const unsigned char x[7];\n#endif\n", out.str());
}

// The map is declared after the table, unsigned short when its numbers are
// words; its size comes after the other constants.
TEST(ZxHeader, MapDeclarationAndSize)
{
    for (const bool words : {false, true}) {
        SCOPED_TRACE(words ? "words" : "bytes");
        CZxHeader header("lvl.h");
        header.AddArray("lvl_0", 8);
        header.SetTable("lvl_table", 1);
        header.AddConstant("lvl_FRAMES", 1);
        // Set last, yet its declaration is expected before the constants: a line's place follows
        // its kind, not the order of calls.
        header.SetMap("lvl_map", "lvl", 3, 2, words);
        std::ostringstream out;
        header.Write(out);
        EXPECT_EQ(std::string("#ifndef LVL_H\n#define LVL_H\n"
                              "extern const unsigned char lvl_0[8];\n"
                              "extern const unsigned char * const lvl_table[1];\n") +
                      (words ? "extern const unsigned short" : "extern const unsigned char") +
                      " lvl_map[];\n"
                      "#define lvl_FRAMES 1\n#define lvl_MAP_WIDTH 3\n#define lvl_MAP_HEIGHT 2\n"
                      "#endif\n",
                  out.str());
    }
}

// The C files name the header without its folder: they stand beside it.
TEST(ZxHeader, IncludeLineNamesTheFileAlone)
{
    EXPECT_EQ("#include \"walk.h\"\n", CZxHeader::IncludeLine("walk.h"));
    EXPECT_EQ("#include \"Walk-2.H\"\n", CZxHeader::IncludeLine("out/gfx/Walk-2.H"));
    EXPECT_EQ("#include \"w.h\"\n", CZxHeader::IncludeLine("/w.h"));
}

}  // namespace
