// The built-in demo song: a short piece that shows what the organ does.
#pragma once

#include "tools/render/song.h"

Song demoSong(double sampleRate);
