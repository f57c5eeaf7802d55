/*
 * Runs a private cupsd out of a temporary directory, so tests can print through real CUPS without
 * touching the system's queues. CupsStart builds the directory, starts the server and points
 * CUPS_SERVER at its socket; queues are added after that. Their backend, a shell script, stores
 * each job as files in the jobs directory, where CupsWaitForJobs finds them and the CupsJob
 * functions read them. CupsStop ends the server and removes everything, so results have to be read
 * before it.
 */
#include "support/cups_scheduler.h"
#include "support/processes.h"
#include "support/temp_tree.h"

#include <fcntl.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char *Cupsd = "/usr/sbin/cupsd";

// The stream is a temporary and is closed by the end of its statement, so the permissions are put
// on a finished file, whatever the umask was.
void Write(const std::string &path, const std::string &text, fs::perms perms) {
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

// A file that does not exist gives an empty string, not an error.
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exit status of a shell command, or -1 if it did not exit normally.
int Run(const std::string &command) {
    const int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace

// Stops the server also when a test leaves early. After an earlier stop pid is -1, so no signal is
// sent a second time.
CupsScheduler::~CupsScheduler() {
    CupsStop(*this);
}

bool CupsdAvailable() {
    return access(Cupsd, X_OK) == 0 && Run("command -v lpadmin >/dev/null 2>&1") == 0;
}

// Returns false if the directory or the process cannot be made, or if the server does not answer
// within 10 seconds. In the last case pid stays set, so CupsStop is still needed to end the child.
bool CupsStart(CupsScheduler &c) {
    c.dir = MakeTempDir("pfbk-cups");
    if (c.dir.empty()) return false;
    c.socket = c.dir + "/cups.sock";
    c.jobs = c.dir + "/jobs";
    const auto all = fs::perms::all, rx = fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec;
    // The jobs run as lp: it must reach the backend and write the jobs.
    fs::permissions(c.dir, rx);
    // bin/backend is a real directory because the test's own script goes into it, while the other
    // helper directories under bin are only links to the installed ones.
    for (const char *d : {"conf", "spool", "cache", "state", "log", "bin", "bin/backend"})
        fs::create_directories(c.dir + "/" + d);
    fs::create_directories(c.jobs);
    // create_directories is subject to the umask, so the write permission for everyone has to be
    // set separately.
    fs::permissions(c.jobs, all);
    fs::create_directories(c.dir + "/tmp");
    fs::permissions(c.dir + "/tmp", all | fs::perms::sticky_bit);
    // The stock helpers, and the test's backend beside the stock ones.
    for (const char *d : {"filter", "daemon", "cgi-bin", "notifier", "monitor", "driver"})
        if (fs::exists(std::string("/usr/lib/cups/") + d))
            fs::create_symlink(std::string("/usr/lib/cups/") + d, c.dir + "/bin/" + d);
    // Called without arguments, the script only describes its device. For a job, $1 is the number,
    // $3 the title, $4 the copies, $5 the options and $6 a file, or the data comes on standard
    // input. The options are written last and renamed into place, so once job-N.options exists the
    // other files of job N are complete.
    Write(c.dir + "/bin/backend/savejob",
          "#!/bin/sh\n"
          "# Saves each job: its bytes, then its options.\n"
          "if [ $# -eq 0 ]; then echo 'direct savejob \"Unknown\" \"Saves jobs\"'; exit 0; fi\n"
          "out=\"${DEVICE_URI#savejob:}\"\n"
          "# A printer that holds each job until the test lets it go: savejob:DIR?held\n"
          "# waits for a writer at DIR/go, a pipe.\n"
          "case \"$out\" in *'?held') out=\"${out%?held}\"; : <\"$out/go\";; esac\n"
          "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out/job-$1.data\" || exit 1\n"
          "printf '%s\\n' \"$3\" > \"$out/job-$1.title\"\n"
          "printf '%s\\n' \"$4\" > \"$out/job-$1.copies\"\n"
          "printf '%s\\n' \"$5\" > \"$out/job-$1.tmp\" && mv \"$out/job-$1.tmp\" "
          "\"$out/job-$1.options\"\n",
          rx);
    // The server listens on its socket alone and asks for no password, so lpadmin can add queues
    // without any dialogue.
    Write(c.dir + "/conf/cupsd.conf",
          "Listen " + c.socket +
              "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
              fs::perms::others_read);
    std::string files = "ServerRoot " + c.dir + "/conf\nRequestRoot " + c.dir + "/spool\nTempDir " +
                        c.dir + "/tmp\nCacheDir " + c.dir + "/cache\nStateDir " + c.dir +
                        "/state\nServerBin " + c.dir + "/bin\nDataDir /usr/share/cups\nErrorLog " +
                        c.dir + "/log/error_log\nAccessLog " + c.dir + "/log/access_log\nPageLog " +
                        c.dir + "/log/page_log\n";
    if (geteuid() == 0) files += "User lp\nGroup lp\n"; // cupsd runs no job as root
    Write(c.dir + "/conf/cups-files.conf", files,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
              fs::perms::others_read);

    c.pid = fork();
    if (c.pid < 0) return false;
    if (c.pid == 0) {
        const std::string conf = c.dir + "/conf/cupsd.conf",
                          filesConf = c.dir + "/conf/cups-files.conf", log = c.dir + "/log/cupsd";
        freopen(log.c_str(), "w", stdout);
        freopen(log.c_str(), "a", stderr);
        // With -f cupsd stays in the foreground, so c.pid remains the server itself and CupsHalt
        // can signal it and wait for it.
        execl(Cupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(),
              static_cast<char *>(nullptr));
        // Reached only if execl failed; _exit keeps the child from running the exit handlers of
        // the test program.
        _exit(127);
    }
    // Must come before the wait below: lpstat inherits the variable, and without it would ask the
    // system's server.
    setenv("CUPS_SERVER", c.socket.c_str(), 1);
    return WaitUntil([] { return Run("lpstat -r >/dev/null 2>&1") == 0; }, 10000);
}

// The cupsFilter2 line passes application/pdf on with no filter, so the backend saves the PDF as
// the program sent it. The two variants have different file names and can exist side by side.
std::string CupsDriverPpd(const CupsScheduler &c, bool duplex) {
    const std::string path = c.dir + (duplex ? "/duplex.ppd" : "/laser.ppd");
    std::string ppd =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"LASER.PPD\"\n"
        "*Manufacturer: \"Test\"\n*Product: \"(Laser)\"\n*ModelName: \"Test Laser\"\n"
        "*ShortNickName: \"Test Laser\"\n*NickName: \"Test Laser 1.0\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
        "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
        "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
        "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageSize Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        "*DefaultImageableArea: A4\n*ImageableArea A4: \"18 18 577 824\"\n"
        "*ImageableArea Letter: \"18 18 594 774\"\n"
        "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n"
        "*PaperDimension Letter: \"612 792\"\n";
    if (duplex)
        ppd += "*OpenUI *Duplex: PickOne\n*DefaultDuplex: None\n*Duplex None: \"\"\n"
               "*Duplex DuplexNoTumble: \"\"\n*Duplex DuplexTumble: \"\"\n*CloseUI: *Duplex\n";
    std::ofstream(path) << ppd;
    return path;
}

bool CupsAddSavingQueue(const CupsScheduler &c, const std::string &name, bool held) {
    if (held) {
        const std::string go = c.jobs + "/go";
        if (!fs::exists(go) && mkfifo(go.c_str(), 0666) != 0) return false;
        // Sets the mode to 0666, since the umask may have cut down what mkfifo was asked for.
        fs::permissions(go, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                ~fs::perms::others_exec); // the backend runs as lp
    }
    // The tail ends up in the device URI. The script removes it to get the directory, then stops
    // at opening the pipe until CupsLetJobGo opens the other end.
    return CupsAddQueue(c, name, held ? "?held" : "", "");
}

bool CupsLetJobGo(const CupsScheduler &c, int timeoutMs) {
    // The pipe opens for writing only once the backend waits at it.
    const std::string go = c.jobs + "/go";
    int fd = -1;
    // A non-blocking open for writing fails as long as no reader has the pipe open, so it is tried
    // again until the backend gets there or the time is up. The open alone releases the backend;
    // nothing is written.
    WaitUntil([&] { return (fd = open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
              timeoutMs);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool CupsAddQueue(const CupsScheduler &c, const std::string &name, const std::string &uriTail,
                  const std::string &ppd) {
    // A scheduler that has just started, on a busy machine, may turn the
    // first request away; what lpadmin said stays in the log directory.
    const std::string add = "lpadmin -p '" + name + "' -E -v 'savejob:" + c.jobs + uriTail + "'" +
                            (ppd.empty() ? "" : " -P '" + ppd + "'") + " >>'" + c.dir +
                            "/log/lpadmin' 2>&1";
    // Tries the same command for up to 10 seconds.
    return WaitUntil([&] { return Run(add) == 0; }, 10000);
}

// Ends the server but keeps the directory, so saved jobs and the spool can still be read. Setting
// pid to -1 makes another call do nothing.
void CupsHalt(CupsScheduler &c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    int status;
    // A signal may interrupt the wait, which then has to be repeated, or the child would be left
    // unreaped.
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    c.pid = -1;
}

// The server goes first, so that it no longer writes into the directory while that is removed.
// With the variable unset, later CUPS commands no longer look for the vanished socket.
void CupsStop(CupsScheduler &c) {
    CupsHalt(c);
    RemoveTempDir(c.dir);
    c.dir.clear();
    unsetenv("CUPS_SERVER");
}

// Leaves the numbers of the finished jobs in ascending order. The wait ends at count or more, but
// the result is true only for exactly count: three jobs where two were expected give false, as
// does running out of time with one.
bool CupsWaitForJobs(const CupsScheduler &c, std::size_t count, std::vector<int> &numbers,
                     int timeoutMs) {
    WaitUntil(
        [&] {
            // The check runs repeatedly, so the numbers of the previous round have to go.
            numbers.clear();
            std::error_code ec;
            for (const auto &e : fs::directory_iterator(c.jobs, ec)) {
                const std::string n = e.path().filename().string();
                // Only the options file counts, as the script creates it last. For job-12.options
                // atoi starts after "job-" and stops at the dot, giving 12.
                if (n.rfind("job-", 0) == 0 && e.path().extension() == ".options")
                    numbers.push_back(std::atoi(n.c_str() + 4));
            }
            std::sort(numbers.begin(), numbers.end());
            return numbers.size() >= count;
        },
        timeoutMs);
    return numbers.size() == count;
}

std::string CupsJobData(const CupsScheduler &c, int job) {
    return Slurp(c.jobs + "/job-" + std::to_string(job) + ".data");
}

std::string CupsJobOptions(const CupsScheduler &c, int job) {
    return Slurp(c.jobs + "/job-" + std::to_string(job) + ".options");
}

std::string CupsJobTitle(const CupsScheduler &c, int job) {
    return Slurp(c.jobs + "/job-" + std::to_string(job) + ".title");
}

// Gives 0 if the job has not been saved, because atoi of an empty string is 0.
int CupsJobCopies(const CupsScheduler &c, int job) {
    return std::atoi(Slurp(c.jobs + "/job-" + std::to_string(job) + ".copies").c_str());
}

std::string CupsJobAttribute(const CupsScheduler &c, int job, const std::string &name) {
    // The spool's control file is the job's attributes as IPP encodes them:
    // a tag, the name's length and the name, the value's length and value.
    char file[16];
    // Job 7 has the control file c00007.
    std::snprintf(file, sizeof file, "c%05d", job);
    const std::string ipp = Slurp(c.dir + "/spool/" + file);
    const std::size_t at = ipp.find(name);
    // The two bytes of the value's length must still fit after the name; otherwise, as when the
    // name is not found, the result is empty.
    if (at == std::string::npos || at + name.size() + 2 > ipp.size()) return std::string();
    const std::size_t from = at + name.size();
    // The length has its high byte first: 0x01 0x02 means 258. The casts keep bytes above 0x7F
    // from turning negative.
    const std::size_t n =
        static_cast<unsigned char>(ipp[from]) * 256u + static_cast<unsigned char>(ipp[from + 1]);
    return ipp.substr(from + 2, n);
}
