// The test host is only worth its results if it drives other people's plug-ins correctly too: it
// loads real Linux VST 2.4 plug-ins from Debian's dpf-plugins-vst package and reads their names,
// parameters and audio as a DAW would. A host sharing a wrong record layout with our plug-in
// would pass our own tests and fail here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/host/test_host.h"

namespace {

const std::string kVstFolder = "/usr/lib/vst/";

// Loads one of the packaged plug-ins or explains what is missing.
bool loadPackaged(TestHost& host, const std::string& file) {
    if (host.loaded()) return true;
    ADD_FAILURE() << kVstFolder << file << " did not load (" << host.error()
                  << "); scripts/install-deps.sh installs the dpf-plugins-vst package";
    return false;
}

void printIdentity(TestHost& host) {
    const AEffect* effect = host.effect();
    std::printf("  name \"%s\", vendor \"%s\", product \"%s\", id %d, %d in, %d out, %d parameters\n",
                host.text(effGetEffectName).c_str(), host.text(effGetVendorString).c_str(),
                host.text(effGetProductString).c_str(), effect->uniqueID, effect->numInputs,
                effect->numOutputs, effect->numParams);
    for (int i = 0; i < effect->numParams; ++i)
        std::printf("  parameter %d \"%s\" = %g, shown \"%s\" \"%s\"\n", i, host.parameterName(i).c_str(),
                    host.getParameter(i), host.parameterDisplay(i).c_str(), host.parameterLabel(i).c_str());
}

std::vector<float> sine(double hz, double rate, int frames, float amplitude) {
    std::vector<float> wave(frames);
    for (int i = 0; i < frames; ++i)
        wave[i] = amplitude * static_cast<float>(std::sin(2.0 * 3.141592653589793 * hz * i / rate));
    return wave;
}

double rms(const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(x.size() - from));
}

bool allFinite(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

TEST(ThirdPartyPlugins, AnEqualiserReadsCorrectlyAndPassesAudioAtItsDefaults) {
    TestHost host(kVstFolder + "3BandEQ-vst.so");
    if (!loadPackaged(host, "3BandEQ-vst.so")) return;
    std::printf("3BandEQ-vst.so through the test host:\n");
    printIdentity(host);

    const AEffect* effect = host.effect();
    EXPECT_EQ(host.text(effGetEffectName), "3 Band EQ");
    EXPECT_EQ(host.text(effGetVendorString), "DISTRHO");
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(host.programName(), "Default");
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_FALSE(effect->flags & effFlagsIsSynth);
    const char* names[] = {"Low", "Mid", "High", "Master", "Low-Mid Freq", "Mid-High Freq"};
    ASSERT_EQ(effect->numParams, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(host.parameterName(i), names[i]);
    EXPECT_EQ(host.parameterLabel(0), "dB");
    EXPECT_EQ(host.parameterLabel(4), "Hz");
    // Gains at 0 dB sit in the middle of their range.
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);
    EXPECT_EQ(std::stof(host.parameterDisplay(0)), 0.0f);
    EXPECT_EQ(std::stof(host.parameterDisplay(4)), 220.0f);

    // At 0 dB everywhere the three bands add up to the input again.
    host.resume();
    const int frames = 44100;
    const std::vector<float> low = sine(100.0, 44100.0, frames, 0.5f);
    const std::vector<float> high = sine(5000.0, 44100.0, frames, 0.25f);
    Block out = host.render(frames, low.data(), high.data());
    ASSERT_TRUE(allFinite(out.left) && allFinite(out.right));
    std::printf("  at 0 dB: 100 Hz in %.4f rms, out %.4f; 5 kHz in %.4f rms, out %.4f\n", rms(low, 4410),
                rms(out.left, 4410), rms(high, 4410), rms(out.right, 4410));
    EXPECT_NEAR(rms(out.left, 4410), rms(low, 4410), 0.01 * rms(low, 4410));
    EXPECT_NEAR(rms(out.right, 4410), rms(high, 4410), 0.01 * rms(high, 4410));

    // The low band at its minimum lowers the 100 Hz tone (the band's edge lies at 220 Hz, so
    // not by the full 24 dB) and leaves the 5 kHz one as it was.
    host.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.0f);
    EXPECT_EQ(std::stof(host.parameterDisplay(0)), -24.0f);
    out = host.render(frames, low.data(), high.data());
    ASSERT_TRUE(allFinite(out.left) && allFinite(out.right));
    std::printf("  low band at \"%s\" dB: 100 Hz out %.4f rms, 5 kHz out %.4f rms\n",
                host.parameterDisplay(0).c_str(), rms(out.left, 4410), rms(out.right, 4410));
    EXPECT_LT(rms(out.left, 4410), 0.6 * rms(low, 4410));
    EXPECT_NEAR(rms(out.right, 4410), rms(high, 4410), 0.02 * rms(high, 4410));

    // The master gain at its minimum, -24 dB, scales everything by 10^(-24/20).
    host.setParameter(0, 0.5f);
    host.setParameter(3, 0.0f);
    EXPECT_EQ(std::stof(host.parameterDisplay(3)), -24.0f);
    out = host.render(frames, low.data(), high.data());
    const double gain = std::pow(10.0, -24.0 / 20.0);
    std::printf("  master at \"%s\" dB: 100 Hz out %.4f rms, 5 kHz out %.4f rms\n",
                host.parameterDisplay(3).c_str(), rms(out.left, 4410), rms(out.right, 4410));
    EXPECT_NEAR(rms(out.left, 4410), gain * rms(low, 4410), 0.02 * gain * rms(low, 4410));
    EXPECT_NEAR(rms(out.right, 4410), gain * rms(high, 4410), 0.02 * gain * rms(high, 4410));
}

