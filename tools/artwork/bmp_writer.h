// Writes a canvas as a 24-bit uncompressed Windows bitmap, the format the editor loads.
#pragma once

#include <string>

#include "canvas.h"

// keepWhite: the picture is drawn with white as its transparent colour, so pure white stays;
// otherwise pure white is nudged to 254 so that no stray pixel ever turns transparent.
bool writeBmp(const Canvas& canvas, const std::string& path, bool keepWhite);
