#pragma once

// URL schemes on the web context: the app's own "app" scheme serving the embedded files, and
// the schemes registered by the program (SchemeHandler). Main thread only.

#include <shell/context.h>
#include <shell/uri_scheme.h>

#include <functional>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace shell {

// Pages (HTML) are answered with `content_security_policy` as their Content-Security-Policy header
// when it is not empty. Both must outlive the web context.
void register_app_scheme(WebKitWebContext*, AssetTable const*, std::string const& content_security_policy);

// `label_of` names the window of a requesting webview ("" when it is none of ours).
void register_custom_scheme(WebKitWebContext*, std::string const& scheme, SchemeHandler, std::function<std::string(WebKitWebView*)> label_of);

} // namespace shell
