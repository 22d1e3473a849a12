// Makes the parts of the documents that state what the programs write or what a run did, and
// checks or rewrites them in place. A document marks each such part; the words around it are
// free, and only the marked part is made here:
//
//   <!-- begin: mlqlab OPTIONS -->      Markdown lines between this line and "<!-- end -->":
//   ...                                 what mlqlab writes with these options
//   <!-- end -->
//
//   <!-- begin: report-words -->        a table of the report's words, each as the report
//   ...                                 writes it, beside what it stands for
//   <!-- end -->
//
//   ```console                          a shown command and its output: the lines after the
//   $ mlqlab ARGS [| head -n N]         command, to the fence, are what it writes (mlqsim or
//   ...                                 mlqlab, by name or by a path ending in it; "</dev/null"
//   ```                                 may stand before the pipe); a block of another fence
//                                       that shows a "$ " command is refused
//
//   <!-- fact: NAME ARGS -->VALUE<!-- end -->    within a Markdown line, not at its start
//                                                (there a comment would end the paragraph)
//
//   .\" fact: NAME ARGS                 in a manual page: the next line, ".ds STRING VALUE",
//   .ds STRING VALUE                    holds the fact, and the text uses \*[STRING]
//
// A fact's ARGS are its numbers (a class, a level, a count) and mlqlab's options for the
// scenario it is about, mlqsim's run by default (facts.hpp). In a mark, an option is written
// without its leading "--" ("table", "capacity=2"), since an HTML comment may not hold "--".
//
// Usage: mlq_doc_fragments --check|--update --root=DIR --mlqlab=PATH --mlqsim=PATH FILE...
// Each FILE is taken under DIR. --check prints each part that differs, with what it should
// read, and exits 1; --update rewrites the files whose parts differ. Exit 2: a bad mark.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/docs/facts.hpp"
#include "tests/support/text.hpp"

namespace {

using mlq_doc::BadMark;
using mlq_doc::lines_of;
using mlq_doc::Sources;

std::string joined(const std::vector<std::string>& lines, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t at = begin; at < end; ++at) {
        text += lines[at];
        text += '\n';
    }
    return text;
}

// A shown command: "mlqlab ARGS", "build/sim/mlqsim </dev/null | head -n 5". Returns its output,
// as far as the command shows it, a line for each line.
std::string command_output(const Sources& sources, std::string_view command) {
    std::vector<std::string> words = mlq_doc::words_of(command);
    std::size_t keep = SIZE_MAX;
    if (words.size() >= 4 && words[words.size() - 4] == "|" && words[words.size() - 3] == "head" &&
        words[words.size() - 2] == "-n") {
        keep = std::stoul(words.back());
        words.resize(words.size() - 4);
    }
    if (!words.empty() && words.back() == "</dev/null") {
        words.pop_back();
    }
    if (words.empty()) {
        throw BadMark("no command");
    }
    const std::string& name = words.front();
    const auto names = [&name](std::string_view program) {
        return name == program ||
               (name.ends_with(program) && name[name.size() - program.size() - 1] == '/');
    };
    std::string program;
    if (names("mlqlab")) {
        program = sources.mlqlab;
    } else if (names("mlqsim") && words.size() == 1) {
        program = sources.mlqsim;
    } else {
        throw BadMark("not a command of mlqsim or mlqlab: " + std::string(command));
    }
    for (const std::string& word : words) {
        if (word.find_first_of("|<>&;$`'\"\\*?") != std::string::npos) {
            throw BadMark("a shell word that is not shown as run: " + word);
        }
    }
    const std::vector<std::string> lines = lines_of(
        mlq_doc::output_of(program, std::vector<std::string>(words.begin() + 1, words.end())));
    return joined(lines, 0, std::min(keep, lines.size()));
}

// "mlqlab figures capacity=2", as a mark names a command: "mlqlab --figures --capacity=2".
std::string marked_command(std::string_view key) {
    const std::vector<std::string> words = mlq_doc::words_of(key);
    std::string command;
    for (std::size_t at = 0; at < words.size(); ++at) {
        if (at > 0) {
            command += " --";
        }
        command += words[at];
    }
    return command;
}

