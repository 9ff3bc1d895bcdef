#pragma once

// A test double of the application handle: records emitted events, keeps windows as labels with a
// shown flag, runs posted tasks when the test drains them, and uses a temporary data folder.

#include <shell/app_handle.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorel::testing {

struct EmittedEvent {
    std::string target; // empty for all windows
    std::string event;
    nlohmann::json payload;
};

class FakeAppHandle final : public shell::AppHandle {
public:
    // Data, config, cache and log folders below `root` (created on demand).
    explicit FakeAppHandle(std::filesystem::path root)
        : m_root(std::move(root))
    {
    }

    quorel::Result<void> emit(std::string_view event, nlohmann::json const& payload) override
    {
        std::lock_guard lock(m_mutex);
        if (fail_emit)
            return quorel::make_error("emit failed");
        m_events.push_back({ {}, std::string(event), payload });
        return {};
    }
    quorel::Result<void> emit_to(std::string_view label, std::string_view event, nlohmann::json const& payload) override
    {
        std::lock_guard lock(m_mutex);
        if (fail_emit)
            return quorel::make_error("emit failed");
        m_events.push_back({ std::string(label), std::string(event), payload });
        return {};
    }

    bool has_window(std::string_view label) override { return windows.contains(std::string(label)); }
    quorel::Result<void> show_window(std::string_view label) override { return set_shown(label, true); }
    quorel::Result<void> hide_window(std::string_view label) override { return set_shown(label, false); }
    quorel::Result<void> focus_window(std::string_view label) override
    {
        if (!has_window(label))
            return quorel::make_error("window not found");
        focused = std::string(label);
        return {};
    }
    quorel::Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override
    {
        if (!has_window(label))
            return quorel::make_error("window not found");
        ignores_cursor[std::string(label)] = ignore;
        return {};
    }
    std::optional<std::string> webview_url(std::string_view label) override
    {
        if (!has_window(label))
            return std::nullopt;
        return "app://localhost/";
    }
    void* native_window(std::string_view label) override
    {
        auto it = native_windows.find(std::string(label));
        return it == native_windows.end() ? nullptr : it->second;
    }

    quorel::Result<std::filesystem::path> app_data_dir() const override { return folder("data"); }
    quorel::Result<std::filesystem::path> app_config_dir() const override { return folder("config"); }
    quorel::Result<std::filesystem::path> app_cache_dir() const override { return folder("cache"); }
    quorel::Result<std::filesystem::path> app_log_dir() const override { return folder("logs"); }

    shell::Context const& context() const override { return context_value; }
    std::vector<std::string> const& launch_args() const override { return args; }

    void post_to_main(std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(task));
    }
    // Runs the posted tasks (and those they post) on the calling thread.
    void drain_main()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_posted.empty())
                    return;
                task = std::move(m_posted.front());
                m_posted.pop_front();
            }
            task();
        }
    }

    [[noreturn]] void exit(int code) override { std::_Exit(code); }

    std::vector<EmittedEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<EmittedEvent> events_named(std::string_view name) const
    {
        std::vector<EmittedEvent> out;
        for (auto& e : events())
            if (e.event == name)
                out.push_back(e);
        return out;
    }
    void clear_events()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    // label → shown
    std::map<std::string, bool> windows { { "settings", false }, { "overlay", true } };
    std::string focused;
    // label → click-through
    std::map<std::string, bool> ignores_cursor;
    shell::Context context_value;
    std::vector<std::string> args { "quorel" };
    bool fail_emit { false };
    bool missing_data_dir { false };
    // label → native toplevel (a GtkWindow* in desktop tests); none by default.
    std::map<std::string, void*> native_windows;

private:
    quorel::Result<void> set_shown(std::string_view label, bool shown)
    {
        auto it = windows.find(std::string(label));
        if (it == windows.end())
            return quorel::make_error("window not found");
        it->second = shown;
        return {};
    }
    quorel::Result<std::filesystem::path> folder(char const* name) const
    {
        if (missing_data_dir)
            return quorel::make_error("unknown path");
        auto dir = m_root / name;
        std::filesystem::create_directories(dir);
        return dir;
    }

    std::filesystem::path m_root;
    mutable std::mutex m_mutex;
    std::vector<EmittedEvent> m_events;
    std::deque<std::function<void()>> m_posted;
};

// A fresh empty folder for one test, below $QUOREL_TEST_ROOT (or the system temp folder).
inline std::filesystem::path make_test_dir(std::string const& name)
{
    char const* root = std::getenv("QUOREL_TEST_ROOT");
    auto base = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path() / "quorel-tests";
    auto dir = base / (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace quorel::testing
