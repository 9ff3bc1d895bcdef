#pragma once

// The single-instance facility. The first process of a user listens on a Unix socket in
// $XDG_RUNTIME_DIR named after the bundle identifier; a later launch connects, hands over its
// arguments and working directory, and exits with code 0 while the application is being built,
// before any window exists and before the log file is opened. Both ends check that the peer
// runs as the same user. A socket left behind by a process that died is removed and start-up
// goes on.
//
// Handover frame: a 4-byte big-endian length, then the JSON text {"args": [...], "cwd": "..."};
// the first process answers one byte once it has taken the frame.

#include <shell/plugin.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// Called on the facility's listener thread (not the main thread) for every later launch.
using SecondInstanceHandler = std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;

std::unique_ptr<Plugin> single_instance(SecondInstanceHandler);

// Other facilities (deep links) also see each later launch's arguments, on the listener thread,
// after the handler. Any thread.
void add_second_launch_listener(std::function<void(std::vector<std::string> const& args)>);

// Stops listening and removes the socket, so that a replacement process started now (a restart)
// becomes the first instance. Any thread; idempotent.
void release_single_instance();

// The socket's path for a bundle identifier: $XDG_RUNTIME_DIR/<id>.sock, or without that
// variable a private 0700 folder of this user in /tmp. Fails when no safe place exists.
quorel::Result<std::filesystem::path> single_instance_socket_path(std::string const& identifier);

} // namespace shell
