// WebKit hands its page keys one at a time, each once the page has taken the one before, and
// pointer buttons the same way but in a queue of their own. While the page is busy (a dialog
// drawing, a loaded machine) one kind can overtake the other: a click right after typing reaches the
// page before the last keys, which then land wherever the click moved the focus (text typed into
// one field ends up in the next), and keys typed right after a click can reach it before the
// click's release. Here the page tells each key and button it takes (listeners injected before any
// of its own); an event that comes while events of the other kind are still on their way waits
// here for them, and every event behind it waits behind it, so the page sees them all in the order
// they came. A page that stops telling (or hangs) holds them HOLD_LIMIT_MS after the last event it
// took.
#include <shell/input_order.h>

#include <sys/base/log.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::input" };
// How long a held click waits for the page to take one more key; a page that takes keys slowly
// but steadily keeps it waiting until the last.
constexpr guint HOLD_LIMIT_MS = 1000;
constexpr const char* HANDLER = "inputTaken";
constexpr const char* STATE_KEY = "shell-input-order";

// Injected at the start of every top document, so its capture listeners run before the page's.
// Modifier keys are left out on both sides: GDK reports presses of them that never reach the page
// as keys (a Shift pressed again while typing), and they put no text anywhere.
constexpr const char* ORDER_SCRIPT = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.inputTaken;
  if (!handler) return;
  const modifiers = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "Super", "Hyper", "OS", "CapsLock", "NumLock", "ScrollLock", "Fn", "FnLock", "ModeSwitch", "Symbol", "SymbolLock"]);
  addEventListener("keydown", (event) => modifiers.has(event.key) || handler.postMessage("key"), true);
  const button = (event) => event.button <= 2 && handler.postMessage("button");
  addEventListener("mousedown", button, true);
  addEventListener("mouseup", button, true);
})();)JS";

// One per view; main thread only.
struct InputOrder {
    GtkWidget* view { nullptr };
    WebKitUserContentManager* content { nullptr };
    gulong message_handler { 0 };
    // Keys (other than modifiers) and presses and releases of the three main buttons handed to
    // WebKit, and those the page told it took, since the document started.
    std::uint64_t keys_sent { 0 };
    std::uint64_t keys_taken { 0 };
    std::uint64_t buttons_sent { 0 };
    std::uint64_t buttons_taken { 0 };
    // The first event that waits for events of the other kind, and every event that came after
    // it, in order; owned copies, not handed to WebKit (nor counted) yet.
    std::deque<GdkEvent*> held;
    guint limit_timer { 0 };
    bool replaying { false };

    bool keys_on_their_way() const { return keys_sent > keys_taken; }
    bool buttons_on_their_way() const { return buttons_sent > buttons_taken; }
};

bool is_key(const GdkEvent* event) { return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE; }

bool is_button(const GdkEvent* event)
{
    return event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}

bool counts_as_key(const GdkEvent* event) { return event->type == GDK_KEY_PRESS && !event->key.is_modifier; }

// A double or triple press comes after the plain press it repeats and makes no event of its own.
bool counts_as_button(const GdkEvent* event)
{
    return (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) && event->button.button >= 1 && event->button.button <= 3;
}

// Whether the event must wait for events of the other kind still on their way.
bool must_wait(const InputOrder& order, const GdkEvent* event)
{
    return (is_key(event) && order.buttons_on_their_way()) || (is_button(event) && order.keys_on_their_way());
}

void count(InputOrder& order, const GdkEvent* event)
{
    if (counts_as_key(event))
        ++order.keys_sent;
    else if (counts_as_button(event))
        ++order.buttons_sent;
}

gboolean on_hold_limit(gpointer data);

void restart_limit(InputOrder& order)
{
    if (order.limit_timer)
        g_source_remove(order.limit_timer);
    order.limit_timer = order.held.empty() ? 0 : g_timeout_add(HOLD_LIMIT_MS, on_hold_limit, &order);
}

