// -zx0 end to end: the streams in each output form, round trips over many
// kinds of picture, and a Z80 unpacking a screen on an emulated CPU.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack/Zx0Packer.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "support/Zx0Decoder.h"

#ifdef BITLOOM_HAVE_Z80EX
#include <z80ex/z80ex.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Program output arrives as a string of char; the conversion to unsigned bytes lets it be compared
// with what the decoder returns, a char of value -1 becoming 255.
Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Packs through the library, without the executable. The tests use the result to learn where one
// stream ends and to build the expected text.
Bytes Packed(const Bytes& raw, EZx0Format format)
{
    Bytes out;
    CZx0Packer(format).Pack(raw.data(), raw.size(), out);
    return out;
}

// Rings and stripes on black: long runs of one byte and repeated shapes.
std::string WriteScreen(const CTempDir& dir, int width = 256, int height = 192)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distances are taken from the middle of a 48 by 40 tile, so the rings repeat across
            // the picture; at (24,20) both are 0 and the pixel is on. The stripes need y > 150 and
            // so appear only in the full-height screen.
            const int dx = x % 48 - 24, dy = y % 40 - 20;
            const bool on = (dx * dx + dy * dy) % 97 < 30 || (y > 150 && (x + y) % 7 == 0);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
            p[0] = p[1] = p[2] = on ? 255 : 0;
            // Makes whole 8 by 8 cells see-through where column plus row is a multiple of 5, such
            // as cells (0,0) and (4,1), so that the mask bytes vary as well.
            p[3] = (x / 8 + y / 8) % 5 == 0 ? 0 : 255;
        }
    // The name is fixed: a second call with the same directory replaces the first picture.
    const std::string path = dir.File("screen.png");
    WriteFileBytes(path, EncodePng(MakeRgba(width, height, rgba)));
    return path;
}

// Decimal values joined by commas, with none at the end. The caller must keep from + count within
// the vector.
std::string Items(const Bytes& bytes, std::size_t from, std::size_t count)
{
    std::string text;
    for (std::size_t i = from; i < from + count; ++i)
        text += (i > from ? "," : "") + std::to_string(bytes[i]);
    return text;
}

TEST(Zx0Output, EveryCopyIsOneStreamInEachForm)
{
    CTempDir dir;
    const std::string png = WriteScreen(dir, 32, 16);
    const SRunResult raw = RunBitloom({"-ss", "-ostd", "-mask=mb", "-frames=2,1", png});
    ASSERT_EQ(0, raw.status) << raw.err;
    // Each frame is 16 by 16: 2 bytes a row, 16 rows, mask and picture, 64 bytes in all. The first
    // frame's copy is therefore the first 64 bytes.
    ASSERT_EQ(128u, raw.out.size());
    const Bytes first = ToBytes(raw.out.substr(0, 64));
    const Bytes second = ToBytes(raw.out.substr(64));
    for (const char* form : {"-zx0", "-zx0=v1", "-zx0=back"}) {
        SCOPED_TRACE(form);
        const EZx0Format format = std::string(form) == "-zx0"      ? EZx0Format::Current
                                  : std::string(form) == "-zx0=v1" ? EZx0Format::Classic
                                                                   : EZx0Format::Backwards;
        // Raw: the copies' streams one after the other.
        const SRunResult packed = RunBitloom({"-ss", "-ostd", "-mask=mb", "-frames=2,1", form, png});
        ASSERT_EQ(0, packed.status) << packed.err;
        // Nothing in the raw output marks where one stream stops and the next begins, so the
        // library packs the same bytes to give the length of the first. The size check must come
        // before the split, which relies on it.
        const Bytes a = Packed(first, format);
        const Bytes b = Packed(second, format);
        ASSERT_EQ(a.size() + b.size(), packed.out.size());
        EXPECT_EQ(first, CZx0Decoder(format).Decode(ToBytes(packed.out.substr(0, a.size()))));
        EXPECT_EQ(second, CZx0Decoder(format).Decode(ToBytes(packed.out.substr(a.size()))));
    }
    // Text and C: one copy's stream in lines of at most 16 items.
    const SRunResult whole = RunBitloom({"-ss", "-ostd", "-mask=mb", png});
    const Bytes stream = Packed(ToBytes(whole.out), EZx0Format::Current);
    std::string text = "pic:\n";
    std::string c = "const unsigned char pic[" + std::to_string(stream.size()) + "] = {\n";
    // A stream of 40 bytes would give lines of 16, 16 and 8. In C the last line has no comma after
    // it.
    for (std::size_t i = 0; i < stream.size(); i += 16) {
        const std::size_t n = std::min<std::size_t>(16, stream.size() - i);
        text += "db " + Items(stream, i, n) + "\n";
        c += "  " + Items(stream, i, n) + (i + n < stream.size() ? ",\n" : "\n");
    }
    c += "};\n";
    // With 16 bytes or fewer the line breaks would go untested.
    ASSERT_GT(stream.size(), 16u);
    const SRunResult asText = RunBitloom({"-ss", "-ostd", "-mask=mb", "-zx0", "-otxt", "-label=pic", png});
    EXPECT_EQ(text, asText.OutText());
    const SRunResult asC = RunBitloom({"-ss", "-ostd", "-mask=mb", "-zx0", "-oc", "-label=pic", png});
    EXPECT_EQ(c, asC.OutText());
}

