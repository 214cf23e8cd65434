// The editor's bitmaps compiled into the binary, looked up by resource identifier, and the display font.
#pragma once

#include <cstddef>

#include "resources/display_font.h"

struct ResourceData {
    const unsigned char* bytes;  // the whole .bmp file, header included
    size_t size;                 // 0 for an unknown identifier
};

// Identifiers 135 to 144 and 146 to 148; any other gives {nullptr, 0}. In a build without the
// embedded copies (Windows loads the same files from the module's BITMAP resources) every lookup
// gives {nullptr, 0}.
ResourceData findBitmapResource(int id);

// Whether this build carries the bitmaps itself.
bool bitmapResourcesEmbedded();
