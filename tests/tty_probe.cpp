// Runs a program on the terminal it is given and notes that terminal's settings before and after,
// so that a test can see whether the program gave the terminal back as it found it:
//
// mlq_tty_probe FOLDER PROGRAM [ARGUMENT...]
//
// Into FOLDER it writes "before" and "after" (the terminal's modes and control characters, one
// line), "pid" (the program's process id, once it runs) and last "status" ("exit N", or
// "signal N" when a signal ended the program). Each file appears whole, renamed into place.
// On the terminal it writes a line before the program, "$ NAME [ARGUMENT...]" as a shell shows a
// command (NAME the program's name without its folder), and one after it, "$ STATUS", so that a
// test can see whether the program left the lines above it as they were.
// The probe itself ignores the signals that the terminal sends the program, and once the
// program has ended it waits for input, at most a minute, so that the terminal can still be
// looked at as the program left it.
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace {

std::string settings() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) {
        return "not a terminal";
    }
    std::ostringstream text;
    text << std::hex << "iflag " << modes.c_iflag << " oflag " << modes.c_oflag << " cflag "
         << modes.c_cflag << " lflag " << modes.c_lflag << " cc";
    for (const cc_t control : modes.c_cc) {
        text << ' ' << static_cast<unsigned>(control);
    }
    return text.str();
}

bool note(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    {
        std::ofstream file(path + ".part");
        file << text << "\n";
        if (!file.flush()) {
            return false;
        }
    }
    return std::rename((path + ".part").c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: mlq_tty_probe FOLDER PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    if (!note(folder, "before", settings())) {
        return 1;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT}) {
        std::signal(signal, SIG_IGN);
    }
    const std::string program = argv[2];
    std::string command = "$ " + program.substr(program.rfind('/') + 1);
    for (int at = 3; at < argc; ++at) {
        command += std::string(" ") + argv[at];
    }
    std::printf("%s\n", command.c_str());
    std::fflush(stdout);
    // The program gets the terminal's signals that the probe ignores.
    mlq_test::StartOptions options;
    options.default_signals = true;
    const pid_t child = mlq_test::start_program(
        argv[2], std::vector<std::string>(argv + 3, argv + argc), mlq_test::inherited(),
        mlq_test::inherited(), mlq_test::inherited(), options);
    if (child == -1) {
        return 1;
    }
    if (!note(folder, "pid", std::to_string(child))) {
        return 1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            return 1;
        }
    }
    const std::string ended = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                  : "exit " + std::to_string(WEXITSTATUS(status));
    // The line after comes first, so that once "status" is there the terminal has it too.
    std::printf("$ %s\n", ended.c_str());
    std::fflush(stdout);
    if (!note(folder, "after", settings()) || !note(folder, "status", ended)) {
        return 1;
    }
    // At most a minute, so that a test that died meanwhile leaves nothing running for long.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 60'000) >= 0 ? 0 : 1;
}
