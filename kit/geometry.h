// Points, rectangles, colours and mouse-button bits: the small value types every kit call takes.
#pragma once

#include <algorithm>
#include <cstdint>

struct CPoint {
    int32_t h = 0, v = 0;  // horizontal and vertical position in pixels
    CPoint() = default;
    CPoint(int32_t h, int32_t v) : h(h), v(v) {}
};

// left and top are inside, right and bottom one past the last pixel, as in frame coordinates.
struct CRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool pointInside(const CPoint& p) const {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    // Corners swapped where a caller gave them in the wrong order.
    CRect normalized() const {
        return CRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                     std::max(top, bottom));
    }
    CRect intersected(const CRect& o) const {
        return CRect(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                     std::min(bottom, o.bottom));
    }
    CRect united(const CRect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return CRect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                     std::max(bottom, o.bottom));
    }
    CRect offset(int32_t dh, int32_t dv) const {
        return CRect(left + dh, top + dv, right + dh, bottom + dv);
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct CColor {
    uint8_t red = 0, green = 0, blue = 0;
    // The pixel word of the kit's buffers: 0x00RRGGBB.
    uint32_t pixel() const { return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue; }
};

constexpr uint32_t kWhitePixel = 0x00ffffff;

// Mouse buttons and modifier keys as one bit set, the way the controls read them.
enum MouseButton : int32_t {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
};
constexpr int32_t kModifierKeys = kShift | kControl | kAlt;
