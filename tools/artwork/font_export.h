// Rasterises the display's small sans font into a C++ table for the editor's text drawing.
#pragma once

#include <string>

// Writes resources/display_font.cpp from the given TrueType file; false with a message on failure.
bool writeDisplayFont(const std::string& fontFile, const std::string& outFile);
