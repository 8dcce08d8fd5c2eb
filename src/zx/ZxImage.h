// A picture in ZX Spectrum form: a bitmap plane and a mask plane of the same
// shape, one byte per 8 pixels, the leftmost pixel of each group in bit 7.
// The object owns both planes and carries every setting its writer needs.
//
// Bitmap bit 1: brightness (3R + 6G + B) / 10 >= 128, unless the pixel
// matches the key colour. Mask bit 1: alpha <= 128, or (with the key colour)
// the pixel matches it. Padding columns past the right edge give bitmap 0,
// mask 1. Inversion complements whole bytes, padding included.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/MaskFormat.h"

class CRGBAImage;

class CZxImage {
public:
    /// The writer met a mask format code outside 0..5; the message is the code.
    class CExUnknownMask : public std::runtime_error {
    public:
        explicit CExUnknownMask(const std::string& message) : std::runtime_error(message) {}
    };

    /// Width and height must be at least 1; both planes start all zero.
    CZxImage(int width, int height);
    virtual ~CZxImage();
    CZxImage(const CZxImage&) = delete;
    CZxImage& operator=(const CZxImage&) = delete;

    /// Builds both planes from a raster of the size given to the constructor.
    /// Reads the mask, key colour, inversion and threshold settings; runs once.
    void Convert(CRGBAImage& source);
    /// Stores the line text; "\t" pairs become TABs and a non-empty text that
    /// does not end in a space or TAB gets one space appended.
    void SetLeadText(std::string text);
    void SetHexOutput(bool hex, std::string prefix);

    int m_maskFormat;
    std::uint8_t m_maskColour[4];  ///< red, green, blue, fourth (never compared)
    std::string m_leadText;
    std::string m_hexPrefix;
    bool m_hexOutput;
    bool m_useMaskColour;
    bool m_invertImage;
    bool m_invertMask;
    int m_imageThreshold;
    int m_alphaThreshold;
    bool m_textOutput;
    bool m_rightToLeft;
    bool m_upsideDown;
    bool m_zigZag;
    int m_bytesPerRow;
    int m_height;
    std::vector<std::vector<std::uint8_t>> m_image;
    std::vector<std::vector<std::uint8_t>> m_mask;
};

/// Writes the planes as raw bytes or as text lines, in the order and form the
/// image's settings choose. Throws CZxImage::CExUnknownMask for a bad format.
std::ostream& operator<<(std::ostream& out, const CZxImage& image);

/// Writes one value as text: decimal, or the hex prefix and two lower-case digits.
std::ostream& WriteValue(std::ostream& out, const CZxImage& image, int value);
