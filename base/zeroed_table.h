// A table that starts all zero, in memory the system hands out zeroed: a
// page of it is made only when an entry on it is first used. A table by
// every character of the Basic Multilingual Plane costs a text of a few
// scripts a few pages, not the megabyte a cleared vector writes (and
// faults in) before the first line.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

void *ZeroedTableAlloc(std::size_t bytes);
void ZeroedTableFree(void *p, std::size_t bytes);

template <typename T> class ZeroedTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "an entry of all zero bytes must be a valid one");

  public:
    ZeroedTable() = default;
    ZeroedTable(const ZeroedTable &) = delete;
    ZeroedTable &operator=(const ZeroedTable &) = delete;
    ZeroedTable(ZeroedTable &&o) noexcept
        : entries(std::exchange(o.entries, nullptr)), count(std::exchange(o.count, 0)) {}
    ZeroedTable &operator=(ZeroedTable &&o) noexcept {
        if (this != &o) {
            clear();
            entries = std::exchange(o.entries, nullptr);
            count = std::exchange(o.count, 0);
        }
        return *this;
    }
    ~ZeroedTable() { clear(); }

    // n entries, every one zero (std::bad_alloc when there is no memory).
    void Reset(std::size_t n) {
        clear();
        if (n == 0) return;
        void *p = ZeroedTableAlloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        entries = static_cast<T *>(p);
        count = n;
    }
    void clear() {
        if (entries) ZeroedTableFree(entries, count * sizeof(T));
        entries = nullptr;
        count = 0;
    }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T *data() { return entries; }
    const T *data() const { return entries; }
    T &operator[](std::size_t i) { return entries[i]; }
    const T &operator[](std::size_t i) const { return entries[i]; }

  private:
    T *entries = nullptr;
    std::size_t count = 0;
};
