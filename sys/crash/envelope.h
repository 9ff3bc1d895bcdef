#pragma once

// Error-report envelopes: a header line of JSON, then items, each a header line of JSON and a
// payload. A payload is as long as its header's "length" says, or runs to the next line feed.

#include <sys/base/result.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sys::crash {

struct EnvelopeItem {
    nlohmann::json header;
    std::string payload;
};

struct Envelope {
    nlohmann::json header = nlohmann::json::object();
    std::vector<EnvelopeItem> items;

    static quorel::Result<Envelope> parse(std::string_view);
    // Every item written with its "length", so binary payloads survive.
    std::string serialize() const;

    void add_json(std::string type, nlohmann::json const& payload);
    void add_attachment(std::string filename, std::string attachment_type, std::string bytes);
};

// A random identifier as 32 lower-case hexadecimal digits.
std::string new_event_id();
// A random UUID version 4 in its usual dashed form.
std::string new_uuid();
// Now, as ISO 8601 UTC with milliseconds ("2025-03-07T14:02:09.123Z").
std::string iso_now();
// Now, as seconds since 1970 with fractions.
double unix_now();

} // namespace sys::crash
