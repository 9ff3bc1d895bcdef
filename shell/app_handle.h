#pragma once

// The shell's handle to the running application: windows by label, events to the windows,
// the application's folders and the main loop. One instance lives as long as the process;
// everything may keep a reference to it.

#include <shell/context.h>
#include <sys/base/result.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Any thread. Queues the event for every window; events reach each webview in the order
    // emitted. Fails only when the payload cannot be serialised (a text that is not UTF-8).
    virtual quorel::Result<void> emit(std::string_view event, nlohmann::json const& payload) = 0;
    // Any thread. As emit, for the window with this label only.
    virtual quorel::Result<void> emit_to(std::string_view label, std::string_view event, nlohmann::json const& payload) = 0;
    // Any thread. As emit, for every window but the one with this label (a page's own emit: its
    // page delivers the event to its own listeners). This default emits to each other window
    // the context names; the shell's handle does it in one step.
    virtual quorel::Result<void> emit_except(std::string_view label, std::string_view event, nlohmann::json const& payload)
    {
        for (auto const& window : context().windows)
            if (window.label != label)
                if (auto sent = emit_to(window.label, event, payload); !sent)
                    return sent;
        return {};
    }
    // Any thread. As emit with the array of these byte values as the payload (what listeners
    // receive is the same), for a stream of binary chunks: the shell sends the bytes compactly
    // without building the array. This default builds it and emits it.
    virtual quorel::Result<void> emit_bytes(std::string_view event, std::span<std::uint8_t const> bytes)
    {
        return emit(event, nlohmann::json(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    }

    // Main thread only. Window operations by label; a missing window is an error.
    virtual bool has_window(std::string_view label) = 0;
    virtual quorel::Result<void> show_window(std::string_view label) = 0;
    virtual quorel::Result<void> hide_window(std::string_view label) = 0;
    virtual quorel::Result<void> focus_window(std::string_view label) = 0;
    virtual quorel::Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
    // The address the window's webview shows now; nullopt when there is no such window.
    virtual std::optional<std::string> webview_url(std::string_view label) = 0;
    // The native toplevel (a GtkWindow*) for platform code in src/platform; nullptr when missing.
    virtual void* native_window(std::string_view label) = 0;

    // Any thread. The per-application folders: data ($XDG_DATA_HOME/<bundle id>), config,
    // cache and log ($XDG_STATE_HOME/<bundle id>/logs).
    virtual quorel::Result<std::filesystem::path> app_data_dir() const = 0;
    virtual quorel::Result<std::filesystem::path> app_config_dir() const = 0;
    virtual quorel::Result<std::filesystem::path> app_cache_dir() const = 0;
    virtual quorel::Result<std::filesystem::path> app_log_dir() const = 0;

    // Any thread. The context the application was built from (identity, windows, settings),
    // and the program's command line (program path first). Both are fixed for the run. The
    // shell's handle overrides both; a test double that needs neither may keep these empty ones.
    virtual Context const& context() const
    {
        static Context const empty;
        return empty;
    }
    virtual std::vector<std::string> const& launch_args() const
    {
        static std::vector<std::string> const empty;
        return empty;
    }

    // Any thread. Runs `task` on the main loop, in posting order; never waits for it.
    virtual void post_to_main(std::function<void()> task) = 0;

    // Any thread. Flushes the log and ends the process with `code` (never returns).
    [[noreturn]] virtual void exit(int code) = 0;
};

} // namespace shell
