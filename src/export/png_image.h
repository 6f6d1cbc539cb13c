#pragma once
// A picture as PNG bytes: 8-bit RGB, each row filtered by its left
// neighbour (smooth shading compresses well so), deflated by zlib.

#include <cstdint>
#include <string>
#include <vector>

namespace quarrion {

// The PNG file of width x height pixels given as 0xAARRGGBB values row by
// row (alpha is dropped). Raises AppError when the picture is empty or its
// pixels are fewer than its size.
std::string encodePng(const std::vector<std::uint32_t>& pixels, int width, int height);

}  // namespace quarrion
