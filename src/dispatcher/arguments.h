#pragma once

// Decoding of one named command argument from the call's payload. The first argument that fails
// stops the call with a text naming the command, the key and the reason.

#include <shell/invocation.h>
#include <sys/base/result.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorel_lib::dispatcher {

using Json = nlohmann::ordered_json;
using TextMap = std::vector<std::pair<std::string, std::string>>;

// The text of an argument failure, e.g.
//   invalid args `discard` for command `stop_recording`: command stop_recording missing required key discard
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

// "null", "boolean", "string", "integer", "floating-point number", "array", "object".
std::string_view json_kind(Json const&);

// Context handed to every decoder: the call (for channels) and where the value was found.
struct ArgumentSource {
    shell::Invocation& call;
    // nullptr when the key is absent or the payload has no keys (not an object).
    Json const* value;
    bool binary_payload;
};

// Decode<T>::from(source) → the value, or the reason it was rejected.
template<typename T>
struct Decode;

template<>
struct Decode<std::string> {
    static quorel::Result<std::string> from(ArgumentSource const&);
};
template<>
struct Decode<bool> {
    static quorel::Result<bool> from(ArgumentSource const&);
};
template<>
struct Decode<std::optional<bool>> {
    static quorel::Result<std::optional<bool>> from(ArgumentSource const&);
};
template<>
struct Decode<std::uint64_t> {
    static quorel::Result<std::uint64_t> from(ArgumentSource const&);
};
template<>
struct Decode<std::vector<std::string>> {
    static quorel::Result<std::vector<std::string>> from(ArgumentSource const&);
};
template<>
struct Decode<std::vector<std::uint8_t>> {
    static quorel::Result<std::vector<std::uint8_t>> from(ArgumentSource const&);
};
template<>
struct Decode<TextMap> {
    static quorel::Result<TextMap> from(ArgumentSource const&);
};
template<>
struct Decode<std::optional<TextMap>> {
    static quorel::Result<std::optional<TextMap>> from(ArgumentSource const&);
};
// Any JSON value but null (lists of records passed through as they came).
template<>
struct Decode<Json> {
    static quorel::Result<Json> from(ArgumentSource const&);
};
template<>
struct Decode<shell::Channel> {
    static quorel::Result<shell::Channel> from(ArgumentSource const&);
};

// An upload's method: "POST", "PUT" or "PATCH"; absent or null when not given.
struct HttpMethodArg {
    std::optional<std::string> method;
};
template<>
struct Decode<HttpMethodArg> {
    static quorel::Result<HttpMethodArg> from(ArgumentSource const&);
};

} // namespace quorel_lib::dispatcher
