// The plug-in as a host first sees it: the record, its identity and its abilities.
#include <gtest/gtest.h>

#include "tests/host/test_host.h"

TEST(Identity, HostSeesAStereoSynthWithEditorAndNoChunks) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    const AEffect* effect = host.effect();
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 66);
    EXPECT_EQ(effect->numPrograms, 32);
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
    options.hostVersion = 0;
    TestHost host(builtPluginPath(), options);
    EXPECT_FALSE(host.loaded());
}
