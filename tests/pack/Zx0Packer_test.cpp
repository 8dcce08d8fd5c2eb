#include "pack/Zx0Packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/Zx0Decoder.h"
#include "support/Zx0Reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using EBlock = CZx0Packer::EBlock;

const EZx0Format kFormats[] = {EZx0Format::Current, EZx0Format::Classic, EZx0Format::Backwards};

Bytes Pack(const Bytes& data, EZx0Format format)
{
    Bytes out;
    CZx0Packer(format).Pack(data.data(), data.size(), out);
    return out;
}

Bytes FromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The shortest stream in bits: the plain search's cheapest state at the end
// and the end marker.
std::size_t ShortestBits(const Bytes& d)
{
    return static_cast<std::size_t>(Zx0CheapestStates(d).back() + 18);
}

// What the blocks cost in bits with the end marker, counted from the format
// alone.
std::size_t BlocksBits(const std::vector<CZx0Packer::SBlock>& blocks)
{
    std::size_t bits = 18;
    bool first = true;
    for (const CZx0Packer::SBlock& b : blocks) {
        const unsigned length = static_cast<unsigned>(b.length);
        switch (b.kind) {
        case EBlock::Literal:
            bits += (first ? 0 : 1) + Zx0EliasBits(length) + 8 * length;
            break;
        case EBlock::Repeat:
            bits += 1 + Zx0EliasBits(length);
            break;
        case EBlock::NewOffset:
            bits += 8 + Zx0EliasBits(static_cast<unsigned>(b.offset - 1) / 128 + 1) + Zx0EliasBits(length - 1);
            break;
        }
        first = false;
    }
    return bits;
}

void ExpectOptimalRoundTrip(const Bytes& data, const std::string& what, std::size_t room = 0)
{
    SCOPED_TRACE(what);
    std::vector<CZx0Packer::SBlock> blocks;
    CZx0Packer packer(EZx0Format::Current);
    packer.SetRoom(room);
    const std::size_t bits = packer.Parse(data.data(), data.size(), blocks);
    EXPECT_EQ(ShortestBits(data), bits);
    EXPECT_EQ(bits, BlocksBits(blocks));
    for (EZx0Format format : kFormats) {
        CZx0Packer p(format);
        p.SetRoom(room);
        Bytes stream;
        p.Pack(data.data(), data.size(), stream);
        EXPECT_EQ((p.Bits() + 7) / 8, stream.size());
        EXPECT_EQ(data, CZx0Decoder(format).Decode(stream));
    }
}

Bytes Random(std::mt19937& rng, int size, int symbols)
{
    Bytes d(static_cast<std::size_t>(size));
    for (auto& b : d)
        b = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(symbols));
    return d;
}

TEST(Zx0Packer, EliasCodesReadBackAsHandWorked)
{
    // Interlaced: a 0 before each value bit below the leading 1, a 1 at the end.
    struct SCase {
        unsigned value;
        Bytes bits;
    };
    const SCase cases[] = {
        {1, {0x80}},                // 1
        {2, {0x20}},                // 0 0 1
        {3, {0x60}},                // 0 1 1
        {255, {0x55, 0x56}},        // (0 1) x7, 1
        {256, {0x00, 0x00, 0x80}},  // (0 0) x8, 1
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.value, CZx0Decoder::ReadElias(c.bits, false, false));
        Bytes swapped(c.bits);
        for (auto& b : swapped)
            b = static_cast<std::uint8_t>(~b);
        EXPECT_EQ(c.value, CZx0Decoder::ReadElias(swapped, true, true));
    }
}