// One document, its marked parts made anew, line by line.
class Remaker {
  public:
    Remaker(const Sources& sources, std::string name, const std::string& text)
        : sources_(sources), name_(std::move(name)), lines_(lines_of(text)) {}

    // The document made anew; each part that differs is told in differences().
    std::string remade() {
        for (at_ = 0; at_ < lines_.size(); ++at_) {
            try {
                remake_line();
            } catch (const BadMark& error) {
                throw BadMark(where() + error.what());
            } catch (const std::out_of_range&) {
                throw BadMark(where() + "a fact about a tick or job the run does not have");
            } catch (const std::invalid_argument&) {
                throw BadMark(where() + "a number that is not one");
            }
        }
        return out_;
    }

    [[nodiscard]] std::string differences() const {
        return differences_.str();
    }

  private:
    [[nodiscard]] std::string where() const {
        return name_ + ":" + std::to_string(at_ + 1) + ": ";
    }

    void compare(std::string_view key, const std::string& now, const std::string& want) {
        if (now != want) {
            differences_ << where() << key << "\n  reads:\n"
                         << now << "\n  should read:\n"
                         << want << "\n";
        }
    }

    // The line, or the part it begins, as it should read.
    void remake_line() {
        const std::string& line = lines_[at_];
        if (line.starts_with(block_begin) && line.ends_with(" -->")) {
            remake_block(line.substr(block_begin.size(), line.size() - block_begin.size() - 4));
        } else if (line == "```console" && at_ + 1 < lines_.size() &&
                   lines_[at_ + 1].starts_with("$ ")) {
            remake_console();
        } else if (line.starts_with("```") && at_ + 1 < lines_.size() &&
                   lines_[at_ + 1].starts_with("$ ")) {
            // Shown output is fenced "console", so that none escapes the comparison.
            throw BadMark("a shown command in a block not fenced ```console");
        } else if (line.starts_with(roff_fact)) {
            remake_roff_fact(line.substr(roff_fact.size()));
        } else {
            remake_inline_facts(line);
        }
    }

    // <!-- begin: mlqlab OPTIONS --> ... <!-- end -->
    void remake_block(const std::string& key) {
        std::size_t end = at_ + 1;
        while (end < lines_.size() && lines_[end] != "<!-- end -->") {
            ++end;
        }
        if (end == lines_.size()) {
            throw BadMark("no \"<!-- end -->\" after this mark");
        }
        const std::string want = key == "report-words"
                                     ? mlq_doc::report_words(sources_)
                                     : command_output(sources_, marked_command(key));
        compare(key, joined(lines_, at_ + 1, end), want);
        out_ += lines_[at_] + "\n" + want + lines_[end] + "\n";
        at_ = end;
    }

    // ```console, "$ COMMAND", its output, ```
    void remake_console() {
        const std::string key = lines_[at_ + 1].substr(2);
        std::size_t end = at_ + 2;
        while (end < lines_.size() && !lines_[end].starts_with("```")) {
            ++end;
        }
        if (end == lines_.size()) {
            throw BadMark("an unclosed code block");
        }
        const std::string want = command_output(sources_, key);
        compare(key, joined(lines_, at_ + 2, end), want);
        out_ += lines_[at_] + "\n" + lines_[at_ + 1] + "\n" + want + lines_[end] + "\n";
        at_ = end;
    }

    // .\" fact: NAME ARGS, then .ds STRING VALUE
    void remake_roff_fact(const std::string& key) {
        if (at_ + 1 == lines_.size() || !lines_[at_ + 1].starts_with(".ds ")) {
            throw BadMark("no \".ds STRING VALUE\" line after this mark");
        }
        const std::string& string_line = lines_[at_ + 1];
        const std::size_t value_at = string_line.find(' ', 4);
        const std::string now =
            value_at == std::string::npos ? std::string() : string_line.substr(value_at + 1);
        const std::string want = mlq_doc::fact(sources_, key);
        compare(key, now, want);
        out_ += lines_[at_] + "\n" + string_line.substr(0, value_at) + " " + want + "\n";
        ++at_;
    }

