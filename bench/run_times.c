/* Times whole commands side by side: every round runs each command once, in
   turn, so that a busy machine slows them all alike. Prints, per command,
   the best and the median elapsed time in microseconds and the peak
   resident memory in kB (of the command and the children it waited for),
   and the median over the rounds of its time divided by the first
   command's in the same round (the paired ratio; 1 for the first).

   usage: run_times ROUNDS COMMANDS-FILE
   Each line of COMMANDS-FILE is one command, its words split at blanks;
   its standard output goes to /dev/null, or to FILE (made anew) when its
   last word is >FILE. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { MaxCommands = 16, MaxWords = 32, MaxRounds = 1000 };

static char *words[MaxCommands][MaxWords + 1];
static const char *outputs[MaxCommands];
static long elapsed[MaxCommands][MaxRounds];
static double ratios[MaxCommands][MaxRounds];
static long peak[MaxCommands];

static int Compare(const void *a, const void *b) {
    const long x = *(const long *)a, y = *(const long *)b;
    return (x > y) - (x < y);
}

static int CompareRatio(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static long Run(char **argv, const char *output, long *maxrss) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    struct timespec s, e;
    clock_gettime(CLOCK_MONOTONIC, &s);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
        perror(argv[0]);
        exit(1);
    }
    int status;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", argv[0]);
        exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &e);
    posix_spawn_file_actions_destroy(&actions);
    if (ru.ru_maxrss > *maxrss) *maxrss = ru.ru_maxrss;
    return (e.tv_sec - s.tv_sec) * 1000000L + (e.tv_nsec - s.tv_nsec) / 1000;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    const int rounds = atoi(argv[1]);
    FILE *f = fopen(argv[2], "r");
    if (rounds < 1 || rounds > MaxRounds || !f) return 2;
    static char lines[MaxCommands][4096];
    int n = 0;
    while (n < MaxCommands && fgets(lines[n], sizeof lines[n], f)) {
        int w = 0;
        for (char *t = strtok(lines[n], " \t\n"); t && w < MaxWords; t = strtok(NULL, " \t\n"))
            words[n][w++] = t;
        if (w > 1 && words[n][w - 1][0] == '>') outputs[n] = words[n][--w] + 1;
        words[n][w] = NULL;
        if (w) ++n;
    }
    fclose(f);
    for (int r = 0; r < rounds; ++r)
        for (int c = 0; c < n; ++c)
            elapsed[c][r] = Run(words[c], outputs[c], &peak[c]);
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < rounds; ++r)
            ratios[c][r] = (double)elapsed[c][r] / (double)(elapsed[0][r] > 0 ? elapsed[0][r] : 1);
    for (int c = 0; c < n; ++c) {
        qsort(elapsed[c], (size_t)rounds, sizeof elapsed[c][0], Compare);
        qsort(ratios[c], (size_t)rounds, sizeof ratios[c][0], CompareRatio);
        printf("%ld %ld %ld %.3f\n", elapsed[c][0], elapsed[c][rounds / 2], peak[c],
               ratios[c][rounds / 2]);
    }
    return 0;
}
