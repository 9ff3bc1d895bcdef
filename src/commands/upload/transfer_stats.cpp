#include <src/commands/upload/transfer_stats.h>

#include <limits>

namespace quorel_lib::commands::upload::transfer_stats {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

std::uint64_t TransferStats::record_chunk(std::uint64_t bytes, Clock::time_point now)
{
    auto elapsed = now > m_previous_chunk_at ? now - m_previous_chunk_at : Clock::duration::zero();
    auto elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());

    m_window_bytes = saturating_add(m_window_bytes, bytes);
    m_bytes_sent = saturating_add(m_bytes_sent, bytes);
    m_window_ms = saturating_add(m_window_ms, elapsed_ms);

    if (m_window_ms >= SAMPLE_PERIOD_MS) {
        auto per_ms = m_window_bytes / m_window_ms;
        m_current_rate = per_ms > std::numeric_limits<std::uint64_t>::max() / 1024 ? std::numeric_limits<std::uint64_t>::max()
                                                                                     : per_ms * 1024;
        m_window_ms = 0;
        m_window_bytes = 0;
    }
    m_previous_chunk_at = now;
    return m_current_rate;
}

} // namespace quorel_lib::commands::upload::transfer_stats
