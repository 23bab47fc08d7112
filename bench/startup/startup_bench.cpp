// startup_bench RUNS PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...
// Starts each PROGRAM RUNS times on the current X display (a bare Xvfb without a window
// manager, so top-level windows are children of the root) and measures the time from fork to
// the first MapNotify of a top-level window, the CPU time the process had used by then and its
// resident memory at that moment. Several programs are started in turn, one start of each per
// round (the order reversed every other round), so that the machine's drift from minute to
// minute falls on all of them alike; each program after the first is also compared with the
// first start by start, round by round. Prints the median and the 90th percentile.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
    std::vector<char *> argv; // null-terminated
    std::string command;
    std::vector<double> millis, cpuMillis, mib;
};

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The time every thread of the process has run, from the scheduler's own count (nanoseconds).
double CpuMillis(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double nanos = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double running = 0;
        if (schedstat >> running)
            nanos += running;
    }
    closedir(dir);
    return nanos / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

void Start(Display *display, Program &program) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(program.argv[0], program.argv.data());
        _exit(127);
    }
    XEvent event;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display))
            break;
    }
    const auto mapped = std::chrono::steady_clock::now();
    const double cpu = CpuMillis(pid);
    const long rss = ResidentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSync(display, True); // drop the unmap/destroy events of this start
    program.millis.push_back(std::chrono::duration<double, std::milli>(mapped - start).count());
    program.cpuMillis.push_back(cpu);
    program.mib.push_back(double(rss) / 1024.0);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Program> programs(1);
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            programs.emplace_back();
            continue;
        }
        Program &program = programs.back();
        program.command += (program.argv.empty() ? "" : " ") + std::string(argv[i]);
        program.argv.push_back(argv[i]);
    }
    for (Program &program : programs) {
        if (program.argv.empty() || runs < 1) {
            std::fprintf(stderr, "%s: RUNS and each PROGRAM must be given\n", argv[0]);
            return 2;
        }
        program.argv.push_back(nullptr);
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < programs.size(); ++i)
            Start(display, programs[run % 2 ? programs.size() - 1 - i : i]);
    }
    for (const Program &program : programs) {
        std::printf("%s: start-up to mapped window median %.1f ms, p90 %.1f ms; CPU time by "
                    "then median %.1f ms; resident memory median %.1f MiB (runs: %d)\n",
                    program.command.c_str(), Percentile(program.millis, 0.5),
                    Percentile(program.millis, 0.9), Percentile(program.cpuMillis, 0.5),
                    Percentile(program.mib, 0.5), runs);
    }
    const Program &first = programs.front();
    for (size_t i = 1; i < programs.size(); ++i) {
        std::vector<double> ratios, differences;
        for (int run = 0; run < runs; ++run) {
            ratios.push_back(programs[i].millis[run] / first.millis[run]);
            differences.push_back(programs[i].millis[run] - first.millis[run]);
        }
        std::printf("%s against %s, start by start: median %.3f times, %+.1f ms; middle half "
                    "of the ratios %.3f to %.3f\n",
                    programs[i].command.c_str(), first.command.c_str(), Percentile(ratios, 0.5),
                    Percentile(differences, 0.5), Percentile(ratios, 0.25),
                    Percentile(ratios, 0.75));
    }
    XCloseDisplay(display);
    return 0;
}
