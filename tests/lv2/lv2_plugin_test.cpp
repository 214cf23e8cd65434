// The LV2 edition loaded with lilv as a host loads it, held against the VST edition of the same build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include "core/organ_core.h"
#include "params/program_bank.h"
#include "tests/host/test_host.h"
#include "tests/lv2/lv2_test_host.h"

namespace {

// Strips trailing spaces only, so "Tone  " gives "Tone" and an all-space name gives an empty one.
// The VST names go through it before they are compared with the LV2 port names, which must carry
// no padding.
std::string trimmed(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// Takes ownership of the node: the text is copied first, then the node is freed. Pass only nodes
// that lilv hands over to its caller, such as a plug-in's or port's name; a port's symbol belongs
// to lilv and must not come here. A null or non-string node gives an empty string.
std::string nodeText(LilvNode* node) {
    std::string text = node && lilv_node_is_string(node) ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

// Compares bytes, not float values: 0.0 and -0.0 count as different, while two NaNs with the same
// bits count as equal. The size check comes first because memcmp reads a's length from both.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The first frame where the two differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Only the common length is compared here. If that part agrees but the lengths differ, the
    // shorter length is the answer: 512 frames against 500 gives 500.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// The node is needed only for the lookup and is freed here; the port belongs to the plug-in and
// must not be freed. A symbol that no port has gives null, which callers check.
const LilvPort* portOf(Lv2World& lv2, const char* symbol) {
    LilvNode* name = lilv_new_string(lv2.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(lv2.plugin(), name);
    lilv_node_free(name);
    return port;
}

bool hasProperty(Lv2World& lv2, const LilvPort* port, const char* property) {
    return lilv_port_has_property(lv2.plugin(), port, lv2.uri(property));
}

class Lv2Edition : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so presets loaded into one test's
    // world are not seen by the next.
    Lv2World lv2;
};

TEST_F(Lv2Edition, TheBundleHoldsOneInstrumentWithTheOrgansPorts) {
    ASSERT_NE(lv2.plugin(), nullptr);
    EXPECT_EQ(nodeText(lilv_plugin_get_name(lv2.plugin())), "TWX9");
    EXPECT_EQ(nodeText(lilv_plugin_get_author_name(lv2.plugin())), "Klingelstein Sonax");
    // A host that has the specifications' bundles loaded takes its class from here.
    EXPECT_TRUE(lilv_world_ask(lv2.world(), lilv_plugin_get_uri(lv2.plugin()), lv2.uri(LILV_NS_RDF "type"),
                               lv2.uri(LV2_CORE__InstrumentPlugin)));
    // Fatal, because the lookups by index below rely on the bundle's ports and the lv2port
    // numbering having the same count.
    ASSERT_EQ(lilv_plugin_get_num_ports(lv2.plugin()), lv2port::kCount);

    LilvNode* audio = lv2.uri(LV2_CORE__AudioPort);
    LilvNode* input = lv2.uri(LV2_CORE__InputPort);
    LilvNode* output = lv2.uri(LV2_CORE__OutputPort);
    // lilv counts the ports that belong to all the classes listed, and the null ends the list. So
    // this is the number of ports that are both audio and input.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(lv2.plugin(), audio, input, nullptr), 2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(lv2.plugin(), audio, output, nullptr), 2u);
    const LilvPort* events = lilv_plugin_get_port_by_index(lv2.plugin(), lv2port::kEvents);
    EXPECT_TRUE(lilv_port_supports_event(lv2.plugin(), events, lv2.uri(LV2_MIDI__MidiEvent)));
    EXPECT_TRUE(lilv_port_is_a(lv2.plugin(), events, input));

    std::set<std::string> symbols;
    for (uint32_t p = 0; p < lv2port::kCount; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(lv2.plugin(), p);
        // The second member is false when the symbol was already in the set. Symbols must be
        // unique because presets and saved states find their ports by symbol.
        EXPECT_TRUE(symbols.insert(lilv_node_as_string(lilv_port_get_symbol(lv2.plugin(), port))).second) << p;
    }
}

TEST_F(Lv2Edition, ParameterPortsHaveTheVstEditionsNamesAndDefaultsOnTheUnitRange) {
    TestHost vst(builtPluginPath());
    ASSERT_TRUE(vst.loaded());
    // The parameters that are on/off switches. The check at the end of the loop works both ways: a
    // switch without the toggled property fails, and so does any other parameter that has it.
    const std::set<int> switches = {kMono,           kUpperPercussionOn, kUpperVibratoOn, kLowerPercussionOn,
                                    kLowerVibratoOn, kPedalPercussionOn, kValveOn,        kSpeakersOn,
                                    kComplexOn,      kPedalSpeedOn,      kUpperSustainOn, kLowerSustainOn,
                                    kPedalSustainOn};
    for (int32_t i = 0; i < kNumParameters; ++i) {
        SCOPED_TRACE(i);
        const LilvPort* port = lilv_plugin_get_port_by_index(lv2.plugin(), lv2port::ofParameter(i));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(lv2.plugin(), port, lv2.uri(LV2_CORE__ControlPort)));
        EXPECT_TRUE(lilv_port_is_a(lv2.plugin(), port, lv2.uri(LV2_CORE__InputPort)));
        const std::string name = nodeText(lilv_port_get_name(lv2.plugin(), port));
        EXPECT_EQ(name, trimmed(vst.parameterName(i)));
        EXPECT_NE(name.back(), ' ');
        // lilv makes new nodes for the three values and the caller frees them. One that the bundle
        // does not state stays null, hence the check before they are read.
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(lv2.plugin(), port, &def, &min, &max);
        ASSERT_TRUE(def && min && max);
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        // To the bit: the default is what the VST edition starts with.
        EXPECT_EQ(lilv_node_as_float(def), vst.getParameter(i));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        EXPECT_EQ(hasProperty(lv2, port, LV2_CORE__toggled), switches.count(i) == 1);
    }
}

TEST_F(Lv2Edition, TheProgramPortsListTheThirtyTwoProgramsByName) {
    TestHost vst(builtPluginPath());
    // Both the port that selects a program and the one that reports it must carry the full list,
    // so a host can show names for either.
    for (uint32_t index : {lv2port::kProgram, lv2port::kCurrentProgram}) {
        SCOPED_TRACE(index);
        const LilvPort* port = lilv_plugin_get_port_by_index(lv2.plugin(), index);
        EXPECT_TRUE(hasProperty(lv2, port, LV2_CORE__enumeration));
        EXPECT_TRUE(hasProperty(lv2, port, LV2_CORE__integer));
        LilvScalePoints* points = lilv_port_get_scale_points(lv2.plugin(), port);
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(lilv_scale_points_size(points), unsigned(kNumPrograms));
        LILV_FOREACH (scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            // The point's own value, not its place in the list, picks the VST name to compare
            // with, so the order in which lilv returns the points does not matter.
            const int program = lilv_node_as_int(lilv_scale_point_get_value(point));
            EXPECT_EQ(lilv_node_as_string(lilv_scale_point_get_label(point)),
                      vst.text(effGetProgramNameIndexed, program));
        }
        lilv_scale_points_free(points);
    }
    EXPECT_TRUE(lilv_port_is_a(lv2.plugin(), lilv_plugin_get_port_by_index(lv2.plugin(), lv2port::kCurrentProgram),
                               lv2.uri(LV2_CORE__OutputPort)));
}

// A preset's port values, by port index, as lilv hands them to a host.
struct PresetValues {
    Lv2World* lv2;
    // NaN marks a port the preset says nothing about. A port value of 0 could not serve, since it
    // is a valid setting.
    std::vector<float> values = std::vector<float>(lv2port::kCount, NAN);
};

// Called by lilv once for each port value in the preset. A value counts as a float by its size
// alone; one of another size, or for an unknown symbol, leaves the port's NaN in place. The copy
// avoids relying on the alignment of an untyped pointer.
void setPresetValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
    auto* preset = static_cast<PresetValues*>(data);
    const LilvPort* port = portOf(*preset->lv2, symbol);
    if (port && size == sizeof(float)) {
        float v;
        std::memcpy(&v, value, sizeof v);
        preset->values[lilv_port_get_index(preset->lv2->plugin(), port)] = v;
    }
}

TEST_F(Lv2Edition, EachFactoryProgramIsAPresetThatSetsItsValuesAndSelectsIt) {
    TestHost vst(builtPluginPath());
    Lv2Host host(lv2);
    ASSERT_TRUE(host.loaded());
    LilvNodes* presets = lilv_plugin_get_related(lv2.plugin(), lv2.uri(LV2_PRESETS__Preset));
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(lilv_nodes_size(presets), unsigned(kNumPrograms));
    std::set<int> seen;
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // The preset's own data has to be loaded into the world before a state can be built from
        // it.
        lilv_world_load_resource(lv2.world(), preset);
        LilvState* state = lilv_state_new_from_world(lv2.world(), lv2.mapFeature(), preset);
        ASSERT_NE(state, nullptr);
        PresetValues values{&lv2};
        lilv_state_emit_port_values(state, setPresetValue, &values);
        const int program = int(values.values[lv2port::kProgram]);
        SCOPED_TRACE(program);
        ASSERT_TRUE(program >= 0 && program < kNumPrograms);
        // Together with the count of presets above, the size of this set at the end shows that
        // each program has exactly one preset: a program listed twice would leave another one out.
        seen.insert(program);
        EXPECT_EQ(lilv_state_get_label(state), vst.text(effGetProgramNameIndexed, program));
        vst.dispatch(effSetProgram, 0, program);
        // Exact comparison on purpose: a preset must carry the same float as the VST program, not
        // a rounded decimal. A value missing from the preset is still NaN here and fails, as NaN
        // equals nothing.
        for (int32_t p = 0; p < kNumParameters; ++p) EXPECT_EQ(values.values[lv2port::ofParameter(p)], vst.getParameter(p)) << p;

        // Applied as a host applies it, the organ plays that program.
        for (uint32_t p = 0; p < lv2port::kCount; ++p)
            if (!std::isnan(values.values[p])) host.control(p) = values.values[p];
        // Port values take effect only when the plug-in runs, so a short block is rendered before
        // the current program is read. The same host serves all the presets, so each one is
        // applied over the one before.
        host.render(64);
        EXPECT_EQ(host.currentProgram(), float(program));
        lilv_state_free(state);
    }
    EXPECT_EQ(seen.size(), std::size_t(kNumPrograms));
    lilv_nodes_free(presets);
}