TEST(Zx0Packer, LiteralStreamsAndTheEndMarkerAsHandWorked)
{
    // One literal: Elias(length), the bytes, then the end: 1, Elias(256)
    // (its value bits inverted in the current format).
    struct SCase {
        const char* name;
        Bytes data;
        EZx0Format format;
        Bytes stream;
    };
    Bytes all255(255);
    Bytes all256(256);
    for (int i = 0; i < 256; ++i) {
        all256[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        if (i < 255)
            all255[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    Bytes stream255 = {0x55, 0x57};
    stream255.insert(stream255.end(), all255.begin(), all255.end());
    stream255.insert(stream255.end(), {0x00, 0x00, 0x80});
    Bytes stream256 = {0x00, 0x00, 0xC0};
    stream256.insert(stream256.end(), all256.begin(), all256.end());
    stream256.insert(stream256.end(), {0x00, 0x20});
    const SCase cases[] = {
        {"A current", FromText("A"), EZx0Format::Current, {0xD5, 0x41, 0x55, 0x60}},
        {"A classic", FromText("A"), EZx0Format::Classic, {0xC0, 0x41, 0x00, 0x20}},
        {"A backwards", FromText("A"), EZx0Format::Backwards, {0x80, 0xAA, 0x41, 0x6A}},
        {"AB classic", FromText("AB"), EZx0Format::Classic, {0x30, 0x41, 0x42, 0x00, 0x08}},
        {"ABC classic", FromText("ABC"), EZx0Format::Classic, {0x70, 0x41, 0x42, 0x43, 0x00, 0x08}},
        {"255 bytes classic", all255, EZx0Format::Classic, stream255},
        {"256 bytes classic", all256, EZx0Format::Classic, stream256},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stream, Pack(c.data, c.format));
        EXPECT_EQ(c.data, CZx0Decoder(c.format).Decode(c.stream));
    }
}

TEST(Zx0Packer, ARepeatAfterALiteralInEachFormAsHandWorked)
{
    // "AAAA": literal "A", then a repeat of 3 at the starting offset 1.
    const Bytes data = FromText("AAAA");
    // 1 | A | 0 011 | 1 (0 0)x8 1
    EXPECT_EQ((Bytes{0x9C, 0x41, 0x00, 0x02}), Pack(data, EZx0Format::Classic));
    // the end's value bits inverted: (0 1)x8
    EXPECT_EQ((Bytes{0x9D, 0x41, 0x55, 0x56}), Pack(data, EZx0Format::Current));
    // markers swapped: 0 | A | 0 110 | 1 (1 0)x8 0, then the stream reversed
    EXPECT_EQ((Bytes{0xA8, 0xAA, 0x41, 0x36}), Pack(data, EZx0Format::Backwards));
}

TEST(Zx0Packer, NewOffsetBlocksAsHandWorked)
{
    // A literal of `offset` bytes, then a copy of 2 from that offset: where the
    // offset's low byte lands and what it and the high part's code hold.
    struct SCase {
        int offset;
        EZx0Format format;
        std::size_t lsbAt;
        std::uint8_t lsb;
        std::size_t highAt;
        std::uint8_t high;  ///< the byte holding the start of the high part's code
    };
    const SCase cases[] = {
        // 1 | X | 1 1 ... : low byte (127-0)<<1 | the length code's lone 1
        {1, EZx0Format::Classic, 2, 0xFF, 0, 0xF0},
        {1, EZx0Format::Current, 2, 0xFF, 0, 0xF5},
        // 128: high part Elias(1); low 127 gives (127-127)<<1 | 1
        {128, EZx0Format::Classic, 131, 0x01, 130, 0xC0},
        {128, EZx0Format::Current, 131, 0x01, 130, 0xD5},
        // 129: high part Elias(2) = 0 0 1, inverted 0 1 1; low 0
        {129, EZx0Format::Classic, 132, 0xFF, 131, 0x30},
        {129, EZx0Format::Current, 132, 0xFF, 131, 0x75},
        // backwards: no inversion, low byte (offset-1) mod 128 << 1
        {129, EZx0Format::Backwards, 132, 0x00, 131, 0x9A},
        // 32640: high part Elias(255), its first two bits in the literal's
        // last bit byte; low 127
        {32640, EZx0Format::Classic, 32646, 0x01, 32644, 0x55},
        {32640, EZx0Format::Current, 32646, 0x01, 32644, 0x00},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + (c.format == EZx0Format::Current ? " current" : " other"));
        Bytes data(static_cast<std::size_t>(c.offset) + 2);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        data[data.size() - 2] = data[0];
        data[data.size() - 1] = data[1];
        const std::vector<CZx0Packer::SBlock> blocks = {{EBlock::Literal, c.offset, 0},
                                                        {EBlock::NewOffset, 2, c.offset}};
        Bytes stream;
        CZx0Packer(c.format).Write(data.data(), blocks, stream);
        ASSERT_GT(stream.size(), c.lsbAt);
        EXPECT_EQ(c.lsb, stream[c.lsbAt]);
        EXPECT_EQ(c.high, stream[c.highAt]);
        if (c.format == EZx0Format::Backwards) {
            std::reverse(stream.begin(), stream.end());
            std::reverse(data.begin(), data.end());
        }
        EXPECT_EQ(data, CZx0Decoder(c.format).Decode(stream));
    }
}

// Where two paths reach one state at the same cost, which of them the stream
// takes is the packer's choice; these streams hold today's choices, so that a
// build gives the same bytes as the last.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(Zx0Packer, KeepsItsStreamBytesWhereEqualPathsTie)
{
    // "ABABCCCAA": after "ABABCCC" two paths reach the state "last block a
    // copy, offset 1" at 49 bits: literal AB (3 + 16), new offset 2 for AB
    // (1 + 1 + 7 + 1), literal C (1 + 1 + 8), new offset 1 for CC (10); or
    // literal ABABC (5 + 40) and a repeat of offset 1 for CC (1 + 3). Both
    // end with literal A, a repeat of 1 and the end marker: 79 bits, 10
    // bytes. The stream takes the new offset, found after the repeat.
    // Classic: 001 | A B | 1 1 (11111101: low 126, length's 1) | 0 1 | C |
    // 1 1 (11111111) | 0 1 | A | 0 1 | 1 (0 0)x8 1.
    struct SCase {
        const char* data;
        EZx0Format format;
        const char* stream;
    };
    const SCase cases[] = {
        {"ABABCCCAA", EZx0Format::Classic, "3b4142fd43acff410002"},
        // The high part of each offset and the end marker inverted.
        {"ABABCCCAA", EZx0Format::Current, "3b4142fd43adff415556"},
        // The same bytes backwards give the same blocks, markers swapped and
        // low bytes not inverted, the stream reversed.
        {"AACCCBABA", EZx0Format::Backwards, "a8aa4100064302424191"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.data);
        const Bytes data = FromText(c.data);
        EXPECT_EQ(FromHex(c.stream), Pack(data, c.format));
        EXPECT_EQ(data, CZx0Decoder(c.format).Decode(FromHex(c.stream)));
    }
}

// One-bit rows of `width` pixels, eight to a byte, leftmost in bit 7.
Bytes Bitmap(int width, int height, const std::function<bool(int, int)>& ink)
{
    Bytes d;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 8) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i)
                byte |= ink(x + i, y) ? 0x80U >> i : 0U;
            d.push_back(static_cast<std::uint8_t>(byte));
        }
    return d;
}

