// Reads an uncompressed 24- or 32-bit Windows BMP held in memory into a pixel surface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/pixel_surface.h"

// False, with `into` left empty, for anything that is not such a bitmap or is cut short.
bool decodeBmp(const uint8_t* bytes, std::size_t size, PixelSurface& into);
