#pragma once

// The transfer speed reported with upload progress: bytes counted per chunk, the rate recomputed
// once at least half a second of whole milliseconds has accumulated, in bytes per second with
// 1024 milliseconds to the second (the unit the front end divides by).

#include <chrono>
#include <cstdint>

namespace quorel_lib::commands::upload::transfer_stats {

class TransferStats {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::uint32_t SAMPLE_PERIOD_MS = 500;

    // `created_at`: when the request body was built; the first chunk's time runs from there.
    explicit TransferStats(Clock::time_point created_at)
        : m_previous_chunk_at(created_at)
    {
    }

    // Counts one chunk of `bytes` read at `now` and gives the current rate (0 until the first
    // sample). Elapsed time is truncated to whole milliseconds chunk by chunk, so a chunk counted
    // less than 1 ms after the previous one adds no time; a clock that reads earlier adds none.
    std::uint64_t record_chunk(std::uint64_t bytes, Clock::time_point now);

    std::uint64_t bytes_sent() const { return m_bytes_sent; }
    std::uint64_t current_rate() const { return m_current_rate; }

private:
    Clock::time_point m_previous_chunk_at;
    std::uint64_t m_window_ms { 0 };
    std::uint64_t m_window_bytes { 0 };
    std::uint64_t m_current_rate { 0 };
    std::uint64_t m_bytes_sent { 0 };
};

} // namespace quorel_lib::commands::upload::transfer_stats