/// Mask and picture bytes in turn, as -mask=mb writes them: the mask clear
/// (0) on the picture's ink and one pixel around it.
Bytes Masked(int width, int height, const std::function<bool(int, int)>& ink)
{
    const Bytes picture = Bitmap(width, height, ink);
    const Bytes mask = Bitmap(width, height, [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx;
                const int v = y + dy;
                if (u >= 0 && u < width && v >= 0 && v < height && ink(u, v))
                    return false;
            }
        return true;
    });
    Bytes d;
    for (std::size_t i = 0; i < picture.size(); ++i)
        d.insert(d.end(), {mask[i], picture[i]});
    return d;
}

std::uint64_t Fnv1a(const Bytes& bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001B3ULL;
    return hash;
}

TEST(Zx0Packer, KeepsItsStreamBytesForPictures)
{
    // A wall of bricks, waves, and a dithered ball with its mask: bytes where
    // many paths tie. Each stream is held by its length and a 64-bit hash of
    // its bytes.
    const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const Bytes bricks = Bitmap(64, 64, [](int x, int y) {
        const int shift = (y / 8) % 2 != 0 ? 4 : 0;
        return y % 8 == 7 || (x + shift) % 16 == 0 || (x * 7 + y * 13) % 29 == 0;
    });
    const Bytes waves = Bitmap(128, 48, [](int x, int y) {
        const int t = x % 20;
        return y % 24 < 6 + (t < 10 ? t : 20 - t) && (x + y) % 3 != 0;
    });
    const Bytes ball = Masked(48, 48, [&bayer](int x, int y) {
        const int dx = 2 * x - 47;
        const int dy = 2 * y - 47;
        return dx * dx + dy * dy <= 1600 && 16 * (x + y) / 96 <= bayer[y % 4][x % 4];
    });
    struct SCase {
        const char* name;
        const Bytes& data;
        EZx0Format format;
        std::size_t size;
        std::uint64_t hash;
    };
    const SCase cases[] = {
        {"bricks", bricks, EZx0Format::Current, 117, 0xE1DA36C92903A194ULL},
        {"bricks", bricks, EZx0Format::Classic, 117, 0xE2FE59833E95EFA8ULL},
        {"bricks", bricks, EZx0Format::Backwards, 115, 0x0EA50F09D0FA1431ULL},
        {"waves", waves, EZx0Format::Current, 141, 0x5C9132F26F201BBBULL},
        {"waves", waves, EZx0Format::Classic, 141, 0x03DB24855C5BD50DULL},
        {"waves", waves, EZx0Format::Backwards, 145, 0xFBDD8778391F84FDULL},
        {"ball", ball, EZx0Format::Current, 243, 0x627BA72C24FF1AC4ULL},
        {"ball", ball, EZx0Format::Classic, 243, 0xB5F4D9DEDF60F0DFULL},
        {"ball", ball, EZx0Format::Backwards, 242, 0x997D4D76A96F39AAULL},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " form " + std::to_string(static_cast<int>(c.format)));
        const Bytes stream = Pack(c.data, c.format);
        EXPECT_EQ(c.size, stream.size());
        EXPECT_EQ(c.hash, Fnv1a(stream));
        EXPECT_EQ(c.data, CZx0Decoder(c.format).Decode(stream));
    }
}