// The same input through both editions, block by block.
struct Step {
    // Offsets count from the start of this step's frames. They may lie past the first host block,
    // as 300 does when the block size is 128.
    std::vector<TestHost::Midi> midi;
    int32_t parameter = -1;  // a host's change before the block, or -1
    float value = 0.0f;
    int32_t program = -1;    // a host's program selection before the block (first), or -1
    uint32_t frames = 512;
    // A preset before the block: these values with the program (the VST host sets them all).
    const float* preset = nullptr;
};

// Drives both editions in lockstep, one step at a time, and demands identical bits. State carries
// over: a step acts on whatever the earlier ones left in the organs and in the LV2 ports.
void expectSameSound(Lv2World& lv2, double rate, uint32_t block, const std::vector<Step>& steps) {
    TestHost::Options options;
    options.sampleRate = float(rate);
    options.blockSize = int32_t(block);
    TestHost vst(builtPluginPath(), options);
    Lv2Host host(lv2, rate, block);
    ASSERT_TRUE(vst.loaded() && host.loaded());
    vst.resume();
    // Both editions finish their warm-up before the first step, so that a note at frame 0 meets
    // two organs in the same condition.
    vst.endWarmUp();
    host.endWarmUp();
    // Two silent outputs would also match to the bit, so the run must produce at least one nonzero
    // sample to count.
    bool sounded = false;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        const Step& step = steps[s];
        // The program goes first because selecting it loads its own values in the VST edition; the
        // preset's values and then the single change are laid over it. In the reverse order the
        // program would wipe them out.
        if (step.program >= 0) {
            vst.dispatch(effSetProgram, 0, step.program);
            host.control(lv2port::kProgram) = float(step.program);
        }
        for (int32_t i = 0; step.preset && i < kNumParameters; ++i) {
            vst.setParameter(i, step.preset[i]);
            host.parameter(i) = step.preset[i];
        }
        if (step.parameter >= 0) {
            vst.setParameter(step.parameter, step.value);
            // The port keeps this value in later steps, whereas the VST edition is told once. A
            // later program change therefore meets a stale port, which must not override the
            // program.
            host.parameter(step.parameter) = step.value;
        }
        if (!step.midi.empty()) vst.sendMidi(step.midi);
        // The VST host gets the step's messages as one list, the LV2 host one by one; the result
        // must not depend on that.
        for (const TestHost::Midi& m : step.midi) host.sendMidi({{m.status, m.data1, m.data2, m.offset}});
        const Block expected = vst.render(int32_t(step.frames));
        const Lv2Block got = host.render(step.frames);
        // These two report the frame where the outputs part. The fatal check after them ends the
        // run at the first bad step, since organs that have diverged would fail in every later one
        // too.
        EXPECT_EQ(firstDifference(expected.left, got.left), -1);
        EXPECT_EQ(firstDifference(expected.right, got.right), -1);
        ASSERT_TRUE(sameBits(expected.left, got.left) && sameBits(expected.right, got.right));
        for (float x : got.left) sounded = sounded || x != 0.0f;
    }
    EXPECT_TRUE(sounded);
}

