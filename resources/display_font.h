// The display's small sans font as pre-rasterised glyphs: 8-bit coverage bitmaps with their metrics.
#pragma once

// The types are the kit's, which draws with the font; this folder provides the glyphs.
#include "kit/embedded_resources.h"

// Liberation Sans (metric-compatible with Arial) at a character height of 9 pixels, normal weight,
// is what displayFont() gives.
