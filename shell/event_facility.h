#pragma once

// The built-in "event" facility: lets a page emit events to every window
// ("plugin:event|emit" {event, payload}) or to one window ("plugin:event|emit_to"
// {target, event, payload}, target a label or {"label": …}). Listening happens in the page
// (__QUOREL__.listen), so nothing else is needed natively.

#include <shell/plugin.h>

#include <memory>

namespace shell {

std::unique_ptr<Plugin> event_facility();

} // namespace shell
