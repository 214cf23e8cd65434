// twx9-artwork: draws the editor's bitmaps and the display font into the resources folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "artwork.h"
#include "bmp_writer.h"
#include "font_export.h"
#include "preview.h"
#include "text_renderer.h"

namespace {

// Builds the path from the id, so 135 in "res" becomes "res/135.bmp". A failed write is reported
// on stderr and returned as false rather than ending the run, which leaves the caller free to go
// on with the other files.
bool save(const Canvas& canvas, const std::string& dir, int id, bool transparentWhite) {
    const std::string path = dir + "/" + std::to_string(id) + ".bmp";
    if (writeBmp(canvas, path, transparentWhite)) return true;
    std::fprintf(stderr, "twx9-artwork: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string fontDir, outDir, previewDir;
    // Arguments are read in pairs. A last flag without a value is dropped, an unknown flag is
    // skipped with its value, and a repeated flag keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--fonts") == 0) fontDir = argv[i + 1];
        if (std::strcmp(argv[i], "--out") == 0) outDir = argv[i + 1];
        if (std::strcmp(argv[i], "--preview") == 0) previewDir = argv[i + 1];
    }
    // Exit status 2 means wrong usage; a failed font load or write gives 1.
    if (fontDir.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: twx9-artwork --fonts FONT_DIR --out RESOURCES_DIR [--preview DEBUG_DIR]\n");
        return 2;
    }
    TextRenderer text;
    if (!text.load(fontDir)) return 1;

    const Canvas knob = drawKnobStrip();
    const Canvas speedSwitch = drawSpeedSwitch();
    const Canvas lamp = drawLamp();
    const Canvas smallButton = drawSmallButton();
    const Canvas digits = drawDigitGlyphs();
    const Canvas sectionSwitch = drawSectionSwitch();
    const Canvas caption = drawLevelCaption(text);
    // The controls are drawn before the panels because drawPanel pastes them in. The list is
    // positional and holds only Canvas values, so two swapped entries would still compile.
    const ControlImages images{lamp, smallButton, sectionSwitch, speedSwitch, caption};

    const Canvas brown = drawDrawbarStrip(text, DrawbarColour::Brown);
    const Canvas white = drawDrawbarStrip(text, DrawbarColour::White);
    const Canvas black = drawDrawbarStrip(text, DrawbarColour::Black);
    const Canvas effectsPanel = drawPanel(text, images, LowerPanel::Effects);
    const Canvas voicePanel = drawPanel(text, images, LowerPanel::Voice);

    bool ok = true;
    // Using &= instead of && makes each save run even after an earlier one failed, so one run
    // names all the bitmaps that could not be written.
    ok &= save(knob, outDir, 135, true);
    ok &= save(speedSwitch, outDir, 136, false);
    ok &= save(brown, outDir, 137, false);
    ok &= save(white, outDir, 138, false);
    ok &= save(drawInsideView(text), outDir, 139, false);
    ok &= save(lamp, outDir, 140, false);
    ok &= save(smallButton, outDir, 141, false);
    ok &= save(digits, outDir, 142, true);
    ok &= save(sectionSwitch, outDir, 143, false);
    ok &= save(black, outDir, 144, false);
    ok &= save(effectsPanel, outDir, 146, false);
    ok &= save(voicePanel, outDir, 147, false);
    ok &= save(caption, outDir, 148, false);
    if (!previewDir.empty()) {
        // Not resources: the panel as the editor would show it, with and without the control outlines.
        for (int panel = 0; panel < 2; ++panel) {
            const LowerPanel lower = panel == 0 ? LowerPanel::Effects : LowerPanel::Voice;
            const PreviewImages p{text, panel == 0 ? effectsPanel : voicePanel, knob, digits, {&brown, &white, &black}, lamp,
                                  smallButton, sectionSwitch, speedSwitch, caption};
            const std::string name = panel == 0 ? "fx" : "voice";
            // These calls go to writeBmp directly, so a failure here skips the message from save
            // but still changes the exit status.
            ok &= writeBmp(composePreview(p, lower, false), previewDir + "/preview-" + name + ".bmp", true);
            ok &= writeBmp(composePreview(p, lower, true), previewDir + "/overlay-" + name + ".bmp", true);
        }
    }
    // The generated font source goes beside the bitmaps and counts towards the same result.
    ok &= writeDisplayFont(fontDir + "/LiberationSans-Regular.ttf", outDir + "/display_font.cpp");
    return ok ? 0 : 1;
}