TEST_F(Lv2Edition, AChordAsMidiAtomsSoundsBitForBitAsTheVstEdition) {
    // Notes start at frames 0, 17 and 300 and end at 5, 200 and 511, the last frame of a 512-frame
    // step, so offsets inside a block are tested as well. 44100 frames are 86 blocks of 512 and 68
    // frames more, so an uneven length is covered.
    const std::vector<Step> chord = {
        {{{0x90, 60, 100, 0}, {0x90, 64, 90, 17}, {0x90, 67, 80, 300}}},
        {{}, -1, 0.0f, -1, 44100},
        {{{0x80, 60, 0, 5}, {0x80, 64, 0, 200}, {0x80, 67, 0, 511}}},
        {{}, -1, 0.0f, -1, 22050},
    };
    expectSameSound(lv2, 44100.0, 512, chord);
    expectSameSound(lv2, 48000.0, 128, chord);
}

TEST_F(Lv2Edition, HostChangesAndMidiControllersBetweenBlocksSoundAsInTheVstEdition) {
    // After the host picks program 11, a MIDI program change moves the organ to 3 while the
    // program port still says 11. The last step then changes only the mono port: it must edit
    // program 3 without selecting 11 again. The note at frame 1 follows the program change at
    // frame 0.
    expectSameSound(lv2, 44100.0, 512,
                    {
                        {{{0x90, 48, 100, 3}, {0x92, 36, 100, 9}}},
                        {{}, kUpperDrawbar4, 0.8f},
                        {{}, kDrive, 0.7f, -1, 4096},
                        {{}, -1, 0.0f, 11, 4096},                 // a program chosen by the host
                        {{{0xb0, 1, 127, 100}}, -1, 0.0f, -1, 8192},  // the rotor switch by MIDI
                        {{{0xc0, 3, 0, 0}, {0x90, 72, 100, 1}}, -1, 0.0f, -1, 4096},
                        {{}, kMono, 1.0f, -1, 2048},
                    });
}

