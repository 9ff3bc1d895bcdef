// Start-up benchmark driver: starts each program in turn, `runs` times each, and measures from
// the spawn until the program prints "ready" (its page has rendered). Prints the median of each
// and their ratio.
//
//   bench_startup RUNS QUOREL_APP BARE_WEBVIEW

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double start_until_ready(char const* program)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* args[] = { const_cast<char*>(program), nullptr };
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        std::exit(1);
    }
    close(out[1]);
    std::string seen;
    char buffer[256];
    double ms = -1;
    for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find("ready\n") != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (ms < 0) {
        std::fprintf(stderr, "%s never became ready\n", program);
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_startup RUNS QUOREL_APP BARE_WEBVIEW\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    // One unmeasured start of each fills the disk caches both depend on.
    start_until_ready(argv[2]);
    start_until_ready(argv[3]);
    std::vector<double> quorel, bare;
    for (int i = 0; i < runs; ++i) {
        quorel.push_back(start_until_ready(argv[2]));
        bare.push_back(start_until_ready(argv[3]));
    }
    double q = median(quorel), b = median(bare);
    std::printf("start-up to rendered page, median of %d: Quorel \"settings\" %.1f ms, bare WebKitGTK window %.1f ms, ratio %.2f (target <= 1.3)\n",
        runs, q, b, q / b);
    return 0;
}
