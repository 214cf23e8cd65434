// Bitmap loading from the copies compiled into the binary (the back ends without resource files).
#pragma once

#include <cstdint>

#include "kit/pixel_surface.h"

bool loadEmbeddedBitmap(int32_t id, PixelSurface& into);
