// The extension tables the plug-in hands its host, each filled in the file of its extension.
#pragma once

#include "clap/clap_abi.h"

extern const clap_plugin_audio_ports kClapAudioPorts;
extern const clap_plugin_note_ports kClapNotePorts;
extern const clap_plugin_params kClapParams;
extern const clap_plugin_state kClapState;
extern const clap_plugin_gui kClapGui;
extern const clap_plugin_timer_support kClapTimerSupport;
extern const clap_plugin_posix_fd_support kClapPosixFdSupport;
extern const clap_plugin_latency kClapLatency;
