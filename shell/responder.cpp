#include <shell/invocation.h>

#include <atomic>

namespace shell {

// Shared so the answered flag survives moves of the Responder; the Answer runs at most once.
struct Responder::State {
    Answer answer;
    std::atomic<bool> answered { false };

    void settle(bool ok, nlohmann::json value)
    {
        if (answered.exchange(true))
            return;
        auto answer_once = std::move(answer);
        if (answer_once)
            answer_once(ok, std::move(value));
    }
};

Responder::Responder(Answer answer)
    : m_state(std::make_shared<State>())
{
    m_state->answer = std::move(answer);
}

Responder::~Responder()
{
    if (m_state)
        m_state->settle(false, "call was dropped without an answer");
}

Responder& Responder::operator=(Responder&& other) noexcept
{
    if (this != &other) {
        if (m_state)
            m_state->settle(false, "call was dropped without an answer");
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool Responder::answered() const { return !m_state || m_state->answered.load(); }

void Responder::resolve(nlohmann::json value)
{
    if (m_state)
        m_state->settle(true, std::move(value));
}

void Responder::reject(nlohmann::json value)
{
    if (m_state)
        m_state->settle(false, std::move(value));
}

} // namespace shell
