/*
 * Turns bytes into a Script by remainders and shifts, so that no input is rejected. ByteReader
 * supplies the bytes; decode reads the four of the shape first, then one for each operation. Empty
 * input gives no levels, capacity -1, a start state of (-1, -1) and no operations.
 */
#include "reference/script.hpp"

#include <string>

namespace mlq_ref {

namespace {

// Reads bytes in order; past the end every byte is 0.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::int32_t next() {
        return at_ < size_ ? data_[at_++] : 0;
    }
    [[nodiscard]] bool done() const {
        return at_ >= size_;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

Script decode(const std::uint8_t* data, std::size_t size, std::size_t max_ops) {
    ByteReader bytes(data, size);
    Script script{};
    script.level_count = bytes.next() % 6;
    // The remainder is 0 to 6, so a byte of 0 gives -1 and one of 6 gives 5.
    script.capacity = bytes.next() % 7 - 1;
    script.start_class = bytes.next() % 7 - 1;
    script.start_level = bytes.next() % 8 - 1;
    while (!bytes.done() && script.ops.size() < max_ops) {
        const std::int32_t byte = bytes.next();
        const std::int32_t code = byte >> 5;
        const std::int32_t arg = byte & 31;
        if (code <= 2) {
            script.ops.push_back({OpKind::classes_put, arg % 9 - 2, 0});
        } else if (code <= 4) {
            // Bits 3 and 4 give the class, the low three the level, where 6 and 7 fold back to
            // levels 1 and 2. Byte 110 has code 3 and argument 14: class 2, level 1.
            script.ops.push_back({OpKind::fifo_put, (arg >> 3) + 1, (arg & 7) % 6 + 1});
        } else if (code <= 6) {
            script.ops.push_back({OpKind::classes_dispatch, 0, 0});
        } else {
            script.ops.push_back({OpKind::levels_take, arg % 4 + 1, 0});
        }
    }
    return script;
}

std::string describe(const Op& op) {
    switch (op.kind) {
        case OpKind::classes_put:
            return "classes_put of kind " + std::to_string(op.first);
        case OpKind::fifo_put:
            return "fifo_put into class " + std::to_string(op.first) + " level " +
                   std::to_string(op.second);
        case OpKind::classes_dispatch:
            return "classes_dispatch";
        case OpKind::levels_take:
            return "levels_take of class " + std::to_string(op.first);
    }
    // Reached only by a kind that is none of the enumerators.
    return "unknown operation";
}

}  // namespace mlq_ref
