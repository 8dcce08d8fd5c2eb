// Writes the benchmark's pictures into a folder: pictures with noise and
// gradients, so that they do not compress to nothing.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::uint32_t g_seed = 12345;

std::uint8_t Noise()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(g_seed >> 24);
}

bool Write(const std::string& path, int width, int height, int colourType, int channels,
           std::uint8_t (*sample)(int x, int y, int c))
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 256; ++i)
            palette[static_cast<std::size_t>(i)] =
                png_color{static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
        png_set_PLTE(png, info, palette.data(), 256);
    }
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[static_cast<std::size_t>(x) * channels + c] = sample(x, y, c);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Gradients with a little noise on top, and alpha in bands.
std::uint8_t Rgba(int x, int y, int c)
{
    if (c == 3)
        return static_cast<std::uint8_t>(((x / 64 + y / 64) % 3) * 120 + (Noise() & 15));
    const int gradient = c == 0 ? x : c == 1 ? y : x + y;
    return static_cast<std::uint8_t>((gradient >> 4) + (Noise() & 63));
}

std::uint8_t Grey(int x, int y, int)
{
    return static_cast<std::uint8_t>(((x ^ y) >> 5) + (Noise() & 31));
}

std::uint8_t Index(int x, int y, int)
{
    return static_cast<std::uint8_t>((x >> 4) + (y >> 4) + (Noise() & 7));
}

std::uint8_t Sprite(int x, int y, int c)
{
    const bool on = ((x - 8) * (x - 8) + (y - 8) * (y - 8)) < 40;
    return c == 3 ? (on ? 255 : 0) : static_cast<std::uint8_t>(on ? 255 - x * 8 : 0);
}

// A sheet of 16 by 16 sprites: the sprite of Sprite() in every cell, its
// colours varied a little from cell to cell.
std::uint8_t Sheet(int x, int y, int c)
{
    const std::uint8_t base = Sprite(x % 16, y % 16, c);
    return c == 3 ? base : static_cast<std::uint8_t>(base ^ ((x / 16 + y / 16) & 0x1F));
}

// A title screen: rings and bars in a few colours on black, as a loading
// screen has them (long runs of one byte, repeated shapes).
std::uint8_t Title(int x, int y, int c)
{
    const int dx = x % 64 - 32;
    const int dy = y % 64 - 32;
    const int r2 = dx * dx + dy * dy;
    const bool ring = r2 > 100 + (x / 64) * 40 && r2 < 400 + (y / 64) * 60;
    const bool bar = y > 168 && (x / 4 + y / 4) % 3 == 0;
    if (!ring && !bar)
        return 0;
    return static_cast<std::uint8_t>(c == 0 ? 200 : c == 1 ? (ring ? 220 : 40) : 90 + (x & 31));
}

// A photo's worth of colour: broad soft shapes in every hue, fine detail and
// grain on top, so that cells hold many colours and dithering has work to do.
// The shapes are scaled to a picture kSize wide.
template <int kSize>
std::uint8_t Photo(int x, int y, int c)
{
    const double u = 6.2832 * x / kSize;
    const double v = 6.2832 * y / kSize;
    const double phase = 2.1 * c;
    const double broad = std::sin(1.3 * u + phase) * std::cos(0.9 * v - phase) + 0.5 * std::sin(2.7 * (u + v) + phase);
    const double fine = 0.25 * std::sin(41.0 * u + 3.0 * std::sin(17.0 * v) + phase);
    const int value = static_cast<int>(128 + 80 * broad + 40 * fine) + (Noise() & 15) - 8;
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// 48 KiB of sprite data with masks: 16 by 16 sprites of many shapes (rings,
// diamonds, bars of several sizes), one per cell, on transparent ground.
std::uint8_t Sprites(int x, int y, int c)
{
    const int cell = (y / 16) * 16 + x / 16;
    const int dx = x % 16 - 8;
    const int dy = y % 16 - 8;
    const int size = 3 + cell % 5;
    bool on;
    switch (cell / 5 % 4) {
    case 0:
        on = dx * dx + dy * dy < size * size;
        break;
    case 1:
        on = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < size + 1;
        break;
    case 2:
        on = (dy < 0 ? -dy : dy) < size / 2 + 1 && (dx < 0 ? -dx : dx) < 7;
        break;
    default:
        on = dx * dx + dy * dy < size * size && dx * dx + dy * dy > (size - 2) * (size - 2);
        break;
    }
    if (c == 3)
        return on ? 255 : 0;
    return static_cast<std::uint8_t>(on ? ((x + y + cell) % 3 == 0 ? 40 : 230) : 0);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = Write(dir + "/sprite16.png", 16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 4, Sprite) &&
                    Write(dir + "/screen256x192.png", 256, 192, PNG_COLOR_TYPE_RGB, 3, Rgba) &&
                    Write(dir + "/rgba4096.png", 4096, 4096, PNG_COLOR_TYPE_RGB_ALPHA, 4, Rgba) &&
                    Write(dir + "/grey8192.png", 8192, 8192, PNG_COLOR_TYPE_GRAY, 1, Grey) &&
                    Write(dir + "/palette4096.png", 4096, 4096, PNG_COLOR_TYPE_PALETTE, 1, Index) &&
                    Write(dir + "/sheet256.png", 256, 256, PNG_COLOR_TYPE_RGB_ALPHA, 4, Sheet) &&
                    Write(dir + "/title256x192.png", 256, 192, PNG_COLOR_TYPE_RGB, 3, Title) &&
                    Write(dir + "/sprites256x768.png", 256, 768, PNG_COLOR_TYPE_RGB_ALPHA, 4, Sprites) &&
                    Write(dir + "/photo4096.png", 4096, 4096, PNG_COLOR_TYPE_RGB, 3, Photo<4096>) &&
                    Write(dir + "/photo256x192.png", 256, 192, PNG_COLOR_TYPE_RGB, 3, Photo<256>);
    return ok ? 0 : 1;
}
