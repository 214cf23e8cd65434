// The editor's bitmaps compiled into the binary, looked up by resource identifier, and the display font.
#pragma once

// Declared by the kit, which loads the bitmaps; this folder provides them.
#include "kit/embedded_resources.h"
