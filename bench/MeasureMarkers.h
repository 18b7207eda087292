// The marker lines between which scripts/syscalls.sh counts a driver's
// system calls: "<<measure>>" and "<</measure>>" on the standard error.
#pragma once

#include <cstring>
#include <functional>
#include <unistd.h>

inline void Marker(const char* text) {
    // Straight to the file descriptor, so that the marker's write stands
    // exactly between the operation's calls.
    const ssize_t written = ::write(2, text, std::strlen(text));
    (void)written;
}

// Runs the operation between the two markers.
inline int Measure(const std::function<void()>& operation) {
    Marker("<<measure>>\n");
    operation();
    Marker("<</measure>>\n");
    return 0;
}
