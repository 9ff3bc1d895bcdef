#include <shell/application.h>

#include <shell/app_paths.h>
#include <shell/asset_server.h>
#include <shell/bridge_protocol.h>
#include <shell/event_facility.h>
#include <shell/event_queue.h>
#include <shell/main_thread.h>
#include <shell/reply_store.h>
#include <shell/script_batch.h>
#include <shell/window_host.h>
#include <sys/base/log.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <unistd.h>

// bridge.js, embedded by shell/bridge/bridge_js.S (NUL-terminated).
extern "C" char const quorel_bridge_js[];

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::application" };

class Runtime;

// Ties a WebKit reply to the JavaScript context that can build its value and to the webview
// that asked (a large answer is fetched from there).
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    WebKitWebView* view;
};

void send_reply(PendingReply pending, std::string text)
{
    if (text.size() > LARGE_REPLY_BYTES)
        text = large_reply_text(reply_store().put(pending.view, std::move(text)));
    JSCValue* value = jsc_value_new_string(pending.context, text.c_str());
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.context);
    g_object_unref(pending.view);
}

// Serialises the answer on the thread that gives it (a worker for large answers), so the main
// loop only hands the finished text to WebKit.
Responder responder_for(PendingReply pending)
{
    auto deliver = [pending](std::string text) {
        if (is_main_thread())
            send_reply(pending, std::move(text));
        else
            shell::post_to_main([pending, text = std::move(text)]() mutable { send_reply(pending, std::move(text)); });
    };
    return Responder([deliver](bool ok, nlohmann::json answer) { deliver(reply_text(ok, answer)); },
        [deliver](JsonText answer) { deliver(reply_text(std::move(answer))); });
}

class Runtime final : public Application, public AppHandle, public WindowHost::Delegate {
public:
    Runtime(Context context, Options options, AppPaths paths)
        : m_context(std::move(context))
        , m_options(std::move(options))
        , m_paths(std::move(paths))
    {
    }

    quorel::Result<void> start(std::vector<std::unique_ptr<Plugin>> plugins, std::vector<std::pair<std::string, SchemeHandler>> schemes,
        CommandHandler commands, AccessCheck access, SetupHandler setup, WindowEventHandler window_events)
    {
        m_commands = std::move(commands);
        m_access = std::move(access);
        m_setup = std::move(setup);
        m_window_events = std::move(window_events);

        m_host = std::make_unique<WindowHost>(*this, m_context, m_paths, m_options.automation, quorel_bridge_js);
        m_host->register_app_scheme(m_context.assets);
        for (auto& [scheme, handler] : schemes)
            m_host->register_scheme(scheme, std::move(handler));

        plugins.push_back(event_facility());
        for (auto& plugin : plugins) {
            auto name = std::string(plugin->name());
            if (!m_plugins.emplace(name, plugin.get()).second)
                return quorel::make_error("two facilities are named " + name);
            auto initialized = plugin->initialize(*this);
            if (!initialized)
                return quorel::make_error("facility " + name + " failed to start: " + initialized.error().message);
            m_plugin_storage.push_back(std::move(plugin));
        }
        return {};
    }

    // Application

    AppHandle& handle() override { return *this; }

    [[noreturn]] void run(RunEventHandler handler) override
    {
        m_run_events = std::move(handler);
        post_to_main([this] {
            for (auto const& config : m_context.windows)
                m_host->create_window(config);
            if (m_setup)
                m_setup(*this);
            run_event(RunEventKind::Ready);
        });
        gtk_main();
        exit(0);
    }

    // AppHandle

    quorel::Result<void> emit(std::string_view event, nlohmann::json const& payload) override
    {
        QUOREL_TRY(auto call, event_call(event, payload));
        m_events.add({ std::move(call), std::nullopt, std::nullopt });
        return {};
    }

    quorel::Result<void> emit_to(std::string_view label, std::string_view event, nlohmann::json const& payload) override
    {
        QUOREL_TRY(auto call, event_call(event, payload));
        m_events.add({ std::move(call), std::string(label), std::nullopt });
        return {};
    }

