/*
 * Reads a scenario file into LabOptions and lays out its question for output. read_scenario_file
 * loads the text up to a size limit and gives it to a Reader, which goes line by line and gathers
 * one setting at a time. A setting is complete only when the next one starts or the text ends,
 * because indented lines may continue it; finish then passes it to take_setting or keeps it as
 * text. The first fault prints one line on the error stream and ends the reading, with the options
 * set before it left as they are.
 */
#include "lab/scenario_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace mlq {

namespace {

// The names a scenario file sets; the first six are those of the options.
constexpr std::array<std::string_view, 8> setting_names{
    "capacity", "levels", "ticks", "serve-every", "jobs", "rule", "title", "question"};

// Joins its parts by appending: g++ 12 at -O3 warns, wrongly, of overlapping copies where a
// literal is added to a string.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

// These two are kept by keep_text after its own checks; the other settings go through
// take_setting.
bool is_text(std::string_view name) {
    return name == "title" || name == "question";
}

// Whether the setting `name` is a list, each item's spaces its own, "jobs = 1, 2:1".
bool is_list(std::string_view name) {
    return name == "jobs" || name == "rule";
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A value of an option, its comment cut off: a '#' begins one anywhere in it. A text keeps its
// '#', as in "job #3".
std::string_view value_part(std::string_view name, std::string_view text) {
    if (!is_text(name)) {
        text = text.substr(0, text.find('#'));
    }
    return trimmed(text);
}

// The characters of UTF-8 text `text`, or none when it is not UTF-8.
std::optional<std::size_t> characters(std::string_view text) {
    // Counts lead bytes and checks that each is followed by the continuation bytes it announces.
    // The bytes c3 a9 count as one character: c3 >> 5 is 6, so the length is 2, and a9 >> 6 is 2,
    // as a continuation byte must be.
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80            ? 1
                                   : (lead >> 5U) == 0x6  ? 2
                                   : (lead >> 4U) == 0xe  ? 3
                                   : (lead >> 3U) == 0x1e ? 4
                                                          : 0;
        // Refuses a continuation byte where a lead is due, and a sequence that the end of the text
        // cuts short; the second test also keeps the loop below inside the text.
        if (length == 0 || at + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t next = 1; next < length; ++next) {
            if ((static_cast<unsigned char>(text[at + next]) >> 6U) != 0x2) {
                return std::nullopt;
            }
        }
        at += length;
    }
    return count;
}

// `path` as a refusal names it: whole, however long, its control characters escaped as
// shown_value escapes them.
std::string shown_path(std::string_view path) {
    std::string shown;
    for (const char c : path) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed, and would
        // be escaped as control characters; as it is, UTF-8 in a path passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        shown +=
            byte < 0x20 || byte == 0x7f ? shown_value(std::string_view(&c, 1)) : std::string(1, c);
    }
    return shown;
}

// One setting as it was read: its name, the line it began on, its value's lines joined, and
// for a list, its items and the line of each.
struct Setting {
    // Refers to the entry in setting_names, not to the file's text.
    std::string_view name;
    std::size_t line = 0;
    std::string value;
    std::vector<std::string> items;
    std::vector<std::size_t> item_lines;
};

// Holds at most one unfinished setting, in current_, along with the line on which each name was
// first set. A false result from any step is final: read stops there, and the setting in hand is
// not passed on.
class Reader {
  public:
    Reader(std::string shown_path, LabOptions* options, std::FILE* err)
        : path_(std::move(shown_path)), options_(options), err_(err) {}

    // Reads every line of `text`, then the last setting. Returns false after one line on the
    // error stream.
    bool read(std::string_view text) {
        // Left in place, these bytes would become part of the first line's name or hide its '#'.
        if (text.starts_with("\xef\xbb\xbf")) {  // a byte order mark, which some editors write
            text.remove_prefix(3);
        }
        std::size_t number = 0;
        while (!text.empty()) {
            // Both minimums serve a last line without a newline, where find gives npos. A newline
            // at the very end adds no empty line after it.
            const std::size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            ++number;
            // Takes off the carriage return of a CRLF ending, which read_line would otherwise
            // refuse as a control character.
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            if (!read_line(line, number)) {
                return false;
            }
        }
        // No further line comes to complete the last setting, so it is handed over here.
        return finish();
    }

  private:
    // Returns false in every case, so that a caller can report and fail in one statement. The
    // length goes with the text because a string_view need not end in a null.
    bool say(std::size_t line, std::string_view why) {
        std::fprintf(err_, "mlqlab: %s:%zu: %.*s\n", path_.c_str(), line,
                     static_cast<int>(why.size()), why.data());
        return false;
    }

