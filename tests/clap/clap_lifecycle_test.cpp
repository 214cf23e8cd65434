// The plug-in's life as CLAP hosts lead it, and bad calls and input answered as the organ's
// bad-input rules say: never a crash, never lasting silence or NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "params/parameter_ids.h"
#include "tests/clap/clap_test_host.h"

namespace {

// Takes an instance through activation, playing, reset, stop and restart, then feeds it bad
// buffers, events and audio. Results are judged by the largest absolute sample of both channels,
// where a NaN or infinite sample makes the whole peak infinite. A peak above zero therefore means
// the block was not silent, while isfinite is the check that rules out broken samples. Activation
// comes before startProcessing, and deactivation before the next rate.
float peak(const ClapBlock& block) {
    float largest = 0.0f;
    for (const std::vector<float>* channel : {&block.left, &block.right})
        for (float s : *channel) {
            // Needed before std::max, which would drop a NaN: the comparison with it is false, so
            // the earlier maximum would be kept.
            if (!std::isfinite(s)) return std::numeric_limits<float>::infinity();
            largest = std::max(largest, std::fabs(s));
        }
    return largest;
}

const std::vector<ClapEvent> kChord = {ClapEvent::note(true, 0, 60, 1.0, 0), ClapEvent::note(true, 1, 48, 1.0, 0)};

}  // namespace

TEST(ClapLifecycle, ActivatesAtTheHostsRateAndAgainAtAnother) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded());
    // 1e300 is positive and finite, so it is refused only if the rate also has an upper limit.
    for (double rate : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_FALSE(host.activate(rate, 1, 512)) << rate;
    for (double rate : {48000.0, 96000.0, 22050.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(host.activate(rate, 32, 256));
        EXPECT_FALSE(host.activate(rate, 32, 256)) << "already active";
        ASSERT_TRUE(host.startProcessing());
        // The length is set in seconds so that every rate gets the same time before the chord:
        // 76800 frames at 48000, 35280 at 22050.
        host.render(static_cast<uint32_t>(rate * 1.6));
        EXPECT_GT(peak(host.process(256, kChord)), 0.0f);
        EXPECT_GT(peak(host.render(4096)), 0.0f);
        host.deactivate();
    }
}

TEST(ClapLifecycle, ResetKeepsTheValuesAndPlaysOn) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded());
    host.endWarmUp();
    host.process(512, {ClapEvent::paramValue(kDrive, 0.3, 0)});
    host.reset();
    // Rounding 0.3 to a float moves it by about 1.2e-8, which the tolerance lets through.
    EXPECT_NEAR(host.paramValue(kDrive), 0.3, 1e-7);
    EXPECT_GT(peak(host.process(512, kChord)), 0.0f);
    // Stopped and started again, it goes on where it was.
    host.stopProcessing();
    ASSERT_TRUE(host.startProcessing());
    // No note is sent after the restart, so the sound has to come from what was playing before the
    // stop.
    EXPECT_GT(peak(host.render(512)), 0.0f);
}

TEST(ClapLifecycle, BadBuffersAndEventsNeitherCrashNorSilenceForGood) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded());
    host.endWarmUp();
    const clap_plugin* plugin = host.instance();
    EXPECT_EQ(plugin->process(plugin, nullptr), kClapProcessError);
    // No output buffers, a one-channel output, no event lists at all.
    clap_process call{};
    call.frames_count = 64;
    EXPECT_EQ(plugin->process(plugin, &call), kClapProcessError);
    float mono[64];
    float* channels[1] = {mono};
    clap_audio_buffer narrow{};
    narrow.data32 = channels;
    narrow.channel_count = 1;
    call.audio_outputs = &narrow;
    call.audio_outputs_count = 1;
    EXPECT_EQ(plugin->process(plugin, &call), kClapProcessError);

    // Events of other spaces, of unknown types, cut short, out of range, NaN.
    clap_event_header foreign = {sizeof(clap_event_note), 0, 7, kClapEventNoteOn, 0};
    clap_event_header unknown = {16, 0, 0, 999, 0};
    // The type says note on, but the size covers just the 16 bytes of the header, so reading a key
    // or velocity would run past the event.
    clap_event_header shortNote = {16, 0, 0, kClapEventNoteOn, 0};
    // Kept in time order, as CLAP requires. The master volume cases are picked out below by their
    // places 7 to 9, so an entry added before them shifts those indices.
    std::vector<ClapEvent> bad = {
        ClapEvent::raw(&foreign, sizeof(foreign)),
        ClapEvent::raw(&unknown, sizeof(unknown)),
        ClapEvent::raw(&shortNote, sizeof(shortNote)),
        ClapEvent::note(true, 16, 60, 1.0, 0),
        ClapEvent::note(true, 0, 128, 1.0, 0),
        ClapEvent::note(true, -1, 60, 1.0, 0),
        ClapEvent::note(true, 0, 61, std::nan(""), 1),
        ClapEvent::paramValue(kVolumeMaster, std::nan(""), 2),
        ClapEvent::paramValue(kVolumeMaster, std::numeric_limits<double>::infinity(), 2),
        ClapEvent::paramValue(kVolumeMaster, -1e300, 2),
        ClapEvent::paramValue(70, 1.0, 3),
        ClapEvent::paramValue(66, 1e9, 4),
        ClapEvent::midi(0xf0, 0x7f, 0x7f, 5),
        ClapEvent::midi(0x90, 62, 100, 100000),
    };
    const double master = host.paramValue(kVolumeMaster);
    host.process(64, {bad[7], bad[8], bad[9]});
    EXPECT_EQ(host.paramValue(kVolumeMaster), master) << "values that are no number are ignored";
    const ClapBlock block = host.process(256, bad);
    EXPECT_EQ(host.lastStatus, kClapProcessContinue);
    EXPECT_TRUE(std::isfinite(peak(block)));
    // A finite value beyond the range is clamped rather than ignored: 1e9 becomes 31, the last
    // program.
    EXPECT_EQ(host.paramValue(66), 31.0);
    // Audio input that is NaN or infinite is taken as silence: the organ plays on.
    std::vector<float> poison(256, std::nanf(""));
    poison[3] = std::numeric_limits<float>::infinity();
    const ClapBlock poisoned = host.process(256, kChord, poison.data(), poison.data());
    EXPECT_TRUE(std::isfinite(peak(poisoned)));
    EXPECT_GT(peak(host.render(1024)), 0.0f);
}
