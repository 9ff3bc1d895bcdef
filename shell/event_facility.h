#pragma once

// The built-in "event" facility: lets a page emit events to every window
// ("plugin:event|emit" {event, payload}) or to one window ("plugin:event|emit_to"
// {target, event, payload}, target a label or {"label": …}). Listening happens in the page
// (__QUOREL__.listen), so nothing else is needed natively. The bridge's own emit adds
// "exceptCaller": true: the event goes to every other window, and the answer comes after every
// event already queued for the caller, which then delivers the event to its own listeners (so
// they hear it where the shell would have delivered it, without a call back for it).

#include <shell/plugin.h>

#include <memory>

namespace shell {

std::unique_ptr<Plugin> event_facility();

} // namespace shell