    [[nodiscard]] std::string place(std::size_t line) const {
        return path_ + ":" + std::to_string(line);
    }

    bool read_line(std::string_view line, std::size_t number) {
        const auto* const control = std::find_if(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && c != '\t') || byte == 0x7f;
        });
        if (control != line.end()) {
            return say(number,
                       joined({"a control character, ", shown_value(std::string(1, *control)),
                               ", in a line; a scenario file is text"}));
        }
        const std::string_view content = trimmed(line);
        // Blank and comment lines return before current_ is touched, so an indented line after
        // them still continues the setting above.
        if (content.empty() || content.front() == '#') {
            return true;
        }
        // The line has a first character, since its trimmed content is not empty.
        if (is_blank(line.front())) {
            if (!current_) {
                return say(number,
                           "an indented line continues the setting above it, and there is none");
            }
            add(value_part(current_->name, content), number);
            return true;
        }
        // The previous setting is completed before this line is examined, so a fault in its value
        // is reported ahead of any fault here.
        if (!finish()) {
            return false;
        }
        // Only the first '=' divides the line; later ones belong to the value, as in a title "a =
        // b".
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            return say(number, joined({"\"", shown_value(content),
                                       "\" is not NAME = VALUE, a # comment or an indented line "
                                       "that continues the setting above it"}));
        }
        const std::string_view name = trimmed(content.substr(0, equals));
        const auto* known = std::find(setting_names.begin(), setting_names.end(), name);
        if (known == setting_names.end()) {
            return say(number, joined({"\"", shown_value(name),
                                       "\" is no setting; a scenario file sets capacity, levels, "
                                       "ticks, serve-every, jobs, rule, title and question"}));
        }
        const auto index = static_cast<std::size_t>(known - setting_names.begin());
        // Line numbers start at 1, so 0 marks a name not yet set.
        if (first_lines_[index] != 0) {
            return say(number, std::string(name) + " is set twice, first on line " +
                                   std::to_string(first_lines_[index]));
        }
        first_lines_[index] = number;
        current_ = Setting{*known, number, {}, {}, {}};
        add(value_part(name, content.substr(equals + 1)), number);
        return true;
    }

    // Adds one line's part of the current setting's value. The items of the jobs and of the
    // rules are whole on each line, a comma between them and after the last one or not; a
    // text's lines are joined by a space.
    void add(std::string_view part, std::size_t number) {
        // Needs a setting in current_; read_line calls this only after checking for one or
        // starting one.
        Setting& setting = *current_;
        if (is_list(setting.name)) {
            // Takes off a single comma, so "1, 2," gives two items. A second comma, as in "1,,",
            // leaves an empty item for take_setting to judge.
            if (part.ends_with(',')) {
                part.remove_suffix(1);
            }
            // The bound includes part.size() so that an empty item after a final comma is kept:
            // "1," at this point gives "1" and "". An empty part gives no items at all.
            for (std::size_t start = 0; start <= part.size() && !part.empty();) {
                const std::size_t comma = std::min(part.find(',', start), part.size());
                setting.items.emplace_back(trimmed(part.substr(start, comma - start)));
                setting.item_lines.push_back(number);
                start = comma + 1;
            }
            return;
        }
        // Adds the space only between two parts that hold text, so a title that begins on the line
        // after "title =" has no space in front.
        if (!setting.value.empty() && !part.empty()) {
            setting.value += ' ';
        }
        setting.value += part;
    }

    // Hands the setting read last, if any, to its option, or keeps its text.
    bool finish() {
        if (!current_) {
            return true;
        }
        const Setting setting = std::move(*current_);
        current_.reset();
        if (is_text(setting.name)) {
            return keep_text(setting);
        }
        std::string value = setting.value;
        if (is_list(setting.name)) {
            value.clear();
            for (std::size_t at = 0; at < setting.items.size(); ++at) {
                // Puts the items back into the form of one line: "1, 2:1" continued by "3" becomes
                // "1,2:1,3".
                value += at == 0 ? "" : ",";
                value += setting.items[at];
            }
        }
        if (const std::optional<std::string> why =
                take_setting(setting.name, value.c_str(), options_)) {
            return say(setting.line,
                       std::string(setting.name) + " = " + shown_value(value) + ": " + *why);
        }
        if (setting.name == "jobs") {
            options_->jobs_places.clear();
            for (const std::size_t line : setting.item_lines) {
                options_->jobs_places.push_back(place(line) + ": jobs");
            }
            if (setting.items.empty()) {
                options_->jobs_places.push_back(place(setting.line) + ": jobs");
            }
        } else if (setting.name == "ticks") {
            options_->ticks_place = place(setting.line) + ": ticks = " + value;
        } else if (setting.name == "rule") {
            options_->rules_place = place(setting.line) + ": rule = " + value;
        }
        return true;
    }

    bool keep_text(const Setting& setting) {
        const bool title = setting.name == "title";
        const std::string what = title ? "the title" : "the question";
        const std::size_t limit = title ? title_limit : question_limit;
        if (setting.value.empty()) {
            return say(setting.line, what + " is empty; give its text, or leave the line out");
        }
        // A tab is the one control character that read_line lets through, and trimming has removed
        // those at the ends of each part, so this finds tabs inside the text.
        if (setting.value.find('\t') != std::string::npos) {
            return say(setting.line, what + " holds a tab; write spaces");
        }
        const std::optional<std::size_t> count = characters(setting.value);
        if (!count) {
            return say(setting.line, what + " is not UTF-8 text");
        }
        // The limit counts characters, not bytes, so accented letters do not use it up faster;
        // that is why the UTF-8 check comes first.
        if (*count > limit) {
            return say(setting.line, what + " holds at most " + std::to_string(limit) +
                                         " characters, and this one " + std::to_string(*count));
        }
        (title ? options_->title : options_->question) = setting.value;
        return true;
    }

    std::string path_;
    LabOptions* options_;
    std::FILE* err_;
    std::optional<Setting> current_;
    std::array<std::size_t, setting_names.size()> first_lines_{};
};

