#include <src/dispatcher/command_table.h>
#include <src/lib.h>

#include <sys/base/task_pool.h>

#include <memory>

namespace quorel_lib {

bool dispatch_command(shell::Invocation& call)
{
    auto const* command = dispatcher::find_command(call.command);
    if (!command || !command->available())
        return false;
    if (command->runs == dispatcher::Runs::Sync) {
        command->run(call);
        return true;
    }
    // Asynchronous commands decode and run on a worker; the call stays open until the task
    // answers it. Nobody waits for or cancels the task.
    auto moved = std::make_shared<shell::Invocation>(std::move(call));
    quorel::spawn([command, moved] { command->run(*moved); });
    return true;
}

} // namespace quorel_lib
