#include <shell/rendering.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <unistd.h>

namespace shell {

namespace {

// Mesa reads the variable as a boolean: "1", "true", "y" or "yes" (any case) turn the GPU off;
// anything else leaves it in use.
bool software_gl_asked(char const* value)
{
    if (!value)
        return false;
    std::string text(value);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "1" || text == "true" || text == "y" || text == "yes";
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
