// Runs the commands that the documents show and holds what they show of each output to what
// the built programs write now, as a doctest or a cram test does. Two kinds of block:
//
//   ```console                          a Markdown console block, or in a manual page an
//   $ mlqlab ARGS [| head -n N]         .EX/.EE example whose first line is a "$ " command:
//   its output                          each "$ " line is a command, and the lines after it,
//   $ ...                               to the next command or the block's end, its output
//   ```
//
//   <!-- begin: mlqlab WORDS -->        Markdown between this line and "<!-- end -->" is
//   ...                                 written whole by mlqlab with --WORD for each word
//   <!-- end -->                        ("mlqlab table" is mlqlab --table); with
//                                       "report-words", the report's words and their meanings
//
// A command is mlqsim or mlqlab, by name or by a path that ends in it, with its arguments,
// then "</dev/null" or nothing, then any of "| head -n N", "| tail -n N" and
// "| tail -n +N". It runs without a
// shell, in a fixed environment, standard input /dev/null, from a folder of its own; it must
// exit 0 with nothing on standard error. A shown command of any other form is refused, and so
// is a block of another fence that begins with "$ ", so that no shown output escapes the check.
//
// Usage: mlq_doc_blocks --check|--update --root=DIR --mlqlab=PATH --mlqsim=PATH FILE...
// Each FILE is taken under DIR; a name ending in ".md" is Markdown, any other a manual page.
// --check prints each block that differs, with what it should show, and exits 1; --update
// rewrites the blocks from the programs' output. Exit 2: a block that cannot be checked.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/text.hpp"