TEST_F(Lv2Edition, APresetOfAnotherRegistrationSoundsAsTheVstEditionGivenAllItsValues) {
    // Program 4's registration under program 9's number: the values the ports already hold
    // (those of program 0, many of them) count as much as those that changed. A program and
    // values in the same block are a preset; a program alone plays its own values.
    OrganProgram bank[kNumPrograms];
    // The steps hold plain pointers into this array, so it has to outlive the call below.
    fillFactoryBank(bank);
    // In the third step the program port already stands at 9, so only value ports change. The last
    // step moves the program port alone, and program 2 must sound although the value ports still
    // hold program 0's registration.
    expectSameSound(lv2, 44100.0, 512,
                    {
                        {{{0x90, 60, 100, 0}, {0x91, 48, 100, 0}}},
                        {{}, -1, 0.0f, 9, 8192, bank[4].values},
                        {{}, -1, 0.0f, 9, 4096, bank[0].values},
                        {{}, -1, 0.0f, 2, 4096},  // a program alone: its own values, whatever the ports hold
                    });
}

TEST_F(Lv2Edition, AValueSentAgainUnchangedIsNotAppliedAgain) {
    // A MIDI controller moves a drawbar; the host's port, which never moved, must not put it back.
    Lv2Host host(lv2);
    host.endWarmUp();
    const float before = host.parameter(kUpperDrawbar8);
    host.sendMidi({{0xb0, 77, 127, 0}});  // the 8' drawbar of the upper manual
    // Two blocks: the port is read again after the controller has taken effect, which is when an
    // unchanged value could wrongly be put back.
    host.render(512);
    host.render(512);
    const std::vector<uint8_t> blob = host.saveBlob();
    float stored;
    // The blob has 12 bytes ahead of the programs, and each program's record begins with its
    // values at four bytes each. The first program is current here, so no record has to be
    // skipped.
    std::memcpy(&stored, blob.data() + 12 + 4 * kUpperDrawbar8, sizeof stored);
    EXPECT_EQ(stored, 1.0f);
    // The controller changes the organ, not the host's port: an input port's value belongs to the
    // host.
    EXPECT_EQ(host.parameter(kUpperDrawbar8), before);
}