TEST(Zx0Packer, AnEmptyInputHasNoStream)
{
    Bytes out;
    EXPECT_THROW(CZx0Packer(EZx0Format::Current).Pack(nullptr, 0, out), std::invalid_argument);
}

TEST(Zx0Packer, EqualsThePlainSearchOnSmallInputs)
{
    std::mt19937 rng(16);
    for (int round = 0; round < 300; ++round) {
        const int size = 1 + static_cast<int>(rng() % 40);
        const int symbols = 1 + static_cast<int>(rng() % 4);
        ExpectOptimalRoundTrip(Random(rng, size, symbols), "random " + std::to_string(round));
    }
    const char* structured[] = {"A",
                                "AB",
                                "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                                "ABABABABABABABABABAB",
                                "ABCABCXABCABCYABCABC",
                                "AABAABAAABAAAABAAAAAB",
                                "ABCDBCDECDEFDEFG",
                                "XAXBXCXDXEXFXGXHXIXJ",
                                "AAAAAAABBBBBBBAAAAAAABBBBBBB"};
    for (const char* s : structured)
        ExpectOptimalRoundTrip(FromText(s), s);
}

// Bytes like a picture's: runs of 0 or 255, short patterns repeated, 8-byte
// rows repeated with a bit changed now and then, copies from earlier on, and
// short stretches of few symbols.
Bytes PictureLike(std::mt19937& rng, int size)
{
    Bytes d;
    const unsigned symbols = 2 + rng() % 6;
    auto pick = [&rng](unsigned n) { return static_cast<int>(rng() % n); };
    while (static_cast<int>(d.size()) < size) {
        switch (pick(5)) {
        case 0:
            d.insert(d.end(), static_cast<std::size_t>(pick(40) + 1), pick(3) == 0 ? 0xFF : 0);
            break;
        case 1: {
            Bytes pattern(static_cast<std::size_t>(pick(8) + 1));
            for (auto& b : pattern)
                b = static_cast<std::uint8_t>(pick(symbols));
            for (int reps = pick(10) + 1; reps > 0; --reps)
                d.insert(d.end(), pattern.begin(), pattern.end());
            break;
        }
        case 2: {
            Bytes row(8);
            for (auto& b : row)
                b = static_cast<std::uint8_t>(pick(4) == 0 ? rng() : 0);
            for (int reps = pick(6) + 1; reps > 0; --reps) {
                d.insert(d.end(), row.begin(), row.end());
                if (pick(3) == 0)
                    row[static_cast<std::size_t>(pick(8))] ^= static_cast<std::uint8_t>(1U << pick(8));
            }
            break;
        }
        case 3:
            if (!d.empty()) {
                const std::size_t offset = static_cast<std::size_t>(pick(static_cast<unsigned>(d.size())) + 1);
                for (int l = pick(12) + 1; l > 0; --l)
                    d.push_back(d[d.size() - offset]);
            }
            break;
        default:
            for (int l = pick(6) + 1; l > 0; --l)
                d.push_back(static_cast<std::uint8_t>(pick(symbols * 40)));
            break;
        }
    }
    d.resize(static_cast<std::size_t>(size));
    return d;
}

