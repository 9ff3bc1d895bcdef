#include <src/context.h>

#include <gtest/gtest.h>

namespace {

// The pages' policy names the origins of the services they connect to, each once, and nothing of
// their paths or credentials.
TEST(ContentSecurityPolicy, ConnectionsReachOnlyTheServiceOrigins)
{
    auto policy = quorel_lib::context::content_security_policy({ "https://api.maker.example/v1", "https://api.maker.example",
        "wss://speech.maker.example:8443/listen?x=1", "https://key@events.example/ingest", "not a url", "" });
    EXPECT_EQ(policy,
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
        "media-src 'self' stream: blob:; connect-src 'self' stream: https://api.maker.example wss://speech.maker.example:8443 "
        "https://events.example; object-src 'none'; base-uri 'self'; form-action 'none'");
}

} // namespace
