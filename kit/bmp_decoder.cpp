// BMP parsing with every offset and size checked against the data, so a damaged file loads as nothing.
#include "kit/bmp_decoder.h"

namespace {

// Checks the header fields, then the pixel range, and only then sizes the surface and copies the
// rows, so a rejected file leaves it empty. Numbers are put together byte by byte, lowest first,
// which works at any alignment and on any processor byte order.
uint32_t u16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

bool decodeBmp(const uint8_t* bytes, std::size_t size, PixelSurface& into) {
    into.resize(0, 0);
    if (!bytes || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t dataOffset = u32(bytes + 10);
    const uint32_t headerSize = u32(bytes + 14);
    if (headerSize < 40) return false;
    const int32_t width = int32_t(u32(bytes + 18));
    const int32_t rawHeight = int32_t(u32(bytes + 22));
    const uint32_t bitsPerPixel = u16(bytes + 28);
    const uint32_t compression = u32(bytes + 30);
    // BI_RGB, or BI_BITFIELDS with the usual masks for 32 bits.
    if (compression != 0 && !(compression == 3 && bitsPerPixel == 32)) return false;
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // Bounding the height here also makes the negation below safe from overflow.
    if (width <= 0 || width > 16384 || rawHeight == 0 || rawHeight < -16384 || rawHeight > 16384)
        return false;
    const bool bottomUp = rawHeight > 0;
    const int32_t height = bottomUp ? rawHeight : -rawHeight;
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (9 + 3) & ~3
    // gives 12.
    const std::size_t stride = (std::size_t(width) * bytesPerPixel + 3) & ~std::size_t(3);
    // The offset is tested first because the unsigned subtraction would otherwise wrap to a huge
    // size.
    if (dataOffset > size || stride * std::size_t(height) > size - dataOffset) return false;

    into.resize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first: with height 10, y = 0 reads
        // stored row 9.
        const uint8_t* src = bytes + dataOffset + stride * std::size_t(bottomUp ? height - 1 - y : y);
        uint32_t* dst = into.row(y);
        for (int32_t x = 0; x < width; ++x, src += bytesPerPixel)
            dst[x] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
    }
    return true;
}
