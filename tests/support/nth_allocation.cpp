// The allocation seam of mlqlab_failing, a build of mlqlab for the tests: with
// MLQ_FAIL_ALLOCATION=N in its environment, the N-th allocation of the process (counted from the
// first, of the library's malloc, which the linker's --wrap sends here, and of every operator
// new alike) fails, so that the tests can fail each allocation of a run in turn. Once the program
// has ended by returning from main or calling exit, a line is written to the file that
// MLQ_ALLOCATION_LOG names: "failed" when the chosen allocation came and was refused, else
// "whole"; a program that ended by _exit writes nothing there.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::int64_t fail_at = -1;  // -1 until the environment is read; 0 fails none
std::int64_t requested = 0;

// Counts one request; false when it is the one to fail.
bool grant() {
    if (fail_at < 0) {
        const char* nth = std::getenv("MLQ_FAIL_ALLOCATION");
        fail_at = nth == nullptr ? 0 : std::strtoll(nth, nullptr, 10);
    }
    return ++requested != fail_at;
}

// Writes the log line at exit, when asked for one.
struct Log {
    Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    Log(Log&&) = delete;
    Log& operator=(Log&&) = delete;
    ~Log() {
        const char* path = std::getenv("MLQ_ALLOCATION_LOG");
        if (path == nullptr) {
            return;
        }
        if (std::FILE* log = std::fopen(path, "w")) {
            std::fputs(fail_at > 0 && requested >= fail_at ? "failed\n" : "whole\n", log);
            std::fclose(log);
        }
    }
};
const Log log_at_exit;

void* allocate(std::size_t size) {
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp)
extern "C" {
void* __real_malloc(std::size_t size);

void* __wrap_malloc(std::size_t size) {
    return grant() ? __real_malloc(size) : nullptr;
}
}
// NOLINTEND(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp)

// Every operator new of the process, the C++ runtime's own among them, comes here, and through
// malloc to the count above. The default deletes release with free, as these allocate.
void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
