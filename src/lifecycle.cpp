#include <src/lifecycle.h>

#include <shell/main_thread.h>

#include <src/commands/audio/recording_session.h>
#include <src/device_monitor.h>
#include <src/platform/overlay_panel.h>
#include <src/tray/logic.h>
#include <sys/base/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <unistd.h>

namespace quorel_lib {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib" };

bool is_deep_link(std::string_view arg)
{
    constexpr std::string_view SCHEME = "quorel:";
    return arg.size() >= SCHEME.size()
        && std::equal(SCHEME.begin(), SCHEME.end(), arg.begin(), [](char a, char b) { return a == (b | 0x20); });
}

std::string mask_deep_link(std::string_view arg)
{
    if (!is_deep_link(arg))
        return std::string(arg);
    std::string out;
    bool masked = false;
    for (char c : arg) {
        if (c == '?' || c == '#') {
            out += c;
            out += "…";
            masked = true;
            // A fragment after a query is masked too; nothing else of the rest is kept.
            if (c == '#')
                break;
            continue;
        }
        if (!masked)
            out += c;
    }
    return out;
}

[[noreturn]] void stop(std::string const& line)
{
    quorel::log::flush();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    _exit(101);
}

struct ContextJob {
    std::function<shell::Context()> const* make;
    std::optional<shell::Context> context;
    std::string failure;
};

void* run_context_job(void* data)
{
    auto* job = static_cast<ContextJob*>(data);
    pthread_setname_np(pthread_self(), "context-init");
    try {
        job->context = (*job->make)();
    } catch (std::exception const& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown failure";
    }
    return nullptr;
}

} // namespace

namespace {

void on_main(shell::AppHandle& app, std::function<void()> task)
{
    if (shell::is_main_thread())
        task();
    else
        app.post_to_main(std::move(task));
}

} // namespace

SetupSteps native_setup_steps()
{
    return {
        &platform::convert_overlay_to_panel,
        &tray::logic::setup_tray,
        [](shell::AppHandle& app) {
            device_monitor::set_menu_rebuild_hook(&tray::logic::rebuild_tray_menu);
            // The recording commands run on their own worker; the tray lives on the main loop.
            commands::audio::logic::set_recording_hooks({
                [](shell::AppHandle& a, commands::audio::logic::RecordingTrayState state) {
                    on_main(a, [&a, state] {
                        using From = commands::audio::logic::RecordingTrayState;
                        using To = tray::logic::TrayIconState;
                        (void)tray::logic::set_tray_icon_state(a, state == From::Idle ? To::Idle : state == From::Recording ? To::Recording : To::Paused);
                    });
                },
                [](shell::AppHandle& a, auto const& devices, auto const& selection) {
                    on_main(a, [&a, devices, selection] { (void)tray::logic::rebuild_tray_menu(a, devices, selection); });
                },
            });
            device_monitor::start_device_monitor(app);
        },
    };
}

void setup(shell::AppHandle& app, SetupSteps const& steps)
{
    if (app.has_window("overlay")) {
        (void)app.set_ignore_cursor_events("overlay", true);
        (void)app.show_window("overlay");
    } else {
        LOG.error("Overlay window not found!");
    }

    if (app.has_window("overlay")) {
        auto converted = steps.convert_overlay(app);
        if (!converted.ok())
            LOG.error("{}", converted.error().message);
        QUOREL_VERIFY(converted.ok(), "converting the overlay window into a panel failed");
    } else {
        LOG.error("Overlay window not found!");
    }

    if (auto tray = steps.setup_tray(app); !tray.ok())
        LOG.error("Failed to setup tray: {}", tray.error().message);

    steps.start_device_monitor(app);

    if (app.has_window("settings"))
        (void)app.show_window("settings");
}

void on_window_event(shell::AppHandle& app, std::string_view label, shell::WindowEvent& event)
{
    if (event.kind != shell::WindowEventKind::CloseRequested)
        return;
    auto hidden = app.hide_window(label);
    QUOREL_VERIFY(hidden.ok(), "hiding a window on a close request failed");
    event.prevent_close();
}

void on_run_event(shell::AppHandle& app, shell::RunEventKind kind)
{
    if (kind != shell::RunEventKind::Reopen || !app.has_window("settings"))
        return;
    (void)app.show_window("settings");
    (void)app.focus_window("settings");
}

void on_second_instance(shell::AppHandle& app, std::vector<std::string> args, std::string)
{
    LOG.info("A new app instance was opened with {} and the deep link event was already triggered", launch_arguments_for_log(args));
    app.post_to_main([&app] {
        if (!app.has_window("settings"))
            return;
        (void)app.show_window("settings");
        (void)app.focus_window("settings");
    });
}

std::string launch_arguments_for_log(std::vector<std::string> const& args)
{
    std::string out = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += quorel::log::debug_string(mask_deep_link(args[i]));
    }
    return out + "]";
}

shell::Context create_context(std::function<shell::Context()> const& make)
{
    ContextJob job { &make, std::nullopt, {} };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int rc = pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK_BYTES);
    pthread_t thread {};
    if (rc == 0)
        rc = pthread_create(&thread, &attributes, run_context_job, &job);
    pthread_attr_destroy(&attributes);
    if (rc != 0)
        stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
    if (!job.context)
        stop("the generated application context failed during its creation: " + job.failure);
    return std::move(*job.context);
}

} // namespace quorel_lib
