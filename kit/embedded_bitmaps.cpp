// The embedded .bmp bytes, decoded.
#include "kit/embedded_bitmaps.h"

#include "kit/bmp_decoder.h"
#include "kit/embedded_resources.h"

// Looks up the file bytes and decodes them; an unknown identifier and a failed decode both leave
// an empty surface.
bool loadEmbeddedBitmap(int32_t id, PixelSurface& into) {
    const ResourceData data = findBitmapResource(id);
    if (data.size == 0 || !decodeBmp(data.bytes, data.size, into)) {
        into.resize(0, 0);
        return false;
    }
    return true;
}
