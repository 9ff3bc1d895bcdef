#pragma once

// The error-report address: "SCHEME://PUBLIC_KEY@HOST/PROJECT", the host possibly with a port.
// Envelopes are posted to "SCHEME://HOST/api/PROJECT/envelope/" with the key in the query.

#include <sys/base/result.h>

#include <string>
#include <string_view>

namespace sys::crash {

struct Dsn {
    std::string scheme;
    std::string public_key;
    std::string host;
    std::string project;
    // The address as given; envelope headers carry it.
    std::string text;

    static quorel::Result<Dsn> parse(std::string_view);

    std::string envelope_url() const;
    // The envelope address without its query, for logs (the key stays out of them).
    std::string envelope_url_for_log() const;
};

} // namespace sys::crash
