// The block size the plug-in assumes of a host that never names one: 1024 frames, so an event
// offset past that is taken as frame 1023.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "plugin/organ_plugin.h"
#include "plugin/parameters.h"

namespace {

intptr_t VST_CALL quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

}  // namespace

TEST(HostBlockSize, WithoutOneAnOffsetPastFrame1023FallsDueThere) {
    OrganPlugin plugin{quietHost};
    plugin.setParameter(kMute, 0.0f);  // past the warm-up
    for (int32_t offset : {1023, 1024, 1000000000, INT_MAX}) {
        SCOPED_TRACE(offset);
        VstMidiEvent midi;
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(midi);
        midi.deltaFrames = offset;
        midi.midiData[0] = static_cast<char>(0xb0);
        midi.midiData[1] = 3;
        midi.midiData[2] = 100;
        VstEvents list;
        list.numEvents = 1;
        list.reserved = 0;
        list.events[0] = reinterpret_cast<VstEvent*>(&midi);
        ASSERT_EQ(plugin.processEvents(&list), 1);
        EXPECT_EQ(plugin.eventQueue().framesUntilDue(), 1023);
        plugin.eventQueue().clear();
    }
}