namespace {

using mlq_doc::lines_of;

// A block that cannot be checked; its message says why.
struct BadBlock : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Programs {
    std::string mlqlab;
    std::string mlqsim;
};

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string read_all(int fd) {
    std::string out;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return out;
        }
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// What `argv` writes on standard output, started from a folder of its own with standard input
// /dev/null, standard error a file, and a fixed environment. Throws unless it exits 0 silent.
std::string output_of(std::vector<std::string> argv_text) {
    std::string folder = "/tmp/mlq-doc-blocks.XXXXXX";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        folder = std::string(tmp) + "/mlq-doc-blocks.XXXXXX";
    }
    if (mkdtemp(folder.data()) == nullptr) {
        throw BadBlock("cannot make a folder for the command: " +
                       std::string(std::strerror(errno)));
    }
    const std::string errors = folder + "/stderr";
    std::array<int, 2> pipe_ends{-1, -1};
    if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
        rmdir(folder.c_str());
        throw BadBlock("pipe: " + std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The programs write files (--svg) where they are started: in the command's own folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::string path_variable = "PATH=/usr/bin:/bin";
    std::string locale_variable = "LC_ALL=C";
    std::array<char*, 3> environment{path_variable.data(), locale_variable.data(), nullptr};
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, argv.front(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    std::string out = spawned == 0 ? read_all(pipe_ends[0]) : std::string();
    close(pipe_ends[0]);
    int status = 0;
    if (spawned == 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::string said;
    if (std::ifstream in(errors, std::ios::binary); in) {
        std::ostringstream text;
        text << in.rdbuf();
        said = text.str();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::string command;
    for (const std::string& word : argv_text) {
        command += (command.empty() ? "" : " ") + word;
    }
    if (spawned != 0) {
        throw BadBlock("cannot run " + command + ": " + std::strerror(spawned));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !said.empty()) {
        throw BadBlock(command + " did not exit 0 in silence: " + said);
    }
    return out;
}

// A filter at the end of a shown command: "head" (the first N lines), "tail" (the last N) or
// "tail+" (from line N on).
struct Filter {
    std::string name;
    std::size_t count;
};

// Takes the filters off the end of `words`, and returns them in the order they apply.
std::vector<Filter> take_filters(std::vector<std::string>& words) {
    std::vector<Filter> filters;
    while (words.size() >= 4 && words[words.size() - 4] == "|" &&
           (words[words.size() - 3] == "head" || words[words.size() - 3] == "tail") &&
           words[words.size() - 2] == "-n") {
        const std::string& name = words[words.size() - 3];
        const std::string& count = words.back();
        const bool from = count.starts_with("+");
        const std::size_t digits = from ? 1 : 0;
        if (count.size() == digits ||
            count.find_first_not_of("0123456789", digits) != std::string::npos ||
            (from && name == "head")) {
            throw BadBlock("a count that is not one: " + count);
        }
        filters.push_back({from ? name + "+" : name, std::stoul(count.substr(digits))});
        words.resize(words.size() - 4);
    }
    std::reverse(filters.begin(), filters.end());
    return filters;
}

void apply(const Filter& filter, std::vector<std::string>& lines) {
    const std::size_t kept = std::min(filter.count, lines.size());
    if (filter.name == "head") {
        lines.resize(kept);
    } else if (filter.name == "tail") {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kept));
    } else {
        const std::size_t dropped =
            std::min(filter.count == 0 ? 0 : filter.count - 1, lines.size());
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
}

// The output of a shown command, a line for each line, as far as the command shows it.
std::vector<std::string> command_output(const Programs& programs, std::string_view command) {
    std::vector<std::string> words = words_of(command);
    const std::vector<Filter> filters = take_filters(words);
    if (!words.empty() && words.back() == "</dev/null") {
        words.pop_back();
    }
    if (words.empty()) {
        throw BadBlock("no command");
    }
    const std::string& name = words.front();
    const auto names = [&name](std::string_view program) {
        return name == program ||
               (name.ends_with(program) && name[name.size() - program.size() - 1] == '/');
    };
    // Started from a folder of its own, the program is named by its whole path.
    if (names("mlqlab")) {
        words.front() = std::filesystem::absolute(programs.mlqlab).string();
    } else if (names("mlqsim") && words.size() == 1) {
        words.front() = std::filesystem::absolute(programs.mlqsim).string();
    } else {
        throw BadBlock("not a command of mlqsim or mlqlab: " + std::string(command));
    }
    for (const std::string& word : words) {
        if (word.find_first_of("|<>&;$`'\"\\*?()") != std::string::npos) {
            throw BadBlock("a shell word that is not run as shown: " + word);
        }
    }
    std::vector<std::string> lines = lines_of(output_of(words));
    for (const Filter& filter : filters) {
        apply(filter, lines);
    }
    return lines;
}

std::string trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(begin, text.find_last_not_of(' ') + 1 - begin));
}

// The words of the report and what each means, as a Markdown table. Each word is found by
// its part in the report of one small scenario, never by its spelling, so that a meaning stays
// with the word that the report writes for it: tick 0 offers a kind with no route and finds
// nothing to serve, tick 1 offers a job of class 3 at level 2, and tick 2 serves it.
std::string report_words(const Programs& programs) {
    const std::vector<std::string> report = command_output(programs, "mlqlab --ticks=3 --jobs=9,2");
    const auto line_of = [&report](std::string_view id) {
        for (const std::string& line : report) {
            const std::size_t at = line.find(" --> ID ");
            if (at != std::string::npos && line.compare(at + 8, id.size(), id) == 0) {
                return line;
            }
        }
        throw BadBlock("the report shows no offer of ID " + std::string(id));
    };
    const std::string refused = line_of("0,");
    const std::string offered = line_of("1,");
    const std::string served = line_of("2,");
    const std::size_t arrow = offered.find(" --> ");
    // "Priorita 2, Trieda 3": the label before 2 is the level's, before 3 the class's.
    const std::string numbers = trimmed(offered.substr(offered.find(", ", arrow) + 2));
    const std::size_t comma = numbers.find(", ");
    const auto label = [](const std::string& item) { return item.substr(0, item.rfind(' ')); };
    const std::string level = label(numbers.substr(0, comma));
    const std::string class_label = label(numbers.substr(comma + 2));
    const std::size_t refusal = refused.find(" --> ", refused.find(" --> ") + 5) + 5;
    const std::size_t gap = refused.find("  ", refusal);
    const std::size_t served_at = served.find_first_not_of(' ', served.find("  ", 1));
    const std::vector<std::pair<std::string, const char*>> glosses{
        {trimmed(offered.substr(0, arrow)), "input: a job offered"},
        {served.substr(served_at, served.find(" --> ", served_at) - served_at),
         "output: a job served"},
        {level, "priority: the job's level"},
        {class_label, "class: the job's class"},
        {refused.substr(refusal, gap - refusal), "the queue is full: the job is refused"},
        {trimmed(refused.substr(gap)), "the queue is empty: nothing to serve"},
    };
    std::string table = "| the report says | it means |\n|---|---|\n";
    for (const auto& [word, meaning] : glosses) {
        if (word.empty() || word.find("  ") != std::string::npos) {
            throw BadBlock("the report no longer shows the word for \"" + std::string(meaning) +
                           "\" where it did");
        }
        table += "| " + word + " | " + meaning + " |\n";
    }
    return table;
}

// A manual page's text as a reader sees it, and back: the escapes that its examples use.
std::string from_roff(std::string_view line) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> escapes{
        {{"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\(em", "—"}, {"\\&", ""}}};
    std::string text;
    for (std::size_t at = 0; at < line.size();) {
        const auto* const escape =
            std::find_if(escapes.begin(), escapes.end(),
                         [&](const auto& pair) { return line.substr(at).starts_with(pair.first); });
        if (escape != escapes.end()) {
            text += escape->second;
            at += escape->first.size();
        } else if (line[at] == '\\') {
            throw BadBlock("an escape that the check does not read: " +
                           std::string(line.substr(at)));
        } else {
            text += line[at++];
        }
    }
    return text;
}