    // Text with <!-- fact: NAME ARGS -->VALUE<!-- end --> in it, any number of times.
    void remake_inline_facts(const std::string& line) {
        const std::size_t first = line.find(inline_fact);
        if (first != std::string::npos && first == line.find_first_not_of(' ')) {
            throw BadMark("a fact at the start of a line, which would end its paragraph");
        }
        std::size_t from = 0;
        for (std::size_t mark = first; mark != std::string::npos;
             mark = line.find(inline_fact, from)) {
            const std::size_t key_end = line.find(" -->", mark);
            const std::size_t value_end =
                key_end == std::string::npos ? key_end : line.find(inline_end, key_end);
            if (value_end == std::string::npos) {
                throw BadMark("a fact not closed by \"<!-- end -->\" on its line");
            }
            const std::string key =
                line.substr(mark + inline_fact.size(), key_end - mark - inline_fact.size());
            const std::string want = mlq_doc::fact(sources_, key);
            compare(key, line.substr(key_end + 4, value_end - key_end - 4), want);
            out_ += line.substr(from, key_end + 4 - from);
            out_ += want;
            out_ += inline_end;
            from = value_end + inline_end.size();
        }
        out_ += line.substr(from);
        out_ += '\n';
    }

    static constexpr std::string_view block_begin = "<!-- begin: ";
    static constexpr std::string_view roff_fact = R"(.\" fact: )";
    static constexpr std::string_view inline_fact = "<!-- fact: ";
    static constexpr std::string_view inline_end = "<!-- end -->";

    const Sources& sources_;
    std::string name_;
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

struct Arguments {
    Sources sources;
    bool update = false;
    bool check = false;
    std::vector<std::string> files;
};

bool parse(int argc, char** argv, Arguments& arguments) {
    // Each argument read in place: unstable's GCC 16 takes a vector built from argv and then
    // destroyed here for a free of memory that is not the heap's (-Wfree-nonheap-object).
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](std::string_view option, std::string& into) {
            if (arg.starts_with(option)) {
                into = arg.substr(option.size());
                return true;
            }
            return false;
        };
        if (arg == "--update") {
            arguments.update = true;
        } else if (arg == "--check") {
            arguments.check = true;
        } else if (!value("--root=", arguments.sources.root) &&
                   !value("--mlqlab=", arguments.sources.mlqlab) &&
                   !value("--mlqsim=", arguments.sources.mlqsim)) {
            arguments.files.push_back(arg);
        }
    }
    return arguments.update != arguments.check && !arguments.sources.root.empty() &&
           !arguments.sources.mlqlab.empty() && !arguments.sources.mlqsim.empty() &&
           !arguments.files.empty();
}

int run(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fputs(
            "usage: mlq_doc_fragments --check|--update --root=DIR --mlqlab=PATH "
            "--mlqsim=PATH FILE...\n",
            stderr);
        return 2;
    }
    bool all_same = true;
    for (const std::string& name : arguments.files) {
        const std::string path = arguments.sources.root + "/" + name;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mlq_doc_fragments: cannot read %s\n", path.c_str());
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        Remaker remaker(arguments.sources, name, text.str());
        const std::string made = remaker.remade();
        if (made == text.str()) {
            continue;
        }
        all_same = false;
        if (arguments.check) {
            std::fputs(remaker.differences().c_str(), stdout);
            std::printf("%s is out of date: cmake --build BUILD --target docs-update remakes it\n",
                        name.c_str());
        } else if (replace_file(path, made)) {
            std::printf("updated %s\n", name.c_str());
        } else {
            std::fprintf(stderr, "mlq_doc_fragments: cannot replace %s\n", path.c_str());
            return 2;
        }
    }
    return arguments.check && !all_same ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const BadMark& error) {
        std::fprintf(stderr, "mlq_doc_fragments: %s\n", error.what());
        return 2;
    }
}
