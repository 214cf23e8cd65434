// The editor panel drawn through the headless back end, as it looks once the start-up has run.
#pragma once

#include <functional>
#include <string>

#include "kit/pixel_surface.h"
#include "vst/aeffect.h"

// Sets the fresh organ up before its editor opens, through its AEffect record as a host would
// (a program, parameter values); empty leaves the factory state.
using SnapshotSetup = std::function<void(AEffect*)>;

// Builds an organ, opens its editor on the headless back end, runs the start-up sequence to its
// end on the headless clock and copies the window's pixels. False, with `error` set, on failure.
bool renderEditorSnapshot(PixelSurface& pixels, std::string& error, const SnapshotSetup& setup = nullptr);

// The same panel written to `path` as an 8-bit RGB PNG. Nothing is left under `path` on failure.
bool writeEditorSnapshot(const std::string& path, std::string& error, const SnapshotSetup& setup = nullptr);

// Writes any pixel surface as an 8-bit RGB PNG the same way.
bool writePng(const PixelSurface& pixels, const std::string& path, std::string& error);
