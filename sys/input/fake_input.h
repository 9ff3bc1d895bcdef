#pragma once

// Test doubles of the input layer: scripted hot keys, raw events, keystrokes, the active window
// and the clipboard. Header-only; every fake is thread-safe.

#include <sys/input/clipboard.h>
#include <sys/input/hot_key.h>
#include <sys/input/key_synthesizer.h>
#include <sys/input/raw_listener.h>
#include <sys/input/window_query.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sys::input::testing {

class FakeHotKeyManager final : public HotKeyManager {
public:
    quorel::Result<void> register_hot_key(HotKey const& key) override
    {
        std::lock_guard lock(m_mutex);
        if (refuse_register)
            return quorel::make_error(fmt::format("{} is already grabbed by another application", key.debug()));
        registered.push_back(key);
        return {};
    }
    quorel::Result<void> unregister_hot_key(HotKey const& key) override
    {
        std::lock_guard lock(m_mutex);
        if (refuse_unregister)
            return quorel::make_error("unregister refused");
        for (auto it = registered.begin(); it != registered.end(); ++it) {
            if (*it == key) {
                registered.erase(it);
                return {};
            }
        }
        return quorel::make_error(fmt::format("{} is not registered", key.debug()));
    }
    std::optional<HotKeyEvent> receive() override
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_closed || !m_events.empty(); });
        if (m_events.empty())
            return std::nullopt;
        auto event = m_events.front();
        m_events.pop_front();
        ++m_taken;
        m_cv.notify_all();
        return event;
    }
    void close() override
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_cv.notify_all();
    }

    // Queues an event for receive().
    void push(HotKeyEvent event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        ++m_pushed;
        m_cv.notify_all();
    }
    std::vector<HotKey> registered_keys()
    {
        std::lock_guard lock(m_mutex);
        return registered;
    }

    bool refuse_register { false };
    bool refuse_unregister { false };

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<HotKeyEvent> m_events;
    std::vector<HotKey> registered;
    std::size_t m_pushed { 0 };
    std::size_t m_taken { 0 };
    bool m_closed { false };
};

// run() delivers the events given to deliver() on the running thread, in order.
class FakeRawListener final : public RawListener {
public:
    quorel::Result<void> run(Callback callback) override
    {
        std::unique_lock lock(m_mutex);
        m_running = true;
        m_cv.notify_all();
        for (;;) {
            m_cv.wait(lock, [&] { return m_stopped || m_failure || !m_events.empty(); });
            if (!m_events.empty()) {
                auto event = m_events.front();
                m_events.pop_front();
                lock.unlock();
                callback(event);
                lock.lock();
                ++m_delivered;
                m_cv.notify_all();
                continue;
            }
            m_running = false;
            m_cv.notify_all();
            if (m_failure)
                return quorel::make_error(*m_failure);
            return {};
        }
    }
    void stop() override
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_cv.notify_all();
    }

    void deliver(RawEvent event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        ++m_queued;
        m_cv.notify_all();
    }
    // Makes run() return this error once the queued events are delivered.
    void fail(std::string message)
    {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(message);
        m_cv.notify_all();
    }
    // Waits until every queued event went through the callback; false on timeout.
    bool wait_delivered(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_delivered == m_queued; });
    }
    bool wait_running(bool running, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_running == running; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<RawEvent> m_events;
    std::size_t m_queued { 0 };
    std::size_t m_delivered { 0 };
    bool m_running { false };
    bool m_stopped { false };
    std::optional<std::string> m_failure;
};

// Records each call as a line: "press Control", "click v", "release Control", "type <text>".
class FakeKeySynthesizer final : public KeySynthesizer {
public:
    quorel::Result<void> press(SynthKey key) override { return record("press " + name(key)); }
    quorel::Result<void> release(SynthKey key) override { return record("release " + name(key)); }
    quorel::Result<void> click(SynthKey key) override { return record("click " + name(key)); }
    quorel::Result<void> type_text(std::string_view text) override { return record("type " + std::string(text)); }

    std::vector<std::string> actions()
    {
        std::lock_guard lock(m_mutex);
        return m_actions;
    }

    bool fail_each { false };

    static std::string name(SynthKey const& key)
    {
        if (auto const* special = std::get_if<SpecialKey>(&key)) {
            switch (*special) {
            case SpecialKey::Control: return "Control";
            case SpecialKey::Shift: return "Shift";
            case SpecialKey::Alt: return "Alt";
            case SpecialKey::Super: return "Super";
            case SpecialKey::Return: return "Return";
            case SpecialKey::Tab: return "Tab";
            case SpecialKey::Backspace: return "Backspace";
            case SpecialKey::Escape: return "Escape";
            case SpecialKey::Insert: return "Insert";
            }
        }
        char32_t c = std::get<char32_t>(key);
        return c < 0x80 ? std::string(1, static_cast<char>(c)) : fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
    }

private:
    quorel::Result<void> record(std::string action)
    {
        std::lock_guard lock(m_mutex);
        m_actions.push_back(std::move(action));
        if (fail_each)
            return quorel::make_error("keystroke refused");
        return {};
    }

    std::mutex m_mutex;
    std::vector<std::string> m_actions;
};

class FakeWindowQuery final : public WindowQuery {
public:
    quorel::Result<ActiveWindow> active_window() override
    {
        std::lock_guard lock(m_mutex);
        if (!active)
            return quorel::make_error("No window is active");
        return *active;
    }
    quorel::Result<void> activate(std::uint64_t window) override
    {
        std::lock_guard lock(m_mutex);
        activated.push_back(window);
        return {};
    }

    std::optional<ActiveWindow> active;
    std::vector<std::uint64_t> activated;

private:
    std::mutex m_mutex;
};

// Holds a text, or nothing (empty, or an image). Counts reads and writes.
class FakeClipboard final : public Clipboard {
public:
    quorel::Result<std::string> read_text() override
    {
        std::lock_guard lock(m_mutex);
        ++reads;
        if (!text)
            return quorel::make_error("The clipboard holds no text");
        return *text;
    }
    quorel::Result<void> write_text(std::string const& value) override
    {
        std::lock_guard lock(m_mutex);
        ++writes;
        if (refuse_writes)
            return quorel::make_error("The clipboard refused the text");
        text = value;
        return {};
    }
    void clear() override
    {
        std::lock_guard lock(m_mutex);
        ++clears;
        text.reset();
    }

    std::optional<std::string> text;
    bool refuse_writes { false };
    int reads { 0 };
    int writes { 0 };
    int clears { 0 };

private:
    std::mutex m_mutex;
};

} // namespace sys::input::testing
