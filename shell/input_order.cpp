// WebKit hands its page one key at a time, each once the page has taken the one before, but a
// pointer button as soon as it comes. While the page is busy (a dialog drawing, a loaded machine)
// keys queue up in the shell's process, and a click right after typing reaches the page before the
// last keys, which then land wherever the click moved the focus: text typed into one field ends up
// in the next. Here the page tells each key it takes (a listener injected before any of its own);
// a button press or release that comes while keys are still on their way waits here for them, and
// every event behind it (keys included) waits behind it, so the page sees them all in the order
// they came. A page that stops telling (or hangs) holds a button HOLD_LIMIT_MS after the last key it
// took.
#include <shell/input_order.h>

#include <sys/base/log.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <string>

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::input" };
// How long a held click waits for the page to take one more key; a page that takes keys slowly
// but steadily keeps it waiting until the last.
constexpr guint HOLD_LIMIT_MS = 1000;
constexpr const char* HANDLER = "keysTaken";
constexpr const char* STATE_KEY = "shell-input-order";

// Injected at the start of every top document, so its capture listener runs before the page's.
// Modifier keys are left out on both sides: GDK reports presses of them that never reach the page
// as keys (a Shift pressed again while typing), and they put no text anywhere.
constexpr const char* KEY_SCRIPT = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.keysTaken;
  if (!handler) return;
  const modifiers = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "Super", "Hyper", "OS", "CapsLock", "NumLock", "ScrollLock", "Fn", "FnLock", "ModeSwitch", "Symbol", "SymbolLock"]);
  addEventListener("keydown", (event) => modifiers.has(event.key) || handler.postMessage(1), true);
})();)JS";

// One per view; main thread only.
struct InputOrder {
    GtkWidget* view { nullptr };
    WebKitUserContentManager* content { nullptr };
    gulong message_handler { 0 };
    // Keys (other than modifiers) handed to WebKit, and those the page told it took, since the
    // document started.
    std::uint64_t keys_sent { 0 };
    std::uint64_t keys_taken { 0 };
    // A button event waiting for the keys before it, and every event that came after it, in
    // order; owned copies. Keys in here are not handed to WebKit (nor counted) yet.
    std::deque<GdkEvent*> held;
    guint limit_timer { 0 };
    bool replaying { false };

    bool keys_on_their_way() const { return keys_sent > keys_taken; }
};

bool counts(const GdkEvent* event) { return event->type == GDK_KEY_PRESS && !event->key.is_modifier; }

bool is_button(const GdkEvent* event)
{
    return event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}

gboolean on_hold_limit(gpointer data);

// Hands the held events on in their order, up to a button that still has keys before it on
// their way (those keys are all handed on: the keys behind it are still held).
void hand_on(InputOrder& order)
{
    while (!order.held.empty()) {
        GdkEvent* event = order.held.front();
        if (is_button(event) && order.keys_on_their_way())
            break;
        order.held.pop_front();
        if (counts(event))
            ++order.keys_sent;
        // Straight to the view, as the first time: the window's own shortcuts saw it already.
        order.replaying = true;
        if (gtk_widget_get_realized(order.view))
            gtk_widget_event(order.view, event);
        order.replaying = false;
        gdk_event_free(event);
    }
    if (order.held.empty() && order.limit_timer) {
        g_source_remove(order.limit_timer);
        order.limit_timer = 0;
    } else if (!order.held.empty() && !order.limit_timer) {
        order.limit_timer = g_timeout_add(HOLD_LIMIT_MS, on_hold_limit, &order);
    }
}

gboolean on_hold_limit(gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    order.limit_timer = 0;
    LOG.warn("A click waited, the page taking no key for {} ms, for {} key(s); it goes on", HOLD_LIMIT_MS, order.keys_sent - order.keys_taken);
    // What was not told by now will not be: count it as taken, and hand everything on.
    order.keys_taken = order.keys_sent;
    while (!order.held.empty()) {
        hand_on(order);
        order.keys_taken = order.keys_sent;
    }
    return G_SOURCE_REMOVE;
}

gboolean hold(InputOrder& order, GdkEvent* event)
{
    order.held.push_back(gdk_event_copy(event));
    if (!order.limit_timer)
        order.limit_timer = g_timeout_add(HOLD_LIMIT_MS, on_hold_limit, &order);
    return TRUE;
}

// Keys behind a held button wait behind it; the others go on, counted.
gboolean on_key_event(GtkWidget*, GdkEvent* event, gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    if (order.replaying)
        return FALSE;
    if (!order.held.empty())
        return hold(order, event);
    if (counts(event))
        ++order.keys_sent;
    return FALSE;
}

// A button starts a hold while keys are on their way; any pointer event joins a running one.
gboolean on_pointer_event(GtkWidget*, GdkEvent* event, gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    if (order.replaying)
        return FALSE;
    if (order.held.empty() && !(is_button(event) && order.keys_on_their_way()))
        return FALSE;
    return hold(order, event);
}

void on_keys_taken(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data)
{
    auto& order = *static_cast<InputOrder*>(data);
    ++order.keys_taken;
    // Keys that never came through here (sent by automation) count as nothing on their way.
    if (order.keys_taken > order.keys_sent)
        order.keys_sent = order.keys_taken;
    if (order.held.empty())
        return;
    // The page is moving on: give it the full time again for the next key.
    if (order.limit_timer) {
        g_source_remove(order.limit_timer);
        order.limit_timer = 0;
    }
    hand_on(order);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    // A new document has no keys on their way: whatever the old one did not take is gone.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto& order = *static_cast<InputOrder*>(data);
    order.keys_taken = order.keys_sent;
    while (!order.held.empty()) {
        hand_on(order);
        order.keys_taken = order.keys_sent;
    }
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

void keep_buttons_behind_keys(WebKitWebView* view, WebKitUserContentManager* content)
{
    auto* order = new InputOrder;
    order->view = GTK_WIDGET(view);
    order->content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
    // Freed with the view; the handlers below are the view's own, gone with it.
    g_object_set_data_full(G_OBJECT(view), STATE_KEY, order, destroy);

    WebKitUserScript* script = webkit_user_script_new(KEY_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    std::string signal = std::string("script-message-received::") + HANDLER;
    order->message_handler = g_signal_connect(content, signal.c_str(), G_CALLBACK(on_keys_taken), order);
    webkit_user_content_manager_register_script_message_handler(content, HANDLER);

    // Connected to the view: they run before WebKit's own handlers of the same events, and only
    // for what reaches the view (keys the window's shortcuts took never count).
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_event), order);
    g_signal_connect(view, "key-release-event", G_CALLBACK(on_key_event), order);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_pointer_event), order);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_pointer_event), order);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_pointer_event), order);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_pointer_event), order);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), order);
}

} // namespace shell
