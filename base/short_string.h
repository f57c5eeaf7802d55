// Length-prefixed strings of fixed capacity: the byte image used inside
// stored records (page records, the settings record). Working texts are
// std::string holding CP866 bytes; these convert to and from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

template <std::size_t N> struct ShortString {
    static_assert(N >= 1 && N <= 255);
    std::uint8_t len;
    char text[N];

    std::string str() const { return std::string(text, len > N ? N : len); }
    void assign(const std::string &s) {
        len = static_cast<std::uint8_t>(s.size() > N ? N : s.size());
        std::memcpy(text, s.data(), len);
    }
    static constexpr std::size_t capacity() { return N; }
};
