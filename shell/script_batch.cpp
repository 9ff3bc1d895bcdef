#include <shell/script_batch.h>

#include <utility>

namespace shell {

std::shared_ptr<ScriptBatch> ScriptBatch::create(Post post, Deliver deliver)
{
    return std::shared_ptr<ScriptBatch>(new ScriptBatch(std::move(post), std::move(deliver)));
}

ScriptBatch::ScriptBatch(Post post, Deliver deliver)
    : m_post(std::move(post))
    , m_deliver(std::move(deliver))
{
}

void ScriptBatch::add(std::string const& script)
{
    bool first;
    {
        std::lock_guard lock(m_mutex);
        first = m_pending.empty();
        m_pending += script;
        // A statement of its own whatever the script ends with; the line break keeps a trailing
        // line comment from swallowing the next one.
        m_pending += ";\n";
    }
    if (first)
        m_post([self = shared_from_this()] { self->deliver(); });
}

void ScriptBatch::deliver()
{
    std::string batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_pending);
    }
    if (!batch.empty())
        m_deliver(batch);
}

} // namespace shell