TEST(Zx0Output, AppendsAndGoesToStandardOutputAsWithoutIt)
{
    CTempDir dir;
    const std::string png = WriteScreen(dir, 24, 8);
    const std::string out = dir.File("out.zx0");
    ASSERT_EQ(0, RunBitloom({"-ss", "-zx0", png, out}).status);
    ASSERT_EQ(0, RunBitloom({"-ss", "-zx0", "-oapp", png, out}).status);
    const SRunResult toStdout = RunBitloom({"-ss", "-ostd", "-zx0", png});
    // Each run packs its own data: appending puts a second complete stream behind the first and
    // does not repack what the file already holds.
    EXPECT_EQ(toStdout.out + toStdout.out, ReadFileBytes(out));
    const SRunResult raw = RunBitloom({"-ss", "-ostd", png});
    EXPECT_EQ(ToBytes(raw.out), CZx0Decoder(EZx0Format::Current).Decode(ToBytes(toStdout.out)));
}

TEST(Zx0Output, RoundTripsOverPicturesOfEveryKindInEveryForm)
{
    CTempDir dir;
    const int kinds[][2] = {{PNG_COLOR_TYPE_GRAY, 1},      {PNG_COLOR_TYPE_GRAY, 4},       {PNG_COLOR_TYPE_GRAY, 16},
                            {PNG_COLOR_TYPE_RGB, 8},       {PNG_COLOR_TYPE_PALETTE, 2},    {PNG_COLOR_TYPE_PALETTE, 8},
                            {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16}};
    int count = 0;
    for (const auto& kind : kinds)
        for (int variant = 0; variant < 3; ++variant) {
            // The sizes are 7 by 5, 20 by 14 and 33 by 23, so no width is a multiple of 8 and each
            // row ends in a partly used byte.
            STestPicture pic = MakePicture(7 + variant * 13, 5 + variant * 9, kind[0], kind[1]);
            const unsigned limit = kind[1] == 16 ? 65536u : 1u << kind[1];
            // Variant 2 alternates 37 samples of the lowest value with 37 of the highest, which
            // gives the packer long runs. The other two scatter the values by a large multiplier:
            // sample 1 is 2654435761 >> 7 = 20737779, which is 1 at one bit and 3 at two. Both
            // ways stay below limit, so each sample fits its bit depth.
            for (std::size_t i = 0; i < pic.samples.size(); ++i)
                pic.samples[i] = static_cast<std::uint16_t>(variant == 2 ? (i / 37 % 2) * (limit - 1)
                                                                         : (i * 2654435761u >> 7) % limit);
            for (std::size_t i = 0; i < pic.palette.size(); ++i)
                pic.palette[i] = png_color{static_cast<png_byte>(i * 29), static_cast<png_byte>(i * 71),
                                           static_cast<png_byte>(255 - i)};
            // Numbers run three to a kind, so the path in a failure message names the case: p7 is
            // kind 2, variant 1, the 16-bit grey picture of 20 by 14.
            const std::string png = dir.File("p" + std::to_string(count++) + ".png");
            WriteFileBytes(png, EncodePng(pic));
            SCOPED_TRACE(png);
            const SRunResult raw = RunBitloom({"-ss", "-ostd", "-mask=mb", png});
            ASSERT_EQ(0, raw.status) << raw.err;
            const struct {
                const char* form;
                EZx0Format format;
            } forms[] = {
                {"-zx0", EZx0Format::Current}, {"-zx0=v1", EZx0Format::Classic}, {"-zx0=back", EZx0Format::Backwards}};
            for (const auto& f : forms) {
                const SRunResult packed = RunBitloom({"-ss", "-ostd", "-mask=mb", f.form, png});
                ASSERT_EQ(0, packed.status) << packed.err;
                EXPECT_EQ(ToBytes(raw.out), CZx0Decoder(f.format).Decode(ToBytes(packed.out))) << f.form;
            }
        }
}

// rcs: the screen's bytes reordered, its attribute lines as screen's.
TEST(RcsOrder, IsTheScreenReorderedWithTheSameAttributeLines)
{
    CTempDir dir;
    const std::string png = WriteScreen(dir);
    for (const char* flags : {"-ss", "-zz"}) {
        SCOPED_TRACE(flags);
        const SRunResult screen = RunBitloom({"-ss", flags, "-ostd", "-order=screen", "-attr=71", png});
        const SRunResult rcs = RunBitloom({"-ss", flags, "-ostd", "-order=rcs", "-attr=71", png});
        ASSERT_EQ(6912u, screen.out.size());
        ASSERT_EQ(6912u, rcs.out.size());
        for (int n = 0; n < 96; ++n)
            for (int k = 0; k < 64; ++k) {
                const int line = 64 * (n / 32) + k / 8 + 8 * (k % 8);
                ASSERT_EQ(screen.out[static_cast<std::size_t>(32 * line + n % 32)],
                          rcs.out[static_cast<std::size_t>(64 * n + k)])
                    << "line " << n << " position " << k;
            }
        EXPECT_EQ(screen.out.substr(6144), rcs.out.substr(6144));
    }
}

