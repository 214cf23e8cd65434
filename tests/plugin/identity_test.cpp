// The plug-in as a host first sees it: the record, its identity and its abilities.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/test_host.h"

// Every test loads the built plug-in into a TestHost, then reads the AEffect record or sends
// opcodes through dispatch and compares the answers with fixed values. Loading comes first because
// the record and the dispatcher exist only in a loaded instance. The host also logs the calls the
// plug-in makes back to it, which lets one test check what construction asked for and in what
// order.
TEST(Identity, HostSeesAStereoSynthWithEditorAndNoChunks) {
    TestHost host(builtPluginPath());
    // ASSERT ends the test here when loading fails, so the record is not read from an instance
    // that does not exist.
    ASSERT_TRUE(host.loaded()) << host.error();
    const AEffect* effect = host.effect();
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 66);
    EXPECT_EQ(effect->numPrograms, 32);
    // Hosts commonly find the plug-in of a saved project by this ID, so a changed value would cut
    // old projects off.
    EXPECT_EQ(effect->uniqueID, 0x4A425135);
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_TRUE(effect->flags & effFlagsIsSynth);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    EXPECT_FALSE(effect->flags & effFlagsCanDoubleReplacing);
    EXPECT_FALSE(effect->flags & effFlagsNoSoundInStop);
    EXPECT_FALSE(effect->flags & effFlagsProgramChunks);
    EXPECT_EQ(host.text(effGetEffectName), "TWX9");
    EXPECT_EQ(host.text(effGetVendorString), "Klingelstein Sonax");
    EXPECT_EQ(host.text(effGetProductString), "TWX9");
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
}

TEST(Identity, HostThatCannotSayItsVersionGetsNoInstance) {
    TestHost::Options options;
    // Zero is also what a host callback returns for a request it does not handle, so it counts as
    // no version at all.
    options.hostVersion = 0;
    TestHost host(builtPluginPath(), options);
    EXPECT_FALSE(host.loaded());
}

TEST(Identity, BothEntryNamesMakeAWorkingInstance) {
    // VSTPluginMain is the VST 2.4 entry name and main the older one; hosts may look up either.
    for (const char* name : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(name);
        TestHost::Options options;
        options.entryPoint = name;
        TestHost host(builtPluginPath(), options);
        ASSERT_TRUE(host.loaded()) << host.error();
        EXPECT_EQ(host.effect()->uniqueID, 0x4A425135);
        EXPECT_EQ(host.text(effGetEffectName), "TWX9");
    }
}

TEST(Identity, ConstructionAsksTheHostForItsVersionAndSampleRate) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    const std::vector<HostCall> calls = host.calls();
    ASSERT_FALSE(calls.empty());
    // The version has to be the very first question, before the sample rate.
    EXPECT_EQ(calls.front().opcode, audioMasterVersion);
    EXPECT_EQ(host.calls(audioMasterGetSampleRate).size(), 1u);
    // Construction selects program 0 with plain parameter changes: nothing is reported as automation.
    EXPECT_TRUE(host.calls(audioMasterAutomate).empty());
}

TEST(Identity, CanDoAnswersOnlyForTheMidiAbilities) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    // In VST 2, 1 means yes and -1 a definite no, while 0 would mean "don't know".
    // "receiveVstEvent" lacks the final s, so a match on part of a name would fail here.
    const struct {
        const char* ability;
        intptr_t answer;
    } cases[] = {
        {"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1}, {"sendVstMidiEvent", 1},
        {"receiveVstTimeInfo", -1}, {"sendVstEvents", -1},      {"offline", -1},
        {"bypass", -1},             {"receiveVstEvent", -1},    {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ability);
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>(c.ability)), c.answer);
    }
}

TEST(Identity, OutputPinsZeroAndOneAreTheActiveStereoPair) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    for (int pin = 0; pin < 2; ++pin) {
        SCOPED_TRACE(pin);
        VstPinProperties properties;
        // The filler makes any field the plug-in leaves alone recognisable afterwards.
        std::memset(&properties, 'X', sizeof(properties));
        properties.arrangementType = 12345;
        EXPECT_EQ(host.dispatch(effGetOutputProperties, pin, 0, &properties), 1);
        EXPECT_STREQ(properties.label, "TWX9");
        EXPECT_STREQ(properties.shortLabel, "TWX9");
        // Equality rules out further flags. Without kVstPinUseSpeaker the arrangement type has no
        // meaning, which is why the 12345 set above may stay.
        EXPECT_EQ(properties.flags, kVstPinIsActive | kVstPinIsStereo);
        EXPECT_EQ(properties.arrangementType, 12345);
    }
    // Pin 2 is the first one past the stereo pair.
    for (int pin : {2, -1, 100}) {
        SCOPED_TRACE(pin);
        VstPinProperties properties;
        std::memset(&properties, 'X', sizeof(properties));
        EXPECT_EQ(host.dispatch(effGetOutputProperties, pin, 0, &properties), 0);
        EXPECT_EQ(properties.label[0], 'X');
    }
    // Input pins are not described.
    VstPinProperties input;
    // Only the answer is checked, so the structure can stay uninitialised.
    EXPECT_EQ(host.dispatch(effGetInputProperties, 0, 0, &input), 0);
}

TEST(Identity, NoChunksAndUnknownRequestsAnswerZero) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    void* chunk = reinterpret_cast<void*>(0x1);
    // The answer to effGetChunk is a byte count, so 0 means no data; index 0 asks for the bank and
    // 1 for the program.
    EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, &chunk), 0);
    EXPECT_EQ(host.dispatch(effGetChunk, 1, 0, &chunk), 0);
    char data[16] = {};
    EXPECT_EQ(host.dispatch(effSetChunk, 0, sizeof(data), data), 0);
    // The casts give the braced list one element type, which the loop needs because the opcodes
    // come from different enums.
    for (int32_t opcode : {int32_t(effGetVu), int32_t(effGetTailSize), int32_t(effVendorSpecific),
                           int32_t(effGetNumMidiInputChannels), 200, -7}) {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(host.dispatch(opcode), 0);
    }
}
