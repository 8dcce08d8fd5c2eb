// Multicolour cells, attribute orders and places through the built
// executable: README's examples byte for byte, and pictures drawn here whose
// bytes are worked out by hand from the cell rule and the line orders.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack/Zx0Packer.h"
#include "support/QuietRunTest.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// Colour number c at the normal level: blue bit 0, red bit 1, green bit 2.
STestRgb Colour(int c)
{
    const std::uint16_t on = 0xD7;
    return {static_cast<std::uint16_t>(c & 2 ? on : 0), static_cast<std::uint16_t>(c & 4 ? on : 0),
            static_cast<std::uint16_t>(c & 1 ? on : 0)};
}

// A picture whose pixel (x, y) shows colour number colourAt(x, y).
template <typename F>
std::string NumberPicture(int width, int height, F colourAt)
{
    return RgbPicture(width, height, [&](int x, int y) { return Colour(colourAt(x, y)); });
}

std::string Bytes(const std::vector<int>& values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Paper and ink pairs, the paper the lower number (as the cell rule makes
// it), all normal: (0,1) .. (0,7), (1,2) .. (1,7), (2,3) .. (2,7), (3,4) ..
std::vector<std::pair<int, int>> Pairs()
{
    std::vector<std::pair<int, int>> pairs;
    for (int paper = 0; paper < 8; ++paper)
        for (int ink = paper + 1; ink < 8; ++ink)
            pairs.emplace_back(paper, ink);
    return pairs;
}

// A sheet of tiles of `columns` byte columns by 16 rows, drawn so that every
// byte differs: bitmap byte i of row r of tile t is 16 + 32t + 2r + i when
// two columns wide (its ink pixels where its bits are 1, its paper
// elsewhere), and the 8 by 2 cell (i, k) of tile t takes pair p = the tile's
// first pair + k * columns + i.
struct SEveryByteDiffers {
    int columns;
    int tiles;
    int Byte(int t, int r, int i) const { return 16 + columns * 16 * t + columns * r + i; }
    std::pair<int, int> Pair(int t, int k, int i) const
    {
        return Pairs()[static_cast<std::size_t>((t * 8 * columns + k * columns + i) % 28)];
    }
    int Attr(int t, int k, int i) const { return 8 * Pair(t, k, i).first + Pair(t, k, i).second; }
    std::string Picture() const
    {
        return NumberPicture(8 * columns * tiles, 16, [this](int x, int y) {
            const int t = x / (8 * columns), i = x % (8 * columns) / 8;
            const bool ink = ((Byte(t, y, i) >> (7 - x % 8)) & 1) != 0;
            return ink ? Pair(t, y / 2, i).second : Pair(t, y / 2, i).first;
        });
    }
};

class Multicolour : public CQuietRunTest {};

// README's NIRVANA+ tile: eight bands of two rows, band k in colour k; the
// left half's left four pixels colour k, the others black; the right half's
// left four colour k, the others white.
TEST_F(Multicolour, ReadmeNirvanaTile)
{
    WriteFileBytes(m_dir.File("tile.png"), NumberPicture(16, 16, [](int x, int y) {
                       const int k = y / 2;
                       if (x % 8 < 4)
                           return k;
                       return x < 8 ? 0 : 7;
                   }));
    const SRunResult r = Run({"-otxt", "-ostd", "-colour", "-cellh=2", "-aorder=cols", "tile.png"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    std::string expected = "db 0,15\ndb 0,15\n";
    for (int row = 2; row < 14; ++row)
        expected += "db 240,15\n";
    expected += "db 240,255\ndb 240,255\ndb 7,1,2,3,4,5,6,7\ndb 7,15,23,31,39,47,55,7\n";
    EXPECT_EQ(expected, r.OutText());
}

// NIRVANA+ tiles of 16 by 16 in a sheet: 48 bytes a tile, its 32 bitmap bytes
// row by row, the left column's 8 attributes top to bottom, then the right
// column's. Wide tiles of 24 by 16 with -aorder=rows: 48 bitmap bytes, then 3
// attributes for each pair of lines.
TEST_F(Multicolour, NirvanaTilesOfEveryByteTheirOwn)
{
    const SEveryByteDiffers narrow{2, 2};
    WriteFileBytes(m_dir.File("tiles.png"), narrow.Picture());
    SRunResult r = Run(
        {"-frames=2,1", "-size=16,16", "-order=rows", "-colour", "-cellh=2", "-aorder=cols", "tiles.png", "tiles.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    std::vector<int> expected;
    for (int t = 0; t < 2; ++t) {
        for (int row = 0; row < 16; ++row)
            for (int i = 0; i < 2; ++i)
                expected.push_back(narrow.Byte(t, row, i));
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 8; ++k)
                expected.push_back(narrow.Attr(t, k, i));
    }
    EXPECT_EQ(Bytes(expected), Out("tiles.bin"));
    // Tile 0 by hand: bitmap 16..47, left column (0,1) (0,3) (0,5) (0,7) (1,3)
    // (1,5) (1,7) (2,4), right column (0,2) (0,4) (0,6) (1,2) (1,4) (1,6)
    // (2,3) (2,5).
    EXPECT_EQ(Bytes({1, 3, 5, 7, 11, 13, 15, 20, 2, 4, 6, 10, 12, 14, 19, 21}), Out("tiles.bin").substr(32, 16));

    const SEveryByteDiffers wide{3, 1};
    WriteFileBytes(m_dir.File("wide.png"), wide.Picture());
    r = Run({"-size=24,16", "-order=rows", "-colour", "-cellh=2", "-aorder=rows", "wide.png", "wide.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    expected.clear();
    for (int row = 0; row < 16; ++row)
        for (int i = 0; i < 3; ++i)
            expected.push_back(wide.Byte(0, row, i));
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i)
            expected.push_back(wide.Attr(0, k, i));
    EXPECT_EQ(Bytes(expected), Out("wide.bin"));
}

// 8 by 1 colour on a screen: pixel row y has its left four pixels of each
// cell in colour 1 + y % 7 on black: bitmap 0xF0 everywhere, attribute
// 1 + y % 7. The attribute lines go top to bottom (MLT), or with
// -aorder=screen in the bitmap's own order (Timex hi-colour): line n is
// pixel row ((n & 7) << 3) | ((n >> 3) & 7) of its third.
TEST_F(Multicolour, ScreensOfEightByOneColour)
{
    WriteFileBytes(m_dir.File("art.png"),
                   NumberPicture(256, 192, [](int x, int y) { return x % 8 < 4 ? 1 + y % 7 : 0; }));
    auto row = [](int n) { return (n & 0xC0) | ((n & 7) << 3) | ((n >> 3) & 7); };
    const struct {
        std::vector<std::string> args;
        bool mirrored;
    } cases[] = {
        {{"-order=screen", "-colour", "-cellh=1"}, false},
        {{"-order=screen", "-colour", "-cellh=1", "-aorder=screen"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"art.png", "art.bin"});
        const SRunResult r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        const std::string bytes = Out("art.bin");
        ASSERT_EQ(12288u, bytes.size());
        EXPECT_EQ(std::string(6144, '\xF0'), bytes.substr(0, 6144));
        std::string attrs;
        for (int n = 0; n < 192; ++n)
            attrs += std::string(32, static_cast<char>(1 + (c.mirrored ? row(n) : n) % 7));
        EXPECT_EQ(attrs, bytes.substr(6144));
    }
    // A third at each height in both screen orders: 2048 bytes a third, then
    // the attribute lines of its rows, top to bottom.
    for (const char* order : {"-order=screen", "-order=rcs"})
        for (int height : {64, 128, 192}) {
            SCOPED_TRACE(std::string(order) + " " + std::to_string(height));
            const int top = 192 - height;
            SRunResult r = Run({order, "-colour", "-cellh=1", "-pos=0," + std::to_string(top),
                                "-size=256," + std::to_string(height), "art.png", "third.bin"});
            ASSERT_EQ(0, r.status) << r.err;
            std::string expected(static_cast<std::size_t>(32 * height), '\xF0');
            for (int m = 0; m < height; ++m)
                expected += std::string(32, static_cast<char>(1 + (top + m) % 7));
            EXPECT_EQ(expected, Out("third.bin"));
            r = Run({order, "-attr=56", "-cellh=2", "-pos=0," + std::to_string(top),
                     "-size=256," + std::to_string(height), "art.png", "third.bin"});
            ASSERT_EQ(0, r.status) << r.err;
            EXPECT_EQ(std::string(static_cast<std::size_t>(16 * height), '\x38'),
                      Out("third.bin").substr(static_cast<std::size_t>(32 * height)));
        }
}

// README's level of Tile sets: sky (blue) sky coin sky over four bricks (red
// with yellow mortar), the coin yellow on blue.
std::string Level()
{
    static const int coin[8] = {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00};
    static const int brick[8] = {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};
    return NumberPicture(32, 16, [](int x, int y) {
        const int* bits = y >= 8 ? brick : x / 8 == 2 ? coin : nullptr;
        const bool mortarOrCoin = bits != nullptr && ((bits[y % 8] >> (7 - x % 8)) & 1) != 0;
        return mortarOrCoin ? 6 : y < 8 ? 1 : 2;
    });
}

const std::string kSky(8, '\0');
const std::string kCoin = Bytes({0, 24, 60, 126, 126, 60, 24, 0});
const std::string kBrick = Bytes({255, 128, 128, 128, 255, 8, 8, 8});
const std::vector<std::string> kLevelSwitches = {"-frames=4,2", "-colour", "-paper=1", "-unique"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// README's tile set in 8 by 4 colour: each tile its 8 bitmap bytes and the
// attributes of its two cells; the map as without -cellh=.
TEST_F(Multicolour, ReadmeTileSetInEightByFourColour)
{
    WriteFileBytes(m_dir.File("level.png"), Level());
    const SRunResult r =
        Run({"-frames=4,2", "-colour", "-paper=1", "-cellh=4", "-unique", "-map=level.map", "level.png", "tiles.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(kSky + Bytes({8, 8}) + kCoin + Bytes({14, 14}) + kBrick + Bytes({22, 22}), Out("tiles.bin"));
    EXPECT_EQ(Bytes({0, 0, 1, 0, 2, 2, 2, 2}), Out("level.map"));
}

// The level with its attributes at the end, in README's text form and in
// raw and C: the copies' arrays hold their bitmaps, NAME_SIZE counts those,
// the block is NAME_attr, listed last by the table and declared after the
// copies by the header.
TEST_F(Multicolour, AttributesAtTheEndInEveryForm)
{
    WriteFileBytes(m_dir.File("level.png"), Level());
    SRunResult r = Run(With(kLevelSwitches, {"-otxt", "-ostd", "-label=tile", "-aplace=end", "-table", "level.png"}));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(
        "tile_0:\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\n"
        "tile_1:\ndb 0\ndb 24\ndb 60\ndb 126\ndb 126\ndb 60\ndb 24\ndb 0\n"
        "tile_2:\ndb 255\ndb 128\ndb 128\ndb 128\ndb 255\ndb 8\ndb 8\ndb 8\n"
        "tile_attr:\ndb 8\ndb 14\ndb 22\n"
        "tile_table:\ndw tile_0\ndw tile_1\ndw tile_2\ndw tile_attr\n"
        "tile_FRAMES: equ 3\ntile_COPIES: equ 1\ntile_SIZE: equ 8\ntile_WIDTH: equ 1\ntile_HEIGHT: equ 8\n",
        r.OutText());

    r = Run(With(kLevelSwitches, {"-aplace=end", "level.png", "tiles.bin"}));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(kSky + kCoin + kBrick + Bytes({8, 14, 22}), Out("tiles.bin"));

    // A tape's data block holds the same bytes, then its checksum.
    r = Run(With(kLevelSwitches, {"-aplace=end", "-otap=tiles", "level.png", "tiles.tap"}));
    ASSERT_EQ(0, r.status) << r.err;
    const std::string tape = Out("tiles.tap");
    const std::string raw = kSky + kCoin + kBrick + Bytes({8, 14, 22});
    ASSERT_GT(tape.size(), raw.size() + 1);
    EXPECT_EQ(raw, tape.substr(tape.size() - 1 - raw.size(), raw.size()));

    r = Run(With(kLevelSwitches, {"-oc", "-aplace=end", "-table", "-oh=tiles.h", "level.png", "tiles.c"}));
    ASSERT_EQ(0, r.status) << r.err;
    const std::string c = TextOut("tiles.c");
    EXPECT_NE(std::string::npos, c.find("const unsigned char level_2[8] = {\n  255,\n"));
    EXPECT_NE(std::string::npos, c.find("const unsigned char level_attr[3] = {\n  8,\n  14,\n  22\n};\n"
                                        "const unsigned char * const level_table[4] = {\n"
                                        "  level_0,\n  level_1,\n  level_2,\n  level_attr\n};\n"))
        << c;
    const std::string h = TextOut("tiles.h");
    EXPECT_NE(std::string::npos, h.find("extern const unsigned char level_2[8];\n"
                                        "extern const unsigned char level_attr[3];\n"
                                        "extern const unsigned char * const level_table[4];\n"))
        << h;
    EXPECT_NE(std::string::npos, h.find("#define level_SIZE 8\n")) << h;

    // Two tiles alike in their bitmaps (all ink) and apart in their
    // attributes stay two tiles.
    WriteFileBytes(m_dir.File("two.png"), NumberPicture(16, 8, [](int x, int) { return x < 8 ? 1 : 2; }));
    r = Run({"-frames=2,1", "-colour", "-unique", "-map=two.map", "-aplace=end", "two.png", "two.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(std::string(16, '\xFF') + Bytes({1, 2}), Out("two.bin"));
    EXPECT_EQ(Bytes({0, 1}), Out("two.map"));
}

// The attribute lines in a file of their own, in the output's form.
TEST_F(Multicolour, AttributesInAFileOfTheirOwn)
{
    WriteFileBytes(m_dir.File("level.png"), Level());
    const struct {
        std::vector<std::string> args;
        std::string output, attrs;
    } cases[] = {
        {{}, kSky + kCoin + kBrick, Bytes({8, 14, 22})},
        {{"-otxt"}, "db 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\n", "db 8\ndb 14\ndb 22\n"},
        {{"-otxt", "-label=tile", "-ohex"}, "tile_0:\ndb $00\n", "tile_attr:\ndb $08\ndb $0e\ndb $16\n"},
        {{"-oc", "-label=tile"},
         "const unsigned char tile_0[8] = {\n",
         "const unsigned char tile_attr[3] = {\n  8,\n  14,\n  22\n};\n"},
        {{"-oc"},
         "const unsigned char level_0[8] = {\n",
         "const unsigned char level_attr[3] = {\n  8,\n  14,\n  22\n};\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "raw" : c.args.back());
        SRunResult r = Run(With(With(kLevelSwitches, c.args), {"-oattr=level.att", "level.png", "tiles.out"}));
        ASSERT_EQ(0, r.status) << r.err;
        const bool text = !c.args.empty();
        const std::string output = text ? TextOut("tiles.out") : Out("tiles.out");
        EXPECT_EQ(0u, output.find(c.output)) << output;
        EXPECT_EQ(std::string::npos, output.find("attr")) << "the output does not name the attributes";
        EXPECT_EQ(c.attrs, text ? TextOut("level.att") : Out("level.att"));
    }
    // The table and the header name only the copies.
    SRunResult r =
        Run(With(kLevelSwitches, {"-oc", "-table", "-oh=tiles.h", "-oattr=level.att", "level.png", "tiles.c"}));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, TextOut("tiles.c").find("level_table[3] = {\n  level_0,\n  level_1,\n  level_2\n};"));
    EXPECT_EQ(std::string::npos, TextOut("tiles.h").find("attr"));

    // A screen's 768 attributes apart from its bitmap; -oapp appends to both.
    WriteFileBytes(m_dir.File("title.png"), NumberPicture(256, 192, [](int x, int y) { return (x / 8 + y / 8) % 8; }));
    r = Run({"-order=screen", "-colour", "-oattr=title.att", "title.png", "title.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_EQ(6144u, Out("title.bin").size());
    const std::string attrs = Out("title.att");
    ASSERT_EQ(768u, attrs.size());
    // Cell (1, 0) holds colour 1 alone: ink 1 on black.
    EXPECT_EQ(1, attrs[1]);
    r = Run({"-order=screen", "-colour", "-oapp", "-oattr=title.att", "title.png", "title.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(12288u, Out("title.bin").size());
    EXPECT_EQ(attrs + attrs, Out("title.att"));
}

// -zx0 packs each copy's bitmap as its stream and the attribute block as one
// stream more.
TEST_F(Multicolour, AttributesAtTheEndAreOneStreamMore)
{
    WriteFileBytes(m_dir.File("level.png"), Level());
    const SRunResult r = Run(With(kLevelSwitches, {"-aplace=end", "-zx0", "level.png", "tiles.zx0"}));
    ASSERT_EQ(0, r.status) << r.err;
    std::vector<std::uint8_t> expected;
    for (const std::string& piece : {kSky, kCoin, kBrick, Bytes({8, 14, 22})})
        CZx0Packer(EZx0Format::Current)
            .Pack(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), expected);
    EXPECT_EQ(std::string(expected.begin(), expected.end()), Out("tiles.zx0"));
}

// The attribute file is one more file of the run: it is put in place with
// the output and the preview, or when any of them cannot be written, none
// of them changes.
TEST_F(Multicolour, AttributeFileIsPutInPlaceWithTheOthers)
{
    BITLOOM_POSIX_ONLY("ulimit -f");
    WriteFileBytes(m_dir.File("title.png"), NumberPicture(256, 192, [](int x, int y) { return (x / 8 + y / 8) % 8; }));
    std::filesystem::create_directory(m_dir.File("folder"));
    auto reset = [&] {
        WriteFileBytes(m_dir.File("out.bin"), "old output");
        WriteFileBytes(m_dir.File("p.png"), "old preview");
        WriteFileBytes(m_dir.File("a.att"), "old attributes");
    };
    const std::string limit = "trap '' XFSZ; ulimit -f 1;";  // 512 bytes
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string prefix;
        std::string err;
    } failures[] = {
        {"the attribute file's folder is missing",
         {"-order=screen", "-colour", "-oattr=nodir/a.att", "-preview=p.png"},
         "",
         "Error accessing file \"nodir/a.att\"\n"},
        {"the attribute file's name is a folder",
         {"-order=screen", "-colour", "-oattr=folder", "-preview=p.png"},
         "",
         "Error accessing file \"folder\"\n"},
        // 16 lines of 8 bitmap bytes (304 characters), 128 lines of one
        // attribute (640).
        {"the attribute file fails part way",
         {"-size=8,128", "-order=cells", "-attr=7", "-cellh=1", "-aorder=rows", "-otxt", "-oattr=a.att",
          "-preview=p.png"},
         limit,
         "Error writing file \"a.att\"\n"},
        {"the output fails part way",
         {"-order=screen", "-colour", "-oattr=a.att", "-preview=p.png"},
         limit,
         "Error writing file \"out.bin\"\n"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        reset();
        std::vector<std::string> args = {"-ss"};
        args.insert(args.end(), f.args.begin(), f.args.end());
        args.insert(args.end(), {"title.png", "out.bin"});
        const SRunResult r = RunBitloom(args, m_dir.Path(), f.prefix);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(f.err, r.err);
        EXPECT_EQ("old output", Out("out.bin"));
        EXPECT_EQ("old preview", Out("p.png"));
        EXPECT_EQ("old attributes", Out("a.att"));
    }
    reset();
    const SRunResult r = Run({"-order=screen", "-colour", "-oattr=a.att", "-preview=p.png", "title.png", "out.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(6144u, Out("out.bin").size());
    EXPECT_EQ(768u, Out("a.att").size());
}

// A height that is no multiple of 8 in character cells: 10 rows, bands of
// 2 rows in colour 1 + k on black (left four pixels), cells of 2 rows. In
// -order=cells the copy is 16 rows high, its cells 5..7 in the padding rows
// (empty: white ink on black, 7); in -order=rows it has 5 cells.
TEST_F(Multicolour, CellPaddingRowsHaveCellsOfTheirOwn)
{
    WriteFileBytes(m_dir.File("ten.png"), NumberPicture(8, 10, [](int x, int y) { return x < 4 ? 1 + y / 2 : 0; }));
    std::string rows;
    for (int y = 0; y < 10; ++y)
        rows += "db 240\n";
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-order=cells"}, "db 240,240,240,240,240,240,240,240\ndb 240,240,0,0,0,0,0,0\ndb 1,2,3,4,5,7,7,7\n"},
        {{"-order=cells", "-usd"}, "db 0,0,0,0,0,0,240,240\ndb 240,240,240,240,240,240,240,240\ndb 7,7,7,5,4,3,2,1\n"},
        {{"-order=cells", "-aorder=rows"},
         "db 240,240,240,240,240,240,240,240\ndb 240,240,0,0,0,0,0,0\ndb 1\ndb 2\ndb 3\ndb 4\ndb 5\ndb 7\ndb 7\ndb "
         "7\n"},
        {{"-order=rows", "-aorder=cells"}, rows + "db 1,2,3,4,5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-colour", "-cellh=2", "-otxt", "-ostd", "ten.png"});
        const SRunResult r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_EQ(c.expected, r.OutText());
    }
}

}  // namespace
