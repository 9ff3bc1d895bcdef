#pragma once

// The PulseAudio implementations of the audio host and the system-audio source. Callers use
// default_host() and default_system_audio_source(); these are for the registry and for tests
// that want the real server whatever is installed.

#include <sys/audio/audio_host.h>
#include <sys/audio/system_audio_source.h>

#include <memory>

namespace sys::audio {

// Connecting is lazy: creating either never fails; each operation reports a missing server.
std::shared_ptr<AudioHost> make_pulse_audio_host();
std::shared_ptr<SystemAudioSource> make_pulse_system_audio_source();

} // namespace sys::audio
