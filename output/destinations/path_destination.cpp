// A device or a file. Only character and block devices are devices: any
// other path, under /dev/ too, is a file, created or emptied by the first
// write of the run. A device that is not there is never made a file.
#include "output/destinations/destination.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "document/loaded_text.h"
#include "output/job/printer_guard.h"
#include "ui/dos/dos_names.h"

namespace {

struct PathState {
    std::string path; // absolute
    int fd = -1;
    bool truncatedOnce = false;
    bool isLp = false;        // a parallel printer answering LPGETSTATUS
    bool isDevice = false;    // a character or block device
    bool nonBlocking = false; // a FIFO, written through poll with a time-out
    bool ttyChanged = false;  // a terminal (a serial printer) set to raw output
    struct termios tty {};    // and how it was before
};

PathState Path;

// A terminal device is put back as it was found before it is let go; the
// bytes written are processed as they are written, so none waits for this.
void RestoreTty() {
    if (Path.ttyChanged && Path.fd >= 0) tcsetattr(Path.fd, TCSANOW, &Path.tty);
    Path.ttyChanged = false;
}

// A terminal (a serial printer, a pseudo-terminal) gets the stream byte for
// byte: its output processing (LF made CR LF, tabs expanded) is turned off,
// and its characters take eight bits, before the first byte goes out.
void MakeTtyRaw(int fd) {
    struct termios t;
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) return;
    Path.tty = t;
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    if (tcsetattr(fd, TCSANOW, &t) == 0) Path.ttyChanged = true;
}

void CloseFd() {
    RestoreTty();
    if (Path.fd >= 0) close(Path.fd);
    Path.fd = -1;
    Path.isLp = false;
    Path.nonBlocking = false;
}

// Whether an open destination is a file the print must not overwrite.
bool Forbidden(int fd) {
    return IsProtectedOpenFile(fd, Document.Path);
}

// Where no node stands yet, a name on the device file system (/dev and its
// folders, such as /dev/usb) is a device not plugged in: a file made in its
// place would swallow the prints. A file system of its own mounted there (a
// tmpfs such as /dev/shm) takes new files like any other.
bool MayCreate() {
    if (Path.path.rfind("/dev/", 0) != 0) return true;
    struct stat dir, dev;
    const std::size_t slash = Path.path.rfind('/');
    return stat(Path.path.substr(0, slash).c_str(), &dir) == 0 && stat("/dev", &dev) == 0 &&
           dir.st_dev != dev.st_dev;
}

// Opens the path. The open itself never waits (a FIFO without a reader, a
// printer that is off line): it fails now and is tried again next time. A
// file is emptied only at the first write of the run, and only once it is
// known not to be one that must be kept.
bool OpenPath() {
    if (IsProtectedFile(Path.path, Document.Path)) return false;
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (MayCreate()) flags |= O_CREAT;
    if (Path.truncatedOnce) flags |= O_APPEND;
    const int fd = open(Path.path.c_str(), flags, 0666);
    if (fd < 0) {
        PortShared.lastError = errno;
        return false;
    }
    if (Forbidden(fd)) {
        close(fd);
        return false;
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!Path.truncatedOnce && known && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        PortShared.lastError = errno;
        close(fd);
        return false;
    }
    Path.truncatedOnce = true;
    Path.fd = fd;
    Path.isDevice = known && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
    if (known && S_ISCHR(st.st_mode)) {
        int status = 0;
        if (ioctl(fd, LPGETSTATUS, &status) == 0) {
            Path.isLp = true;
            // Report errors instead of waiting inside the driver for the
            // printer to come back.
            ioctl(fd, LPABORT, 1);
        }
    }
    if (known && S_ISCHR(st.st_mode)) MakeTtyRaw(fd);
    if (known && S_ISFIFO(st.st_mode)) {
        Path.nonBlocking = true;
    } else {
        const int fl = fcntl(fd, F_GETFL);
        if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return true;
}

bool LpReady() {
    int status = 0;
    if (ioctl(Path.fd, LPGETSTATUS, &status) != 0) return false;
    const bool paperOut = status & LP_POUTPA;
    const bool selected = status & LP_PSELECD;
    const bool errorLine = !(status & LP_PERRORP); // active low
    return !paperOut && selected && !errorLine;
}

void Open(const ParsedDestination &d) {
    CloseFd();
    Path = PathState();
    Path.path = AbsolutePath(d.target);
}

bool Write(std::string_view bytes, std::size_t &done) {
    if (Path.fd < 0 && !OpenPath()) return false;
    if (Path.isLp && !LpReady()) {
        CloseFd();
        return false;
    }
    if (WriteToFd(Path.fd, Path.nonBlocking, bytes, done)) return true;
    PortShared.lastError = errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno;
    // Opened again on the next try: a printer switched on by then is used.
    CloseFd();
    return false;
}

// A device takes a side a line at a time, so that a printer that runs out of
// paper stops within a line.
bool TakesWholeSides() {
    if (Path.fd >= 0) return !Path.isDevice;
    struct stat st;
    if (stat(Path.path.c_str(), &st) != 0) return MayCreate();
    return !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

bool EndCommand(bool) {
    return true;
}

bool Close() {
    bool ok = true;
    RestoreTty();
    if (Path.fd >= 0 && close(Path.fd) != 0) ok = false;
    Path.fd = -1;
    return ok;
}

void TextChanged() {
    if (Path.fd >= 0 && Forbidden(Path.fd)) CloseFd();
}

} // namespace

const DestinationRec PathDestination = {Open,
                                        Write,
                                        DestinationYes,
                                        TakesWholeSides,
                                        SideTakenAtOnce,
                                        EndCommand,
                                        DestinationYes,
                                        DestinationNothingToDo,
                                        Close,
                                        TextChanged,
                                        DestinationNo,
                                        true,
                                        false,
                                        false,
                                        false};
