// Writes a set of generated test pictures into a folder: every colour type
// and bit depth, plain and interlaced, with and without tRNS. Used as the
// seed corpus of the PNG fuzz target.
#include <cstdio>
#include <string>

#include "support/TestPng.h"

// Writes four variants for each of 15 pairs of colour type and depth, 60 pictures in all. The
// folder must already exist, since opening a file does not create it, and a failed write throws
// out of main before the count is printed.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const struct {
        int colourType;
        int depths[5];
    } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    int count = 0;
    for (const auto& kind : kinds) {
        for (int depth : kind.depths) {
            // Unlisted places in the depth array are zero-initialised, so 0 marks an unused slot.
            if (depth == 0)
                continue;
            for (int variant = 0; variant < 4; ++variant) {
                // The variants measure 7x5, 10x6, 13x7 and 16x8, so at the low depths some rows
                // end in a partly filled byte. Bit 0 of the variant turns interlacing on and bit 1
                // asks for tRNS.
                STestPicture pic = MakePicture(7 + variant * 3, 5 + variant, kind.colourType, depth);
                pic.interlaced = variant & 1;
                // Keeps samples within the depth, as PackRow needs, and palette indexes within the
                // 1 << depth entries made by MakePicture.
                const unsigned limit = depth == 16 ? 65536u : 1u << depth;
                for (std::size_t i = 0; i < pic.samples.size(); ++i)
                    pic.samples[i] = static_cast<std::uint16_t>((i * 2654435761u >> 7) % limit);
                for (std::size_t i = 0; i < pic.palette.size(); ++i)
                    pic.palette[i] = png_color{static_cast<png_byte>(i * 29), static_cast<png_byte>(i * 71),
                                               static_cast<png_byte>(255 - i)};
                // The two types that already carry an alpha channel are left out, because PNG
                // forbids tRNS for them.
                if (variant & 2 && kind.colourType != PNG_COLOR_TYPE_GRAY_ALPHA &&
                    kind.colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
                    pic.hasTrns = true;
                    // Two alphas fit even the 1-bit palette, which has just two entries.
                    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
                        pic.trnsAlpha = {0, 128};
                    pic.trnsColour.gray = pic.samples[0];
                    pic.trnsColour.red = pic.trnsColour.green = pic.trnsColour.blue = pic.samples[0];
                }
                const std::string name = std::string(argv[1]) + "/fixture-" + std::to_string(kind.colourType) + "-" +
                                         std::to_string(depth) + "-" + std::to_string(variant) + ".png";
                WriteFileBytes(name, EncodePng(pic));
                ++count;
            }
        }
    }
    std::printf("wrote %d pictures\n", count);
    return 0;
}