TEST(ThirdPartyPlugins, AnInstrumentReadsCorrectlyAndSoundsANote) {
    TestHost host(kVstFolder + "Kars-vst.so");
    if (!loadPackaged(host, "Kars-vst.so")) return;
    std::printf("Kars-vst.so through the test host:\n");
    printIdentity(host);

    const AEffect* effect = host.effect();
    EXPECT_EQ(host.text(effGetEffectName), "Kars");
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 1);
    EXPECT_TRUE(effect->flags & effFlagsIsSynth);
    // The same identifier that Ardour's scanner reads from it.
    EXPECT_EQ(effect->uniqueID, 1145795187);
    ASSERT_EQ(effect->numParams, 3);
    EXPECT_EQ(host.parameterName(0), "Sustain");
    EXPECT_EQ(host.parameterName(1), "Release");
    EXPECT_EQ(host.parameterName(2), "Volume");
    EXPECT_EQ(std::stof(host.parameterDisplay(2)), 75.0f);
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);

    host.resume();
    const Block before = host.render(2048);
    EXPECT_EQ(rms(before.left, 0), 0.0) << "silent without a note";
    host.noteOn(1, 69, 0, 127);
    const Block note = host.render(8192);
    ASSERT_TRUE(allFinite(note.left));
    const float peak = *std::max_element(note.left.begin(), note.left.end(),
                                         [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    // A plucked A4: the string's period is the lag of the strongest self-similarity.
    int period = 0;
    double best = 0.0;
    for (int lag = 40; lag <= 400; ++lag) {
        double sum = 0.0;
        for (int i = 2000; i < 6000; ++i) sum += double(note.left[i]) * note.left[i + lag];
        if (sum > best) {
            best = sum;
            period = lag;
        }
    }
    const double hz = period > 0 ? 44100.0 / period : 0.0;
    std::printf("  note 69: rms %.4f, peak %.4f, period %d samples = %.1f Hz\n", rms(note.left, 0),
                std::fabs(peak), period, hz);
    EXPECT_GT(rms(note.left, 0), 1e-3);
    EXPECT_LT(std::fabs(peak), 2.0f);
    EXPECT_NEAR(hz, 440.0, 15.0);
}
