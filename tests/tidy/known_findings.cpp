// A file that clang-tidy, as the tidy build runs it, must find fault with: each line marked
// "finds:" holds a fault that the named check reports. It is never compiled into anything; the
// test tidy.finds_known_faults runs clang-tidy on it and wants every named check reported.
#include <cstddef>
#include <string>

namespace {

int* no_pointer() {
    return 0;  // finds: modernize-use-nullptr
}

int branches(bool condition) {
    int value = 0;
    if (condition) {  // finds: bugprone-branch-clone
        value = 1;
    } else {
        value = 1;
    }
    return value;
}

int sign(int number) {
    if (number < 0) {
        return -1;
    } else {  // finds: readability-else-after-return
        return 1;
    }
}

std::size_t length_of(std::string text) {  // finds: performance-unnecessary-value-param
    return text.size();
}

int uninitialised(bool condition) {
    int value;  // finds: cppcoreguidelines-init-variables
    value = condition ? 1 : 2;
    return value;
}

}  // namespace

int main() {
    return branches(true) + sign(2) + static_cast<int>(length_of("x")) + uninitialised(false) +
           (no_pointer() == nullptr ? 0 : 1);
}
