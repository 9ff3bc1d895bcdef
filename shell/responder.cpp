#include <shell/invocation.h>

#include <atomic>

namespace shell {

// Shared by the moves of one Responder; the last owner going away rejects an unanswered call,
// so neither destruction nor move-assignment can leave the page waiting.
struct Responder::State {
    Answer answer;
    TextAnswer text_answer;
    // Set once before the Responder is shared; read without a lock.
    bool takes_text { false };
    std::atomic<bool> answered { false };

    void answer_once(bool ok, nlohmann::json value)
    {
        if (answered.exchange(true))
            return;
        auto answer_now = std::move(answer);
        if (answer_now)
            answer_now(ok, std::move(value));
    }

    void answer_once(JsonText value)
    {
        if (!takes_text) {
            auto parsed = nlohmann::json::parse(value.text, nullptr, false);
            if (parsed.is_discarded())
                answer_once(false, "the answer is not valid JSON");
            else
                answer_once(true, std::move(parsed));
            return;
        }
        if (answered.exchange(true))
            return;
        auto answer_now = std::move(text_answer);
        answer_now(std::move(value));
    }

    ~State() { answer_once(false, "call was dropped without an answer"); }
};

Responder::Responder(Answer answer, TextAnswer text_answer)
    : m_state(std::make_shared<State>())
{
    m_state->answer = std::move(answer);
    m_state->takes_text = static_cast<bool>(text_answer);
    m_state->text_answer = std::move(text_answer);
}

Responder::~Responder() = default;

bool Responder::answered() const { return !m_state || m_state->answered.load(); }

void Responder::resolve(nlohmann::json value)
{
    if (m_state)
        m_state->answer_once(true, std::move(value));
}

void Responder::resolve_text(JsonText value)
{
    if (m_state)
        m_state->answer_once(std::move(value));
}

void Responder::reject(nlohmann::json value)
{
    if (m_state)
        m_state->answer_once(false, std::move(value));
}

} // namespace shell