// Closes the file on every way out of contents; unique_ptr does not call it for a null pointer.
struct Closer {
    void operator()(std::FILE* file) const {
        std::fclose(file);
    }
};

// The whole of the file `path`, at most `limit` + 1 bytes of it; errno says why not.
std::optional<std::string> contents(const char* path, std::size_t limit) {
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path, "rb"));
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 8192> chunk{};
    // A text of exactly `limit` bytes is read once more, to learn whether the file goes on. The
    // last chunk is kept whole, so the result may pass `limit` by up to 8192 bytes; the caller
    // tests only whether it does.
    while (text.size() <= limit) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        text.append(chunk.data(), got);
        // A short read means either the end of the file or an error, and ferror tells which.
        if (got < chunk.size()) {
            if (std::ferror(file.get()) != 0) {
                return std::nullopt;
            }
            break;
        }
    }
    return text;
}

}  // namespace

bool read_scenario_file(const char* path, LabOptions* options, std::FILE* err) {
    const std::string shown = shown_path(path);
    // Cleared so that a value left by an earlier call is not reported as the reason; if the
    // failure sets none, the message falls back to EIO.
    errno = 0;
    const std::optional<std::string> text = contents(path, scenario_file_limit);
    if (!text) {
        std::fprintf(err, "mlqlab: %s: cannot be read: %s\n", shown.c_str(),
                     std::strerror(errno == 0 ? EIO : errno));
        return false;
    }
    if (text->size() > scenario_file_limit) {
        std::fprintf(err, "mlqlab: %s: longer than a scenario file's %zu bytes\n", shown.c_str(),
                     scenario_file_limit);
        return false;
    }
    return Reader(shown, options, err).read(*text);
}

// Fills each line with as many words as fit, counting characters rather than bytes. At width 10,
// "one two three" gives "one two" and "three", since 7 + 1 + 5 is over 10. A word longer than the
// width stays whole on its own line, runs of spaces shrink to one, and an empty text gives no
// lines.
std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t used = 0;
    while (!text.empty()) {
        const std::size_t space = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, space);
        text.remove_prefix(std::min(space + 1, text.size()));
        if (word.empty()) {
            continue;
        }
        // A word that is not UTF-8 is measured by its bytes.
        const std::size_t length = characters(word).value_or(word.size());
        if (used > 0 && used + 1 + length > width) {
            lines.push_back(std::move(line));
            // A moved-from string has no specified content, so it is emptied before the next word.
            line.clear();
            used = 0;
        }
        if (used > 0) {
            line += ' ';
            ++used;
        }
        line += word;
        used += length;
    }
    if (used > 0) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// CSV output gets no question, and Markdown gets it unwrapped in one paragraph. Otherwise the
// "Question: " label counts towards the first line's 80 characters, and a blank line ends the
// block.
std::string question_block(std::string_view question, TableFormat format) {
    if (question.empty() || format == TableFormat::csv) {
        return {};
    }
    if (format == TableFormat::markdown) {
        return joined({"**Question:** ", question, "\n\n"});
    }
    std::string block;
    for (const std::string& line : wrapped_lines(joined({"Question: ", question}), 80)) {
        block += line;
        block += '\n';
    }
    return block + "\n";
}

}  // namespace mlq
