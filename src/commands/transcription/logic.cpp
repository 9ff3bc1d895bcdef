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

// A selection we put the inserted text on, to be given back its earlier text.
struct SelectionRestore {
    bool pending { false };
    std::string inserted;
    std::optional<std::string> previous;
};

// The insertion that owns SENDING_SYNTHETIC_EVENT, and the restores it will make. Main thread only.
struct Pending {
    std::uint64_t generation { 0 };
    SelectionRestore clipboard;
    SelectionRestore primary;

    bool restore_pending() const { return clipboard.pending || primary.pending; }
};

Pending& pending()
{
    static auto* p = new Pending;
    return *p;
}

// The text a selection held before a new insertion. A restore still pending from the last
// insertion holds the text the user had before it, while the selection holds that insertion's
// own text: take the restore over, or the dictated text would be "restored" in the end.
std::optional<std::string> previous_text(sys::input::Clipboard& selection, SelectionRestore const& restore)
{
    auto current = selection.read_text();
    if (restore.pending && current.ok() && current.value() == restore.inserted)
        return restore.previous;
    if (current.ok())
        return current.release_value();
    return std::nullopt;
}

// Gives the selection its earlier text back, unless someone put something else there meanwhile:
// theirs stays. Without an earlier text the clipboard keeps the dictation (as a paste by hand
// would leave it), while PRIMARY, which the user never asked us to fill, is left empty.
void restore_selection(sys::input::Clipboard& selection, SelectionRestore& restore, bool empty_without_previous)
{
    if (!restore.pending)
        return;
    if (auto current = selection.read_text(); current.ok() && current.value() == restore.inserted) {
        if (restore.previous)
            (void)selection.write_text(*restore.previous);
        else if (empty_without_previous)
            selection.clear();
    }
    restore = SelectionRestore {};
}

void restore_clipboard(std::uint64_t generation)
{
    auto& p = pending();
    if (generation != p.generation || !p.restore_pending())
        return; // a later insertion took over
    auto& platform = insertion_platform();
    restore_selection(platform.clipboard(), p.clipboard, false);
    restore_selection(platform.primary(), p.primary, true);
    SENDING_SYNTHETIC_EVENT.exchange(false);
}

void settle(std::uint64_t generation)
{
    if (generation == pending().generation && !pending().restore_pending())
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

// The keys that paste into the active window; Control+V when it cannot be told.
PasteKey paste_key_for_active_window()
{
    auto window = insertion_platform().active_window();
    if (!window)
        return PasteKey::ControlV;
    auto key = paste_key_for(window->wm_instance, window->wm_class);
    if (key != PasteKey::ControlV)
        LOG.debug("Pasting into the terminal {} with {}", quorel::log::debug_string(window->wm_class), key == PasteKey::ShiftInsert ? "Shift+Insert" : "Control+Shift+V");
    return key;
}

void prepare_and_insert(std::string const& text, std::string method, bool restore)
{
    auto& platform = insertion_platform();
    auto& clipboard = platform.clipboard();
    std::string inserted = text + " ";

    auto& p = pending();
    auto previous = previous_text(clipboard, p.clipboard);
    auto key = method == "by_character" ? PasteKey::ControlV : paste_key_for_active_window();
    std::optional<std::string> previous_primary;
    bool primary_failed = false;
    if (pastes_primary(key)) {
        previous_primary = previous_text(platform.primary(), p.primary);
        primary_failed = !platform.primary().write_text(inserted).ok();
    }
    auto generation = ++p.generation;
    // This insertion makes the restores it took over (a PRIMARY restore it did not take over is
    // still made, by this insertion's timer).
    p.clipboard.pending = false;
    if (pastes_primary(key))
        p.primary.pending = false;
    bool write_failed = !clipboard.write_text(inserted).ok();
    if (pastes_primary(key))
        write_failed = primary_failed;
    SENDING_SYNTHETIC_EVENT.exchange(true);
    platform.activate_frontmost_app();

    if (method == "clipboard") {
        // The selection the paste reads: a terminal may ask for it at once.
        auto& source = pastes_primary(key) ? platform.primary() : clipboard;
        auto deadline = platform.now() + CLIPBOARD_WAIT;
        for (;;) {
            if (platform.now() >= deadline)
                break;
            if (auto current = source.read_text(); current.ok() && current.value() == inserted)
                break;
            platform.sleep(CLIPBOARD_POLL);
        }
    }

    insert_text(InsertionJob { std::move(method), std::move(inserted), std::move(previous), write_failed, restore, generation, key,
        std::move(previous_primary) });
}

} // namespace

InsertionPlatform default_insertion_platform()
{
    InsertionPlatform p;
    p.clipboard = []() -> sys::input::Clipboard& { return platform::linux::gtk_clipboard(); };
    p.primary = []() -> sys::input::Clipboard& { return platform::linux::gtk_primary_selection(); };
    p.active_window = platform::linux::active_window;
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
        using sys::input::SpecialKey;
        switch (job.paste_key) {
        case PasteKey::ControlV:
            (void)keys.press(SpecialKey::Control);
            (void)keys.click(U'v');
            (void)keys.release(SpecialKey::Control);
            break;
        case PasteKey::ControlShiftV:
            (void)keys.press(SpecialKey::Control);
            (void)keys.press(SpecialKey::Shift);
            (void)keys.click(U'v');
            (void)keys.release(SpecialKey::Shift);
            (void)keys.release(SpecialKey::Control);
            break;
        case PasteKey::ShiftInsert:
            (void)keys.press(SpecialKey::Shift);
            (void)keys.click(SpecialKey::Insert);
            (void)keys.release(SpecialKey::Shift);
            break;
        }
    }

    auto generation = job.generation;
    auto& p = pending();
    if (job.restore) {
        p.clipboard = { true, job.inserted, std::move(job.previous) };
        if (pastes_primary(job.paste_key))
            p.primary = { true, std::move(job.inserted), std::move(job.previous_primary) };
    }
    // A PRIMARY restore of an earlier insertion that this one did not take over is still made.
    if (p.restore_pending())
        platform.schedule(RESTORE_DELAY, [generation] { restore_clipboard(generation); });
    else
        platform.schedule(SYNTHETIC_SETTLE, [generation] { settle(generation); });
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
