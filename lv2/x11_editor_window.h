// The X11 window the editor opened inside the host's, which LV2 hands to the host as the UI's widget.
#pragma once

#include <cstdint>

// The newest child of `parent` (the root window for 0) at least of the editor's size, or 0.
uintptr_t editorWindowIn(uintptr_t parent, int32_t width, int32_t height);
