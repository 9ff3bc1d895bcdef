#include <src/dispatcher/command_table.h>
#include <src/dispatcher/owners.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace quorel_lib::dispatcher {

namespace {

// A string usable as a template argument: the argument keys of a command.
template<std::size_t N>
struct Key {
    char text[N] {};
    constexpr Key(char const (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return { text, N - 1 }; }
};

// An operation that answers later takes, as its last argument, the function it calls once with
// its result (from any thread).
template<typename T>
struct IsLaterAnswer : std::false_type { };
template<typename T>
struct IsLaterAnswer<std::function<void(quorel::Result<T>)>> : std::true_type {
    using Value = T;
};

template<typename F>
struct Signature;
template<typename R, typename... A>
struct Signature<R (*)(A...)> {
    using Return = R;
    using Args = std::tuple<A...>;
    using Last = std::decay_t<std::tuple_element_t<sizeof...(A), std::tuple<void, A...>>>;
    static constexpr bool takes_handle = sizeof...(A) > 0 && std::is_same_v<std::tuple_element_t<0, std::tuple<A..., void>>, AppHandle&>;
    static constexpr bool answers_later = IsLaterAnswer<Last>::value;
};

template<typename T>
struct IsResult : std::false_type { };
template<typename T>
struct IsResult<quorel::Result<T>> : std::true_type {
    using Value = T;
};

template<typename T>
auto to_answer(T&& value)
{
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, shell::JsonText>)
        return shell::JsonText { std::forward<T>(value) };
    else if constexpr (std::is_same_v<V, std::optional<std::string>>)
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    else
        return nlohmann::json(std::forward<T>(value));
}

// The function an operation that answers later calls with its result.
template<typename Answer>
Answer later_answer(shell::Responder responder)
{
    using T = typename IsLaterAnswer<Answer>::Value;
    // Shared: the answer function may be copied on its way between threads; the first call answers.
    auto shared = std::make_shared<shell::Responder>(std::move(responder));
    return [shared](quorel::Result<T> result) {
        if (!result.ok())
            shared->reject(result.error());
        else if constexpr (std::is_void_v<T>)
            shared->resolve(nullptr);
        else
            shared->resolve(to_answer(result.release_value()));
    };
}

template<typename V>
void resolve_with(shell::Responder& responder, V&& value)
{
    if constexpr (std::is_same_v<std::decay_t<V>, shell::JsonText>)
        responder.resolve_text(std::forward<V>(value));
    else
        responder.resolve(std::forward<V>(value));
}

template<typename F, typename... A>
void call_and_answer(shell::Invocation& call, F fn, A&&... args)
{
    using R = decltype(fn(std::forward<A>(args)...));
    if constexpr (std::is_void_v<R>) {
        fn(std::forward<A>(args)...);
        call.responder.resolve(nullptr);
    } else if constexpr (IsResult<R>::value) {
        auto result = fn(std::forward<A>(args)...);
        if (!result.ok()) {
            call.responder.reject(result.error());
        } else if constexpr (std::is_void_v<typename IsResult<R>::Value>) {
            call.responder.resolve(nullptr);
        } else {
            resolve_with(call.responder, to_answer(result.release_value()));
        }
    } else {
        resolve_with(call.responder, to_answer(fn(std::forward<A>(args)...)));
    }
}

// The argument adapter of one command: the operation in Owners slot `Slot`, its named arguments
// decoded from `Keys` in order.
template<auto Slot, Key... Keys>
struct Adapter {
    using Fn = std::remove_cvref_t<decltype(std::declval<Owners&>().*Slot)>;
    using Sig = Signature<Fn>;
    static constexpr std::size_t HANDLE = Sig::takes_handle ? 1 : 0;
    static constexpr std::size_t LATER = Sig::answers_later ? 1 : 0;
    static_assert(std::tuple_size_v<typename Sig::Args> == HANDLE + sizeof...(Keys) + LATER, "one key per named argument");

    static bool available() { return owners().*Slot != nullptr; }

    static void run(shell::Invocation& call) { run_with(call, std::make_index_sequence<sizeof...(Keys)> {}); }

private:
    template<std::size_t I>
    using Arg = std::decay_t<std::tuple_element_t<HANDLE + I, typename Sig::Args>>;

