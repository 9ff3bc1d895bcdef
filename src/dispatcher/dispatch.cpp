#include <src/dispatcher/command_table.h>
#include <src/lib.h>

#include <sys/base/log.h>
#include <sys/base/task_pool.h>

#include <memory>

namespace quorel_lib {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::dispatcher" };

} // namespace

bool dispatch_command(shell::Invocation& call)
{
    auto const* command = dispatcher::find_command(call.command);
    if (!command || !command->available())
        return false;
    if (command->runs == dispatcher::Runs::Sync) {
        command->run(call);
        return true;
    }
    // The others decode and run on a worker; the call stays open until the task answers it.
    // Nobody waits for or cancels the task.
    auto moved = std::make_shared<shell::Invocation>(std::move(call));
    auto task = [command, moved] {
        try {
            command->run(*moved);
        } catch (std::exception const& e) {
            // The call's Responder rejects when the task lets go of it; this is the record.
            LOG.error("the command {} failed: {}", command->name, e.what());
        }
    };
    if (command->runs == dispatcher::Runs::Ordered)
        dispatcher::run_on_lane(command->lane, std::move(task));
    else
        quorel::spawn(std::move(task));
    return true;
}

} // namespace quorel_lib
