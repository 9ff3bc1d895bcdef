#pragma once
// Keeps keys and pointer buttons in the order they came (see input_order.cpp).

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace shell {

// Main thread; before the view loads its first page. What it sets up lives as long as the view.
void keep_input_in_order(WebKitWebView* view, WebKitUserContentManager* content);

} // namespace shell
