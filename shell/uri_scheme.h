#pragma once

// Custom URL schemes served to the webviews ("stream://localhost/<id>").

#include <sys/base/fd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace shell {

struct SchemeRequest {
    std::string uri;
    std::string method;
    // Percent-encoded path with its leading "/", without the query.
    std::string path;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    // The label of the requesting window.
    std::string window_label;
};

// The body of an answer: bytes in memory, or a whole file streamed by the shell from disk so a
// large file is never read into memory on the main thread. With `fd` the shell reads that open
// descriptor from its start (the one the handler checked) and `path` only names it; without it,
// the shell opens `path`.
struct FileBody {
    std::filesystem::path path;
    std::uint64_t length;
    // Shared because answers are copied between threads on their way to the main loop.
    std::shared_ptr<quorel::Fd> fd {};
};
using SchemeBody = std::variant<std::vector<std::uint8_t>, FileBody>;

struct SchemeResponse {
    int status { 200 };
    // Sent as given; put Content-Type here too.
    std::vector<std::pair<std::string, std::string>> headers;
    SchemeBody body;
};

// Main thread. Answers once, synchronously or later (respond may be called from any thread).
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

} // namespace shell
