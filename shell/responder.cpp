#include <shell/invocation.h>

#include <atomic>

namespace shell {

// Shared by the moves of one Responder; the last owner going away rejects an unanswered call,
// so neither destruction nor move-assignment can leave the page waiting.
struct Responder::State {
    Answer answer;
    std::atomic<bool> answered { false };

    void answer_once(bool ok, nlohmann::json value)
    {
        if (answered.exchange(true))
            return;
        auto answer_now = std::move(answer);
        if (answer_now)
            answer_now(ok, std::move(value));
    }

    ~State() { answer_once(false, "call was dropped without an answer"); }
};

Responder::Responder(Answer answer)
    : m_state(std::make_shared<State>())
{
    m_state->answer = std::move(answer);
}

Responder::~Responder() = default;

bool Responder::answered() const { return !m_state || m_state->answered.load(); }

void Responder::resolve(nlohmann::json value)
{
    if (m_state)
        m_state->answer_once(true, std::move(value));
}

void Responder::reject(nlohmann::json value)
{
    if (m_state)
        m_state->answer_once(false, std::move(value));
}

} // namespace shell
