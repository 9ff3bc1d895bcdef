#pragma once
// Keeps a pointer button behind the keys typed before it (see input_order.cpp).

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace shell {

// Main thread; before the view loads its first page. What it sets up lives as long as the view.
void keep_buttons_behind_keys(WebKitWebView* view, WebKitUserContentManager* content);

} // namespace shell
