// Damaged pictures: every truncation and thousands of single-byte changes of a
// few pictures, through the library and (a sample) through the executable.
// Each must end in a conversion or in one reported failure, and a failure
// must leave no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ConversionRun.h"
#include "cli/ZxOptions.h"
#include "common/Exceptions.h"
#include "input/PngImage.h"
#include "input/RGBAImage.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "zx/ZxImage.h"

namespace {

// Feeds damaged copies of small PNG pictures to the converter and checks how each run ends.
// Pictures builds the intact files, and GoodLength converts each one undamaged to learn the output
// size that a surviving damaged copy must match. The two sweeping tests then cut or alter the
// bytes and pass them to ConvertInProcess, and a regular sample also to ConvertThroughExecutable.
// Both helpers reuse damaged.png and damaged.bin in the test's directory, so each deletes the old
// output before it converts. The last test stands apart, with damage the conversion has to
// survive.
struct SPicture {
    std::string name;
    std::string bytes;
};

std::vector<SPicture> Pictures()
{
    std::vector<SPicture> pictures;
    // An odd size that is no multiple of 8, so interlace passes and output bytes are partly
    // filled.
    STestPicture rgba = MakePicture(13, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    rgba.interlaced = true;
    // 37 shares no factor with 256, so 256 samples in a row are all different.
    for (std::size_t i = 0; i < rgba.samples.size(); ++i)
        rgba.samples[i] = static_cast<std::uint16_t>((i * 37) & 0xFF);
    pictures.push_back({"rgba-interlaced", EncodePng(rgba)});

    STestPicture palette = MakePicture(16, 8, PNG_COLOR_TYPE_PALETTE, 4);
    for (std::size_t i = 0; i < palette.samples.size(); ++i)
        palette.samples[i] = static_cast<std::uint16_t>(i % 16);
    for (std::size_t i = 0; i < palette.palette.size(); ++i)
        palette.palette[i] = png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(i * 8), 200};
    palette.hasTrns = true;
    // Palette entries after these four have no alpha of their own, which PNG reads as opaque.
    palette.trnsAlpha = {0, 64, 128, 255};
    pictures.push_back({"palette-trns", EncodePng(palette)});

    STestPicture grey = MakePicture(9, 5, PNG_COLOR_TYPE_GRAY, 16);
    // The cast keeps 16 bits: i = 43 gives 64500, but i = 44 would give 66000, stored as 464.
    for (std::size_t i = 0; i < grey.samples.size(); ++i)
        grey.samples[i] = static_cast<std::uint16_t>(i * 1500);
    pictures.push_back({"grey16", EncodePng(grey)});

    const std::string suite = BITLOOM_PNGSUITE_DIR;
    if (!suite.empty()) {
        for (const char* name : {"basn6a08.png", "basi3p02.png", "tbrn2c08.png", "basi0g16.png"}) {
            try {
                // A file that cannot be read is left out without a failure, so the number of
                // pictures depends on the machine.
                pictures.push_back({name, ReadFileBytes(suite + "/" + name)});
            } catch (const std::exception&) {
            }
        }
    }
    return pictures;
}

enum class EOutcome { Converted, Failed };

// Converts `bytes` in-process to binary output; checks the output file's fate.
EOutcome ConvertInProcess(const CTempDir& dir, const std::string& bytes, std::size_t goodLength)
{
    const std::string input = dir.File("damaged.png");
    const std::string output = dir.File("damaged.bin");
    WriteFileBytes(input, bytes);
    // The verdict below is read from the disk, so an output left by the previous call would count
    // as a conversion.
    std::remove(output.c_str());
    CZxOptions options;
    options.m_inputFile = input;
    options.m_outputFile = output;
    // Matches the -mask=mb of GoodLength; with another mask format the sizes would not compare.
    options.m_maskFormat = EZxMaskFormat::MaskImageBytes;
    try {
        // Only the exception types listed here count as a reported failure; another type leaves
        // the function and fails the test.
        RunConversion(options);
    } catch (const CFileException&) {
    } catch (const CPngImage::CPngFileException&) {
    } catch (const CPngImage::CPngLibException& e) {
        EXPECT_STRNE("", e.what());
    } catch (const std::bad_alloc&) {
    }
    if (!FileExists(output))
        return EOutcome::Failed;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function must return one.
    EXPECT_EQ(goodLength, ReadFileBytes(output).size()) << "a conversion that succeeds keeps the picture's size";
    return EOutcome::Converted;
}

// The same through the executable: status 0 with output, or 2 with one line and none.
void ConvertThroughExecutable(const CTempDir& dir, const std::string& bytes, std::size_t goodLength)
{
    WriteFileBytes(dir.File("damaged.png"), bytes);
    std::remove(dir.File("damaged.bin").c_str());
    SRunResult r = RunBitloom({"-ss", "-mask=mb", "damaged.png", "damaged.bin"}, dir.Path());
    if (r.status == 0) {
        EXPECT_EQ(goodLength, ReadFileBytes(dir.File("damaged.bin")).size());
        return;
    }
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(0u, r.out.size());
    // Warnings (libpng's, as the program's own lines) may precede it; the
    // failure itself is one line, the last.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ('\n', r.err.back());
    std::istringstream lines(r.err);
    std::vector<std::string> errors;
    // getline drops the newline, so the final one adds no empty entry; a blank line in between
    // would count as an error line.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(0u, line.find("libpng warning")) << "libpng's own handler printed it";
        if (line.compare(0, 9, "Warning: ") != 0)
            errors.push_back(line);
    }
    ASSERT_EQ(1u, errors.size()) << r.err;
    EXPECT_EQ(0u, errors[0].find("Error ")) << r.err;
    const std::string last = errors[0] + "\n";
    // The min keeps the start from wrapping below zero: if the last newline is missing, err is one
    // shorter than last, the start is 0 and the comparison fails instead of substr throwing.
    EXPECT_EQ(last, r.err.substr(r.err.size() - std::min(r.err.size(), last.size()))) << "the error comes last";
    EXPECT_FALSE(FileExists(dir.File("damaged.bin")));
}