TEST(Zx0Packer, EqualsThePlainSearchOnPictureLikeInputs)
{
    // Runs and repeated rows give many offsets whose bytes match one at a
    // time: the states kept for them are the ones most easily cut too soon.
    std::mt19937 rng(48);
    for (int round = 0; round < 600; ++round) {
        const int size = 1 + static_cast<int>(rng() % 160);
        ExpectOptimalRoundTrip(PictureLike(rng, size), "picture-like " + std::to_string(round));
    }
}

// Picture-like bytes with stretches where every second or third byte comes
// from one old offset and the others are new: only one-byte repeats of that
// offset shorten them, and only when the states kept for it are bounded
// right.
Bytes WithOneByteRepeats(std::mt19937& rng, int size)
{
    Bytes d = PictureLike(rng, 1 + size / 4);
    while (static_cast<int>(d.size()) < size) {
        const std::size_t offset = rng() % d.size() + 1;
        const unsigned others = 1 + rng() % 2;
        for (unsigned n = 2 + rng() % 20; n > 0; --n) {
            d.push_back(d[d.size() - offset]);
            for (unsigned i = 0; i < others; ++i)
                d.push_back(static_cast<std::uint8_t>(rng()));
        }
        const Bytes more = PictureLike(rng, 1 + static_cast<int>(rng() % 40));
        d.insert(d.end(), more.begin(), more.end());
    }
    d.resize(static_cast<std::size_t>(size));
    return d;
}

TEST(Zx0Packer, EqualsThePlainSearchWhereOldOffsetsRepeatOneByteAtATime)
{
    std::mt19937 rng(872);
    for (int round = 0; round < 120; ++round) {
        const int size = 60 + static_cast<int>(rng() % 240);
        ExpectOptimalRoundTrip(WithOneByteRepeats(rng, size), "one-byte repeats " + std::to_string(round));
    }
}

TEST(Zx0Packer, KeepsAnOldOffsetThatPaysThroughOneByteRepeats)
{
    // A two-byte match at offset 2; then 20 bytes that offset 10 copies
    // cheaply, where the path that keeps offset 2 (by a literal) falls some
    // 60 bits behind the cheapest state; then 100 triples y z y that only a
    // one-byte repeat at offset 2 shortens, 2 bits a triple. The shortest
    // stream is the one that kept offset 2 all along. Also with fewer
    // triples and a two-byte match at offset 2 after them, so that the row of
    // one-byte repeats is counted up to that match instead of running out.
    for (const bool closed : {false, true}) {
        Bytes d = {0xF0, 0xF1, 0xF0, 0xF1};
        for (int i = 0; i < 20; ++i)
            d.push_back(static_cast<std::uint8_t>(0xE0 + i % 10));
        for (int i = 0; i < (closed ? 60 : 100); ++i)
            d.insert(d.end(),
                     {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(100 + i), static_cast<std::uint8_t>(i)});
        if (closed)
            d.insert(d.end(), {0xD0, 0xD1, 0xD0, 0xD1});
        ExpectOptimalRoundTrip(d, closed ? "one-byte repeats, then a two-byte match" : "one-byte repeats");
    }
}

