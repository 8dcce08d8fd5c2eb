// libFuzzer target: arbitrary bytes as a PNG file, through the loader, the
// raster, the converter and the writer (output to memory). The last byte also
// picks the conversion settings, the byte before it whether the colours are
// read (and the -paper= choice). Any exception outside the conversion's own
// family, and any sanitizer report, is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>

#include "common/Exceptions.h"
#include "input/PngImage.h"
#include "input/RGBAImage.h"
#include "zx/ZxColour.h"
#include "zx/ZxImage.h"

namespace {

// Pictures beyond this many pixels only cost the fuzzer time and memory.
const std::uint64_t kMaxPixels = 1u << 20;

bool TooLarge(const std::uint8_t* data, std::size_t size)
{
    if (size < 24)
        return false;
    const std::uint64_t width = (std::uint64_t{data[16]} << 24) | (data[17] << 16) | (data[18] << 8) | data[19];
    const std::uint64_t height = (std::uint64_t{data[20]} << 24) | (data[21] << 16) | (data[22] << 8) | data[23];
    return width * height > kMaxPixels;
}

void Convert(const std::string& path, std::uint8_t settings, std::uint8_t colour)
{
    const bool colours = colour & 1;
    CPngImage png(path);
    if (colours)
        png.SetMissingAlpha(255);
    png.ReadImage();
    const int width = png.GetWidth();
    const int height = png.GetHeight();
    CRGBAImage region(width, height);
    region.CopyFrom(png, (settings & 0x40) ? -3 : 0, (settings & 0x80) ? 5 : 0);
    png.Close();

    CZxImage zx(width, height);
    zx.m_maskFormat = static_cast<EZxMaskFormat>(settings % 6);
    zx.m_invertImage = settings & 0x08;
    zx.m_invertMask = settings & 0x10;
    zx.m_useMaskColour = settings & 0x20;
    zx.m_maskColour[0] = zx.m_maskColour[1] = zx.m_maskColour[2] = static_cast<std::uint8_t>(settings & 0xF0);
    if (colours)
        CZxColour((colour >> 1) % 9 - 1).Convert(zx, region);
    else
        zx.Convert(region);
    zx.m_textOutput = settings & 0x01;
    zx.m_rightToLeft = settings & 0x02;
    zx.m_zigZag = settings & 0x04;
    zx.m_upsideDown = settings & 0x80;
    zx.SetLeadText("\\tdb");
    zx.SetHexOutput(settings & 0x10, "$");
    std::ostringstream out;
    out << zx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (TooLarge(data, size))
        return 0;
    const int fd = memfd_create("bitloom-fuzz", 0);
    if (fd < 0)
        return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        Convert(path, size > 0 ? data[size - 1] : 0, size > 1 ? data[size - 2] : 0);
    } catch (const CFileException&) {
    } catch (const CPngImage::CPngFileException&) {
    } catch (const CPngImage::CPngLibException&) {
    } catch (const CRGBAImage::CExBadSize&) {
    } catch (const CZxImage::CExUnknownMask&) {
    } catch (const std::bad_alloc&) {
    }
    close(fd);
    return 0;
}
