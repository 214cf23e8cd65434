// Editor snapshots: an organ without a host, the headless clock stepped like a host's idle calls.
#include "tools/snapshot/editor_snapshot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "editor/organ_editor.h"
#include "kit/headless/headless.h"
#include "vst/organ_plugin.h"

namespace {

intptr_t VST_CALL quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

// How often a host typically calls idle, and how long the start-up sequence lasts at most.
constexpr uint32_t kIdleStepMs = 50;
constexpr int kMaxIdleCalls = 400;

}  // namespace

bool renderEditorSnapshot(PixelSurface& pixels, std::string& error, const SnapshotSetup& setup) {
    auto plugin = std::make_unique<OrganPlugin>(&quietHost);
    AEffect* effect = plugin->getAeffect();
    if (setup) setup(effect);
    if (!plugin->getEditor()) {
        error = "the organ has no editor";
        return false;
    }
    headless::setTicks(0);
    static int parentWindow;
    if (effect->dispatcher(effect, effEditOpen, 0, 0, &parentWindow, 0.0f) != 1) {
        error = "the editor did not open";
        return false;
    }
    auto* editor = plugin->getOrganEditor();
    for (int i = 0; i < kMaxIdleCalls && editor->isBooting(); ++i) {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        headless::advanceTicks(kIdleStepMs);
    }
    // One idle more puts out the lamps that the start-up sequence lit.
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    const PixelSurface* screen = headless::screen();
    if (editor->isBooting() || !screen) {
        error = "the start-up sequence did not end";
        return false;
    }
    pixels = *screen;
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    return true;
}

// libpng reports errors by longjmp back here; nothing that changes after setjmp lives in a register.
static bool encodePng(FILE* file, const PixelSurface& pixels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(std::size_t(pixels.width()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < pixels.height(); ++y) {
        const uint32_t* source = pixels.row(y);
        for (int32_t x = 0; x < pixels.width(); ++x) {
            row[std::size_t(x) * 3 + 0] = png_byte(source[x] >> 16);
            row[std::size_t(x) * 3 + 1] = png_byte(source[x] >> 8);
            row[std::size_t(x) * 3 + 2] = png_byte(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const PixelSurface& pixels, const std::string& path, std::string& error) {
    // Written under a temporary name and renamed, so a failure leaves nothing under `path`.
    const std::string partial = path + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    bool ok = file != nullptr && pixels.width() > 0 && encodePng(file, pixels);
    if (file && std::fclose(file) != 0) ok = false;
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(partial.c_str());
        error = "cannot write " + path;
    }
    return ok;
}

bool writeEditorSnapshot(const std::string& path, std::string& error, const SnapshotSetup& setup) {
    PixelSurface pixels;
    return renderEditorSnapshot(pixels, error, setup) && writePng(pixels, path, error);
}
