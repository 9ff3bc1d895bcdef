#include <src/platform/linux/frontmost_app.h>

#include <memory>
#include <mutex>

namespace quorel_lib::platform::linux {

namespace {

// The process-wide query. Its own calls are thread-safe; the mutex guards its creation only.
quorel::Result<sys::input::WindowQuery*> shared_query()
{
    static auto* mutex = new std::mutex;
    static sys::input::WindowQuery* query = nullptr;
    std::lock_guard lock(*mutex);
    if (!query) {
        QUOREL_TRY(auto created, sys::input::create_window_query());
        // Never destroyed: listener threads may ask while the process ends.
        query = created.release();
    }
    return query;
}

} // namespace

quorel::Result<sys::input::ActiveWindow> active_window()
{
    QUOREL_TRY(auto* query, shared_query());
    return query->active_window();
}

std::optional<std::string> get_frontmost_app()
{
    auto window = active_window();
    if (!window || window->app_name.empty())
        return std::nullopt;
    return window->app_name;
}

void activate_frontmost_app()
{
    auto query = shared_query();
    if (!query)
        return;
    auto window = query.value()->active_window();
    if (!window)
        return;
    (void)query.value()->activate(window->id);
}

} // namespace quorel_lib::platform::linux
