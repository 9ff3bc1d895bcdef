#pragma once

// The queue system-audio capture fills: 16 kHz mono float samples, appended at the back by the
// capture and taken from the front by the recording callback, which only ever try-locks it.

#include <deque>
#include <mutex>

namespace quorel_lib::commands::audio::logic {

struct SystemAudioQueue {
    std::mutex mutex;
    std::deque<float> samples;
};

} // namespace quorel_lib::commands::audio::logic
