// What the tests that run the shell for real (GTK, WebKit, the app scheme) share: one page served
// from memory as "/index.html", and the end of the child process the application runs in (it never
// returns), which tells the parent test through its exit code.
#pragma once

#include <shell/app_handle.h>
#include <shell/application.h>
#include <shell/context.h>

#include <brotli/encode.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shell_test {

inline std::vector<std::uint8_t> brotli(std::string_view text)
{
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<std::uint8_t const*>(text.data()), &size,
        out.data());
    out.resize(size);
    return out;
}

// `page` must outlive the table (the tests pass a string literal).
class OnePage final : public shell::AssetTable {
public:
    explicit OnePage(std::string_view page)
        : m_stream(brotli(page))
        , m_asset { "/index.html", m_stream, page.size() }
    {
    }
    shell::Asset const* find(std::string_view key) const override { return key == "/index.html" ? &m_asset : nullptr; }
    std::size_t size() const override { return 1; }

private:
    std::vector<std::uint8_t> m_stream;
    shell::Asset m_asset;
};

// Ends the application's child process: 0 when `ok`, else 1 with `why` on standard error.
[[noreturn]] inline void finish(bool ok, std::string const& why)
{
    if (!ok)
        std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

// Runs what the builder built until a handler calls finish(); pages that never report fail loudly
// after 60 s with `silent` instead of stalling the suite.
template <typename Built>
[[noreturn]] void run_to_finish(Built app, std::string silent)
{
    if (!app)
        finish(false, "build failed: " + app.error().message);
    std::thread([silent] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        finish(false, silent);
    }).detach();
    app.value()->run([](shell::AppHandle&, shell::RunEventKind) { });
    _exit(1);
}

} // namespace shell_test
