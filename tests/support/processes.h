// Waiting for what a test cannot be told of: a process that has reached a
// state, a file that has grown, a pipe that fills. Each is asked again every
// few milliseconds until it holds or the time is up, never slept for.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Whether holds() came true within timeoutMs.
bool WaitUntil(const std::function<bool()> &holds, int timeoutMs = 5000);

// A bound of real time that a requirement sets ("at once", "not the
// command's 20 seconds") is checked with this much added, the one margin
// for a loaded machine (two cores, the sanitizers, the whole suite at once).
constexpr std::chrono::milliseconds LoadMargin{1500};

// The /proc folder of a process with exactly this command line; "" for none.
std::string ProcessDir(const std::vector<std::string> &argv);
bool ProcessRuns(const std::vector<std::string> &argv);
// Whether the pipe on the standard input of the process with this command
// line holds bytes it has not read: a print that waits for a side to be
// taken is stuck on a command that never reads.
bool InputPipeHolds(const std::vector<std::string> &argv);
// A child of pid (the program under timeout(1), say), or -1.
pid_t ChildOf(pid_t pid);
// Waits until pid sleeps in the kernel and its processor time stands still
// for a few looks in a row: it waits for something (a reply, room, a key).
bool WaitAsleep(pid_t pid, int timeoutMs = 5000);
// How far pid has read the file at path (its descriptor's offset); -1 when
// it has the file not open.
long long ReadOffset(pid_t pid, const std::string &path);
// Waits until the reader of the pipe whose writing end is fd has taken
// every byte written so far: each piece then reaches it on its own.
bool WaitPipeDrained(int fd, int timeoutMs = 5000);
// Starts command through /bin/sh as a child of the test; waitpid gives its end.
pid_t StartShell(const std::string &command);
// Starts command through /bin/sh in a session of its own, so that its
// process group's number is its pid; a child of the test, as StartShell's.
pid_t StartInOwnGroup(const std::string &command);
// A kill -9 at a moment of a run: after moment, the group of leader (from
// StartInOwnGroup) is killed and the leader reaped; with children, so are the
// leader's own children, which may have groups of their own (a renderer).
// The group is stopped first, so that no child is made between the look at
// its children and the kill. Returns once all of them are gone.
void KillGroupAt(pid_t leader, std::chrono::milliseconds moment, bool children);
