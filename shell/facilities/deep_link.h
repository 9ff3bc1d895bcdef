#pragma once

// The "deep-link" facility: URLs of the program's own schemes ("quorel:") reach the front end.
// At start the program registers itself as the handler of each scheme (an x-scheme-handler
// desktop entry it writes for itself, made the default handler); URLs among the launch
// arguments are the current ones; URLs a later launch hands over arrive as the event
// "deep-link://new-url" with the list of URLs, to every window.
//
//   get_current {} → the list of URLs the program was last opened with, or null.
//
// Settings (context, "deep-link"): {"desktop": {"schemes": ["quorel"]}}.

#include <shell/plugin.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell::facilities {

using LaunchListener = std::function<void(std::vector<std::string> const& args)>;

struct DeepLinkOptions {
    // Where the handler's desktop entry goes; empty: $XDG_DATA_HOME/applications.
    std::filesystem::path applications_folder;
    // Also make the entry the desktop's default handler of the schemes.
    bool set_default_handler { true };
    // Subscribes to the arguments of later launches (the single-instance facility's); may be empty.
    std::function<void(LaunchListener)> subscribe_launches;
};

std::unique_ptr<Plugin> deep_link_facility(DeepLinkOptions = {});

// The arguments that are URLs of one of the schemes, in order (program path excluded).
std::vector<std::string> scheme_urls(std::vector<std::string> const& args, std::vector<std::string> const& schemes);

} // namespace shell::facilities