TEST(Zx0Packer, KeepsAnOldOffsetWhoseOneByteRepeatsBarelyPay)
{
    // A two-byte match at offset 2; then 18 bytes whose second half offset 9
    // copies, so that keeping offset 2 by a literal costs some 60 bits; then
    // pairs 0x40 r where a one-byte repeat at offset 2 saves 4 bits a pair
    // and nothing else can. Around 15 pairs that only just pays back: the
    // one-byte repeats must be counted to the last.
    for (int pairs = 12; pairs <= 18; ++pairs) {
        Bytes d = {0xF0, 0xF1, 0xF0, 0xF1};
        for (int i = 0; i < 18; ++i)
            d.push_back(static_cast<std::uint8_t>(0xE0 + i % 9));
        for (int i = 0; i < pairs; ++i)
            d.insert(d.end(), {0x40, static_cast<std::uint8_t>(0x80 + i)});
        ExpectOptimalRoundTrip(d, std::to_string(pairs) + " pairs");
    }
}

// Bytes that make the parse hold many states at once: one byte, noise, two
// values at random, a pattern repeated with a period of 2 to 64, and such a
// repeat with a byte changed every k bytes.
std::vector<std::pair<std::string, Bytes>> HardCases(std::mt19937& rng, int size)
{
    std::vector<std::pair<std::string, Bytes>> cases;
    const std::size_t n = static_cast<std::size_t>(size);
    cases.emplace_back("zeros", Bytes(n, 0));
    cases.emplace_back("random", Random(rng, size, 256));
    Bytes two = Random(rng, size, 2);
    for (auto& b : two)
        b = b != 0 ? 0xFF : 0x00;
    cases.emplace_back("two values", two);
    for (int period : {2, 3, 7, 16, 33, 64}) {
        const Bytes pattern = Random(rng, period, 256);
        Bytes d(n);
        for (std::size_t i = 0; i < n; ++i)
            d[i] = pattern[i % pattern.size()];
        cases.emplace_back("period " + std::to_string(period), d);
        for (int every : {5, 13}) {
            Bytes near = d;
            for (std::size_t i = static_cast<std::size_t>(every) - 1; i < n; i += static_cast<std::size_t>(every))
                near[i] = static_cast<std::uint8_t>(near[i] ^ (1U << (i % 8)));
            cases.emplace_back("period " + std::to_string(period) + ", a byte changed every " + std::to_string(every),
                               near);
        }
    }
    return cases;
}

TEST(Zx0Packer, EqualsThePlainSearchOnRepeatsNearRepeatsAndNoise)
{
    // Also where the parse collects and folds the rows of literals and
    // repeats it holds every few positions, as it does on long inputs.
    std::mt19937 rng(29);
    for (int size : {40, 130, 300})
        for (const auto& c : HardCases(rng, size))
            for (std::size_t room : {std::size_t{0}, std::size_t{16}})
                ExpectOptimalRoundTrip(
                    c.second, c.first + ", " + std::to_string(size) + " bytes, room " + std::to_string(room), room);
}

TEST(Zx0Packer, EqualsThePlainSearchOnBytesOfFewValues)
{
    // Bytes of two to four values: one-byte matches lie everywhere, a few
    // bytes before the next two-byte match, and a state whose one repeat of
    // one byte only just pays must be kept. Seed 37575 is such an input.
    std::vector<unsigned> seeds = {37575};
    for (unsigned seed = 0; seed < 1500; ++seed)
        seeds.push_back(seed);
    for (unsigned seed : seeds) {
        std::mt19937 rng(seed);
        const int size = 30 + static_cast<int>(rng() % 100);
        const int symbols = 2 + static_cast<int>(rng() % 3);
        const Bytes d = Random(rng, size, symbols);
        std::vector<CZx0Packer::SBlock> blocks;
        CZx0Packer packer(EZx0Format::Current);
        ASSERT_EQ(ShortestBits(d), packer.Parse(d.data(), d.size(), blocks)) << "seed " << seed;
    }
}