    quorel::Result<void> emit_except(std::string_view label, std::string_view event, nlohmann::json const& payload) override
    {
        QUOREL_TRY(auto call, event_call(event, payload));
        m_events.add({ std::move(call), std::nullopt, std::string(label) });
        return {};
    }

    quorel::Result<void> emit_bytes(std::string_view event, std::span<std::uint8_t const> bytes) override
    {
        QUOREL_TRY(auto call, bytes_event_call(event, bytes));
        m_events.add({ std::move(call), std::nullopt, std::nullopt });
        return {};
    }

    bool has_window(std::string_view label) override { return m_host->find(label) != nullptr; }

    quorel::Result<void> show_window(std::string_view label) override
    {
        QUOREL_TRY(auto* window, window_named(label));
        m_host->show(*window);
        return {};
    }

    quorel::Result<void> hide_window(std::string_view label) override
    {
        QUOREL_TRY(auto* window, window_named(label));
        m_host->hide(*window);
        return {};
    }

    quorel::Result<void> focus_window(std::string_view label) override
    {
        QUOREL_TRY(auto* window, window_named(label));
        m_host->focus(*window);
        return {};
    }

    quorel::Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override
    {
        QUOREL_TRY(auto* window, window_named(label));
        m_host->set_click_through(*window, ignore);
        return {};
    }

    std::optional<std::string> webview_url(std::string_view label) override
    {
        auto* window = m_host->find(label);
        if (!window)
            return std::nullopt;
        return m_host->current_uri(*window);
    }

    void* native_window(std::string_view label) override
    {
        auto* window = m_host->find(label);
        return window ? window->window : nullptr;
    }

    quorel::Result<std::filesystem::path> app_data_dir() const override { return m_paths.data; }
    quorel::Result<std::filesystem::path> app_config_dir() const override { return m_paths.config; }
    quorel::Result<std::filesystem::path> app_cache_dir() const override { return m_paths.cache; }
    quorel::Result<std::filesystem::path> app_log_dir() const override { return m_paths.log; }

    Context const& context() const override { return m_context; }
    std::vector<std::string> const& launch_args() const override { return m_options.args; }

    void post_to_main(std::function<void()> task) override { shell::post_to_main(std::move(task)); }

    [[noreturn]] void exit(int code) override
    {
        if (is_main_thread() && !m_exiting.exchange(true)) {
            run_event(RunEventKind::ExitRequested);
            run_event(RunEventKind::Exit);
        }
        quorel::log::flush();
        ::_exit(code);
    }

private:
    quorel::Result<HostedWindow*> window_named(std::string_view label)
    {
        QUOREL_VERIFY(is_main_thread(), "window operations run on the main thread");
        auto* window = m_host->find(label);
        if (!window)
            return quorel::make_error("window not found: " + std::string(label));
        return window;
    }

    void run_event(RunEventKind kind)
    {
        if (m_run_events)
            m_run_events(*this, kind);
    }

    // WindowHost::Delegate, main thread.

    void window_event(HostedWindow& window, WindowEvent& event) override
    {
        if (m_window_events)
            m_window_events(*this, window.label, event);
    }

    void quit_requested() override { exit(0); }

    void message(HostedWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) override
    {
        webkit_script_message_reply_ref(reply);
        auto responder = responder_for(PendingReply { reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), WEBKIT_WEB_VIEW(g_object_ref(window.view)) });

        auto uri = m_host->current_uri(window);
        if (!is_app_origin(uri)) {
            LOG.warn("refused a bridge call from {} in window {}", quorel::log::debug_string(uri), window.label);
            responder.reject("the bridge only answers the app's own pages");
            return;
        }
        if (!jsc_value_is_string(value)) {
            responder.reject("invalid message: not a JSON text");
            return;
        }
        char* raw = jsc_value_to_string(value);
        auto parsed = parse_bridge_message(raw);
        g_free(raw);
        if (!parsed) {
            responder.reject(parsed.error());
            return;
        }
        if (!from_our_top_frame(*parsed, window, uri)) {
            responder.reject("the bridge only answers the app's own pages");
            return;
        }