    template<std::size_t... I>
    static void run_with(shell::Invocation& call, std::index_sequence<I...>)
    {
        [[maybe_unused]] static constexpr std::array<std::string_view, sizeof...(Keys)> keys { Keys.view()... };
        Fn fn = owners().*Slot;
        if (!fn) {
            call.responder.reject(nlohmann::json(std::string("command ") + call.command + " not found"));
            return;
        }

        bool const binary = std::holds_alternative<shell::Bytes>(call.payload);
        auto lookup = [&](std::string_view key) -> Json const* {
            if (binary)
                return nullptr;
            auto const& object = std::get<Json>(call.payload);
            if (!object.is_object())
                return nullptr;
            auto it = object.find(std::string(key));
            return it == object.end() ? nullptr : &*it;
        };

        std::tuple<std::optional<Arg<I>>...> decoded;
        std::optional<std::string> failure;
        // Decode in order; the first failure stops and later keys are not read.
        [[maybe_unused]] auto decode_one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
            auto result = Decode<Arg<J>>::from(ArgumentSource { call, lookup(keys[J]), binary });
            if (!result.ok()) {
                failure = argument_error(call.command, keys[J], result.error().message);
                return false;
            }
            std::get<J>(decoded).emplace(result.release_value());
            return true;
        };
        if (!(decode_one(std::integral_constant<std::size_t, I> {}) && ...)) {
            call.responder.reject(nlohmann::json(*failure));
            return;
        }

        if constexpr (Sig::answers_later) {
            auto answer = later_answer<typename Sig::Last>(std::move(call.responder));
            if constexpr (Sig::takes_handle)
                fn(*call.app, std::move(*std::get<I>(decoded))..., std::move(answer));
            else
                fn(std::move(*std::get<I>(decoded))..., std::move(answer));
        } else if constexpr (Sig::takes_handle) {
            call_and_answer(call, fn, *call.app, std::move(*std::get<I>(decoded))...);
        } else {
            call_and_answer(call, fn, std::move(*std::get<I>(decoded))...);
        }
    }
};

template<auto Slot, Key... Keys>
constexpr Command sync(std::string_view name)
{
    return { name, Runs::Sync, Lane::Sound, &Adapter<Slot, Keys...>::run, &Adapter<Slot, Keys...>::available };
}

template<auto Slot, Key... Keys>
constexpr Command async(std::string_view name)
{
    return { name, Runs::Async, Lane::Sound, &Adapter<Slot, Keys...>::run, &Adapter<Slot, Keys...>::available };
}

template<auto Slot, Key... Keys>
constexpr Command ordered(Lane lane, std::string_view name)
{
    return { name, Runs::Ordered, lane, &Adapter<Slot, Keys...>::run, &Adapter<Slot, Keys...>::available };
}

void is_dev_build(shell::Invocation& call) { call.responder.resolve(false); }
bool always() { return true; }

using O = Owners;

