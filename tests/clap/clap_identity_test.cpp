// The CLAP edition as a host first meets it: the entry, the factory, the descriptor, the ports.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/clap/clap_test_host.h"

namespace {

// Loads the built CLAP library through ClapTestHost and checks what a host reads before it plays:
// entry, factory, descriptor, then the extensions of an instance. Each test makes its own host and
// goes no further if loading failed, since the later calls go through pointers that host hands
// out. ASSERT is used where the next lines depend on the result, such as a pointer or a port
// count; EXPECT lets the other checks carry on. Features are gathered into a set, so their order
// in the descriptor does not matter.
std::set<std::string> featuresOf(const clap_plugin_descriptor* descriptor) {
    std::set<std::string> features;
    // The list ends at a null pointer, not at a count. The test on f itself turns an absent list
    // into an empty set, which fails the comparison instead of crashing.
    for (const char* const* f = descriptor->features; f && *f; ++f) features.insert(*f);
    return features;
}

}  // namespace

TEST(ClapIdentity, OneInstrumentDescribedForHostsToStore) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    EXPECT_EQ(host.entry()->clap_version.major, 1u);
    EXPECT_GE(host.entry()->clap_version.minor, 2u);
    const clap_plugin_factory* factory = host.factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // With one plug-in, index 1 is the first past the end, and 0xffffffff is the largest index a
    // uint32_t can carry.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0xffffffffu), nullptr);
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    // Compares addresses: the instance must point at the factory's own descriptor, not at an equal
    // copy.
    EXPECT_EQ(host.instance()->desc, descriptor);
    EXPECT_STREQ(descriptor->id, "com.klingelstein-sonax.twx9");
    EXPECT_STREQ(descriptor->name, "TWX9");
    EXPECT_STREQ(descriptor->vendor, "Klingelstein Sonax");
    EXPECT_STREQ(descriptor->version, "1.0.0");
    for (const char* text : {descriptor->url, descriptor->manual_url, descriptor->support_url, descriptor->description})
        EXPECT_NE(text, nullptr);
    EXPECT_EQ(featuresOf(descriptor), (std::set<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST(ClapIdentity, FactoryAnswersOnlyForItsOwnIds) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    EXPECT_EQ(host.entry()->get_factory("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ(host.entry()->get_factory(""), nullptr);
    EXPECT_EQ(host.entry()->get_factory(nullptr), nullptr);
    const clap_plugin_factory* factory = host.factory();
    // Only the version gets filled in and the callbacks stay null, so a create_plugin that called
    // one before refusing the id would crash here.
    clap_host other{};
    other.clap_version = kClapVersion;
    EXPECT_EQ(factory->create_plugin(factory, &other, "com.example.other"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, &other, nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, "com.klingelstein-sonax.twx9"), nullptr);
    EXPECT_EQ(host.instance()->get_extension(host.instance(), "clap.no-such-extension"), nullptr);
    EXPECT_EQ(host.instance()->get_extension(host.instance(), nullptr), nullptr);
}

TEST(ClapIdentity, EntryMayBeInitialisedMoreThanOnce) {
    // A second init and its deinit leave the library as it was for the instance already made.
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    ASSERT_TRUE(host.entry()->init(builtClapPath().c_str()));
    host.entry()->deinit();
    ClapTestHost second(builtClapPath());
    ASSERT_TRUE(second.loaded()) << second.error();
    EXPECT_EQ(host.process(64).left.size(), 64u);
}

TEST(ClapPorts, StereoInputAndOutputAsMainPorts) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    const auto* ports = host.extension<clap_plugin_audio_ports>(kClapExtAudioPorts);
    ASSERT_NE(ports, nullptr);
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        ASSERT_EQ(ports->count(host.instance(), input), 1u);
        clap_audio_port_info info;
        // A non-zero fill shows up fields that get() leaves unwritten: an untouched channel_count
        // would read 0x55555555, not a lucky zero.
        std::memset(&info, 0x55, sizeof(info));
        ASSERT_TRUE(ports->get(host.instance(), 0, input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_EQ(info.flags, uint32_t{kClapAudioPortIsMain});
        EXPECT_STREQ(info.port_type, "stereo");
        // No pair is offered, so a host has no leave to hand over one buffer as both input and
        // output.
        EXPECT_EQ(info.in_place_pair, kClapInvalidId);
        EXPECT_LT(std::strlen(info.name), sizeof(info.name));
        EXPECT_FALSE(ports->get(host.instance(), 1, input, &info));
    }
}

TEST(ClapPorts, OneNoteInputForMidiAndClapNotes) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    const auto* ports = host.extension<clap_plugin_note_ports>(kClapExtNotePorts);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->count(host.instance(), false), 0u);
    ASSERT_EQ(ports->count(host.instance(), true), 1u);
    clap_note_port_info info;
    std::memset(&info, 0x55, sizeof(info));
    ASSERT_TRUE(ports->get(host.instance(), 0, true, &info));
    EXPECT_EQ(info.supported_dialects, uint32_t{kClapNoteDialectClap | kClapNoteDialectMidi});
    EXPECT_EQ(info.preferred_dialect, uint32_t{kClapNoteDialectMidi});
    EXPECT_LT(std::strlen(info.name), sizeof(info.name));
    EXPECT_FALSE(ports->get(host.instance(), 1, true, &info));
    // Index 0 exists for inputs only, so get() has to heed the direction as well as the index.
    EXPECT_FALSE(ports->get(host.instance(), 0, false, &info));
    const auto* latency = host.extension<clap_plugin_latency>(kClapExtLatency);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(host.instance()), 0u);
}
