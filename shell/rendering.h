#pragma once

// How the pages are drawn. WebKit composites with OpenGL; without a GPU, Mesa emulates it on the
// CPU (llvmpipe), and then every frame costs the whole window: the compositor redraws and reads
// back all of it and hands it to this process, on eight rasteriser threads. A page that only
// changes a few pixels (a blinking caret, a slide of the sign-in screen) then costs a tenth of a
// core. Drawn without compositing, WebKit paints only the changed rectangles into shared memory.

#include <shell/app_paths.h>

#include <filesystem>

namespace shell {

enum class Rendering {
    Gpu,      // composite with OpenGL (WebKit's default)
    Software, // paint without compositing: no GPU, or software GL asked for
};

// A GPU is usable when the kernel offers a render node (/dev/dri/renderD*) and the user has not
// asked Mesa for software rendering (LIBGL_ALWAYS_SOFTWARE).
Rendering detect_rendering(std::filesystem::path const& dri_folder, EnvLookup const& env);

} // namespace shell
