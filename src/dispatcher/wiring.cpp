#include <src/dispatcher/owners.h>

namespace quorel_lib::dispatcher {

// Connects each command to the module that owns it.
Owners wired_owners()
{
    Owners o;
    return o;
}

} // namespace quorel_lib::dispatcher