TEST_F(Lv2Edition, ValuesThatChangeInsideTheOrganReachTheNotifyPort) {
    Lv2Host host(lv2);
    host.endWarmUp();
    // Drops what was sent during the warm-up, so that the messages checked below come from the
    // controller.
    host.clearMessages();
    host.sendMidi({{0xb0, 77, 127, 0}});
    host.render(512);
    bool drawbar = false, lamp = false;
    for (const OrganMessage& m : host.messages()) {
        drawbar = drawbar || (m.kind == host.organUris().value && m.index == kUpperDrawbar8 && m.value == 1.0f);
        // Any value will do for the lamp: only its being reported is tested, as it may go on and
        // off within the block.
        lamp = lamp || (m.kind == host.organUris().value && m.index == kActivityUpper);
    }
    EXPECT_TRUE(drawbar);
    EXPECT_TRUE(lamp);
    // The sounding note's level, for the UI's meter, as the organ itself answers it.
    host.sendMidi({{0x90, 60, 100, 0}});
    host.render(4096);
    // Starts below the valid range, so that no level message at all fails the check. The loop
    // keeps the last level received, which makes messages from the earlier block harmless.
    float level = -1.0f;
    for (const OrganMessage& m : host.messages())
        if (m.kind == host.organUris().value && m.index == kOutputLevel) level = m.value;
    EXPECT_GT(level, 0.0f);

    // A program change by MIDI: the current program port follows and the UI gets the whole bank.
    host.clearMessages();
    host.sendMidi({{0xc0, 7, 0, 0}});
    host.render(512);
    EXPECT_EQ(host.currentProgram(), 7.0f);
    const auto banks = host.banks();
    // Exactly one bank for one program change. It must equal the state saved afterwards, so it has
    // to be written after the change was applied and not before.
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0], host.saveBlob());
}

TEST_F(Lv2Edition, ANotifyPortTooSmallForTheBankGetsTheProgramsValuesInstead) {
    // The last argument, 2048, is what makes the notify port too small for the bank here.
    Lv2Host host(lv2, 44100.0, 512, 2048);
    host.endWarmUp();
    host.clearMessages();
    host.sendMidi({{0xc0, 5, 0, 0}});
    // The values need not all fit into one block's output; the test asks only that they have
    // arrived after four blocks.
    for (int i = 0; i < 4; ++i) host.render(512);
    // NaN equals nothing, so a parameter that was never sent fails the comparison at the end
    // instead of passing by chance.
    std::vector<float> values(kNumParameters, NAN);
    int program = -1;
    for (const OrganMessage& m : host.messages()) {
        EXPECT_NE(m.kind, host.organUris().bank);
        if (m.kind == host.organUris().value && m.index == kProgramSelect) program = int(m.value);
        // Messages also carry indexes that are not parameters, such as the program selection
        // above, so the range is checked before the index is used. If a parameter is sent twice,
        // the later value counts.
        if (m.kind == host.organUris().value && m.index >= 0 && m.index < kNumParameters) values[m.index] = m.value;
    }
    EXPECT_EQ(program, 5);
    TestHost vst(builtPluginPath());
    vst.dispatch(effSetProgram, 0, 5);
    for (int32_t i = 0; i < kNumParameters; ++i) EXPECT_EQ(values[i], vst.getParameter(i)) << i;
}

// Port values of a saved state, for lilv's save and restore.
struct PortValues {
    Lv2Host* host;
};

// Called by lilv for each port while it saves a state. Null leaves the port out, which is the case
// for audio, events and the current-program output. For the others the pointer leads to the host's
// own port storage, so the host must outlive the save.
const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    auto* ports = static_cast<PortValues*>(data);
    Lv2World& lv2 = ports->host->worldOf();
    const LilvPort* port = portOf(lv2, symbol);
    if (!port || !lilv_port_is_a(lv2.plugin(), port, lv2.uri(LV2_CORE__InputPort)) ||
        !lilv_port_is_a(lv2.plugin(), port, lv2.uri(LV2_CORE__ControlPort)))
        return nullptr;
    *size = sizeof(float);
    *type = lv2.map(LV2_ATOM__Float);
    return &ports->host->control(lilv_port_get_index(lv2.plugin(), port));
}

