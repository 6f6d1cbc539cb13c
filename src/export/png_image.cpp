/*
 * Encodes pixels as a PNG held in memory: the rows are filtered into one raw buffer, that is
 * compressed whole, and the result goes out as a single IDAT chunk between IHDR and IEND. Raw and
 * packed data exist side by side, so memory use grows with the picture.
 */
#include "export/png_image.h"

#include "platform/errors.h"

#include <zlib.h>

namespace quarrion {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// The length counts the data alone, while the checksum covers type and data, hence start is taken
// after the length. type must have four characters.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    appendBigEndian(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::string encodePng(const std::vector<std::uint32_t>& pixels, int width, int height) {
    // Widened before multiplying so the product cannot overflow int; surplus pixels are ignored.
    if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height))
        throw AppError(kErrGeneric, "A picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                         " pixels cannot be written.");
    // Filter type 1 (Sub): each byte less the same channel of the pixel to its left.
    std::string raw;
    // One filter byte per row and three bytes per pixel: 2 x 2 pixels take 14.
    raw.reserve((std::size_t(width) * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw += '\1';
        // Reset for each row, so the first pixel is stored unchanged. Differences wrap modulo 256:
        // 0x10 after 0x12 is stored as 0xfe.
        std::uint32_t left = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            for (int shift = 16; shift >= 0; shift -= 8)
                raw += static_cast<char>(((p >> shift) - (left >> shift)) & 0xff);
            left = p;
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw AppError(kErrGeneric, "The picture could not be compressed.");
    // compress2 replaced the capacity in packedSize with the bytes used; the unused tail must go.
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace quarrion