std::size_t GoodLength(const CTempDir& dir, const std::string& bytes)
{
    WriteFileBytes(dir.File("good.png"), bytes);
    EXPECT_EQ(0, RunBitloom({"-ss", "-mask=mb", "good.png", "good.bin"}, dir.Path()).status);
    return ReadFileBytes(dir.File("good.bin")).size();
}

TEST(CorruptInput, EveryTruncation)
{
    CTempDir dir;
    int tried = 0;
    for (const SPicture& picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        const std::size_t good = GoodLength(dir, picture.bytes);
        // Starts with the empty file and stops one byte short of the whole picture.
        for (std::size_t length = 0; length < picture.bytes.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            const std::string cut = picture.bytes.substr(0, length);
            // Everything before the end of the last image data must fail.
            const bool mustFail = length + 12 < picture.bytes.size();
            // The 12 bytes are the closing IEND chunk: length, type and CRC of 4 bytes each, no
            // data. For a 100-byte file, cuts at 0 to 87 must fail, while 88 to 99 may end either
            // way.
            const EOutcome outcome = ConvertInProcess(dir, cut, good);
            if (mustFail) {
                EXPECT_EQ(EOutcome::Failed, outcome);
            }
            if (length % 23 == 0)
                ConvertThroughExecutable(dir, cut, good);
            ++tried;
        }
    }
    RecordProperty("truncations", tried);
}

TEST(CorruptInput, SingleByteChangesWithFixedSeed)
{
    CTempDir dir;
    // The standard fixes this generator's sequence, and plain remainders avoid library-specific
    // distributions, so each platform gets the same damage. The sequence runs on from picture to
    // picture: adding one or changing the count shifts the draws of those after it.
    std::mt19937 random(20261222);
    int tried = 0;
    int converted = 0;
    for (const SPicture& picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        const std::size_t good = GoodLength(dir, picture.bytes);
        for (int i = 0; i < 1000; ++i) {
            std::string damaged = picture.bytes;
            const std::size_t at = random() % damaged.size();
            // Ranges from 1 to 255; a 0 would leave the byte as it was.
            const int flip = 1 + static_cast<int>(random() % 255);
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(flip));
            // Either outcome is accepted, since some changes do no harm to the image; the
            // conversions are only counted.
            converted += ConvertInProcess(dir, damaged, good) == EOutcome::Converted;
            if (i % 50 == 0)
                ConvertThroughExecutable(dir, damaged, good);
            ++tried;
        }
    }
    RecordProperty("corruptions", tried);
    RecordProperty("converted", converted);
}

// A damaged ancillary chunk is only worth a warning: libpng's text comes as
// the program's own "Warning: " line, and the conversion goes on.
TEST(CorruptInput, DamagedTextChunkIsAWarningLine)
{
    CTempDir dir;
    // Eight opaque white pixels make one output byte. The inserted chunk is 4 bytes of length, 4
    // of type, 5 of data and 4 of CRC, 17 in all; the explicit count is needed because the literal
    // starts with a NUL.
    std::string bytes = EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255)));
    // After the signature (8 bytes) and IHDR (25): a tEXt chunk whose CRC is wrong.
    bytes.insert(33, std::string("\0\0\0\x05tEXta\0bcd\0\0\0\0", 17));
    WriteFileBytes(dir.File("text.png"), bytes);
    SRunResult r = RunBitloom({"-ss", "text.png", "out.bin"}, dir.Path());
    EXPECT_EQ(0, r.status) << r.err;
    // Compares the whole error stream, so a second warning or a line from libpng itself would
    // fail.
    EXPECT_EQ("Warning: tEXt: CRC error\n", r.err);
    EXPECT_EQ("\xFF", ReadFileBytes(dir.File("out.bin")));
}

}  // namespace
