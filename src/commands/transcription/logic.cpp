#include <src/commands/transcription/logic.h>

#include <src/commands/shortcut/logic/state.h>
#include <src/platform/linux/clipboard.h>
#include <src/platform/linux/frontmost_app.h>
#include <src/transcriptions/logic.h>

#include <sys/base/log.h>

#include <glib.h>

#include <memory>
#include <thread>

namespace quorel_lib::commands::transcription::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::transcription::logic" };

using shortcut::logic::SENDING_SYNTHETIC_EVENT;
using shortcut::logic::SHORTCUT_BLOCKED;

constexpr std::chrono::milliseconds CLIPBOARD_WAIT { 100 };
constexpr std::chrono::milliseconds CLIPBOARD_POLL { 5 };

// The insertion that owns SENDING_SYNTHETIC_EVENT, and its restore while one is pending.
// Main thread only.
struct Pending {
    std::uint64_t generation { 0 };
    bool restore_pending { false };
    std::string inserted;
    std::optional<std::string> previous;
};

Pending& pending()
{
    static auto* p = new Pending;
    return *p;
}

// The previous clipboard text for a new insertion. A restore still pending from the last
// insertion holds the text the user had before it, while the clipboard holds that insertion's
// own text: take the restore over, or the dictated text would be "restored" in the end.
std::optional<std::string> previous_clipboard_text(sys::input::Clipboard& clipboard)
{
    auto current = clipboard.read_text();
    auto& p = pending();
    if (p.restore_pending && current.ok() && current.value() == p.inserted)
        return p.previous;
    if (current.ok())
        return current.release_value();
    return std::nullopt;
}

void restore_clipboard(std::uint64_t generation)
{
    auto& p = pending();
    if (generation != p.generation || !p.restore_pending)
        return; // a later insertion took over
    p.restore_pending = false;
    if (p.previous) {
        auto& clipboard = insertion_platform().clipboard();
        // Someone copied something else meanwhile: theirs stays.
        if (auto current = clipboard.read_text(); current.ok() && current.value() == p.inserted)
            (void)clipboard.write_text(*p.previous);
    }
    p.previous.reset();
    p.inserted.clear();
    SENDING_SYNTHETIC_EVENT.exchange(false);
}

void settle(std::uint64_t generation)
{
    if (generation == pending().generation && !pending().restore_pending)
        SENDING_SYNTHETIC_EVENT.exchange(false);
}

struct TimerTask {
    std::function<void()> task;
};

gboolean run_timer_task(gpointer data)
{
    static_cast<TimerTask*>(data)->task();
    return G_SOURCE_REMOVE;
}

void free_timer_task(gpointer data) { delete static_cast<TimerTask*>(data); }

// Created on first use and kept: a mapping of a spare keycode stays valid for clients that read
// their events late (see KeySynthesizer::type_text).
quorel::Result<sys::input::KeySynthesizer*> shared_synthesizer()
{
    static sys::input::KeySynthesizer* synthesizer = nullptr;
    if (!synthesizer) {
        QUOREL_TRY(auto created, sys::input::create_key_synthesizer());
        synthesizer = created.release();
    }
    return synthesizer;
}

void prepare_and_insert(std::string const& text, std::string method, bool restore)
{
    auto& platform = insertion_platform();
    auto& clipboard = platform.clipboard();
    std::string inserted = text + " ";

    auto previous = previous_clipboard_text(clipboard);
    auto& p = pending();
    auto generation = ++p.generation;
    p.restore_pending = false;
    bool write_failed = !clipboard.write_text(inserted).ok();
    SENDING_SYNTHETIC_EVENT.exchange(true);
    platform.activate_frontmost_app();

    if (method == "clipboard") {
        auto deadline = platform.now() + CLIPBOARD_WAIT;
        for (;;) {
            if (platform.now() >= deadline)
                break;
            if (auto current = clipboard.read_text(); current.ok() && current.value() == inserted)
                break;
            platform.sleep(CLIPBOARD_POLL);
        }
    }

    insert_text(InsertionJob { std::move(method), std::move(inserted), std::move(previous), write_failed, restore, generation });
}

} // namespace

InsertionPlatform default_insertion_platform()
{
    InsertionPlatform p;
    p.clipboard = []() -> sys::input::Clipboard& { return platform::linux::gtk_clipboard(); };
    p.synthesizer = shared_synthesizer;
    p.activate_frontmost_app = platform::linux::activate_frontmost_app;
    p.now = [] { return std::chrono::steady_clock::now(); };
    p.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    p.schedule = [](std::chrono::milliseconds delay, std::function<void()> task) {
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_timer_task, new TimerTask { std::move(task) }, free_timer_task);
    };
    return p;
}

InsertionPlatform& insertion_platform()
{
    static auto* p = new InsertionPlatform(default_insertion_platform());
    return *p;
}

void insert_text(InsertionJob job)
{
    auto& platform = insertion_platform();
    auto synthesizer = platform.synthesizer();
    if (!synthesizer) {
        LOG.error("Failed to create the keystroke synthesizer instance: {}", quorel::log::debug_string(synthesizer.error().message));
        SENDING_SYNTHETIC_EVENT.exchange(false);
        return;
    }
    auto& keys = *synthesizer.value();
    // Failures of single keystrokes are not reported: nothing better can be done about them.
    if (job.write_failed || job.method == "by_character") {
        (void)keys.type_text(job.inserted);
    } else {
        (void)keys.press(sys::input::SpecialKey::Control);
        (void)keys.click(U'v');
        (void)keys.release(sys::input::SpecialKey::Control);
    }

    auto generation = job.generation;
    if (job.restore) {
        auto& p = pending();
        p.restore_pending = true;
        p.inserted = std::move(job.inserted);
        p.previous = std::move(job.previous);
        platform.schedule(RESTORE_DELAY, [generation] { restore_clipboard(generation); });
    } else {
        platform.schedule(SYNTHETIC_SETTLE, [generation] { settle(generation); });
    }
}

void finish_transcription(shell::AppHandle& app, std::string text, std::string original_text, std::string text_style,
    std::string color, std::uint64_t duration_ms, std::string organization_id, bool restore_clipboard,
    std::string text_insertion_method, std::string languages, std::string target_app, bool restyled, bool translated)
{
    if (!text.empty()) {
        if (!organization_id.empty()) {
            transcriptions::logic::LocalDictationRecord record {
                transcriptions::logic::current_timestamp(), text, std::move(original_text), std::move(text_style), std::move(color),
                duration_ms, std::move(languages), std::move(target_app), restyled, translated
            };
            if (auto saved = transcriptions::logic::save_transcription(app, organization_id, record.timestamp, record); !saved)
                LOG.warn("The dictation was not saved to the history: {}", quorel::log::debug_string(saved.error().message));
        }
        if (!restyled)
            prepare_and_insert(text, std::move(text_insertion_method), restore_clipboard);
    }
    SHORTCUT_BLOCKED.exchange(false);
    if (auto sent = app.emit("transcription_finished", text); !sent)
        LOG.error("Failed to emit transcription_finished: {}", quorel::log::debug_string(sent.error().message));
}

void reset_for_testing()
{
    pending() = Pending {};
    insertion_platform() = default_insertion_platform();
}

} // namespace quorel_lib::commands::transcription::logic