// Only writes the host's port storage; the organ sees the value at its next run. Unknown symbols
// and values of another size are skipped.
void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
    auto* ports = static_cast<PortValues*>(data);
    Lv2World& lv2 = ports->host->worldOf();
    const LilvPort* port = portOf(lv2, symbol);
    if (port && size == sizeof(float))
        std::memcpy(&ports->host->control(lilv_port_get_index(lv2.plugin(), port)), value, sizeof(float));
}

TEST_F(Lv2Edition, AReloadedStateHoldsEveryProgramAndSoundsAsSaved) {
    Lv2Host first(lv2);
    first.endWarmUp();
    // The program and the edit go in separate blocks, because a program and values arriving
    // together are taken as a preset.
    first.control(lv2port::kProgram) = 4.0f;
    first.render(512);
    first.parameter(kDrive) = 0.9f;  // the host's edit of program 4
    first.render(512);
    // MIDI moves the organ to program 9 while the program port stays at 4. The saved state
    // therefore holds both numbers, and after the restore the organ's own 9 must win.
    first.sendMidi({{0xc0, 9, 0, 0}});  // then MIDI switches to program 9 and moves a drawbar
    first.render(512);
    first.sendMidi({{0xb0, 79, 20, 0}});
    first.render(512);

    PortValues firstPorts{&first};
    LilvState* saved = lilv_state_new_from_instance(lv2.plugin(), first.lilvInstance(), lv2.mapFeature(), nullptr,
                                                    nullptr, nullptr, nullptr, portValue, &firstPorts, 0, nullptr);
    ASSERT_NE(saved, nullptr);
    // The state goes through text and back, as it does when a host stores it in a session, so
    // losses in writing or parsing it would show too.
    char* text = lilv_state_to_string(lv2.world(), lv2.mapFeature(), lv2.unmapFeature(), saved,
                                      "urn:test:saved", nullptr);
    ASSERT_NE(text, nullptr);
    LilvState* reread = lilv_state_new_from_string(lv2.world(), lv2.mapFeature(), text);
    ASSERT_NE(reread, nullptr);

    Lv2Host second(lv2);
    PortValues secondPorts{&second};
    // Restores the plug-in's own data and, through the callback, the ports, which include the old
    // program number 4. The block after it is the first in which the organ reads those ports.
    lilv_state_restore(reread, second.lilvInstance(), setPortValue, &secondPorts, 0, nullptr);
    second.render(512);
    EXPECT_EQ(second.saveBlob(), first.saveBlob());
    EXPECT_EQ(second.currentProgram(), 9.0f);

    // And it plays the state, not the host's stale ports: the same as an organ given the blob
    // alone, from the start.
    Lv2Host third(lv2);
    ASSERT_EQ(third.restoreBlob(first.saveBlob()), LV2_STATE_SUCCESS);
    // The third organ renders the same 512 frames as the second did, so both enter the warm-up and
    // the note with equal histories and can be compared bit for bit.
    third.render(512);
    second.endWarmUp();
    third.endWarmUp();
    second.sendMidi({{0x90, 60, 100, 0}});
    third.sendMidi({{0x90, 60, 100, 0}});
    const Lv2Block a = second.render(8192), b = third.render(8192);
    EXPECT_TRUE(sameBits(a.left, b.left) && sameBits(a.right, b.right));

    // lilv allocated the text, so lilv frees it; the two states are separate objects and each is
    // freed.
    lilv_free(text);
    lilv_state_free(reread);
    lilv_state_free(saved);
}

