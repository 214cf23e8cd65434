// Writes a canvas as a 24-bit uncompressed Windows bitmap, the format the editor loads.
#include "bmp_writer.h"

#include <cstdio>
#include <vector>

namespace {

// The bytes are cut from the value, not from memory, so the order is low byte first on every
// machine: 0x4D2 is stored as D2 04.
void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<unsigned char>& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
unsigned char toByte(float v) {
    // The clamp has to come before the cast, because converting a float outside the byte's range
    // is undefined.
    const float r = std::floor(v + 0.5f);
    return (unsigned char)(r < 0 ? 0 : r > 255 ? 255 : r);
}

}  // namespace

bool writeBmp(const Canvas& canvas, const std::string& path, bool keepWhite) {
    // The format wants rows in multiples of four bytes: 22 pixels make 66 bytes, stored as 68.
    const unsigned rowBytes = (unsigned(canvas.width) * 3 + 3) & ~3u;
    const unsigned imageBytes = rowBytes * unsigned(canvas.height);
    std::vector<unsigned char> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // The pixels follow 14 bytes of file header and 40 of info header.
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, unsigned(canvas.width));
    put32(out, unsigned(canvas.height));  // positive: rows stored bottom-up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // BI_RGB
    put32(out, imageBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = canvas.height - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb p = canvas.at(x, y);
            unsigned char r = toByte(p.r), g = toByte(p.g), b = toByte(p.b);
            // This tests the rounded bytes, so a channel of 254.6 counts as white too.
            if (!keepWhite && r == 255 && g == 255 && b == 255) r = g = b = 254;
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        for (unsigned pad = unsigned(canvas.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is called first so that the file is closed even after a short write; it also reports
    // buffered data that could not be written.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}
