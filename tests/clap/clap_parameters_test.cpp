// The parameters as a CLAP host sees them, against the VST edition: ids, names, values and
// texts in every program, the way back from text to value, the program choice, and the values
// the organ itself changes reaching the host as events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "params/parameter_ids.h"
#include "tests/clap/clap_test_host.h"
#include "tests/host/test_host.h"

namespace {

// Runs the CLAP and VST builds side by side, with the VST edition as the reference for names,
// values and texts. Ids 0 to 65 match the VST indices; id 66 is the program, which the VST side
// takes through effSetProgram instead. Values reach the CLAP side by flush, or as events inside a
// processed block. The tests that look for values told to the host end the warm-up and clear
// outputEvents first, so that what they count comes from their own blocks.
constexpr clap_id kProgram = 66;

// Strips spaces at both ends and keeps those inside: " 25.0 % " has its first other character at 1
// and its last at 6, giving the 6 characters "25.0 %". A text of spaces alone gives an empty
// string, as there is no first character to cut from.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// GoogleTest builds a new fixture for each test, so both plug-ins start freshly loaded and no
// program or value carries over.
class ClapParameters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(clap.loaded()) << clap.error();
        ASSERT_TRUE(vst.loaded()) << vst.error();
    }
    void chooseProgram(int program) {
        vst.dispatch(effSetProgram, 0, program);
        clap.flush({ClapEvent::paramValue(kProgram, program, 0)});
    }
    ClapTestHost clap{builtClapPath()};
    TestHost vst{builtPluginPath()};
};

}  // namespace

