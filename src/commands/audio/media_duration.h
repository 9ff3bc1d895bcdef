#pragma once

// The duration of audio in containers libsndfile does not read (m4a, mp4, aac, amr, asf, wma,
// webm), read through GStreamer's discoverer: the codecs the webviews play with.
//
// Any thread; each call waits for the file to be examined (a few hundred milliseconds at most
// for a local file, never longer than DISCOVER_TIMEOUT).

#include <sys/base/result.h>

#include <chrono>
#include <string>

namespace quorel_lib::commands::audio::logic {

inline constexpr std::chrono::seconds DISCOVER_TIMEOUT { 5 };

// Whole milliseconds; an error when GStreamer cannot start, read the file or find audio in it.
quorel::Result<double> discover_duration_ms(std::string const& file_path);

} // namespace quorel_lib::commands::audio::logic
