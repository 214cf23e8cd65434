// The fixed session, and its playing through the VST and the CLAP test hosts.
#include "tests/clap/clap_session.h"

#include <algorithm>

#include "params/parameter_ids.h"
#include "tests/clap/clap_test_host.h"
#include "tests/host/test_host.h"
#include "tests/host/test_input.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 512;

uint8_t status(uint8_t kind, int channel) { return static_cast<uint8_t>(kind | (channel - 1)); }

int32_t framesOf(double seconds) { return static_cast<int32_t>(seconds * kRate); }

void append(std::vector<float>& interleaved, const std::vector<float>& left, const std::vector<float>& right) {
    for (std::size_t i = 0; i < left.size(); ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
}

// CLAP's note for a note on or off of the MIDI dialect (a note on at velocity 0 is an off).
bool isNote(const SessionMidi& m) { return (m.status & 0xe0) == 0x80; }

ClapEvent clapEventOf(const SessionMidi& m, NoteDialect dialect) {
    const uint32_t time = static_cast<uint32_t>(m.offset);
    if (dialect == NoteDialect::Midi || !isNote(m)) return ClapEvent::midi(m.status, m.data1, m.data2, time);
    const bool on = (m.status & 0xf0) == 0x90 && m.data2 > 0;
    return ClapEvent::note(on, static_cast<int16_t>(m.status & 0x0f), m.data1, on ? m.data2 / 127.0 : 0.0, time);
}

const std::vector<std::pair<int32_t, float>> kEffectsOn = {
    {kUpperVibratoOn, 1.0f}, {kLowerVibratoOn, 1.0f}, {kValveOn, 1.0f},  {kDrive, 0.6f},
    {kValveMix, 0.8f},       {kSpeakersOn, 1.0f},     {kComplexOn, 1.0f},
};

}  // namespace

std::vector<SessionStep> organSession() {
    std::vector<SessionStep> session;
    // A chord on the upper manual, a note on the lower, one on the pedal.
    session.push_back({kEffectsOn,
                       {{status(0x90, 1), 60, 100, 10},
                        {status(0x90, 1), 64, 100, 10},
                        {status(0x90, 1), 67, 90, 11},
                        {status(0x90, 2), 48, 80, 100},
                        {status(0x90, 3), 36, 127, 200}},
                       0.5});
    // Speaker to fast, a drawbar pulled, the bender up, the lower manual quieter.
    session.push_back({{},
                       {{status(0xb0, 1), 1, 127, 0},
                        {status(0xb0, 1), 75, 127, 64},
                        {status(0xb0, 1), 80, 40, 65},
                        {status(0xe0, 1), 0, 100, 128},
                        {status(0xb0, 2), 3, 60, 300}},
                       0.5});
    // Sustain held through the release of the chord, a new note, master volume down; the
    // percussion and a drawbar changed by the host.
    session.push_back({{{kUpperPercussionOn, 1.0f}, {kUpperDrawbar4, 0.3f}},
                       {{status(0xb0, 1), 64, 127, 0},
                        {status(0x80, 1), 60, 0, 5},
                        {status(0x90, 1), 64, 0, 6},
                        {status(0x90, 1), 72, 100, 40},
                        {status(0xe0, 1), 0, 64, 41},
                        {status(0xb0, 1), 7, 100, 400}},
                       0.5});
    // A program change, the effects on again, the speaker slowed, new notes on every manual.
    session.push_back({{}, {{status(0xc0, 1), 5, 0, 0}, {status(0xb0, 1), 64, 0, 1}}, kBlock / kRate});
    std::vector<std::pair<int32_t, float>> again = kEffectsOn;
    again.push_back({kSpeed, 0.0f});
    session.push_back({again,
                       {{status(0x90, 1), 55, 100, 0},
                        {status(0x90, 1), 62, 100, 0},
                        {status(0x90, 2), 43, 100, 3},
                        {status(0x90, 3), 31, 100, 7}},
                       1.0});
    // The notes let go one by one, then all notes off; the speaker and the lines ring out.
    session.push_back({{}, {{status(0x80, 1), 55, 0, 17}, {status(0x80, 2), 43, 64, 300}}, 0.25});
    session.push_back({{}, {{status(0xb0, 1), 123, 0, 0}, {status(0xb0, 3), 123, 0, 0}}, 0.5});
    return session;
}

std::vector<float> playThroughVst(const std::string& path, const std::vector<SessionStep>& session) {
    TestHost::Options options;
    options.sampleRate = kRate;
    options.blockSize = kBlock;
    TestHost host(path, options);
    if (!host.loaded()) return {};
    host.endWarmUp();
    std::vector<float> out;
    int64_t played = 0;
    for (const SessionStep& step : session) {
        for (const auto& parameter : step.parameters) host.setParameter(parameter.first, parameter.second);
        std::vector<TestHost::Midi> midi;
        for (const SessionMidi& m : step.midi) midi.push_back({m.status, m.data1, m.data2, m.offset});
        if (!midi.empty()) host.sendMidi(midi);
        const int32_t frames = framesOf(step.seconds);
        std::vector<float> inLeft(frames), inRight(frames);
        fillTriangleInput(inLeft.data(), inRight.data(), frames, played);
        const Block block = host.render(frames, inLeft.data(), inRight.data());
        append(out, block.left, block.right);
        played += frames;
    }
    return out;
}

std::vector<float> playThroughClap(const std::string& path, const std::vector<SessionStep>& session,
                                   NoteDialect dialect) {
    ClapTestHost::Options options;
    options.sampleRate = kRate;
    options.maxFrames = kBlock;
    ClapTestHost host(path, options);
    if (!host.loaded()) return {};
    host.endWarmUp();
    std::vector<float> out;
    int64_t played = 0;
    for (const SessionStep& step : session) {
        // The values at the block's start, then the MIDI at its frames, in time order.
        std::vector<ClapEvent> events;
        for (const auto& parameter : step.parameters)
            events.push_back(ClapEvent::paramValue(static_cast<clap_id>(parameter.first), parameter.second, 0));
        std::vector<SessionMidi> midi = step.midi;
        std::stable_sort(midi.begin(), midi.end(),
                         [](const SessionMidi& a, const SessionMidi& b) { return a.offset < b.offset; });
        for (const SessionMidi& m : midi) events.push_back(clapEventOf(m, dialect));
        const int32_t frames = framesOf(step.seconds);
        std::vector<float> inLeft(frames), inRight(frames);
        fillTriangleInput(inLeft.data(), inRight.data(), frames, played);
        for (int32_t done = 0; done < frames;) {
            const int32_t count = std::min(kBlock, frames - done);
            const ClapBlock block =
                host.process(static_cast<uint32_t>(count), done == 0 ? events : std::vector<ClapEvent>{},
                             inLeft.data() + done, inRight.data() + done);
            append(out, block.left, block.right);
            done += count;
        }
        played += frames;
    }
    return out;
}