// Argument keys are camel case, except those of finish_transcription. Commands on one lane keep
// the order the page sent them in (a recording's start, pause, resume and stop; a store's reads
// and writes).
constexpr std::array COMMANDS {
    Command { "is_dev_build", Runs::Sync, Lane::Sound, &is_dev_build, &always },
    sync<&O::check_accessibility_permission>("check_accessibility_permission"),
    sync<&O::request_accessibility_permission>("request_accessibility_permission"),
    sync<&O::open_accessibility_permissions>("open_accessibility_permissions"),
    sync<&O::check_screen_capture_permission>("check_screen_capture_permission"),
    sync<&O::request_screen_capture_permission>("request_screen_capture_permission"),
    sync<&O::open_screen_capture_permissions>("open_screen_capture_permissions"),
    sync<&O::open_microphone_permissions>("open_microphone_permissions"),
    ordered<&O::get_recording, "id">(Lane::Sound, "get_recording"),
    ordered<&O::start_recording, "sessionId", "recordSystemAudio", "disableMicInput">(Lane::Sound, "start_recording"),
    ordered<&O::pause_recording>(Lane::Sound, "pause_recording"),
    ordered<&O::resume_recording, "recordSystemAudio", "disableMicInput">(Lane::Sound, "resume_recording"),
    ordered<&O::stop_recording, "discard">(Lane::Sound, "stop_recording"),
    ordered<&O::set_audio_device, "deviceId">(Lane::Sound, "set_audio_device"),
    ordered<&O::get_audio_duration, "filePath">(Lane::Sound, "get_audio_duration"),
    ordered<&O::rename_recording, "path", "name">(Lane::Sound, "rename_recording"),
    ordered<&O::copy_recording, "id", "destPath">(Lane::Sound, "copy_recording"),
    ordered<&O::delete_recording, "id">(Lane::Sound, "delete_recording"),
    ordered<&O::upload_recording, "filePath", "id">(Lane::Sound, "upload_recording"),
    ordered<&O::append_live_tokens, "sessionId", "entries", "durationMs">(Lane::Stores, "append_live_tokens"),
    ordered<&O::read_live_tokens, "sessionId">(Lane::Stores, "read_live_tokens"),
    ordered<&O::clear_live_tokens>(Lane::Stores, "clear_live_tokens"),
    ordered<&O::get_audio_devices>(Lane::Sound, "get_audio_devices"),
    ordered<&O::start_audio_level_monitor, "deviceId">(Lane::Sound, "start_audio_level_monitor"),
    ordered<&O::stop_audio_level_monitor>(Lane::Sound, "stop_audio_level_monitor"),
    async<&O::upload_multipart, "url", "filePath", "fileFieldName", "headers", "formData", "method", "onProgress">("upload_multipart"),
    async<&O::write_file, "path", "contents">("write_file"),
    sync<&O::get_webview_url, "label">("get_webview_url"),
    sync<&O::check_first_install>("check_first_install"),
    ordered<&O::get_transcriptions, "organizationId">(Lane::Stores, "get_transcriptions"),
    ordered<&O::delete_transcription, "organizationId", "timestamp">(Lane::Stores, "delete_transcription"),
    ordered<&O::delete_all_transcriptions, "organizationId">(Lane::Stores, "delete_all_transcriptions"),
    ordered<&O::get_text_styles>(Lane::Stores, "get_text_styles"),
    ordered<&O::get_text_style, "id">(Lane::Stores, "get_text_style"),
    ordered<&O::create_text_style, "prompt", "name", "color">(Lane::Stores, "create_text_style"),
    ordered<&O::update_text_style, "id", "prompt", "name", "color">(Lane::Stores, "update_text_style"),
    ordered<&O::delete_text_style, "id">(Lane::Stores, "delete_text_style"),
    ordered<&O::delete_all_text_styles>(Lane::Stores, "delete_all_text_styles"),
    ordered<&O::secure_store_get, "key">(Lane::Keychain, "secure_store_get"),
    ordered<&O::secure_store_set, "key", "value">(Lane::Keychain, "secure_store_set"),
    ordered<&O::secure_store_delete, "key">(Lane::Keychain, "secure_store_delete"),
    sync<&O::get_shortcut>("get_shortcut"),
    sync<&O::update_shortcut, "modifiers", "key">("update_shortcut"),
    sync<&O::set_up_shortcut_listener>("set_up_shortcut_listener"),
    sync<&O::finish_transcription, "text", "original_text", "text_style", "color", "duration_ms", "organization_id",
        "restore_clipboard", "text_insertion_method", "languages", "target_app", "restyled", "translated">("finish_transcription"),
    sync<&O::get_frontmost_app>("get_frontmost_app"),
    ordered<&O::get_installed_apps>(Lane::Stores, "get_installed_apps"),
};
static_assert(COMMANDS.size() == 47);

} // namespace

std::span<Command const> commands() { return COMMANDS; }

Command const* find_command(std::string_view name)
{
    for (auto const& command : COMMANDS)
        if (command.name == name)
            return &command;
    return nullptr;
}

Owners& owners()
{
    static Owners* instance = new Owners(wired_owners());
    return *instance;
}

} // namespace quorel_lib::dispatcher