#ifdef BITLOOM_HAVE_Z80EX
// Flat memory for the whole 16-bit address space, so an address from the CPU cannot run past the
// vector. Nothing is write-protected.
struct SMachine {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(65536, 0);
};

Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* data)
{
    return static_cast<SMachine*>(data)->memory[addr];
}
void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data)
{
    static_cast<SMachine*>(data)->memory[addr] = value;
}
Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*)
{
    return 0xFF;
}
void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
// The CPU core asks for this when it accepts an interrupt; the test raises none.
Z80EX_BYTE ReadInterrupt(Z80EX_CONTEXT*, void*)
{
    return 0xFF;
}
#endif

// The decompressor of tests/integration/z80 assembled for one stream, run
// until HALT: the display file it fills must be the raw output.
TEST(Zx0Unpack, AZ80UnpacksAScreenInTheCurrentAndBackwardsForms)
{
    if (kWindowsBuild)
        GTEST_SKIP() << "the Z80 check runs on the Linux build";
    REQUIRE_COMMAND("pasmo");
#ifndef BITLOOM_HAVE_Z80EX
    if (InCi())
        FAIL() << "libz80ex-dev is not installed, and CI must run this check";
    GTEST_SKIP() << "libz80ex-dev is not installed";
#else
    CTempDir dir;
    const std::string png = WriteScreen(dir);
    const SRunResult raw = RunBitloom({"-ss", "-ostd", "-order=screen", "-attr=56", png});
    ASSERT_EQ(0, raw.status) << raw.err;
    ASSERT_EQ(6912u, raw.out.size());
    // The screen fills 0x4000 to 0x5AFF, the code goes to 0x8000 and the stream to 0xA000.
    const int kDest = 0x4000, kStream = 0xA000;
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "current");
        const SRunResult packed =
            RunBitloom({"-ss", "-ostd", "-order=screen", "-attr=56", backwards ? "-zx0=back" : "-zx0", png});
        ASSERT_EQ(0, packed.status) << packed.err;
        const int size = static_cast<int>(packed.out.size());
        // Keeps the stream below 0xF000, well inside the 64K of memory.
        ASSERT_LT(size, 0x5000);
        // The backwards form is read and written from the last byte down, so both addresses point
        // at the end of their block: DEST becomes 16384 + 6911 = 23295. The stream itself is
        // stored at kStream in both forms.
        const int stream = backwards ? kStream + size - 1 : kStream;
        const int dest = backwards ? kDest + 6912 - 1 : kDest;
        // The addresses are assembled in, and STREAM depends on the packed size when going
        // backwards, so the code is built anew for each form.
        WriteFileBytes(dir.File("unpack.asm"), "STREAM equ " + std::to_string(stream) + "\nDEST equ " +
                                                   std::to_string(dest) + "\nBACKWARDS equ " + (backwards ? "1" : "0") +
                                                   "\ninclude \"" + BITLOOM_ZX0_UNPACK_ASM + "\"\n");
        const std::string command =
            "pasmo \"" + dir.File("unpack.asm") + "\" \"" + dir.File("unpack.bin") + "\" >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str()));
        const std::string code = ReadFileBytes(dir.File("unpack.bin"));
        SMachine machine;
        // The code has 0x2000 bytes before the stream; anything longer would be overwritten by the
        // copy that follows.
        std::copy(code.begin(), code.end(), machine.memory.begin() + 0x8000);
        std::copy(packed.out.begin(), packed.out.end(), machine.memory.begin() + kStream);
        Z80EX_CONTEXT* cpu = z80ex_create(ReadMemory, &machine, WriteMemory, &machine, ReadPort, &machine, WritePort,
                                          &machine, ReadInterrupt, &machine);
        ASSERT_NE(nullptr, cpu);
        z80ex_set_reg(cpu, regPC, 0x8000);
        long long tstates = 0;
        // The limit ends a run that never reaches HALT. It is about 57 seconds of a 3.5 MHz Z80.
        while (!z80ex_doing_halt(cpu) && tstates < 200000000LL)
            tstates += z80ex_step(cpu);
        // Read before the CPU is destroyed, and asserted only afterwards, because a failed ASSERT
        // returns at once and would leave the CPU allocated.
        const bool halted = z80ex_doing_halt(cpu) != 0;
        z80ex_destroy(cpu);
        ASSERT_TRUE(halted) << "no HALT after " << tstates << " T-states";
        // Compares from the low address in both forms, bitmap and attributes together.
        EXPECT_EQ(raw.out, std::string(machine.memory.begin() + kDest, machine.memory.begin() + kDest + 6912));
    }
#endif
}

}  // namespace