        if (parsed->cmd == LISTENING_COMMAND) {
            update_listening(window, parsed->payload, responder);
            return;
        }
        if (parsed->cmd == RENDERED_COMMAND) {
            m_host->first_load_done(window.serial);
            responder.resolve(nullptr);
            return;
        }

        if (parsed->cmd == BATCH_COMMAND) {
            route_batch(window, uri, parsed->payload, std::move(responder));
            return;
        }
        route_call(window, uri, std::move(*parsed), std::move(responder));
    }

    void route_call(HostedWindow& window, std::string const& uri, BridgeMessage message, Responder responder)
    {
        auto serial = window.serial;
        Invocation call {
            std::move(message.cmd),
            std::move(message.payload),
            window.label,
            this,
            std::move(responder),
            [this, serial](std::uint64_t id) { return make_channel(serial, id); },
        };
        try {
            route(std::move(call), uri);
        } catch (std::exception const& e) {
            // The call's Responder rejected on its way out of scope; this is only the record.
            LOG.error("a call from window {} failed: {}", window.label, e.what());
        }
    }

    // Calls a page sent together: each routed as if it came alone, in order; the message is
    // answered once the last of them has answered, with the list of their answers.
    void route_batch(HostedWindow& window, std::string const& uri, Payload const& payload, Responder responder)
    {
        auto calls = batched_calls(payload);
        if (!calls) {
            responder.reject(calls.error());
            return;
        }
        struct Answers {
            Answers(std::size_t count, Responder responder)
                : texts(count)
                , left(count)
                , whole(std::move(responder))
            {
            }
            std::mutex mutex;
            std::vector<std::string> texts;
            std::size_t left;
            Responder whole;

            // Any thread.
            void put(std::size_t index, std::string text)
            {
                std::string list;
                {
                    std::lock_guard lock(mutex);
                    texts[index] = std::move(text);
                    if (--left > 0)
                        return;
                    list = "[";
                    for (auto const& each : texts) {
                        if (list.size() > 1)
                            list += ',';
                        list += each;
                    }
                    list += ']';
                }
                whole.resolve_text(JsonText { std::move(list) });
            }
        };
        auto count = calls->size();
        if (count == 0) {
            responder.resolve(nlohmann::json::array());
            return;
        }
        auto answers = std::make_shared<Answers>(count, std::move(responder));
        auto serial = window.serial;
        for (std::size_t i = 0; i < count; ++i) {
            Responder each([answers, i](bool ok, nlohmann::json value) { answers->put(i, reply_text(ok, value)); },
                [answers, i](JsonText value) { answers->put(i, reply_text(std::move(value))); });
            // A call before this one may have closed the window.
            auto* still = m_host->find_serial(serial);
            if (!still) {
                each.reject("the window is gone");
                continue;
            }
            route_call(*still, uri, std::move((*calls)[i]), std::move(each));
        }
    }

    // The window shows our origin, but the message may come from a frame inside it (one the page
    // sandboxed, or any embedded one): only our top frames hold the window's bridge key.
    bool from_our_top_frame(BridgeMessage const& message, HostedWindow& window, std::string const& uri)
    {
        if (bridge_key_matches(message.key, m_host->bridge_key()))
            return true;
        LOG.warn("refused a bridge call from a frame inside {} in window {}", quorel::log::debug_string(uri), window.label);
        return false;
    }

    static void update_listening(HostedWindow& window, Payload const& payload, Responder& responder)
    {
        auto events = listened_events(payload);
        if (!events) {
            responder.reject("invalid message: the listened events are not a list of names");
            return;
        }
        window.listening = std::set<std::string, std::less<>>(events->begin(), events->end());
        responder.resolve(nullptr);
    }

    void route(Invocation call, std::string const& uri)
    {
        if (auto target = split_plugin_command(call.command)) {
            if (m_access) {
                auto allowed = m_access(call.window_label, uri, target->plugin, target->command);
                if (!allowed) {
                    call.responder.reject(allowed.error());
                    return;
                }
            }
            auto plugin = m_plugins.find(target->plugin);
            if (plugin == m_plugins.end()) {
                call.responder.reject("plugin " + target->plugin + " not found");
                return;
            }
            call.command = target->command;
            plugin->second->handle(std::move(call));
            return;
        }
        auto name = call.command;
        bool handled = !is_plugin_command(name) && m_commands && m_commands(call);
        if (!handled && !call.responder.answered())
            call.responder.reject("command " + name + " not found");
    }

    Channel make_channel(std::uint64_t serial, std::uint64_t id)
    {
        auto batch = ScriptBatch::create(&shell::post_to_main, [this, serial](std::string const& script) {
            if (auto* window = m_host->find_serial(serial))
                m_host->evaluate(*window, script);
        });
        return Channel(id, [id, batch](nlohmann::json const& message) {
            auto script = channel_script(id, message);
            if (!script) {
                LOG.warn("{}", script.error().message);
                return;
            }
            batch->add(script.value());
        });
    }

    Context m_context;
    Options m_options;
    AppPaths m_paths;
    std::unique_ptr<WindowHost> m_host;
    EventQueue m_events { [this](std::vector<QueuedEvent> const& run) { m_host->deliver_events(run); } };
    std::map<std::string, Plugin*, std::less<>> m_plugins;
    std::vector<std::unique_ptr<Plugin>> m_plugin_storage;
    CommandHandler m_commands;
    AccessCheck m_access;
    SetupHandler m_setup;
    WindowEventHandler m_window_events;
    RunEventHandler m_run_events;
    std::atomic<bool> m_exiting { false };
};

} // namespace

