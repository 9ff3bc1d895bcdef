#include <shell/rendering.h>

#include <string_view>
#include <system_error>
#include <unistd.h>

namespace shell {

namespace {

// Mesa reads the variable as a boolean: unset, empty or "0"/"false" leave the GPU in use.
bool software_gl_asked(char const* value)
{
    if (!value)
        return false;
    std::string_view text(value);
    return !text.empty() && text != "0" && text != "false";
}

bool has_render_node(std::filesystem::path const& dri_folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("renderD") && access(it->path().c_str(), R_OK | W_OK) == 0)
            return true;
    return false;
}

} // namespace

Rendering detect_rendering(std::filesystem::path const& dri_folder, EnvLookup const& env)
{
    if (software_gl_asked(env("LIBGL_ALWAYS_SOFTWARE")) || !has_render_node(dri_folder))
        return Rendering::Software;
    return Rendering::Gpu;
}

} // namespace shell
