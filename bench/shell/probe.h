#pragma once

// Shared by the start-up benchmarks: waits in a webview until its page has rendered into
// #root (the front end's mount point), then calls `done` on the main thread.

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace bench {

// Runs `done` once the page in `view` has content in #root (checked when the load finishes,
// then on every change of the document).
void when_rendered(WebKitWebView* view, std::function<void()> done);

// Runs an async JavaScript function body in the page and hands its result, as JSON text, to `done`.
void run_in_page(WebKitWebView* view, char const* body, std::function<void(std::string)> done);

} // namespace bench
