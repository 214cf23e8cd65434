// Bitmap loading through the back end and region copies into drawing contexts.
#include "kit/bitmap.h"

#include <atomic>

#include "kit/draw_context.h"
#include "kit/platform.h"

namespace {
// Each bitmap loads its pixels once, on construction, and every draw copies from them. The counter
// follows objects, not references, and is atomic, while each bitmap's own reference count is a
// plain integer.
std::atomic<int32_t> liveBitmaps{0};
}

CBitmap::CBitmap(int32_t resourceId) : resourceId(resourceId) {
    kitPlatform::loadBitmap(resourceId, pixels);
    ++liveBitmaps;
}

CBitmap::~CBitmap() { --liveBitmaps; }

void CBitmap::forget() {
    // This may destroy the object, so nothing after it may touch a member.
    if (--references <= 0) delete this;
}

void CBitmap::draw(CDrawContext* context, const CRect& destination, const CPoint& offset) {
    if (context) context->drawPixels(pixels, destination, offset, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& destination, const CPoint& offset) {
    if (context) context->drawPixels(pixels, destination, offset, true);
}

int32_t CBitmap::liveCount() { return liveBitmaps.load(); }
