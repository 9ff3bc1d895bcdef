#pragma once

// The front end's build output, embedded into the executable at build time (generated code).

#include <shell/context.h>

namespace quorel_lib {

shell::AssetTable const& embedded_assets();

} // namespace quorel_lib
