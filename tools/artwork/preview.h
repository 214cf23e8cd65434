// Debug previews: the panel with its controls drawn over it the way the editor draws them.
#pragma once

#include <string>

#include "artwork.h"

struct PreviewImages {
    const TextRenderer& text;
    const Canvas& background;
    const Canvas& knob;
    const Canvas& digits;
    const Canvas* drawbars[3];  // brown, white, black
    const Canvas& lamp;
    const Canvas& smallButton;
    const Canvas& sectionSwitch;
    const Canvas& speedSwitch;
    const Canvas& caption;
};

// overlay: outline every control rectangle, to check the printing against the layout.
Canvas composePreview(const PreviewImages& images, LowerPanel lower, bool overlay);
