/*
 * Gathers a command's output through a pipe until it ends, then takes the exit status from pclose.
 */
#include "support/shell.h"

#include <cstdio>
#include <sys/wait.h>

std::string ShellOutput(const std::string &command, int *status) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    // Appending by length keeps any zero bytes in the output.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}