TEST_F(Lv2Edition, ARefusedStateLeavesTheOrganAsItWas) {
    Lv2Host host(lv2);
    host.control(lv2port::kProgram) = 2.0f;
    host.render(512);
    host.parameter(kTone) = 0.123f;
    host.render(512);
    const std::vector<uint8_t> before = host.saveBlob();
    // Fixes the length first, so that the truncated copy below is exactly one byte short.
    ASSERT_EQ(before.size(), OrganCore::kStateSize);

    std::vector<uint8_t> wrongMagic = before;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> truncated(before.begin(), before.end() - 1);
    std::vector<uint8_t> badProgram = before;
    badProgram[8] = 40;
    // Wrong first byte, one byte missing, an impossible program number at byte 8, and nothing at
    // all. The block rendered after each refusal would reveal a restore that was half applied or
    // put off until the next run.
    for (const auto& blob : {wrongMagic, truncated, badProgram, std::vector<uint8_t>{}}) {
        EXPECT_NE(host.restoreBlob(blob), LV2_STATE_SUCCESS);
        host.render(512);
        EXPECT_EQ(host.saveBlob(), before);
    }
    // The bytes are good and only the declared type is wrong, so the type must be checked apart
    // from the content.
    EXPECT_EQ(host.restoreBlob(before, lv2.map(LV2_ATOM__String)), LV2_STATE_ERR_BAD_TYPE);
    // The ports still count: a change after the refusals is applied.
    host.parameter(kTone) = 0.5f;
    host.render(512);
    float stored;
    // Each record takes 4 * kNumParameters + 24 bytes, so two are skipped to reach program 2, the
    // one selected above. The temporary blob lives until the end of this statement, long enough
    // for the copy.
    std::memcpy(&stored, host.saveBlob().data() + 12 + 2 * (4 * kNumParameters + 24) + 4 * kTone, sizeof stored);
    EXPECT_EQ(stored, 0.5f);
}

TEST_F(Lv2Edition, BadEventsAndBlocksNeitherCrashNorPoisonTheOrgan) {
    Lv2Host host(lv2);
    host.endWarmUp();
    host.sendRaw({}, 0);                    // empty
    host.sendRaw({0xf0, 1, 2, 3, 0xf7}, 1);  // system exclusive
    host.sendRaw({60, 100}, 2);              // no status byte
    host.sendRaw({0x90}, 3);                 // a status without its data
    // The notes are valid but their offsets are not: one lies before the block and one far beyond
    // it. Sound is still expected below, so a bad offset must not silence them both.
    host.sendMidi({{0x90, 60, 100, -5}, {0x90, 62, 100, 1 << 30}});
    host.control(lv2port::kProgram) = NAN;
    host.parameter(kDrive) = INFINITY;
    // The first run with all the bad input at once. The infinite drive must not reach the samples,
    // as every one of them is checked to be finite.
    const Lv2Block out = host.render(4096);
    bool finite = true, sound = false;
    for (float x : out.left) {
        finite = finite && std::isfinite(x);
        sound = sound || x != 0.0f;
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(sound);
    // A run of zero frames, called directly on the instance, must simply return.
    lilv_instance_run(host.lilvInstance(), 0);
}

TEST(Lv2Core, AModelThatNeverRendersShowsTheLevelItIsGiven) {
    OrganCore model(44100.0f);
    EXPECT_EQ(model.getParameter(kOutputLevel), 0.0f);
    // Goes up and then down to 0, so a reading that only rises or that lags behind would fail.
    for (float level : {0.25f, 1.0f, 0.0f}) {
        model.showOutputLevel(level);
        EXPECT_EQ(model.getParameter(kOutputLevel), level);
    }
    model.showOutputLevel(3.0f);
    EXPECT_EQ(model.getParameter(kOutputLevel), 1.0f);
    // The reading stays at 1.0: NaN must not get into the value that the meter shows.
    model.showOutputLevel(NAN);
    EXPECT_EQ(model.getParameter(kOutputLevel), 1.0f);
}

TEST(Lv2Core, TheBlobWrittenInPlaceIsTheSavedBlob) {
    OrganCore organ(44100.0f);
    organ.setProgram(6);
    organ.setParameter(kDrive, 0.25f);
    organ.setProgramName("renamed");
    // One byte longer than the state and filled with a marker, so that a write past the end shows
    // in the last byte.
    std::vector<uint8_t> inPlace(OrganCore::kStateSize + 1, 0xee);
    // One byte too little room must give false, and the marker at the start must still be there
    // afterwards.
    EXPECT_FALSE(organ.saveStateInto(inPlace.data(), OrganCore::kStateSize - 1));
    EXPECT_EQ(inPlace[0], 0xee);
    // The room given may exceed the state's size; the extra byte must stay untouched.
    ASSERT_TRUE(organ.saveStateInto(inPlace.data(), inPlace.size()));
    const std::vector<uint8_t> saved = organ.saveState();
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), inPlace.begin()));
    EXPECT_EQ(inPlace.back(), 0xee);
}

}  // namespace
