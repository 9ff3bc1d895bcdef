#include <src/commands/audio/chunk_outbox.h>

#include <src/commands/audio/sample_conversion.h>

#include <nlohmann/json.hpp>

namespace quorel_lib::commands::audio::logic {

namespace {

// Buffers kept for reuse so the audio thread does not allocate a new chunk every 100 ms.
constexpr std::size_t SPARE_BUFFERS = 4;
constexpr std::size_t SPARE_CAPACITY = 4 * CHUNK_SAMPLES;

} // namespace

std::shared_ptr<ChunkOutbox> ChunkOutbox::create(shell::AppHandle& app, std::string event, EmitFailure on_failure)
{
    return std::shared_ptr<ChunkOutbox>(new ChunkOutbox(app, std::move(event), on_failure));
}

ChunkOutbox::ChunkOutbox(shell::AppHandle& app, std::string event, EmitFailure on_failure)
    : m_app(app)
    , m_event(std::move(event))
    , m_on_failure(on_failure)
{
    m_ready.reserve(16);
    m_spares.resize(SPARE_BUFFERS);
    for (auto& spare : m_spares)
        spare.reserve(SPARE_CAPACITY);
}

void ChunkOutbox::post(std::vector<std::int16_t>& pending)
{
    bool first;
    {
        std::lock_guard lock(m_mutex);
        first = m_ready.empty();
        m_ready.push_back(std::move(pending));
        pending = {};
        if (!m_spares.empty()) {
            pending = std::move(m_spares.back());
            m_spares.pop_back();
        }
    }
    // One wake-up per batch: a drain already queued will find this chunk too.
    if (first)
        m_app.post_to_main([self = shared_from_this()] { self->drain(); });
}

void ChunkOutbox::drain()
{
    std::lock_guard drain_lock(m_drain_mutex);
    std::vector<std::vector<std::int16_t>> ready;
    bool closed;
    {
        std::lock_guard lock(m_mutex);
        ready.swap(m_ready);
        m_ready.reserve(16);
        closed = m_closed;
    }
    if (!closed) {
        for (auto& chunk : ready) {
            if (auto sent = m_app.emit_bytes(m_event, audio_chunk_bytes(chunk)); !sent)
                m_on_failure(sent.error().message);
        }
    }
    std::lock_guard lock(m_mutex);
    for (auto& chunk : ready) {
        if (m_spares.size() >= SPARE_BUFFERS)
            break;
        chunk.clear();
        m_spares.push_back(std::move(chunk));
    }
}

void ChunkOutbox::close()
{
    std::lock_guard drain_lock(m_drain_mutex);
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_ready.clear();
}

} // namespace quorel_lib::commands::audio::logic