std::string to_roff(std::string_view text) {
    std::string line = text.empty() || text.front() == '.' || text.front() == '\'' ? "\\&" : "";
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '-') {
            line += "\\-";
        } else if (text[at] == '\\') {
            line += "\\e";
        } else if (text[at] == '\'') {
            line += "\\(aq";
        } else if (text.substr(at).starts_with("—")) {
            line += "\\(em";
            at += std::string_view("—").size() - 1;
        } else {
            line += text[at];
        }
    }
    return line;
}

// One document, its blocks made anew.
class Remaker {
  public:
    Remaker(const Programs& programs, std::string name, const std::string& text)
        : programs_(programs),
          name_(std::move(name)),
          roff_(!name_.ends_with(".md")),
          lines_(lines_of(text)) {}

    std::string remade() {
        for (at_ = 0; at_ < lines_.size(); ++at_) {
            try {
                remake_line();
            } catch (const BadBlock& error) {
                throw BadBlock(name_ + ":" + std::to_string(at_ + 1) + ": " + error.what());
            }
        }
        return out_;
    }

    [[nodiscard]] std::string differences() const {
        return differences_.str();
    }

  private:
    [[nodiscard]] std::string shown(const std::string& line) const {
        return roff_ ? from_roff(line) : line;
    }

    // The index of the line that ends the block opened at at_, the first from at_ + 1 that
    // `ends` accepts.
    template <typename Ends>
    std::size_t block_end(Ends ends) const {
        std::size_t end = at_ + 1;
        while (end < lines_.size() && !ends(lines_[end])) {
            ++end;
        }
        if (end == lines_.size()) {
            throw BadBlock("a block that never ends");
        }
        return end;
    }

    void remake_line() {
        const std::string& line = lines_[at_];
        const auto opens_commands = [this] {
            return at_ + 1 < lines_.size() && shown(lines_[at_ + 1]).starts_with("$ ");
        };
        if (!roff_ && line.starts_with(generated) && line.ends_with(" -->")) {
            remake_generated(line.substr(generated.size(), line.size() - generated.size() - 4));
        } else if (!roff_ && line.starts_with("```") && opens_commands()) {
            if (line != "```console") {
                throw BadBlock("a shown command in a block not fenced ```console");
            }
            remake_commands(block_end([](const std::string& l) { return l.starts_with("```"); }));
        } else if (!roff_ && line.starts_with("```")) {
            // Any other fenced block is shown as it stands, to the fence that closes it: one of
            // as many backticks or more, and nothing else.
            const std::size_t ticks = line.find_first_not_of('`');
            const std::size_t end = block_end([ticks](const std::string& l) {
                return l.size() >= ticks && l.find_first_not_of('`') == std::string::npos;
            });
            for (std::size_t at = at_; at <= end; ++at) {
                out_ += lines_[at] + "\n";
            }
            at_ = end;
        } else if (roff_ && line == ".EX" && opens_commands()) {
            remake_commands(block_end([](const std::string& l) { return l == ".EE"; }));
        } else {
            out_ += line + "\n";
        }
    }

