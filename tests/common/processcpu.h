#pragma once

#include <sys/resource.h>

// User plus system CPU time this process has used so far, in seconds: a busy loop shows up here
// whatever the machine is doing otherwise.
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
