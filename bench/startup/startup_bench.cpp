// startup_bench RUNS PROGRAM [ARGS...]
// Starts PROGRAM RUNS times on the current X display (a bare Xvfb without a window manager,
// so top-level windows are children of the root) and measures the time from fork to the
// first MapNotify of a top-level window, then the process's resident memory at that moment.
// Prints the median and the 90th percentile of both.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    std::vector<double> millis, mib;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execv(argv[2], argv + 2);
            _exit(127);
        }
        XEvent event;
        for (;;) {
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root)
                break;
        }
        const auto mapped = std::chrono::steady_clock::now();
        const long rss = ResidentKiB(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        XSync(display, True); // drop the unmap/destroy events of this run
        millis.push_back(std::chrono::duration<double, std::milli>(mapped - start).count());
        mib.push_back(double(rss) / 1024.0);
    }
    std::string command = argv[2];
    for (int i = 3; i < argc; ++i)
        command += std::string(" ") + argv[i];
    std::printf("%s: start-up to mapped window median %.1f ms, p90 %.1f ms; "
                "resident memory median %.1f MiB (runs: %d)\n",
                command.c_str(), Percentile(millis, 0.5), Percentile(millis, 0.9),
                Percentile(mib, 0.5), runs);
    XCloseDisplay(display);
    return 0;
}
