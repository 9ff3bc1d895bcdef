// The process-wide host and system-audio source, replaceable by tests.

#include <sys/audio/audio_host.h>
#include <sys/audio/pulse_audio_host.h>
#include <sys/audio/system_audio_source.h>

#include <mutex>

namespace sys::audio {

namespace {

// Never destroyed: threads that outlive main() may still ask for the host.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<AudioHost> host;
    std::shared_ptr<SystemAudioSource> system_audio;
};

Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

} // namespace

std::shared_ptr<AudioHost> default_host()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.host)
        r.host = make_pulse_audio_host();
    return r.host;
}

void set_default_host(std::shared_ptr<AudioHost> host)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.host = std::move(host);
}

std::shared_ptr<SystemAudioSource> default_system_audio_source()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.system_audio)
        r.system_audio = make_pulse_system_audio_source();
    return r.system_audio;
}

void set_default_system_audio_source(std::shared_ptr<SystemAudioSource> source)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.system_audio = std::move(source);
}

} // namespace sys::audio
