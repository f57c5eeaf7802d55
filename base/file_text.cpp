/*
 * Reads and writes whole files through raw descriptors, and cuts text already in memory into lines
 * or words. Both file functions retry an open that a signal interrupted, and carry the errno of a
 * failed transfer across the close. The splitters return copies, so their results outlive the
 * text.
 */
#include "base/file_text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "base/write_all.h"

bool ReadFileText(const std::string &path, std::string &text) {
    text.clear();
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    char block[8192];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        // An interrupted read took nothing, so asking again loses no bytes.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteFileText(const std::string &path, std::string_view text) {
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text.data(), text.size());
    const int e = errno;
    // Some file systems report a delayed write error only at close, so its failure counts too;
    // after a failed write the earlier errno is put back instead.
    if (close(fd) != 0 && written) return false;
    errno = e;
    return written;
}

std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(from, end - from));
        // For "a\n\nb" from goes 0, 2, 3, 5, giving "a", "" and "b".
        from = end + 1;
    }
    return lines;
}

std::vector<std::string> LineWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = line.size();
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}