TEST_F(ClapParameters, SixtySixUnderTheirVstIndicesAndAProgramChoice) {
    ASSERT_EQ(clap.paramCount(), 67u);
    for (uint32_t i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        clap_param_info info;
        ASSERT_TRUE(clap.paramInfo(i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.name, trimmed(vst.parameterName(static_cast<int32_t>(i))));
        EXPECT_EQ(info.flags, uint32_t{kClapParamIsAutomatable});
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        // The reference is the current value of a VST instance nobody has touched yet, so no
        // program or parameter may be set before this loop. Widening a float to double is exact,
        // which is why plain equality works.
        EXPECT_EQ(info.default_value, static_cast<double>(vst.getParameter(static_cast<int32_t>(i))));
        EXPECT_LT(std::strlen(info.module), sizeof(info.module));
    }
    clap_param_info program;
    ASSERT_TRUE(clap.paramInfo(66, &program));
    EXPECT_EQ(program.id, kProgram);
    EXPECT_STREQ(program.name, "Program");
    EXPECT_EQ(program.flags, uint32_t{kClapParamIsStepped | kClapParamIsEnum | kClapParamIsAutomatable});
    EXPECT_EQ(program.min_value, 0.0);
    EXPECT_EQ(program.max_value, 31.0);
    clap_param_info none;
    EXPECT_FALSE(clap.paramInfo(67, &none));
    // This lies outside both ranges, 0 to 1 and 0 to 31, so it cannot be mistaken for a real
    // value.
    EXPECT_EQ(clap.paramValue(67), -1000.0);
    EXPECT_EQ(clap.valueText(67, 0.5), "<refused>");
}

TEST_F(ClapParameters, EveryValueAndTextOfEveryProgramAsTheVstEditionShowsThem) {
    for (int program = 0; program < 32; ++program) {
        SCOPED_TRACE(program);
        chooseProgram(program);
        EXPECT_EQ(clap.paramValue(kProgram), program);
        EXPECT_EQ(clap.valueText(kProgram, program), trimmed(vst.text(effGetProgramNameIndexed, program)));
        for (int32_t i = 0; i < 66; ++i) {
            SCOPED_TRACE(i);
            const float value = vst.getParameter(i);
            EXPECT_EQ(clap.paramValue(static_cast<clap_id>(i)), static_cast<double>(value));
            EXPECT_EQ(clap.valueText(static_cast<clap_id>(i), value), trimmed(vst.parameterDisplay(i)));
        }
    }
}

TEST_F(ClapParameters, DisplayRulesOverASweepBeyondTheEdges) {
    for (int32_t i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        // Divided by 40, the steps run from -0.05 to 1.05, two beyond each edge.
        for (int step = -2; step <= 42; ++step) {
            const float value = static_cast<float>(step) / 40.0f;
            // The VST display shows the stored value, so it has to be set first; the CLAP text is
            // made from the value passed in, and that parameter is not changed.
            vst.setParameter(i, value);
            EXPECT_EQ(clap.valueText(static_cast<clap_id>(i), value), trimmed(vst.parameterDisplay(i))) << value;
        }
    }
    EXPECT_EQ(clap.valueText(0, std::nan("")), "<refused>");
    EXPECT_EQ(clap.valueText(0, 1e300), "<refused>");
}

TEST_F(ClapParameters, TextsShownReadBackToValuesThatShowThem) {
    for (int32_t i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        for (double value : {0.0, 0.137, 0.5, 0.8125, 1.0}) {
            const std::string text = clap.valueText(static_cast<clap_id>(i), value);
            double back = -1.0;
            ASSERT_TRUE(clap.textValue(static_cast<clap_id>(i), text, &back)) << text;
            // Compares texts, not values: a display rounds, so 0.137 may come back as a slightly
            // different number that still shows the same.
            EXPECT_EQ(clap.valueText(static_cast<clap_id>(i), back), text);
        }
    }
    // What a person types: a number without its unit or padding, or nothing that fits.
    const struct {
        clap_id id;
        const char* text;
        // When false, the text must be refused and the value beside it is not looked at.
        bool taken;
        double value;
    } cases[] = {
        {kClick, "50", true, 0.5},    {kClick, " 25.0 % ", true, 0.25}, {kTone, "1000", true, 0.2},
        {kClick, "loud", false, 0.0}, {kClick, "", false, 0.0},         {kProgram, "no such program", false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1.0;
        ASSERT_EQ(clap.textValue(c.id, c.text, &value), c.taken);
        if (c.taken) {
            EXPECT_NEAR(value, c.value, 0.0005);
        }
    }
    for (int program : {0, 5, 31}) {
        double value = -1.0;
        ASSERT_TRUE(clap.textValue(kProgram, clap.valueText(kProgram, program), &value));
        EXPECT_EQ(value, program);
    }
}

TEST_F(ClapParameters, ValuesMidiMovesReachTheHostAsEventsNotToRecordAgain) {
    clap.endWarmUp();
    clap.outputEvents.clear();
    // A drawbar controller on the upper manual, and the host's own value, which is not echoed.
    clap.process(256, {ClapEvent::paramValue(kVolumeMaster, 0.25, 0), ClapEvent::midi(0xb0, 75, 127, 10)});
    ASSERT_EQ(clap.outputEvents.size(), 1u);
    const auto& event = clap.outputEvents[0].as<clap_event_param_value>();
    EXPECT_EQ(event.header.type, kClapEventParamValue);
    EXPECT_EQ(event.header.size, sizeof(clap_event_param_value));
    EXPECT_EQ(event.header.flags, uint32_t{kClapEventDontRecord});
    EXPECT_EQ(event.param_id, static_cast<clap_id>(kUpperDrawbar16));
    EXPECT_EQ(event.value, static_cast<double>(clap.paramValue(kUpperDrawbar16)));
    EXPECT_EQ(clap.paramValue(kVolumeMaster), 0.25);
}

TEST_F(ClapParameters, ProgramChosenByMidiIsToldAndEveryValueRescanned) {
    clap.endWarmUp();
    clap.outputEvents.clear();
    // Remembered because callbacks may have been asked for already; only a rise during the next
    // block counts.
    const int callbacks = clap.requests.callback;
    clap.process(128, {ClapEvent::midi(0xc0, 7, 0, 3)});
    // The program alone is sent as an event, though a program change replaces the other values
    // too; those are announced by the rescan.
    ASSERT_EQ(clap.outputEvents.size(), 1u);
    EXPECT_EQ(clap.outputEvents[0].as<clap_event_param_value>().param_id, kProgram);
    EXPECT_EQ(clap.outputEvents[0].as<clap_event_param_value>().value, 7.0);
    EXPECT_EQ(clap.paramValue(kProgram), 7.0);
    EXPECT_GT(clap.requests.callback, callbacks);
    // CLAP allows a rescan on the main thread only, so the block can do no more than request a
    // callback. The test then plays the host's part and makes that call, without which the flag
    // below would not be set.
    clap.instance()->on_main_thread(clap.instance());
    EXPECT_TRUE(clap.requests.rescanFlags & kClapParamRescanValues);

    // The host's own choice inside a block: taken at its frame, not echoed.
    clap.outputEvents.clear();
    clap.process(128, {ClapEvent::paramValue(kProgram, 12.0, 40)});
    EXPECT_EQ(clap.paramValue(kProgram), 12.0);
    EXPECT_TRUE(clap.outputEvents.empty());
    // Chosen again unchanged, then away and back by MIDI: both of MIDI's changes are told.
    clap.process(128, {ClapEvent::paramValue(kProgram, 12.0, 0)});
    // The block starts and ends on program 12, passing through 3, so comparing the program before
    // and after it would show no change. Each change has to be noted as it happens.
    clap.process(128, {ClapEvent::midi(0xc0, 3, 0, 0), ClapEvent::midi(0xc0, 12, 0, 64)});
    ASSERT_EQ(clap.outputEvents.size(), 2u);
    EXPECT_EQ(clap.outputEvents[0].as<clap_event_param_value>().value, 3.0);
    EXPECT_EQ(clap.outputEvents[1].as<clap_event_param_value>().value, 12.0);
}

TEST_F(ClapParameters, FlushWhileInactiveTakesValuesAtOnce) {
    clap.flush({ClapEvent::paramValue(kDrive, 0.75, 0), ClapEvent::paramValue(kProgram, 3.0, 0),
                ClapEvent::paramValue(kClick, std::nan(""), 0), ClapEvent::paramValue(999, 0.5, 0)});
    EXPECT_EQ(clap.paramValue(kProgram), 3.0);
    // Brings the reference to the same program, so that the next line shows the NaN left the
    // program's own value in place.
    vst.dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(clap.paramValue(kClick), static_cast<double>(vst.getParameter(kClick)));
    // In the first flush the program choice came after this value, so it is sent again alone. 0.75
    // is exact as a float, so equality holds.
    clap.flush({ClapEvent::paramValue(kDrive, 0.75, 0)});
    EXPECT_EQ(clap.paramValue(kDrive), 0.75);
    EXPECT_TRUE(clap.outputEvents.empty());
}