    void compare(const std::string& what, const std::string& now, const std::string& want) {
        if (now != want) {
            differences_ << name_ << ":" << at_ + 1 << ": " << what << "\n  shows:\n"
                         << now << "  but the program writes:\n"
                         << want << "\n";
        }
    }

    // <!-- begin: KEY --> ... <!-- end -->
    void remake_generated(const std::string& key) {
        const std::size_t end = block_end([](const std::string& l) { return l == "<!-- end -->"; });
        std::string want;
        if (key == "report-words") {
            want = report_words(programs_);
        } else {
            const std::vector<std::string> words = words_of(key);
            std::string command;
            for (std::size_t word = 0; word < words.size(); ++word) {
                command += (word == 0 ? "" : " --") + words[word];
            }
            for (const std::string& line : command_output(programs_, command)) {
                want += line + "\n";
            }
        }
        std::string now;
        for (std::size_t at = at_ + 1; at < end; ++at) {
            now += lines_[at] + "\n";
        }
        compare(key, now, want);
        out_ += lines_[at_] + "\n" + want + lines_[end] + "\n";
        at_ = end;
    }

    // Commands and their outputs, from the line after at_ to `end`, the block's closing line.
    void remake_commands(std::size_t end) {
        out_ += lines_[at_] + "\n";
        std::size_t at = at_ + 1;
        while (at < end) {
            const std::string command = shown(lines_[at]).substr(2);
            out_ += lines_[at] + "\n";
            std::size_t next = at + 1;
            std::string now;
            while (next < end && !shown(lines_[next]).starts_with("$ ")) {
                now += shown(lines_[next]) + "\n";
                ++next;
            }
            std::string want;
            for (const std::string& line : command_output(programs_, command)) {
                want += line + "\n";
                out_ += (roff_ ? to_roff(line) : line) + "\n";
            }
            const std::size_t command_at = at_;
            at_ = at;
            compare("$ " + command, now, want);
            at_ = command_at;
            at = next;
        }
        out_ += lines_[end] + "\n";
        at_ = end;
    }

    static constexpr std::string_view generated = "<!-- begin: ";

    const Programs& programs_;
    std::string name_;
    bool roff_;
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
    std::string out_;
    std::ostringstream differences_;
};

// Writes `text` beside `path` under another name and renames it into place.
bool replace_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".update";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    Programs programs;
    std::string root;
    bool update = false;
    bool check = false;
    std::vector<std::string> files;
    // Each argument read in place: GCC 16 takes a vector built from argv and destroyed at once
    // for a free of memory that is not the heap's (-Wfree-nonheap-object).
    for (int index = 1; index < argc; ++index) {
        const std::string arg = argv[index];
        if (arg == "--update") {
            update = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg.starts_with("--root=")) {
            root = arg.substr(7);
        } else if (arg.starts_with("--mlqlab=")) {
            programs.mlqlab = arg.substr(9);
        } else if (arg.starts_with("--mlqsim=")) {
            programs.mlqsim = arg.substr(9);
        } else {
            files.push_back(arg);
        }
    }
    if (update == check || root.empty() || programs.mlqlab.empty() || programs.mlqsim.empty() ||
        files.empty()) {
        std::fputs(
            "usage: mlq_doc_blocks --check|--update --root=DIR --mlqlab=PATH "
            "--mlqsim=PATH FILE...\n",
            stderr);
        return 2;
    }
    bool all_same = true;
    for (const std::string& name : files) {
        std::string path = root + "/";
        path += name;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mlq_doc_blocks: cannot read %s\n", path.c_str());
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        Remaker remaker(programs, name, text.str());
        const std::string made = remaker.remade();
        if (made == text.str()) {
            continue;
        }
        all_same = false;
        if (check) {
            std::fputs(remaker.differences().c_str(), stdout);
            std::printf(
                "%s shows other output than the programs write now: "
                "cmake --build BUILD --target docs-update rewrites its blocks\n",
                name.c_str());
        } else if (replace_file(path, made)) {
            std::printf("updated %s\n", name.c_str());
        } else {
            std::fprintf(stderr, "mlq_doc_blocks: cannot replace %s\n", path.c_str());
            return 2;
        }
    }
    return check && !all_same ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const BadBlock& error) {
        std::fprintf(stderr, "mlq_doc_blocks: %s\n", error.what());
        return 2;
    }
}
