// The program bank as a host sees it: the factory programs, selection, renaming and edits that
// stay in the bank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/test_host.h"

namespace {

// The factory bank, written out as the instrument's documentation lists it: the name and the
// 66 values in parameter order.
struct FactoryRow {
    // Position in the bank, 0 to 31, used both to select the program and to ask for its name.
    int program;
    const char* name;
    // Exactly 66 numbers separated by blanks. A value's place in the text is its parameter index:
    // in program 0 the entry at index 10 is 0.3, the master volume other tests expect.
    const char* values;
};

const FactoryRow kFactory[32] = {
    {0, "muddy moods SPLIT",
     "0 0.5 0.2 0.48 0.43 0.33 0.5 0.6 0.6 0.34 0.3 1 0.65 0 1 0.19 0.54 0 0.23 0.15 0 0 0.3 0.35 1 1 0.21 0.34 0.37 0 0 0 0 0 0 0.301 0.351 0 1 0.59 0.94 0 0 1 0.44 1 0.27 0.18 1 0 0.09 0.48 0.047 0.65 0.5 0.42 1 1 0.4609 0.67 0 0 1 0 0 0"},
    {1, "Volle Kante",
     "0 0.52 0.2 0.4 0.5 1 0.5 0.6 0.6 0.79 0.23 1 1 1 1 1 1 1 1 1 1 1 0.3 0.35 1 1 0.21 0.34 0.37 0 0 0 0 0 0 0.301 0.351 0 1 0.21 0.67 0.09 0 0 0 1 0.5 1 1 0 0.04 0.47 0.05 0.68 0.5 0.51 1 1 0 0 0 0 0 0 0 0"},
    {2, "clean",
     "0 0.22 0.2 0.3 0 0.1 0.5 0.37 0.6 0.66 0.39 1 1 0.88 0 0.57 0 0.55 0 0.51 0.46 0 0.3 0.35 0 1 0.21 0.34 0.37 0 0 0 0 0 0 0.301 0.351 0 1 0.36 0.45 0.09 0 0 0.44 1 0.1 0.25 1 0 0.09 0.47 0.047 0.66 0.42 0.32 1 1 0 0 0 0 0 0 0 0"},
    {3, "hollow SPLIT",
     "0 0.51 0.2 0 0.75 0.27 1 0.34 0.6 0.31 0.54 1 1 0 0 0.09 0.48 0 0.37 0.17 0 0 0.3 0.35 1 1 0.21 0.34 0.37 0 0 0 0 0 0 0.301 0.351 0 1 0.63 0.41 0.44 0 1 0.56 1 1 0 1 0 0.04 0.6 0.077 0.73 1 0.64 0 1 0.4609 0 0 0 1 0 0 0"},
    {4, "talking space",
     "0 0.2 0.2 0.3 0.34 0.37 1 0.69 0.6 0 0.54 1 0.22 1 0 0.02 0.08 0 0.23 0.15 0.18 1 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.25 0.44 1 0 0.06 0.53 0.04 0.75 0.5 0.19 1 1 0 0 0 0 0 0 0 0"},
    {5, "fat amped SPLIT",
     "0 0.5 0.2 0 0.36 0.39 0.97 0.53 0.6 0.34 0.21 1 1 0.78 0 0.65 0 0.4961 0.23 0.12 0 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.64 0.49 0 0 1 0.31 1 0.45 0.27 1 0 0.1 0.49 0.047 0.67 0.21 0.5 1 1 0.4609 0.05 0 0 1 0 0 0"},
    {6, "JBQs fiese Forfiesa",
     "0 0.3 0.2 0.68 0.68 0.75 0.1 0.55 0.6 0 0.22 1 0.65 1 1 0.45 0 0.45 1 1 1 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.46 0.1 0.38 0.24 1 0 0.1 0.65 0.067 0.78 0.5 0.22 0 1 0 0 0 0 0 0 0 0"},
    {7, "NHL",
     "0 0 0.2 0.5 0.22 0.39 0.5 0.6 0.6 0 0.48 1 1 0.454 0.217 0.355 0.151 0.303 0.096 0.189 0 1 0.5 0.38 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1 0.51 1 1 1 0.1 0.65 0.047 0.71 1 0.17 0 0 0 0 0 0 0 0 0 0"},
    {8, "JBQs cool bass 1",
     "1 0 0.2 0 0.43 0.2 0.5 0.7 0.6 0 0.7 1 1 0.43 0.305 0.24 0.099 0 0 0 0 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0.645 0 0.74 0 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0.03 1 0 0 0 0 0"},
    {9, "JBQs cool bass 2",
     "1 0 0.2 0 0.52 0.14 0.5 0.78 0.6 0 0.7 1 1 0.42 0.305 0.19 0.169 0 0 0 0 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0.645 0 0.74 0 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {10, "JBQs even cooler bass",
     "1 0 0.2 0 0.52 0.21 0.5 0.7 0.6 0 0.4 1 1 0.25 0.145 0.09 0.039 0 0 0 0 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.54 1 0 0.26 0 0 0.1 0.65 0.047 0.78 0.5 0.1 0 0 0 0 0 0 0 0 0 0"},
    {11, "cutter",
     "0 0.72 0.2 0 1 0.3 0.01 0.56 0.6 0 0.28 1 0.16 0.59 1 0 0.99 0.3 0.42 0.89 0.24 1 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.35 1 0.37 0.6 1 1 0.1 0.39 0.047 1 1 0.5 0 0 0 0 0 0 0 0 0 0"},
    {12, "MODEM",
     "0 0 1 1 0.73 0 1 0.6 0.6 0 0.17 1 0.76 0.34 0.07 0.14 0.58 0.27 1 1 1 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.52 0.24 1 1 0 0 0.11 0.68 0.057 0.77 0.5 0.11 0 0 0 0 0 0 0 0 0 0"},
    {13, "sine vibra",
     "0 0.04 0.2 0 0.21 1 1 0.52 0.6 0 0.45 1 1 0.59 0 0 0.05 0 0.02 0 0 0 0.7 0.29 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.57 0.47 1 1 0 0.29 0.65 0.13 0.78 0.5 1 1 0 0 0.98 1 0 0 0 0 0"},
    {14, "some rotz SPLIT",
     "0 0.5 0.2 0.46 0.57 0.37 0.2 0.6 0.6 0.44 0.29 1 1 0.88 0.37 0.75 0 0.58 0.54 0 0.08 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.53 0.41 0.65 0 1 0.39 1 0.45 0.19 1 0 0.1 0.68 0.047 0.72 0.5 0.42 1 1 0.4297 0 0 0 0 0 0 0"},
    {15, "thin",
     "0 0.33 0.2 1 0.73 0.24 1 0.46 0.6 0 0.34 1 1 0.23 0 0.11 0.64 0 0.45 0.84 0.41 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.16 0.48 0.21 0.1 1 0 0.04 0.25 0.057 0.61 0.71 0.38 0 1 0 0 0 0 0 0 0 0"},
    {16, "angel hair",
     "0 0.55 0.2 0.6 0.18 0.44 0 0.49 0.6 0 0.6 1 0.44 0 1 0 0 0 0.26 0.49 0 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.28 1 0.34 0.19 1 0 0.04 0.64 0.077 0.77 1 0.69 1 0 0 0 0 0 0 0 0 0"},
    {17, "little duck",
     "0 0.45 0.2 0.53 0.56 1 0.5 0.6 0.6 0 0.24 1 1 0 0.21 0.27 0.62 1 0 0 0 0 0.3 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.067 0.78 0.77 0.42 1 1 0 0 0 0 0 0 0 0"},
    {18, "dead entertainer",
     "0 0 0.2 0.62 0.45 0.24 1 0.6 0.6 0 0.45 1 1 0.79 0 0.43 0 0.18 0 0 0.08 1 0.57 0.35 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.42 0 0 0 0 0 0 0 0 0 0"},
    {19, "resurrected entertainer",
     "0 0.91 0.2 0.44 0.65 0.33 0.68 0.6 0.6 0 0.22 1 1 0 0.79 0.58 0 0.26 0 0 0.44 1 0.21 0.34 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.72 0.5 0.5 0 1 0 0 0 0 0 0 0 0"},
    {20, "cheap B*ntempi",
     "0 0.01 0.2 0.85 0.23 0.36 0.99 0.6 0.6 0 0.37 1 1 0.47 0.38 0.21 0 0 0 0 0 1 0.3 0.3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 0 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {21, "NDW lead",
     "1 0 0.2 0.86 0 0.75 0.5 0.51 0.6 0 0.68 0 1 0 0 0 1 0 0 0.04 0.04 1 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.69 1 0.98 0.19 1 0 0.06 0.65 0.077 0.78 0.5 0.22 0 0 0 0 0 0 0 0 0 0"},
    {22, "the rest is empty",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {23, "make your own!",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {24, "just turn the knobs-",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {25, "-it's not very hard!",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {26, "Still here?",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {27, "Come on now!",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {28, "You can't wait forever.",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {29, "Give it a try.",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {30, "Not?",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
    {31, "--init--",
     "0 0.2 0.2 0 0 0.75 0.5 0.6 0.6 0 0.22 0 1 1 0 0 0 0 0 0 0 0 0.3 0.35 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.4 0 0.66 0 1 0 0.1 0.65 0.047 0.78 0.5 0.5 0 0 0 0 0 0 0 0 0 0"},
};

// Turns one row's text into floats, left to right: "1 0.5" gives {1, 0.5}. The decimal point is
// read by the rules of the current C locale, so the rows need one that uses a point.
std::vector<float> parseValues(const char* text) {
    std::vector<float> values;
    char* end = nullptr;
    // strtof skips leading blanks and sets end just behind the number it read, which is where the
    // next round starts.
    for (const char* p = text; *p; p = end) {
        values.push_back(std::strtof(p, &end));
        // Without a number strtof leaves end at p, and the loop would run forever. The 0 it
        // returned has been added by then, so a trailing blank or stray text makes the list one
        // too long, and the check for 66 values catches it.
        if (end == p) break;
    }
    return values;
}

// The warm-up is left running, as names, selection and stored values can be read and changed
// without it. The one test here that sends MIDI ends it first.
class Programs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.loaded()) << host.error(); }
    // Asks for a program's name by index, without selecting the program. The host's return value
    // goes to answer when a pointer is given: 1 for a valid index, 0 for a refused one. A refused
    // request returns the filler text, so callers must look at answer before they trust the name.
    std::string indexedName(int index, intptr_t* answer = nullptr, int category = -1) {
        char buffer[256];
        std::memset(buffer, 'X', sizeof(buffer));
        // Keeps the returned string inside the buffer when the plugin writes nothing: the result
        // is then 255 times X.
        buffer[sizeof(buffer) - 1] = 0;
        const intptr_t result = host.dispatch(effGetProgramNameIndexed, index, category, buffer);
        if (answer) *answer = result;
        return buffer;
    }
    TestHost host{builtPluginPath()};
};

}  // namespace

TEST_F(Programs, AfterLoadingProgramZeroIsCurrent) {
    EXPECT_EQ(host.dispatch(effGetProgram), 0);
    EXPECT_EQ(host.programName(), "muddy moods SPLIT");
}

TEST_F(Programs, EveryFactoryProgramHasItsNameAndValues) {
    for (const FactoryRow& row : kFactory) {
        SCOPED_TRACE(row.program);
        const std::vector<float> expected = parseValues(row.values);
        // Has to stop the test, because the loop below reads expected[0] to expected[65].
        ASSERT_EQ(expected.size(), 66u);
        intptr_t answer = 0;
        // Read before the program is selected, so for a program that is not current the name must
        // come from the bank and not from the working state.
        EXPECT_EQ(indexedName(row.program, &answer), row.name);
        EXPECT_EQ(answer, 1);
        host.dispatch(effSetProgram, 0, row.program);
        EXPECT_EQ(host.dispatch(effGetProgram), row.program);
        EXPECT_EQ(host.programName(), row.name);
        // Exact comparison: the stored value has to be the same float that strtof makes of the
        // decimal text, with no tolerance for rounding along the way.
        for (int i = 0; i < 66; ++i) EXPECT_EQ(host.getParameter(i), expected[i]) << "parameter " << i;
    }
}

TEST_F(Programs, IndexedNamesIgnoreTheCategoryAndRefuseIndicesOutsideTheBank) {
    intptr_t answer = 0;
    // The same index is asked with category -1 and with 7, and both must give the same name.
    EXPECT_EQ(indexedName(31, &answer, -1), "--init--");
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(indexedName(31, &answer, 7), "--init--");
    EXPECT_EQ(answer, 1);
    // 32 is the first index behind the bank and -1 the last one before it.
    for (int index : {32, -1, 1000}) {
        SCOPED_TRACE(index);
        const std::string text = indexedName(index, &answer);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(text[0], 'X') << "the text is left untouched";
    }
}

TEST_F(Programs, HostSelectionOutsideTheBankIsIgnored) {
    // Program 4 is neither the first nor the last, so an index wrongly clamped to 0 or 31 would
    // show up as a change.
    host.dispatch(effSetProgram, 0, 4);
    host.setParameter(7, 0.123f);
    // The lower 32 bits of 1 << 40 are all zero. If the number were shortened to 32 bits before
    // the range check, it would pass as program 0, so the check has to see the full width.
    for (intptr_t program : {intptr_t(32), intptr_t(-1), intptr_t(1000), intptr_t(1) << 40}) {
        SCOPED_TRACE(program);
        host.dispatch(effSetProgram, 0, program);
        EXPECT_EQ(host.dispatch(effGetProgram), 4);
        EXPECT_EQ(host.getParameter(7), 0.123f) << "not re-applied either";
    }
}

// The name belongs to the program's place in the bank. It must survive a switch away and back, and
// read the same through the current program and through its index.
TEST_F(Programs, ARenamedProgramKeepsItsNewNameAcrossSwitches) {
    host.dispatch(effSetProgram, 0, 5);
    char name[] = "my organ";
    host.dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(host.programName(), "my organ");
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.programName(), "muddy moods SPLIT");
    host.dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(host.programName(), "my organ");
    EXPECT_EQ(indexedName(5), "my organ");
    // The values are the factory values still.
    EXPECT_EQ(host.getParameter(4), 0.36f);
}

TEST_F(Programs, ALongNameIsCutTo23Characters) {
    char name[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    host.dispatch(effSetProgramName, 0, 0, name);
    // The 36 characters are cut after w, the 23rd letter, which leaves the last of the 24 bytes
    // for the terminator.
    EXPECT_EQ(host.programName(), "abcdefghijklmnopqrstuvw");
    char empty[] = "";
    host.dispatch(effSetProgramName, 0, 0, empty);
    EXPECT_EQ(host.programName(), "");
    // The next program in the bank keeps its name, so the long one did not spill over.
    EXPECT_EQ(indexedName(1), "Volle Kante");
}

// A cut at a fixed byte could leave half a UTF-8 character behind. The rule is that a character
// stays only if its last byte is within the first 23: a three-byte character after 20 bytes ends
// at 23 and stays, after 21 bytes it would end at 24 and is dropped whole, leaving 21.
TEST_F(Programs, ALongNameIsCutAtTheLastWholeCharacterWithin23Bytes) {
    struct Case {
        const char* name;
        const char* kept;
    };
    // 21 ASCII bytes, then characters of two, three and four bytes across the cut.
    const Case cases[] = {
        {"abcdefghijklmnopqrstu\xc3\xa4\xc3\xb6", "abcdefghijklmnopqrstu\xc3\xa4"},        // ä fits, ö not
        {"abcdefghijklmnopqrstuv\xc3\xa4", "abcdefghijklmnopqrstuv"},                      // ä half in
        {"abcdefghijklmnopqrstu\xe2\x82\xac!", "abcdefghijklmnopqrstu"},                  // € 2 of 3 in
        {"abcdefghijklmnopqrst\xe2\x82\xac!", "abcdefghijklmnopqrst\xe2\x82\xac"},        // € ends at 23
        {"abcdefghijklmnopqrs\xf0\x9f\x8e\xb9x", "abcdefghijklmnopqrs\xf0\x9f\x8e\xb9"},  // 🎹 fits
        {"abcdefghijklmnopqrstu\xf0\x9f\x8e\xb9", "abcdefghijklmnopqrstu"},              // 🎹 2 of 4 in
        {"abcdefghijklmnopqrstuv\xf0\x9f\x8e\xb9", "abcdefghijklmnopqrstuv"},            // 🎹 1 of 4 in
        // A name that fits is kept as sent, whatever its bytes.
        {"Orgel \xe4", "Orgel \xe4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        // Copies the name with its terminator, hence the + 1, into memory that can be passed as
        // the non-const pointer of the call.
        std::vector<char> name(c.name, c.name + std::strlen(c.name) + 1);
        host.dispatch(effSetProgramName, 0, 0, name.data());
        EXPECT_EQ(host.programName(), c.kept);
        // The indexed request must return the same cut as the name of the current program.
        EXPECT_EQ(indexedName(host.dispatch(effGetProgram)), c.kept);
    }
}

TEST_F(Programs, AChangedValueSurvivesAProgramSwitchAndBack) {
    host.dispatch(effSetProgram, 0, 3);
    // A value set by the host goes into the current program as well as the working state. A MIDI
    // volume message differs in this: it changes the working state alone and is lost at the next
    // selection.
    host.setParameter(7, 0.123f);
    host.setParameter(58, 0.9f);
    host.dispatch(effSetProgram, 0, 4);
    // Program 4 still has its factory value, so the edit went to program 3 and not to the whole
    // bank.
    EXPECT_EQ(host.getParameter(7), 0.69f) << "program 4 keeps its own value";
    host.dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(host.getParameter(7), 0.123f);
    EXPECT_EQ(host.getParameter(58), 0.9f);
    // A parameter that was not edited comes back with the factory value of program 3.
    EXPECT_EQ(host.getParameter(8), 0.6f);
}

TEST_F(Programs, SelectingTheCurrentProgramAgainReappliesItsValues) {
    host.endWarmUp();
    // 127 / 128 = 0.9921875, clearly different from the 0.3 stored in program 0.
    host.controller(1, 7, 127);  // master volume: the working value only
    host.render(1);
    EXPECT_EQ(host.getParameter(10), 127 * 0.0078125f);
    // Selection by the host loads the stored values even if the program is already current. A host
    // can use it to undo a MIDI volume change; parameter 73 does nothing in the same situation.
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.getParameter(10), 0.3f);
}
