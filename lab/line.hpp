#pragma once

// Short text put together in a buffer of fixed room, without allocating: for the writers that
// make a few cells a tick, tens of thousands of times, where printf's own set-up would cost more
// than the text.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mlq {

// Words and whole numbers appended in turn. What would not fit in `Room` bytes is cut, never
// written past the end.
template <std::size_t Room>
class Line {
  public:
    Line& operator<<(std::string_view words) {
        const std::size_t count = words.size() < Room - used_ ? words.size() : Room - used_;
        words.copy(text_.data() + used_, count);
        used_ += count;
        return *this;
    }

    Line& operator<<(std::int32_t number) {
        std::array<char, 11> digits{};  // "-2147483648"
        auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
        return *this << std::string_view(digits.data(),
                                         static_cast<std::size_t>(end - digits.data()));
    }

    [[nodiscard]] std::string_view text() const {
        return {text_.data(), used_};
    }

    void clear() {
        used_ = 0;
    }

  private:
    std::array<char, Room> text_{};
    std::size_t used_ = 0;
};

}  // namespace mlq
