#include <shell/acl/access_control.h>
#include <shell/acl/bundled.h>
#include <shell/facilities/opener.h>

#include <gtest/gtest.h>

namespace {

TEST(Opener, OpensOnlyTheAllowedSchemes)
{
    auto acl = shell::acl::AccessControl::resolve(shell::acl::permission_table(), shell::acl::bundled_capabilities({}));
    ASSERT_TRUE(acl.ok());
    auto scope = acl.value()->global_scope("opener");
    struct Case {
        char const* url;
        bool allowed;
    } const cases[] = {
        { "https://quorel.example/authorize?client_id=x&code_challenge=y", true },
        { "http://quorel.example/", true },
        { "HTTPS://quorel.example/", true },
        { "mailto:support@quorel.example?subject=Hi", true },
        { "tel:+4930123456", true },
        { "javascript:alert(1)", false },
        { "JavaScript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "data:text/html,<script>1</script>", false },
        { "quorel://auth-redirect?code=1", false },
        { "smb://server/share", false },
        { "https:evil.example", false },       // not the "https://" form the scope names
        { " https://quorel.example/", false }, // leading blank
        { "https://quorel.example/\nX: y", false },
        { "-https://x", false },
        { "", false },
        { "https", false },
    };
    for (auto const& c : cases) {
        auto result = shell::facilities::check_openable(c.url, scope);
        EXPECT_EQ(result.ok(), c.allowed) << c.url;
        if (!c.allowed && !result.ok()) {
            EXPECT_EQ(result.error().message, std::string("not allowed to open url ") + c.url);
        }
    }
}

} // namespace