// Hands the held events on in their order, up to one that still has to wait.
void hand_on(InputOrder& order)
{
    while (!order.held.empty()) {
        GdkEvent* event = order.held.front();
        if (must_wait(order, event))
            break;
        order.held.pop_front();
        count(order, event);
        // Straight to the view, as the first time: the window's own shortcuts saw it already.
        order.replaying = true;
        if (gtk_widget_get_realized(order.view))
            gtk_widget_event(order.view, event);
        order.replaying = false;
        gdk_event_free(event);
    }
}

gboolean on_hold_limit(gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    order.limit_timer = 0;
    LOG.warn("Input waited, the page taking nothing for {} ms, for {} key(s) and {} button event(s); it goes on", HOLD_LIMIT_MS,
        order.keys_sent - order.keys_taken, order.buttons_sent - order.buttons_taken);
    // What was not told by now will not be: count it as taken, and hand everything on.
    while (!order.held.empty()) {
        order.keys_taken = order.keys_sent;
        order.buttons_taken = order.buttons_sent;
        hand_on(order);
    }
    return G_SOURCE_REMOVE;
}

gboolean on_input_event(GtkWidget*, GdkEvent* event, gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    if (order.replaying)
        return FALSE;
    if (order.held.empty() && !must_wait(order, event)) {
        count(order, event);
        return FALSE;
    }
    bool first = order.held.empty();
    order.held.push_back(gdk_event_copy(event));
    if (first)
        restart_limit(order);
    return TRUE;
}

void on_input_taken(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    char* kind = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    bool key = kind && std::string_view(kind) == "key";
    g_free(kind);
    // Events that never came through here (sent by automation) count as nothing on their way.
    if (key) {
        ++order.keys_taken;
        order.keys_sent = std::max(order.keys_sent, order.keys_taken);
    } else {
        ++order.buttons_taken;
        order.buttons_sent = std::max(order.buttons_sent, order.buttons_taken);
    }
    if (order.held.empty())
        return;
    hand_on(order);
    // The page is moving on: it gets the full time again for what still waits.
    restart_limit(order);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    // A new document has nothing on its way: whatever the old one did not take is gone.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto& order = *static_cast<InputOrder*>(data);
    while (!order.held.empty()) {
        order.keys_taken = order.keys_sent;
        order.buttons_taken = order.buttons_sent;
        hand_on(order);
    }
    order.keys_taken = order.keys_sent;
    order.buttons_taken = order.buttons_sent;
    restart_limit(order);
}

void destroy(gpointer data)
{
    auto* order = static_cast<InputOrder*>(data);
    if (order->limit_timer)
        g_source_remove(order->limit_timer);
    for (GdkEvent* event : order->held)
        gdk_event_free(event);
    if (order->message_handler)
        g_signal_handler_disconnect(order->content, order->message_handler);
    webkit_user_content_manager_unregister_script_message_handler(order->content, HANDLER);
    g_object_unref(order->content);
    delete order;
}

} // namespace

void keep_input_in_order(WebKitWebView* view, WebKitUserContentManager* content)
{
    auto* order = new InputOrder;
    order->view = GTK_WIDGET(view);
    order->content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
    // Freed with the view; the handlers below are the view's own, gone with it.
    g_object_set_data_full(G_OBJECT(view), STATE_KEY, order, destroy);

    WebKitUserScript* script = webkit_user_script_new(ORDER_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    std::string signal = std::string("script-message-received::") + HANDLER;
    order->message_handler = g_signal_connect(content, signal.c_str(), G_CALLBACK(on_input_taken), order);
    webkit_user_content_manager_register_script_message_handler(content, HANDLER);

    // Connected to the view: they run before WebKit's own handlers of the same events, and only
    // for what reaches the view (keys the window's shortcuts took never count). Motion and scroll
    // only join a wait that runs, so they stay in their place.
    for (const char* signal_name : { "key-press-event", "key-release-event", "button-press-event", "button-release-event", "motion-notify-event", "scroll-event" })
        g_signal_connect(view, signal_name, G_CALLBACK(on_input_event), order);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), order);
}

} // namespace shell
