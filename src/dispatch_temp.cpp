#include <src/lib.h>

namespace quorel_lib {

bool dispatch_command(shell::Invocation& call)
{
    if (call.command != "is_dev_build")
        return false;
    call.responder.resolve(false);
    return true;
}

} // namespace quorel_lib