/// Bytes where an offset matches one byte at a time a few times and then two
/// bytes, in shapes like m x m x m m (m: the byte the offset copies, x: any
/// other), between noise and short copies at other offsets.
Bytes OneByteMatchesBeforeATwoByteOne(std::mt19937& rng, int size)
{
    static const char* const kShapes[] = {"mxmxmm", "mxmm", "mxxmxmm", "mxmxmxmm", "mxmxxmm", "mm", "mxxmm"};
    const std::size_t offset = 2 + rng() % 12;
    Bytes d = Random(rng, static_cast<int>(offset), 256);
    while (static_cast<int>(d.size()) < size) {
        for (unsigned noise = rng() % 5; noise > 0; --noise)
            d.push_back(static_cast<std::uint8_t>(rng()));
        for (const char* c = kShapes[rng() % 7]; *c != 0; ++c)
            d.push_back(*c == 'm' ? d[d.size() - offset] : static_cast<std::uint8_t>(rng()));
        if (rng() % 4 == 0) {
            const std::size_t other = 1 + rng() % d.size();
            for (unsigned n = 2 + rng() % 6; n > 0; --n)
                d.push_back(d[d.size() - other]);
        }
    }
    d.resize(static_cast<std::size_t>(size));
    return d;
}

TEST(Zx0Packer, EqualsThePlainSearchWhereOneByteMatchesLeadToATwoByteOne)
{
    // Two or three one-byte repeats and then a repeat of the two-byte match
    // can pay back a state some bits above the cheapest: the one-byte
    // matches are counted up to the two-byte one, and such a state is kept.
    for (unsigned seed = 0; seed < 6000; ++seed) {
        std::mt19937 rng(seed);
        const int size = 30 + static_cast<int>(rng() % 100);
        const Bytes d = OneByteMatchesBeforeATwoByteOne(rng, size);
        std::vector<CZx0Packer::SBlock> blocks;
        CZx0Packer packer(EZx0Format::Current);
        ASSERT_EQ(ShortestBits(d), packer.Parse(d.data(), d.size(), blocks)) << "seed " << seed;
    }
}

TEST(Zx0Packer, FoldedRowsOfOneOffsetGiveTheShortestStream)
{
    // Pairs of a mask byte that an old offset repeats and a new byte: the
    // parse holds one row of literals and repeats per offset, and a small
    // room folds them while they grow.
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        Bytes d;
        const int size = 60 + static_cast<int>(rng() % 200);
        while (static_cast<int>(d.size()) < size)
            d.insert(d.end(), {static_cast<std::uint8_t>(rng() % 4 == 0 ? 0x00 : 0xFF),
                               static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 0)});
        for (std::size_t room : {std::size_t{4}, std::size_t{32}})
            ExpectOptimalRoundTrip(d, "masked " + std::to_string(round) + ", room " + std::to_string(room), room);
    }
}

TEST(Zx0Packer, RoundTripsOnLongHardCasesInEveryForm)
{
    std::mt19937 rng(48);
    for (const auto& c : HardCases(rng, 3000))
        for (EZx0Format format : kFormats) {
            SCOPED_TRACE(c.first);
            EXPECT_EQ(c.second, CZx0Decoder(format).Decode(Pack(c.second, format)));
        }
}

TEST(Zx0Packer, RoundTripsOnRandomBytesAndLongRunsInEveryForm)
{
    std::mt19937 rng(7);
    std::vector<Bytes> inputs;
    inputs.push_back(Random(rng, 5000, 256));
    inputs.push_back(Random(rng, 3000, 3));
    inputs.push_back(Bytes(70000, 0));
    Bytes runs;
    for (int i = 0; i < 60; ++i)
        runs.insert(runs.end(), rng() % 700 + 1, static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xFF : rng()));
    inputs.push_back(runs);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (EZx0Format format : kFormats) {
            SCOPED_TRACE(i);
            EXPECT_EQ(inputs[i], CZx0Decoder(format).Decode(Pack(inputs[i], format)));
        }
}

}  // namespace
