#pragma once

#include <sys/base/log.h>

namespace quorel_lib::commands::audio::logic {

// The target of every log record of the recordings code.
inline constexpr quorel::log::Logger RECORDINGS_LOG { "quorel_lib::commands::audio::logic" };

} // namespace quorel_lib::commands::audio::logic
