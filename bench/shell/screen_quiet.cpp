// When a program's screen is fully drawn, as the X server sees it: starts PROGRAM, follows the
// server's damage reports for the whole screen (the root window and everything drawn in it), and
// once nothing has been drawn for QUIET_MS prints the time of the last repaint before that quiet
// and exits, leaving the program running (the caller stops it; the program may be measured on).
//
//   bench_screen_quiet QUIET_MS TIMEOUT_MS PROGRAM [ARGS...]
//   bench_screen_quiet --count MS          counts the repaints of the whole screen for MS ms and
//                                          prints "repaints N" (frames drawn, whatever the load)
//
// Output, on standard output, all times in ms from just before the program was spawned:
//   pid PID                      the program's process id, at once
//   epoch EPOCH_MS               the wall-clock time of the clocks' zero (to place a page's own
//                                time origin, an epoch time, on them)
//   damage MS X,Y WxH            every repaint (one line per damage report) and the bounds of
//                                what it drew
//   quiet LAST_MS REPAINTS       the last repaint before QUIET_MS without one, and how many there were
//   timeout MS REPAINTS          nothing went quiet within TIMEOUT_MS (exit status 1)
// Only repaints from the first window mapped after the spawn on count: an empty desktop (or the
// desktop's own repaints before the program has a window) is not a quiet screen.
// Run it on a display nothing else draws on (scripts/with-desktop's private server).

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <unistd.h>

namespace {

double clock_ms(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double now_ms() { return clock_ms(CLOCK_MONOTONIC); }

} // namespace

int main(int argc, char** argv)
{
    bool const counting = argc == 3 && std::string_view(argv[1]) == "--count";
    if (argc < 4 && !counting) {
        std::fprintf(stderr, "usage: %s QUIET_MS TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    double const quiet_ms = counting ? 0 : std::atof(argv[1]);
    double const timeout_ms = std::atof(argv[2]);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_quiet: cannot open the display\n");
        return 2;
    }
    int damage_event = 0;
    int damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "screen_quiet: the X server has no DAMAGE extension\n");
        return 2;
    }
    // The root window's damage covers every window drawn in it (no compositing manager redirects
    // them on the test desktop). One report per batch: the report is cleared after each.
    Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
    // Map notifications of the root's children: the program's first window (or its frame).
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    double const started = now_ms();
    double const started_epoch = clock_ms(CLOCK_REALTIME);
    if (counting) {
        long repaints = 0;
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        for (double t = 0; t < timeout_ms; t = now_ms() - started) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != damage_event + XDamageNotify)
                    continue;
                XDamageSubtract(display, damage, None, None);
                ++repaints;
            }
            poll(&fd, 1, int(timeout_ms - t) + 1);
        }
        std::printf("repaints %ld\n", repaints);
        return 0;
    }
    // What each report drew (its bounds are printed with it).
    XserverRegion drawn = XFixesCreateRegion(display, nullptr, 0);
    pid_t child = fork();
    if (child < 0) {
        std::perror("screen_quiet: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[3], argv + 3);
        std::perror("screen_quiet: exec");
        _exit(127);
    }
    std::printf("pid %d\nepoch %.1f\n", int(child), started_epoch);
    std::fflush(stdout);

    double last = -1;
    long repaints = 0;
    bool mapped = false;
    pollfd fd { ConnectionNumber(display), POLLIN, 0 };
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !mapped) {
                mapped = true;
                std::printf("mapped %.1f\n", now_ms() - started);
            }
            if (event.type != damage_event + XDamageNotify)
                continue;
            XDamageSubtract(display, damage, None, drawn);
            if (!mapped)
                continue;
            last = now_ms() - started;
            ++repaints;
            XRectangle bounds {};
            int count = 0;
            if (XRectangle* parts = XFixesFetchRegionAndBounds(display, drawn, &count, &bounds))
                XFree(parts);
            std::printf("damage %.1f %d,%d %dx%d\n", last, bounds.x, bounds.y, bounds.width, bounds.height);
        }
        std::fflush(stdout);
        double const t = now_ms() - started;
        if (last >= 0 && t - last >= quiet_ms) {
            std::printf("quiet %.1f %ld\n", last, repaints);
            return 0;
        }
        if (t >= timeout_ms) {
            std::printf("timeout %.1f %ld\n", t, repaints);
            return 1;
        }
        double const wait = last >= 0 ? quiet_ms - (t - last) : timeout_ms - t;
        int const waited = poll(&fd, 1, int(wait) + 1);
        if (waited < 0 && errno != EINTR) {
            std::perror("screen_quiet: poll");
            return 2;
        }
    }
}