struct ApplicationBuilder::Parts {
    Options options;
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::vector<std::pair<std::string, SchemeHandler>> schemes;
    CommandHandler commands;
    AccessCheck access;
    SetupHandler setup;
    WindowEventHandler window_events;
};

ApplicationBuilder::ApplicationBuilder()
    : m_parts(std::make_unique<Parts>())
{
}

ApplicationBuilder::~ApplicationBuilder() = default;

ApplicationBuilder& ApplicationBuilder::options(Options options)
{
    m_parts->options = std::move(options);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::plugin(std::unique_ptr<Plugin> plugin)
{
    m_parts->plugins.push_back(std::move(plugin));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::register_uri_scheme(std::string scheme, SchemeHandler handler)
{
    m_parts->schemes.emplace_back(std::move(scheme), std::move(handler));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::invoke_handler(CommandHandler handler)
{
    m_parts->commands = std::move(handler);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::access_check(AccessCheck check)
{
    m_parts->access = std::move(check);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(SetupHandler handler)
{
    m_parts->setup = std::move(handler);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::on_window_event(WindowEventHandler handler)
{
    m_parts->window_events = std::move(handler);
    return *this;
}

quorel::Result<std::unique_ptr<Application>> ApplicationBuilder::build(Context context)
{
    mark_main_thread();
    // The overlay, hot keys and key synthesis are X11 facilities: never start on another backend.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
        return quorel::make_error("cannot open the X display (is DISPLAY set?)");
    if (!context.assets)
        return quorel::make_error("the context has no front-end files");
    for (auto const& scheme : m_parts->schemes)
        if (scheme.first == APP_SCHEME)
            return quorel::make_error("the URL scheme app is the shell's own");

    QUOREL_TRY(auto paths, app_paths(context.identity.identifier));
    auto runtime = std::make_unique<Runtime>(std::move(context), std::move(m_parts->options), std::move(paths));
    QUOREL_TRY_VOID(runtime->start(std::move(m_parts->plugins), std::move(m_parts->schemes), std::move(m_parts->commands),
        std::move(m_parts->access), std::move(m_parts->setup), std::move(m_parts->window_events)));
    return std::unique_ptr<Application>(std::move(runtime));
}

} // namespace shell
