#pragma once

// Calls a facility the way the bridge does and waits for its answer and channel messages.

#include <shell/plugin.h>
#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace quorel::testing {

inline constexpr auto PATIENCE = std::chrono::seconds(20);

struct Answer {
    bool ok { false };
    nlohmann::json value;
};

class PluginHarness {
public:
    explicit PluginHarness(std::filesystem::path root)
        : app(std::move(root))
    {
    }

    struct Pending {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Answer> answer;

        // The answer, waiting at most PATIENCE; nullopt when none came.
        std::optional<Answer> wait()
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, PATIENCE, [&] { return answer.has_value(); });
            return answer;
        }
    };

    std::shared_ptr<Pending> start(shell::Plugin& plugin, std::string command, nlohmann::ordered_json args, std::string window = "settings")
    {
        auto pending = std::make_shared<Pending>();
        shell::Responder responder([pending](bool ok, nlohmann::json value) {
            {
                std::lock_guard lock(pending->mutex);
                pending->answer = Answer { ok, std::move(value) };
            }
            pending->changed.notify_all();
        });
        shell::Invocation call {
            std::move(command),
            std::move(args),
            std::move(window),
            &app,
            std::move(responder),
            [this](std::uint64_t id) {
                return shell::Channel(id, [this, id](nlohmann::json const& message) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_messages[id].push_back(message);
                    }
                    m_changed.notify_all();
                });
            },
        };
        plugin.handle(std::move(call));
        return pending;
    }

    // Calls and waits for the answer (failing the test when none comes).
    Answer call(shell::Plugin& plugin, std::string command, nlohmann::ordered_json args, std::string window = "settings")
    {
        auto answer = start(plugin, std::move(command), std::move(args), std::move(window))->wait();
        EXPECT_TRUE(answer.has_value()) << "no answer";
        return answer.value_or(Answer { false, "no answer" });
    }

    // Waits until the channel's messages satisfy `done`; answers them.
    std::vector<nlohmann::json> wait_messages(std::uint64_t channel, std::function<bool(std::vector<nlohmann::json> const&)> done)
    {
        std::unique_lock lock(m_mutex);
        bool ok = m_changed.wait_for(lock, PATIENCE, [&] { return done(m_messages[channel]); });
        EXPECT_TRUE(ok) << "channel " << channel << " did not get the expected messages";
        return m_messages[channel];
    }

    static nlohmann::ordered_json channel_arg(std::uint64_t id) { return { { shell::CHANNEL_KEY, id } }; }

    FakeAppHandle app;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, std::vector<nlohmann::json>> m_messages;
};

} // namespace quorel::testing
