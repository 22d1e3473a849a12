// What mlqlab's picture means, read back from the SVG that gnuplot draws: each job's bar from its
// offer to its service, each refusal's mark for its reason, each dispatch's mark, each queue's
// strip, the key's entries, both axes and the title, compared with the run's own data (what
// --gnuplot hands gnuplot) in the picture's coordinates, within a tolerance. Nothing here
// compares gnuplot's bytes, which differ from one release of gnuplot to the next: a change of
// style passes, a picture that says something else fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"

namespace {

using mlq_test::ScratchDir;

// ---------------------------------------------------------------------------------------------
// The run, as mlqlab --gnuplot states it.

struct Queue {
    int class_number = 0;
    int level = 0;
    std::vector<int> lengths;  // after each tick
};

struct RunData {
    std::map<std::string, std::string> variables;  // as written, strings without their quotes
    // The rows of each block, split into fields; $queues apart, and the panels' own $queues_1,
    // $queues_2 and so on when there are several rules.
    std::map<std::string, std::vector<std::vector<std::string>>> blocks;
    std::vector<Queue> queues;
    std::map<std::string, std::vector<Queue>> panel_queues;

    [[nodiscard]] int number(const std::string& name) const {
        const auto found = variables.find(name);
        return found == variables.end() ? -1 : std::atoi(found->second.c_str());
    }
    [[nodiscard]] const std::vector<std::vector<std::string>>& rows(const std::string& name) const {
        static const std::vector<std::vector<std::string>> none;
        const auto found = blocks.find(name);
        return found == blocks.end() ? none : found->second;
    }
};

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
        } else if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            fields.push_back(line.substr(at + 1, end - at - 1));
            at = end == std::string::npos ? line.size() : end + 1;
        } else {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return fields;
}

// A line of a block of queues' lengths: a queue's head, or its length after a tick.
void read_queue_line(std::vector<Queue>& queues, const std::string& line) {
    int class_number = 0;
    int level = 0;
    if (std::sscanf(line.c_str(), "# class %d level %d", &class_number, &level) == 2) {
        queues.push_back(Queue{class_number, level, {}});
    } else if (!line.empty() && !queues.empty()) {
        queues.back().lengths.push_back(std::atoi(fields_of(line).at(1).c_str()));
    }
}

// The data part of mlqlab --gnuplot's output: what comes before the script.
RunData read_run_data(const std::string& text) {
    RunData data;
    std::istringstream lines(text);
    std::string line;
    std::string block;
    while (std::getline(lines, line)) {
        if (!block.empty()) {
            if (line == "EOD") {
                block.clear();
            } else if (block.starts_with("queues")) {
                read_queue_line(block == "queues" ? data.queues : data.panel_queues[block], line);
            } else {
                data.blocks[block].push_back(fields_of(line));
            }
            continue;
        }
        if (line.size() > 8 && line[0] == '$' && line.ends_with(" << EOD")) {
            block = line.substr(1, line.size() - 8);
            data.blocks[block];
        } else if (const std::size_t equals = line.find(" = ");
                   equals != std::string::npos && line.find(' ') == equals) {
            std::string value = line.substr(equals + 3);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            data.variables[line.substr(0, equals)] = value;
        } else if (line.starts_with("# Draws the picture")) {
            break;  // the script
        }
    }
    return data;
}

// ---------------------------------------------------------------------------------------------
// The picture, as the SVG draws it: its texts, marks, filled shapes and lines, each with the
// titled plot it is drawn in (the key's entries are titled plots).

struct Rgb {
    int red = -1;
    int green = -1;
    int blue = -1;
    auto operator<=>(const Rgb&) const = default;
};

struct Text {
    double x = 0;
    double y = 0;
    double size = 0;
    std::string anchor;
    std::string text;
    int plot = -1;
};

struct Mark {  // a point: gnuplot's point type, less one, as its SVG names it
    int shape = 0;
    double x = 0;
    double y = 0;
    double scale = 0;  // its half width in pixels
    Rgb color;
    int plot = -1;
};

struct Shape {  // a filled polygon: in a colour, or hatched (its fill then none)
    Rgb fill;
    std::string hatching;  // the hatching's lines and colour, "" for a plain fill
    std::vector<std::pair<double, double>> points;
    int plot = -1;
    [[nodiscard]] double left() const {
        double least = points.front().first;
        for (const auto& point : points) {
            least = std::min(least, point.first);
        }
        return least;
    }
    [[nodiscard]] double right() const {
        double most = points.front().first;
        for (const auto& point : points) {
            most = std::max(most, point.first);
        }
        return most;
    }
    [[nodiscard]] double top() const {
        double least = points.front().second;
        for (const auto& point : points) {
            least = std::min(least, point.second);
        }
        return least;
    }
    [[nodiscard]] double bottom() const {
        double most = points.front().second;
        for (const auto& point : points) {
            most = std::max(most, point.second);
        }
        return most;
    }
};

struct Line {
    Rgb stroke;
    bool dashed = false;
    std::string dashes;  // its stroke-dasharray, "" for a solid line
    std::vector<std::pair<double, double>> points;
    std::vector<bool> moves;  // of each point, whether the path moved there without drawing
    int plot = -1;
};

struct Picture {
    std::string svg_tag;             // the opening <svg ...> tag
    std::string document;            // the text of the root's <title>
    std::vector<std::string> plots;  // the title of each plot
    std::vector<Text> texts;
    std::vector<Mark> marks;
    std::vector<Shape> shapes;
    std::vector<Line> lines;

    // The plot titled `title`, or -1.
    [[nodiscard]] int plot(const std::string& title) const {
        const auto found = std::find(plots.begin(), plots.end(), title);
        return found == plots.end() ? -1 : static_cast<int>(found - plots.begin());
    }
};

Rgb read_rgb(const char* at) {
    Rgb color;
    if (std::sscanf(at, "rgb(%d,%d,%d)", &color.red, &color.green, &color.blue) != 3) {
        return Rgb{};
    }
    return color;
}

// The points of a polygon or a path; `moves`, if given, says of each whether the path moved
// there rather than drew a line to it.
std::vector<std::pair<double, double>> read_points(const std::string& text,
                                                   std::vector<bool>* moves = nullptr) {
    std::vector<std::pair<double, double>> points;
    const char* at = text.c_str();
    bool moved = true;
    while (*at != '\0') {
        double x = 0;
        double y = 0;
        int used = 0;
        while (std::isspace(static_cast<unsigned char>(*at)) != 0 || *at == 'M' || *at == 'L' ||
               *at == 'Z') {
            moved = *at == 'M' ? true : (*at == 'L' ? false : moved);
            ++at;
        }
        if (std::sscanf(at, "%lf,%lf%n", &x, &y, &used) != 2) {
            break;
        }
        points.emplace_back(x, y);
        if (moves != nullptr) {
            moves->push_back(moved);
        }
        at += used;
    }
    return points;
}

// The text between `open` (after `from`) and the next `close`, or "".
std::string between(const std::string& svg, std::size_t from, std::string_view open,
                    std::string_view close) {
    const std::size_t start = svg.find(open, from);
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t end = svg.find(close, start + open.size());
    return end == std::string::npos ? ""
                                    : svg.substr(start + open.size(), end - start - open.size());
}

// Where each plot starts in `svg`, and its title: everything after it, up to the next, is drawn
// in it.
struct Plots {
    std::vector<std::size_t> starts;
    std::vector<std::string> titles;
    // The plot drawn at `at`, -1 before the first.
    [[nodiscard]] int at(std::size_t at) const {
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), at) -
                                starts.begin()) -
               1;
    }
};

Plots read_plots(const std::string& svg) {
    Plots plots;
    for (std::size_t at = svg.find("_plot_"); at != std::string::npos;
         at = svg.find("_plot_", at + 1)) {
        const std::size_t open = svg.rfind("<g id=\"", at);
        if (open == std::string::npos || svg.find('>', open) < at) {
            continue;
        }
        plots.starts.push_back(open);
        plots.titles.push_back(between(svg, open, "<title>", "</title>"));
    }
    return plots;
}

// The words of a text element's body, without the tags of its spans.
std::string words_of(const std::string& body) {
    std::string words;
    bool in_tag = true;  // the rest of "<text ...>"
    for (const char c : body) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            words += c;
        }
    }
    return words;
}

std::vector<Text> read_texts(const std::string& svg, const Plots& plots) {
    std::vector<Text> texts;
    for (std::size_t at = svg.find("<g transform=\"translate("); at != std::string::npos;
         at = svg.find("<g transform=\"translate(", at + 1)) {
        Text text;
        const std::size_t end = svg.find('>', at);
        const std::string head = svg.substr(at, end - at);
        // The picture writes nothing turned.
        if (std::sscanf(head.c_str(), "<g transform=\"translate(%lf,%lf)", &text.x, &text.y) != 2 ||
            head.find("rotate(") != std::string::npos) {
            continue;
        }
        text.size = std::atof(between(head, 0, "font-size=\"", "\"").c_str());
        text.anchor = between(head, 0, "text-anchor=\"", "\"");
        text.text = words_of(between(svg, end, "<text", "</text>"));
        text.plot = plots.at(at);
        texts.push_back(text);
    }
    return texts;
}

std::vector<Mark> read_marks(const std::string& svg, const Plots& plots) {
    std::vector<Mark> marks;
    for (std::size_t at = svg.find("<use xlink:href='#gpPt"); at != std::string::npos;
         at = svg.find("<use xlink:href='#gpPt", at + 1)) {
        Mark mark;
        if (std::sscanf(svg.c_str() + at,
                        "<use xlink:href='#gpPt%d' transform='translate(%lf,%lf) scale(%lf)'",
                        &mark.shape, &mark.x, &mark.y, &mark.scale) != 4) {
            continue;
        }
        const std::size_t color = svg.find("color='", at);
        if (color != std::string::npos && color < svg.find("/>", at)) {
            mark.color = read_rgb(svg.c_str() + color + 7);
        }
        mark.plot = plots.at(at);
        marks.push_back(mark);
    }
    return marks;
}

// Each fill pattern of the SVG by its id: its lines and their colour, which is what a reader
// sees of it (gnuplot gives every hatched shape a pattern of its own).
std::map<std::string, std::string> read_hatchings(const std::string& svg) {
    std::map<std::string, std::string> hatchings;
    for (std::size_t at = svg.find("<pattern id='"); at != std::string::npos;
         at = svg.find("<pattern id='", at + 1)) {
        const std::string id = between(svg, at, "<pattern id='", "'");
        const std::string body = between(svg, at, ">", "</pattern>");
        hatchings[id] = between(body, 0, "stroke:", "'") + " " + between(body, 0, " d='", "'");
    }
    return hatchings;
}

std::vector<Shape> read_shapes(const std::string& svg, const Plots& plots) {
    std::vector<Shape> shapes;
    const std::map<std::string, std::string> hatchings = read_hatchings(svg);
    for (std::size_t at = svg.find("<polygon "); at != std::string::npos;
         at = svg.find("<polygon ", at + 1)) {
        Shape shape;
        const std::string fill = between(svg, at, "fill = '", "'");
        if (fill.starts_with("url(#")) {
            const auto found = hatchings.find(fill.substr(5, fill.size() - 6));
            shape.hatching = found == hatchings.end() ? "?" : found->second;
        } else {
            shape.fill = read_rgb(fill.c_str());
        }
        shape.points = read_points(between(svg, at, "points = '", "'"));
        shape.plot = plots.at(at);
        if (!shape.points.empty()) {
            shapes.push_back(shape);
        }
    }
    return shapes;
}

std::vector<Line> read_lines(const std::string& svg, const Plots& plots) {
    std::vector<Line> lines;
    for (std::size_t at = svg.find("<path stroke='"); at != std::string::npos;
         at = svg.find("<path stroke='", at + 1)) {
        Line line;
        line.stroke = read_rgb(svg.c_str() + at + 14);
        const std::size_t end = svg.find("/>", at);
        const std::string element = svg.substr(at, end - at);
        line.dashed = element.find("stroke-dasharray") != std::string::npos;
        line.dashes = between(element, 0, "stroke-dasharray='", "'");
        line.points = read_points(between(element, 0, " d='", "'"), &line.moves);
        line.plot = plots.at(at);
        if (!line.points.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

Picture read_picture(const std::string& svg) {
    Picture picture;
    const std::size_t tag = svg.find("<svg");
    picture.svg_tag = between(svg, tag, "<svg", ">");
    picture.document = between(svg, tag, "<title>", "</title>");
    const Plots plots = read_plots(svg);
    picture.plots = plots.titles;
    picture.texts = read_texts(svg, plots);
    picture.marks = read_marks(svg, plots);
    picture.shapes = read_shapes(svg, plots);
    picture.lines = read_lines(svg, plots);
    return picture;
}

// ---------------------------------------------------------------------------------------------
// The picture's coordinates: ticks along, jobs down, read from its axes.

struct Axis {
    double origin = 0;  // where 0 is, in pixels
    double unit = 0;    // the pixels of one tick or one job
    [[nodiscard]] double at(double value) const {
        return origin + value * unit;
    }
    [[nodiscard]] double value(double pixel) const {
        return (pixel - origin) / unit;
    }
};

// A text's vertical middle: gnuplot puts its baseline below the point it centres on, by a
// share of its size.
double middle_of(const Text& text) {
    return text.y - 0.325 * text.size;
}

// The straight line through values and pixels, or nothing when they are too few or not on one.
std::optional<Axis> fit(const std::vector<std::pair<double, double>>& values_and_pixels) {
    if (values_and_pixels.size() < 2) {
        return std::nullopt;
    }
    const auto& [v0, p0] = values_and_pixels.front();
    const auto& [v1, p1] = values_and_pixels.back();
    if (v1 == v0) {
        return std::nullopt;
    }
    Axis axis{0, (p1 - p0) / (v1 - v0)};
    axis.origin = p0 - v0 * axis.unit;
    for (const auto& [value, pixel] : values_and_pixels) {
        if (std::abs(axis.at(value) - pixel) > 1.0) {
            return std::nullopt;
        }
    }
    return axis;
}

bool is_number(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start != std::string::npos &&
           text.find_first_not_of("0123456789", start) == std::string::npos;
}

// ---------------------------------------------------------------------------------------------

struct PictureCase {
    std::string_view name;
    std::vector<std::string> args;
};

void PrintTo(const PictureCase& row, std::ostream* out) {
    *out << row.name;
}

struct Drawn {
    RunData data;
    Picture picture;
    std::string svg;
};

// Runs mlqlab with `args`; its standard output, or nothing when it fails.
std::optional<std::string> lab_output(const std::vector<std::string>& args,
                                      const std::string& folder) {
    const std::string out = folder + "/out";
    const std::string err = folder + "/err";
    const pid_t child = mlq_test::start_program(MLQLAB_PATH, args, mlq_test::to_path("/dev/null"),
                                                mlq_test::to_path(out), mlq_test::to_path(err));
    if (child == -1) {
        ADD_FAILURE() << "mlqlab could not be started";
        return std::nullopt;
    }
    const std::optional<int> status = mlq_test::wait_for_exit(child, std::chrono::seconds(60));
    if (status != 0) {
        ADD_FAILURE() << "mlqlab failed: " << mlq_test::read_file(err);
        return std::nullopt;
    }
    return mlq_test::read_file(out);
}

std::optional<Drawn> draw(const std::vector<std::string>& args) {
    const ScratchDir dir;
    std::vector<std::string> with = args;
    with.emplace_back("--gnuplot");
    const std::optional<std::string> input = lab_output(with, dir.path());
    with.back() = "--svg=" + dir.path() + "/run.svg";
    if (!input || !lab_output(with, dir.path())) {
        return std::nullopt;
    }
    Drawn drawn;
    drawn.data = read_run_data(*input);
    drawn.svg = mlq_test::read_file(dir.path() + "/run.svg");
    drawn.picture = read_picture(drawn.svg);
    return drawn;
}

std::string place_name(int class_number, int level) {
    return "class " + std::to_string(class_number) + " level " + std::to_string(level);
}

// A picture read with its axes: where ticks and jobs are, and the panels' bounds.
struct Reading {
    const RunData& data;
    const Picture& picture;
    int ticks = 0;
    Axis along;               // ticks, in pixels from the left
    Axis down;                // jobs' rows, in pixels from the top
    double tick_axis_y = 0;   // the timeline's axis of ticks
    double panel_axis_y = 0;  // the queues' axis of ticks
    double label_x = 0;       // where the rows' labels end

    [[nodiscard]] bool in_timeline(double y) const {
        return y > down.at(-0.7) && y < tick_axis_y;
    }
    [[nodiscard]] bool in_panel(double y) const {
        return y > tick_axis_y && y < panel_axis_y;
    }
    // Whether a text is a key entry's: the title of the plot it is drawn in.
    [[nodiscard]] bool in_key(const Text& text) const {
        return text.plot >= 0 && picture.plots[static_cast<std::size_t>(text.plot)] == text.text;
    }
    // The data's marks are drawn in plots of their own, which carry no title of words.
    [[nodiscard]] bool in_data_plot(const Mark& mark) const {
        return mark.plot >= 0 &&
               picture.plots[static_cast<std::size_t>(mark.plot)].find(' ') == std::string::npos;
    }
    // Whether something drawn in `plot` is the key's: the key draws each entry in plots titled
    // with it.
    [[nodiscard]] bool in_key_plot(int plot) const {
        return plot >= 0 && std::ranges::any_of(texts_of_key(), [&](const std::string& entry) {
                   return picture.plots[static_cast<std::size_t>(plot)] == entry;
               });
    }
    [[nodiscard]] std::vector<std::string> texts_of_key() const {
        std::vector<std::string> entries;
        for (const Text& text : picture.texts) {
            if (in_key(text)) {
                entries.push_back(text.text);
            }
        }
        return entries;
    }
    // What the key shows for an entry: its first mark, its first line, its plain box and its
    // hatched one.
    [[nodiscard]] std::optional<Mark> key_mark(const std::string& entry) const {
        for (const Mark& mark : picture.marks) {
            if (titled(mark.plot, entry)) {
                return mark;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<Line> key_line(const std::string& entry) const {
        for (const Line& line : picture.lines) {
            if (titled(line.plot, entry)) {
                return line;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<Shape> key_shape(const std::string& entry, bool hatched) const {
        for (const Shape& shape : picture.shapes) {
            if (titled(shape.plot, entry) && shape.hatching.empty() != hatched) {
                return shape;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] Rgb colour_of(int class_number, int level) const {
        const std::optional<Shape> box = key_shape(place_name(class_number, level), false);
        return box ? box->fill : Rgb{};
    }
    [[nodiscard]] std::string hatching_of(int class_number, int level) const {
        const std::optional<Shape> box = key_shape(place_name(class_number, level), true);
        return box ? box->hatching : "";
    }
    [[nodiscard]] int marker_of(int class_number, int level) const {
        const std::optional<Mark> mark = key_mark(place_name(class_number, level));
        return mark ? mark->shape : -1;
    }
    // The hatching drawn over `shape`, "" for none: a hatched shape on the same points.
    [[nodiscard]] std::string hatching_over(const Shape& shape) const {
        for (const Shape& over : picture.shapes) {
            if (!over.hatching.empty() && over.points.size() == shape.points.size() &&
                std::abs(over.left() - shape.left()) < 0.6 &&
                std::abs(over.right() - shape.right()) < 0.6 &&
                std::abs(over.top() - shape.top()) < 0.6 &&
                std::abs(over.bottom() - shape.bottom()) < 0.6) {
                return over.hatching;
            }
        }
        return "";
    }

  private:
    [[nodiscard]] bool titled(int plot, const std::string& entry) const {
        return plot >= 0 && picture.plots[static_cast<std::size_t>(plot)] == entry;
    }
};

// The data agree with themselves: a served job for each dispatch that served, a refusal's
// reason by where its job was sent, and the key's levels the scenario's own.
void check_data(const RunData& data) {
    EXPECT_EQ(data.rows("serving").size(), data.rows("served").size());
    const int levels = data.number("levels");
    for (const auto& row : data.rows("refused")) {
        const int class_number = std::atoi(row.at(1).c_str());
        const int level = std::atoi(row.at(2).c_str());
        EXPECT_EQ(row.at(4), class_number == 0 ? "2" : (level > levels ? "3" : "1"))
            << "the reason of job " << row.at(0);
    }
    for (const std::string& level : fields_of(data.variables.at("used_levels"))) {
        EXPECT_LE(std::atoi(level.c_str()), levels) << "the key names a level the run has not";
    }
}

// It scales to its window, and every label is readable at its own size.
void check_scaling_and_labels(const Picture& picture) {
    EXPECT_NE(picture.svg_tag.find("viewBox="), std::string::npos) << picture.svg_tag;
    EXPECT_EQ(picture.svg_tag.find(" width="), std::string::npos) << picture.svg_tag;
    EXPECT_EQ(picture.svg_tag.find(" height="), std::string::npos) << picture.svg_tag;
    for (const Text& text : picture.texts) {
        EXPECT_GE(text.size, 10.0) << "a label smaller than 10 px: " << text.text;
    }
}

// The x axes: tick numbers from 0, evenly spaced, and the last tick's number at the end, over the
// same ticks in both panels; sets reading.along and the axes' heights.
void read_tick_axes(Reading& reading) {
    std::map<double, std::vector<std::pair<double, double>>> tick_rows;  // by height
    for (const Text& text : reading.picture.texts) {
        if (text.anchor == "middle" && is_number(text.text) && !reading.in_key(text)) {
            tick_rows[std::round(text.y)].emplace_back(std::atof(text.text.c_str()), text.x);
        }
    }
    ASSERT_EQ(tick_rows.size(), 2U) << "two axes of ticks, one a panel";
    for (auto& [height, numbers] : tick_rows) {
        std::sort(numbers.begin(), numbers.end());
    }
    const auto& timeline_ticks = tick_rows.begin()->second;
    ASSERT_EQ(timeline_ticks, tick_rows.rbegin()->second)
        << "the panels' ticks are not the same, or not aligned";
    ASSERT_GE(timeline_ticks.size(), 2U);
    EXPECT_EQ(timeline_ticks.front().first, 0.0) << "the ticks start at 0";
    const double step = timeline_ticks[1].first;
    for (std::size_t index = 0; index + 1 < timeline_ticks.size(); ++index) {
        EXPECT_EQ(timeline_ticks[index].first, step * static_cast<double>(index))
            << "the tick numbers are not evenly spaced";
    }
    EXPECT_EQ(timeline_ticks.back().first, reading.ticks - 1) << "the last tick is not numbered";
    EXPECT_LT(timeline_ticks.back().first - timeline_ticks[timeline_ticks.size() - 2].first,
              2 * step)
        << "a gap in the tick numbers before the last";
    const std::optional<Axis> along = fit(timeline_ticks);
    ASSERT_TRUE(along) << "the tick numbers are not on one straight scale";
    reading.along = *along;
    reading.tick_axis_y = tick_rows.begin()->first;
    reading.panel_axis_y = tick_rows.rbegin()->first;
}

// The y axis of the timeline: one label a job, in order, top to bottom, rows as high as the
// run's size calls for; sets reading.down.
void read_job_axis(Reading& reading) {
    std::vector<std::pair<double, double>> job_rows;
    std::vector<std::string> job_labels;
    for (const Text& text : reading.picture.texts) {
        if (text.anchor == "end" && text.text.starts_with("job ") && !reading.in_key(text)) {
            job_rows.emplace_back(static_cast<double>(job_labels.size()), middle_of(text));
            job_labels.push_back(text.text);
            reading.label_x = text.x;
        }
    }
    std::vector<std::string> expected_labels;
    for (const auto& row : reading.data.rows("jobs")) {
        expected_labels.push_back(row.at(3));
    }
    ASSERT_EQ(job_labels, expected_labels) << "the rows' labels are not the jobs'";
    const std::optional<Axis> down = fit(job_rows);
    ASSERT_TRUE(down) << "the jobs' rows are not evenly spaced";
    reading.down = *down;
    ASSERT_GT(down->unit, 0) << "job 0 is not at the top";
    ASSERT_LT(down->at(reading.ticks - 1), reading.tick_axis_y)
        << "the rows are not above the tick axis";
    // Rows of 19 pixels for a few jobs, 13 for many, and ticks 7 pixels apart or more.
    const int ticks = reading.ticks;
    EXPECT_NEAR(down->unit, ticks <= 45 ? 19.0 : (ticks >= 68 ? 13.0 : down->unit), 0.3);
    EXPECT_GE(down->unit, 12.7) << "rows too small for their labels";
    EXPECT_LE(down->unit, 19.3);
    EXPECT_GE(reading.along.unit, 6.7) << "ticks too close to tell apart";
}

bool capacity_shown(const RunData& data) {
    const int capacity = data.number("capacity");
    return capacity >= 0 && capacity <= data.number("longest") + 4 && !data.queues.empty();
}

// The key: exactly the entries the run calls for.
void check_key(const Reading& reading) {
    const RunData& data = reading.data;
    std::set<std::string> expected;
    const std::vector<std::string> used_classes = fields_of(data.variables.at("used_classes"));
    const std::vector<std::string> used_levels = fields_of(data.variables.at("used_levels"));
    ASSERT_EQ(used_classes.size(), used_levels.size());
    for (std::size_t index = 0; index < used_classes.size(); ++index) {
        expected.insert("class " + used_classes[index] + " level " + used_levels[index]);
    }
    const std::map<std::string, std::string> keyed_by_count{
        {"served_count", "from offer to service"},
        {"queued_count", "still queued at the end"},
        {"full_count", "refused: queue full"},
        {"no_route_count", "refused: no route"},
        {"no_level_count", "refused: no such level"},
        {"serving_count", "a dispatch serves a job"},
        {"idle_count", "a dispatch finds every queue empty"}};
    for (const auto& [count, entry] : keyed_by_count) {
        if (data.number(count) > 0) {
            expected.insert(entry);
        }
    }
    if (capacity_shown(data)) {
        expected.insert("capacity (" + std::to_string(data.number("capacity")) + ")");
    }
    std::set<std::string> key;
    for (const Text& text : reading.picture.texts) {
        if (reading.in_key(text)) {
            key.insert(text.text);
        }
    }
    EXPECT_EQ(key, expected) << "the key's entries";
    // The refusals together: in one column, and no other entry between them.
    std::vector<const Text*> refusals;
    for (const Text& text : reading.picture.texts) {
        if (reading.in_key(text) && text.text.starts_with("refused: ")) {
            refusals.push_back(&text);
        }
    }
    if (refusals.empty()) {
        return;
    }
    const auto [top, bottom] = std::ranges::minmax(refusals, {}, &Text::y);
    for (const Text& text : reading.picture.texts) {
        if (!reading.in_key(text)) {
            continue;
        }
        const bool refusal = text.text.starts_with("refused: ");
        EXPECT_TRUE(!refusal || std::abs(text.x - top->x) < 1.0)
            << "\"" << text.text << "\" is not in the column of \"" << top->text << "\"";
        EXPECT_FALSE(!refusal && std::abs(text.x - top->x) < 1.0 && text.y > top->y &&
                     text.y < bottom->y)
            << "\"" << text.text << "\" lies among the refusals";
    }
}

std::string without_spaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The title: the whole scenario, in lines, and the document's title.
void check_title(const Reading& reading) {
    const std::string& title = reading.data.variables.at("title");
    std::string shown;
    for (const Text& text : reading.picture.texts) {
        if (!reading.in_key(text) && text.y < reading.down.at(-0.7) && text.anchor == "middle" &&
            !is_number(text.text)) {
            shown += text.text;
        }
    }
    EXPECT_EQ(without_spaces(shown), without_spaces(title)) << "the title shown";
    EXPECT_EQ(reading.picture.document, title) << "the SVG's own title";
}

// Each axis of ticks ends at the last tick: the lowest line drawn in the outline's colour above
// its numbers, which gnuplot may draw as several paths, ends there.
void check_axis_ends(const Reading& reading) {
    const Rgb outline = reading.key_mark("a dispatch serves a job")
                            ? reading.key_mark("a dispatch serves a job")->color
                            : Rgb{34, 34, 34};
    for (const double numbers : {reading.tick_axis_y, reading.panel_axis_y}) {
        double axis_y = -1;
        double end = -1;
        for (const Line& line : reading.picture.lines) {
            for (std::size_t at = 1; at < line.points.size(); ++at) {
                const auto& [x0, y0] = line.points[at - 1];
                const auto& [x1, y1] = line.points[at];
                if (line.moves[at] || line.stroke != outline || std::abs(y0 - y1) > 0.01 ||
                    y0 > numbers || y0 < numbers - 30 || std::abs(x1 - x0) < 20) {
                    continue;
                }
                if (y0 > axis_y + 0.5) {
                    axis_y = y0;
                    end = std::max(x0, x1);
                } else if (std::abs(y0 - axis_y) <= 0.5) {
                    end = std::max({end, x0, x1});
                }
            }
        }
        ASSERT_GE(axis_y, 0) << "no axis line above the tick numbers at " << numbers;
        EXPECT_NEAR(reading.along.value(end), reading.ticks - 1, 0.1)
            << "the axis above the tick numbers at " << numbers << " does not end at the last tick";
    }
}

// The bars of the timeline: filled boxes in it, plain ones, but white ones.
std::vector<const Shape*> timeline_bars(const Reading& reading) {
    std::vector<const Shape*> bars;
    for (const Shape& shape : reading.picture.shapes) {
        if (shape.points.size() == 4 && reading.in_timeline(shape.top()) &&
            shape.hatching.empty() && shape.fill != Rgb{255, 255, 255}) {
            bars.push_back(&shape);
        }
    }
    return bars;
}

const Shape* bar_in_row(const Reading& reading, const std::vector<const Shape*>& bars, int id) {
    for (const Shape* bar : bars) {
        if (std::abs(reading.down.value((bar->top() + bar->bottom()) / 2) - id) < 0.2) {
            return bar;
        }
    }
    return nullptr;
}

// Whether the bar has an arrow after it, as the key draws one.
bool has_arrow(const Reading& reading, const Shape& bar, int id) {
    const std::optional<Shape> keyed = reading.key_shape("still queued at the end", false);
    return keyed && std::ranges::any_of(reading.picture.shapes, [&](const Shape& head) {
               return head.points.size() == keyed->points.size() && head.fill == keyed->fill &&
                      head.left() >= bar.right() - 1 &&
                      std::abs(reading.down.value((head.top() + head.bottom()) / 2) - id) < 0.2;
           });
}

// The white marker drawn on the bar, if any.
std::optional<Mark> white_marker(const Reading& reading, const Shape& bar) {
    for (const Mark& mark : reading.picture.marks) {
        if (mark.x > bar.left() && mark.x < bar.right() && mark.y > bar.top() &&
            mark.y < bar.bottom() && mark.color == Rgb{255, 255, 255}) {
            return mark;
        }
    }
    return std::nullopt;
}

// A job's bar, from its offer to its service, in its row and in its queue's colour and
// hatching; its colour shows beside whatever is drawn on it, and a bar long enough carries its
// class's marker; a job still queued runs to the end, with an arrow.
void check_bar(const Reading& reading, const std::vector<const Shape*>& bars,
               const std::vector<std::string>& row, bool served) {
    const int id = std::atoi(row.at(0).c_str());
    const int class_number = std::atoi(row.at(1).c_str());
    const int level = std::atoi(row.at(2).c_str());
    const Shape* bar = bar_in_row(reading, bars, id);
    ASSERT_NE(bar, nullptr) << "no bar for job " << id;
    const double offer = std::atof(row.at(3).c_str());
    const double left = reading.along.value(bar->left());
    const double right = reading.along.value(bar->right());
    const double service = served ? std::atof(row.at(4).c_str()) : -1;
    if (served && service == offer) {
        // Served on the tick it came: a short bar on that tick.
        EXPECT_NEAR((left + right) / 2, offer, 0.1)
            << "job " << id << "'s bar is not on the tick it came and left";
        EXPECT_LE(right - left, 1.0) << "job " << id << "'s bar spans more than its tick";
    } else if (served) {
        EXPECT_NEAR(left, offer, 0.1) << "job " << id << "'s bar does not start at its offer";
        EXPECT_NEAR(right, service, 0.1) << "job " << id << "'s bar does not end at its service";
    } else {
        EXPECT_NEAR(left, offer, 0.1) << "job " << id << "'s bar does not start at its offer";
        EXPECT_GT(right, reading.ticks - 1.0) << "job " << id << ", still queued, stops short";
        EXPECT_LT(right, reading.ticks + 0.5) << "job " << id << "'s bar runs past the end";
        EXPECT_TRUE(has_arrow(reading, *bar, id)) << "job " << id << ", still queued, has no arrow";
    }
    const double height = reading.down.value(bar->bottom()) - reading.down.value(bar->top());
    EXPECT_GT(height, 0.2) << "job " << id << "'s bar is too thin to see";
    EXPECT_LT(height, 1.0) << "job " << id << "'s bar spills into the next row";
    EXPECT_EQ(bar->fill, reading.colour_of(class_number, level))
        << "job " << id << "'s bar is not in the colour the key gives "
        << place_name(class_number, level);
    EXPECT_EQ(reading.hatching_over(*bar), reading.hatching_of(class_number, level))
        << "job " << id << "'s bar is not hatched as the key hatches "
        << place_name(class_number, level);
    // The colour shows: 4 pixels of it at least, on either side of its marker or whole.
    const std::optional<Mark> marker = white_marker(reading, *bar);
    const double shown = bar->right() - bar->left() - 1 - (marker ? 2 * marker->scale : 0);
    EXPECT_GE(shown, 4.0) << "job " << id << "'s bar shows too little of its colour";
    if (marker) {
        EXPECT_EQ(marker->shape, reading.marker_of(class_number, level))
            << "job " << id << "'s bar carries another class's marker";
        const std::optional<Mark> keyed = reading.key_mark(place_name(class_number, level));
        EXPECT_TRUE(keyed && std::abs(keyed->scale - marker->scale) < 0.01)
            << "job " << id << "'s marker is not the size of the key's";
    } else {
        EXPECT_LT(bar->right() - bar->left(), 20.0)
            << "job " << id << "'s bar lacks the marker of class " << class_number;
    }
}

void check_bars(const Reading& reading) {
    const std::vector<const Shape*> bars = timeline_bars(reading);
    for (const auto& row : reading.data.rows("served")) {
        check_bar(reading, bars, row, true);
    }
    for (const auto& row : reading.data.rows("queued")) {
        check_bar(reading, bars, row, false);
    }
    EXPECT_EQ(bars.size(), reading.data.rows("served").size() + reading.data.rows("queued").size())
        << "bars for jobs that were never queued";
}

// The outline of a point type as a reader sees it from a distance, whether filled or open: a
// cross, a plus or an asterisk each its own, then square, circle, triangle (up or down),
// diamond, pentagon.
std::string outline_of(int shape) {
    static const std::array<std::string, 15> outlines{
        "plus",     "cross",    "asterisk", "square",  "square",  "circle",   "circle",  "triangle",
        "triangle", "triangle", "triangle", "diamond", "diamond", "pentagon", "pentagon"};
    return shape >= 0 && static_cast<std::size_t>(shape) < outlines.size()
               ? outlines[static_cast<std::size_t>(shape)]
               : "other";
}

const std::array<std::string, 2> dispatch_entries{"a dispatch serves a job",
                                                  "a dispatch finds every queue empty"};

// Each refusal's mark at its offer, in its row, by its reason as the key tells it and as the key
// draws it, and none for a job not refused; no reason's mark has the outline of a dispatch's.
void check_refusals(const Reading& reading) {
    const std::array<std::string, 4> reasons{"", "refused: queue full", "refused: no route",
                                             "refused: no such level"};
    std::set<int> refusal_shapes;
    std::size_t keyed_reasons = 0;
    for (std::size_t reason = 1; reason < reasons.size(); ++reason) {
        if (const std::optional<Mark> mark = reading.key_mark(reasons[reason])) {
            refusal_shapes.insert(mark->shape);
            ++keyed_reasons;
            for (const std::string& dispatch : dispatch_entries) {
                const std::optional<Mark> other = reading.key_mark(dispatch);
                EXPECT_FALSE(other && outline_of(other->shape) == outline_of(mark->shape))
                    << "\"" << reasons[reason] << "\" is marked as \"" << dispatch << "\" is";
            }
        }
    }
    EXPECT_EQ(refusal_shapes.size(), keyed_reasons) << "two reasons of refusal share one mark";
    std::size_t refusal_marks = 0;
    for (const Mark& mark : reading.picture.marks) {
        if (reading.in_data_plot(mark) && refusal_shapes.contains(mark.shape) &&
            reading.in_timeline(mark.y) && mark.y < reading.down.at(reading.ticks - 0.5)) {
            ++refusal_marks;
        }
    }
    for (const auto& row : reading.data.rows("refused")) {
        const int id = std::atoi(row.at(0).c_str());
        const std::size_t reason = std::strtoul(row.at(4).c_str(), nullptr, 10);
        ASSERT_LT(reason, reasons.size());
        const std::optional<Mark> keyed = reading.key_mark(reasons[reason]);
        ASSERT_TRUE(keyed) << "the key shows no mark for " << reasons[reason];
        bool found = false;
        for (const Mark& mark : reading.picture.marks) {
            found = found ||
                    (mark.shape == keyed->shape && !reading.in_key_plot(mark.plot) &&
                     mark.color == keyed->color && std::abs(mark.scale - keyed->scale) < 0.01 &&
                     std::abs(reading.along.value(mark.x) - std::atof(row.at(3).c_str())) < 0.15 &&
                     std::abs(reading.down.value(mark.y) - id) < 0.2);
        }
        EXPECT_TRUE(found) << "job " << id << " has no mark of " << reasons[reason]
                           << " drawn as the key draws it";
    }
    EXPECT_EQ(refusal_marks, reading.data.rows("refused").size())
        << "refusal marks for jobs not refused";
}

// Each dispatch's mark, below the rows: one shape for a job served, another for none.
void check_dispatches(const Reading& reading) {
    std::set<int> dispatch_shapes;
    for (const auto& [block, entry] :
         {std::pair<std::string, std::string>{"serving", "a dispatch serves a job"},
          {"idle", "a dispatch finds every queue empty"}}) {
        std::multiset<int> expected;
        for (const auto& row : reading.data.rows(block)) {
            expected.insert(std::atoi(row.at(0).c_str()));
        }
        if (expected.empty()) {
            continue;
        }
        const std::optional<Mark> keyed = reading.key_mark(entry);
        ASSERT_TRUE(keyed) << "the key shows no mark for \"" << entry << "\"";
        dispatch_shapes.insert(keyed->shape);
        std::multiset<int> shown;
        for (const Mark& mark : reading.picture.marks) {
            if (mark.shape == keyed->shape && !reading.in_key_plot(mark.plot) &&
                reading.in_timeline(mark.y)) {
                EXPECT_EQ(mark.color, keyed->color)
                    << "\"" << entry << "\" not as the key draws it";
                EXPECT_NEAR(mark.scale, keyed->scale, 0.01)
                    << "\"" << entry << "\" not the size the key draws it";
                EXPECT_GT(mark.y, reading.down.at(reading.ticks - 0.5))
                    << "a dispatch's mark among the jobs' rows";
                shown.insert(static_cast<int>(std::lround(reading.along.value(mark.x))));
            }
        }
        EXPECT_EQ(shown, expected) << "the ticks marked \"" << entry << "\"";
    }
    if (!reading.data.rows("serving").empty() && !reading.data.rows("idle").empty()) {
        EXPECT_EQ(dispatch_shapes.size(), 2U)
            << "a dispatch that served none looks like one that served";
    }
}

// The strips' labels, top to bottom, with their heights.
std::vector<std::pair<std::string, double>> strip_labels(const Reading& reading) {
    std::vector<std::pair<std::string, double>> labels;
    for (const Text& text : reading.picture.texts) {
        if (text.anchor == "end" && text.text.starts_with("class ") && reading.in_panel(text.y) &&
            std::abs(text.x - reading.label_x) < 2) {
            labels.emplace_back(text.text, middle_of(text));
        }
    }
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return labels;
}

// The bars of strip `q`: those of the panel nearest its label.
std::vector<const Shape*> strip_bars(const Reading& reading,
                                     const std::vector<std::pair<std::string, double>>& labels,
                                     std::size_t q) {
    std::vector<const Shape*> mine;
    for (const Shape& shape : reading.picture.shapes) {
        if (!reading.in_panel(shape.top()) || shape.points.size() != 4 || !shape.hatching.empty()) {
            continue;
        }
        std::size_t nearest = 0;
        for (std::size_t other = 1; other < labels.size(); ++other) {
            if (std::abs(labels[other].second - shape.bottom()) <
                std::abs(labels[nearest].second - shape.bottom())) {
                nearest = other;
            }
        }
        if (nearest == q) {
            mine.push_back(&shape);
        }
    }
    return mine;
}

// A strip as drawn: its lengths tick by tick, on the scale `*scale` (pixels a job, set by the
// first bar seen), its bars' top and bottom, and where its bars start and end along the ticks.
struct StripDrawn {
    std::vector<int> lengths;
    double top = 1e9;
    double bottom = -1e9;
    std::vector<std::pair<double, double>> spans;  // in pixels
};

StripDrawn read_strip(const Reading& reading, const std::vector<const Shape*>& bars,
                      const Queue& queue, const std::string& name, double* scale) {
    StripDrawn strip;
    strip.lengths.assign(static_cast<std::size_t>(reading.ticks), 0);
    for (const Shape* bar : bars) {
        EXPECT_EQ(bar->fill, reading.colour_of(queue.class_number, queue.level))
            << "strip " << name << " is not in its key colour";
        EXPECT_EQ(reading.hatching_over(*bar), reading.hatching_of(queue.class_number, queue.level))
            << "strip " << name << " is not hatched as the key hatches it";
        // The length after a tick runs from that tick to the next; the last, to the run's end.
        const double from = reading.along.value(bar->left());
        const double to = reading.along.value(bar->right());
        const long tick = std::lround(from);
        if (tick < 0 || tick >= reading.ticks) {
            ADD_FAILURE() << "a bar of strip " << name << " off the ticks";
            continue;
        }
        EXPECT_NEAR(from, static_cast<double>(tick), 0.05)
            << "strip " << name << " steps off tick " << tick;
        if (tick + 1 < reading.ticks) {
            EXPECT_NEAR(to, static_cast<double>(tick + 1), 0.05)
                << "strip " << name << " does not reach tick " << tick + 1;
        } else {
            EXPECT_GT(to, from + 0.2) << "strip " << name << "'s last length too short to see";
            EXPECT_LE(to, static_cast<double>(tick) + 1.0)
                << "strip " << name << " runs past the run";
        }
        strip.spans.emplace_back(bar->left(), bar->right());
        const double height = bar->bottom() - bar->top();
        const int length = queue.lengths.at(static_cast<std::size_t>(tick));
        if (length > 0 && *scale == 0) {
            *scale = height / length;
        }
        strip.lengths[static_cast<std::size_t>(tick)] =
            *scale > 0 ? static_cast<int>(std::lround(height / *scale)) : -1;
        strip.top = std::min(strip.top, bar->top());
        strip.bottom = std::max(strip.bottom, bar->bottom());
    }
    return strip;
}

// Whether a dashed line at height `y` spans the ticks; gnuplot may draw one line as several
// paths.
bool dashed_line_at(const Reading& reading, double y) {
    double from = 1e9;
    double to = -1e9;
    for (const Line& line : reading.picture.lines) {
        for (const auto& [x, at] : line.points) {
            if (line.dashed && std::abs(at - y) < 1.0) {
                from = std::min(from, x);
                to = std::max(to, x);
            }
        }
    }
    return from <= reading.along.at(0) && to >= reading.along.at(reading.ticks - 1);
}

// Each queue's strip: labelled, apart from the others, its bars the queue's length after each
// tick on one scale, in its colour; the capacity a dashed line in each.
// Whether some of the spans (pixels) start at `from`, some end at `to`, and together they
// cover all between.
bool runs_from_to(std::vector<std::pair<double, double>> spans, double from, double to) {
    std::sort(spans.begin(), spans.end());
    bool starts = false;
    bool ends = false;
    double reach = from;
    for (const auto& [left, right] : spans) {
        starts = starts || std::abs(left - from) <= 1.0;
        ends = ends || std::abs(right - to) <= 1.0;
        if (left <= reach + 0.5 && right > reach) {
            reach = right;
        }
    }
    return starts && ends && reach >= to - 1.0;
}

// A job's bar and its queue's strip start and end on the same ticks: the strip steps there.
void check_strips_meet_bars(const Reading& reading, const std::vector<StripDrawn>& strips) {
    const std::vector<const Shape*> bars = timeline_bars(reading);
    for (const auto& [block, served] :
         {std::pair<std::string, bool>{"served", true}, {"queued", false}}) {
        for (const auto& row : reading.data.rows(block)) {
            const int id = std::atoi(row.at(0).c_str());
            const int class_number = std::atoi(row.at(1).c_str());
            const int level = std::atoi(row.at(2).c_str());
            if (served && row.at(3) == row.at(4)) {
                continue;  // never in its queue after a tick
            }
            const Shape* bar = bar_in_row(reading, bars, id);
            std::size_t q = 0;
            while (q < reading.data.queues.size() &&
                   (reading.data.queues[q].class_number != class_number ||
                    reading.data.queues[q].level != level)) {
                ++q;
            }
            if (bar == nullptr || q >= strips.size()) {
                ADD_FAILURE() << "job " << id << " has no bar or no strip";
                continue;
            }
            EXPECT_TRUE(runs_from_to(strips[q].spans, bar->left(), bar->right()))
                << "job " << id << "'s strip does not start and end where its bar does";
        }
    }
}

// `*scale_seen`, when given, becomes the strips' pixels a job (0 when no strip has a bar).
void check_strips(const Reading& reading, double* scale_seen = nullptr) {
    const auto labels = strip_labels(reading);
    const std::vector<Queue>& queues = reading.data.queues;
    ASSERT_EQ(labels.size(), queues.size()) << "one labelled strip a queue";
    double scale = 0;
    std::vector<StripDrawn> strips;
    for (std::size_t q = 0; q < queues.size(); ++q) {
        EXPECT_EQ(labels[q].first, place_name(queues[q].class_number, queues[q].level))
            << "strip " << q << " is not labelled as its queue";
        strips.push_back(read_strip(reading, strip_bars(reading, labels, q), queues[q],
                                    labels[q].first, &scale));
        EXPECT_EQ(strips.back().lengths, queues[q].lengths)
            << "strip " << labels[q].first << "'s lengths";
        if (q > 0) {
            EXPECT_GT(strips[q].top, strips[q - 1].bottom)
                << "the strips of " << labels[q - 1].first << " and " << labels[q].first
                << " overlap";
        }
    }
    check_strips_meet_bars(reading, strips);
    if (scale_seen != nullptr) {
        *scale_seen = scale;
    }
    if (!capacity_shown(reading.data) || scale == 0) {
        return;
    }
    const int capacity = reading.data.number("capacity");
    for (std::size_t q = 0; q < strips.size(); ++q) {
        if (strips[q].spans.empty()) {
            continue;  // a queue that held a job only under another rule: no bar to measure from
        }
        EXPECT_TRUE(dashed_line_at(reading, strips[q].bottom - capacity * scale))
            << "no capacity line in strip " << labels[q].first;
    }
}

class LabPictureMeaning : public testing::TestWithParam<PictureCase> {};

// The whole picture read back: every statement it makes is the run's.
TEST_P(LabPictureMeaning, SaysWhatTheRunDid) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    const std::optional<Drawn> drawn = draw(GetParam().args);
    ASSERT_TRUE(drawn);
    Reading reading{drawn->data, drawn->picture, drawn->data.number("ticks"), {}, {}, 0, 0, 0};
    ASSERT_GT(reading.ticks, 0);
    check_data(drawn->data);
    check_scaling_and_labels(drawn->picture);
    ASSERT_NO_FATAL_FAILURE(read_tick_axes(reading));
    ASSERT_NO_FATAL_FAILURE(read_job_axis(reading));
    check_key(reading);
    check_title(reading);
    check_axis_ends(reading);
    check_bars(reading);
    check_refusals(reading);
    check_dispatches(reading);
    check_strips(reading);
}

// WCAG's relative luminance of a colour.
double luminance(const Rgb& color) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast(const Rgb& one, const Rgb& other) {
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The key's sample for each class and level of a picture: its box's colour, the hatching over
// it, and its marker.
struct KeyStyle {
    Rgb color;
    std::string hatching;
    int marker = -1;
    bool operator==(const KeyStyle&) const = default;
};

std::map<std::pair<int, int>, KeyStyle> key_styles(const Picture& picture) {
    std::map<std::pair<int, int>, KeyStyle> styles;
    for (std::size_t plot = 0; plot < picture.plots.size(); ++plot) {
        int class_number = 0;
        int level = 0;
        char end = 0;
        if (std::sscanf(picture.plots[plot].c_str(), "class %d level %d%c", &class_number, &level,
                        &end) != 2) {
            continue;
        }
        KeyStyle& style = styles[{class_number, level}];
        for (const Shape& shape : picture.shapes) {
            if (shape.plot == static_cast<int>(plot)) {
                if (shape.hatching.empty()) {
                    style.color = shape.fill;
                } else {
                    style.hatching = shape.hatching;
                }
            }
        }
        for (const Mark& mark : picture.marks) {
            if (mark.plot == static_cast<int>(plot)) {
                style.marker = mark.shape;
            }
        }
    }
    return styles;
}

// Every class at each of `levels` levels, so that each colour, hatching and marker is drawn.
std::string all_places(int levels) {
    std::string jobs = "--jobs=";
    for (int class_number = 1; class_number <= 4; ++class_number) {
        for (int level = 1; level <= levels; ++level) {
            jobs += (jobs.size() > 7 ? "," : "") + std::to_string(class_number) + ":" +
                    std::to_string(level);
        }
    }
    return jobs;
}

// Whether two levels' samples can be told apart: by their hatching, or by colours far enough
// apart in lightness to tell in greyscale too.
bool apart(const KeyStyle& one, const KeyStyle& two) {
    return one.hatching != two.hatching || contrast(one.color, two.color) >= 1.4;
}

// Every colour is dark enough to read on white (3:1 at least); within a class, any two levels are
// apart, up to four levels in use by colour alone, beyond that by hatching too; the classes are
// apart by their markers, not by colour alone; the n-th level a class uses looks the same
// whatever --levels; a kind with no route is marked as clearly.
TEST(LabPictureColours, ReadableApartAndTheSameWhateverTheLevels) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    constexpr int levels = 9;
    const std::optional<Drawn> many =
        draw({"--levels=" + std::to_string(levels), "--ticks=40", all_places(levels)});
    ASSERT_TRUE(many);
    const auto styles = key_styles(many->picture);
    ASSERT_EQ(styles.size(), 4U * levels) << "a key entry for every class and level";
    const Rgb white{255, 255, 255};
    for (const auto& [place, style] : styles) {
        EXPECT_GE(contrast(style.color, white), 3.0)
            << place_name(place.first, place.second) << " is too light on white";
    }
    for (int class_number = 1; class_number <= 4; ++class_number) {
        for (int level = 1; level <= levels; ++level) {
            const KeyStyle& one = styles.at({class_number, level});
            EXPECT_EQ(one.hatching.empty(), level <= 4)
                << place_name(class_number, level) << ": hatched only beyond four levels in use";
            for (int other = level + 1; other <= levels; ++other) {
                EXPECT_TRUE(apart(one, styles.at({class_number, other})))
                    << "levels " << level << " and " << other << " of class " << class_number
                    << " look alike";
            }
        }
    }
    for (int level = 1; level <= levels; ++level) {
        std::set<int> markers;
        for (int class_number = 1; class_number <= 4; ++class_number) {
            markers.insert(styles.at({class_number, level}).marker);
        }
        EXPECT_EQ(markers.size(), 4U) << "two classes share a marker at level " << level;
    }
    // Fewer levels: each class's n-th level keeps its look.
    for (const int fewer : {1, 3}) {
        const std::optional<Drawn> drawn =
            draw({"--levels=" + std::to_string(fewer), "--ticks=12", all_places(fewer)});
        ASSERT_TRUE(drawn);
        for (const auto& [place, style] : key_styles(drawn->picture)) {
            EXPECT_EQ(style, styles.at(place)) << place_name(place.first, place.second)
                                               << " changes its look with --levels=" << fewer;
        }
    }
    // Four levels in use of nine, far apart: each its own colour, none hatched.
    const std::optional<Drawn> spread =
        draw({"--levels=9", "--ticks=8", "--jobs=1:1,1:5,1:9,1:3,2:8,2:2"});
    ASSERT_TRUE(spread);
    const auto spread_styles = key_styles(spread->picture);
    ASSERT_EQ(spread_styles.size(), 6U);
    for (const auto& [place, style] : spread_styles) {
        EXPECT_TRUE(style.hatching.empty()) << place_name(place.first, place.second);
        for (const auto& [other, other_style] : spread_styles) {
            EXPECT_TRUE(place.first != other.first || place == other ||
                        contrast(style.color, other_style.color) >= 1.4)
                << place_name(place.first, place.second) << " and "
                << place_name(other.first, other.second) << " share a colour";
        }
    }
    // The mark of a kind with no route, beside the others.
    const std::optional<Drawn> no_route = draw({"--ticks=3", "--jobs=9"});
    ASSERT_TRUE(no_route);
    bool found = false;
    for (const Mark& mark : no_route->picture.marks) {
        const int plot = mark.plot;
        if (plot >= 0 &&
            no_route->picture.plots[static_cast<std::size_t>(plot)] == "refused: no route") {
            found = true;
            EXPECT_GE(contrast(mark.color, white), 3.0) << "the no route mark is too light";
        }
    }
    EXPECT_TRUE(found) << "no key entry for the no route mark";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabPictureMeaning,
    testing::Values(
        PictureCase{"MlqsimsRun", {}},
        PictureCase{"NoRouteNoSuchLevelAndAnEmptyDispatch",
                    {"--levels=1", "--ticks=12", "--serve-every=4", "--jobs=0,2,3,1,-1,4:1"}},
        PictureCase{
            "EveryReasonOfRefusal",
            {"--levels=1", "--capacity=1", "--ticks=12", "--serve-every=6", "--jobs=1,1,-1,2"}},
        PictureCase{"NothingEverQueued", {"--capacity=0"}},
        PictureCase{"EqualLengthsAtCapacity",
                    {"--capacity=1", "--ticks=15", "--serve-every=3", "--jobs=0,3,2,0,1"}},
        PictureCase{"RoundRobinOverFiveLevels",
                    {"--levels=5", "--ticks=24", "--jobs=1:1,1:3,1:5,2:2,2:4"}},
        PictureCase{"RoundRobinOverFiveLevelsInUse",
                    {"--levels=5", "--ticks=30", "--jobs=1:1,1:2,1:3,1:4,1:5,1:1"}},
        PictureCase{"SevenLevelsOfOneClassHatched",
                    {"--levels=7", "--ticks=24", "--jobs=1:1,1:2,1:3,1:4,1:5,1:6,1:7,2:1"}},
        PictureCase{
            "ClassesServedOnTheTickTheyCame",
            {"--ticks=180", "--levels=4", "--capacity=5", "--jobs=1,2,2,3,2:3,3:4,0,2,1:4,3:1"}},
        PictureCase{"NeverFull", {"--capacity=-1", "--levels=2", "--ticks=16", "--jobs=1,3,0"}},
        PictureCase{"TwoTicks", {"--ticks=2"}},
        PictureCase{"AtThePicturesLimit",
                    {"--ticks=200", "--capacity=3", "--serve-every=1",
                     "--jobs=1,2,3,0,1:2,4:1,2:3,7,1,1,3,3,2,0,1:3,4:2,4:3,1,2,3"}},
        PictureCase{"AtThePicturesLimitWithWaits",
                    {"--ticks=200", "--capacity=3", "--serve-every=2",
                     "--jobs=1,2,3,0,1:2,4:1,2:3,7,1,1,3,3,2,0,1:3,4:2,4:3,1,2,3"}}));

// ---------------------------------------------------------------------------------------------
// The same jobs under several rules: a panel each, in the order given, each headed by its rule
// and each saying what its rule's own run did, on one axis of ticks, one scale of lengths and
// one key.

// The rules that `args` name with --rule=, in their order; reset when none.
std::vector<std::string> rules_of(const std::vector<std::string>& args) {
    std::vector<std::string> rules;
    for (const std::string& arg : args) {
        if (arg.starts_with("--rule=")) {
            std::string list = arg.substr(7);
            for (std::size_t comma = list.find(','); comma != std::string::npos;
                 comma = list.find(',')) {
                rules.push_back(list.substr(0, comma));
                list.erase(0, comma + 1);
            }
            rules.push_back(list);
        }
    }
    return rules.empty() ? std::vector<std::string>{"reset"} : rules;
}

// `args` with their --rule= given as `rule` alone.
std::vector<std::string> under_rule(const std::vector<std::string>& args, const std::string& rule) {
    std::vector<std::string> alone;
    alone.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        alone.push_back(arg.starts_with("--rule=") ? "--rule=" + rule : arg);
    }
    return alone;
}

const std::array<std::string, 5> fate_blocks{"served", "queued", "refused", "serving", "idle"};
const std::array<std::string, 8> count_names{"served_count",  "queued_count",   "refused_count",
                                             "full_count",    "no_route_count", "no_level_count",
                                             "serving_count", "idle_count"};

// Panel `panel` (1 first) as the data of one rule: its blocks and queues in place of the run's.
// The counts without a number stay all the panels' together, which is what the one key shows.
RunData panel_data(const RunData& data, int panel) {
    const std::string suffix = "_" + std::to_string(panel);
    RunData one = data;
    for (const std::string& block : fate_blocks) {
        one.blocks[block] = data.rows(block + suffix);
    }
    const auto queues = data.panel_queues.find("queues" + suffix);
    one.queues = queues == data.panel_queues.end() ? std::vector<Queue>{} : queues->second;
    return one;
}

// The lengths of the queue at (class_number, level) among `queues`, or none.
const std::vector<int>* lengths_of(const std::vector<Queue>& queues, int class_number, int level) {
    for (const Queue& queue : queues) {
        if (queue.class_number == class_number && queue.level == level) {
            return &queue.lengths;
        }
    }
    return nullptr;
}

// Each panel's data are its rule's own, as mlqlab --gnuplot --rule=RULE writes them alone: the
// same fates and dispatches, the same counts, the same lengths of every queue (a queue that
// held no job under that rule has a strip of none); the shared sizes, the key's and the jobs'
// are all the panels'.
void check_panels_data(const RunData& data, const std::vector<std::string>& args,
                       const std::vector<std::string>& rules) {
    ASSERT_EQ(data.number("panels"), static_cast<int>(rules.size()));
    std::vector<int> sums(count_names.size(), 0);
    int longest = 0;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const std::string suffix = "_" + std::to_string(index + 1);
        EXPECT_EQ(data.variables.at("rule" + suffix), rules[index]) << "panel " << index + 1;
        const ScratchDir dir;
        std::vector<std::string> alone = under_rule(args, rules[index]);
        alone.emplace_back("--gnuplot");
        const std::optional<std::string> input = lab_output(alone, dir.path());
        ASSERT_TRUE(input);
        const RunData own = read_run_data(*input);
        for (const std::string& block : fate_blocks) {
            EXPECT_EQ(data.rows(block + suffix), own.rows(block))
                << "panel " << rules[index] << "'s $" << block << " is not that rule's run";
        }
        for (std::size_t count = 0; count < count_names.size(); ++count) {
            EXPECT_EQ(data.number(count_names[count] + suffix), own.number(count_names[count]))
                << "panel " << rules[index] << "'s " << count_names[count];
            sums[count] += own.number(count_names[count]);
        }
        const RunData panel = panel_data(data, static_cast<int>(index) + 1);
        EXPECT_EQ(static_cast<int>(panel.queues.size()), data.number("queue_count"))
            << "panel " << rules[index] << " has not a strip for every queue";
        for (const Queue& queue : panel.queues) {
            const std::vector<int>* held = lengths_of(own.queues, queue.class_number, queue.level);
            EXPECT_EQ(queue.lengths,
                      held != nullptr ? *held : std::vector<int>(queue.lengths.size(), 0))
                << "panel " << rules[index] << "'s strip of "
                << place_name(queue.class_number, queue.level);
        }
        for (const Queue& queue : own.queues) {
            EXPECT_NE(lengths_of(panel.queues, queue.class_number, queue.level), nullptr)
                << "no strip in panel " << rules[index] << " for "
                << place_name(queue.class_number, queue.level) << ", which held a job";
        }
        longest = std::max(longest, own.number("longest"));
        for (const char* shared : {"ticks", "levels", "capacity", "title", "label_chars",
                                   "used_classes", "used_levels"}) {
            EXPECT_EQ(data.variables.at(shared), own.variables.at(shared)) << shared;
        }
        EXPECT_EQ(data.rows("jobs"), own.rows("jobs"));
    }
    for (std::size_t count = 0; count < count_names.size(); ++count) {
        EXPECT_EQ(data.number(count_names[count]), sums[count])
            << count_names[count] << " is not the panels' together";
    }
    EXPECT_EQ(data.number("longest"), longest) << "the scale is not the longest queue of all";
}

// The part of `picture` from height `from` to `to`, with what lies above `key_bottom` (the
// title and the key): what one panel shows, read as a picture of one rule.
Picture part_of(const Picture& picture, double from, double to, double key_bottom) {
    const auto kept = [&](double y) { return (y >= from && y < to) || y < key_bottom; };
    Picture part = picture;
    part.texts.clear();
    part.marks.clear();
    part.shapes.clear();
    part.lines.clear();
    std::ranges::copy_if(picture.texts, std::back_inserter(part.texts),
                         [&](const Text& text) { return kept(text.y); });
    std::ranges::copy_if(picture.marks, std::back_inserter(part.marks),
                         [&](const Mark& mark) { return kept(mark.y); });
    std::ranges::copy_if(picture.shapes, std::back_inserter(part.shapes),
                         [&](const Shape& shape) { return kept(shape.top()); });
    std::ranges::copy_if(picture.lines, std::back_inserter(part.lines), [&](const Line& line) {
        return std::ranges::all_of(line.points,
                                   [&](const auto& point) { return kept(point.second); });
    });
    return part;
}

// A panel's heading: "rule" and its name, at the left, above its rows.
struct Heading {
    std::string rule;
    double y = 0;
};

std::vector<Heading> headings_of(const Picture& picture) {
    std::vector<Heading> headings;
    for (const Text& text : picture.texts) {
        if (text.text.starts_with("rule ")) {
            headings.push_back(Heading{text.text.substr(5), text.y});
        }
    }
    std::sort(headings.begin(), headings.end(),
              [](const Heading& a, const Heading& b) { return a.y < b.y; });
    return headings;
}

class LabPicturePanels : public testing::TestWithParam<PictureCase> {};

// Every panel read back as a picture of its own rule says what that rule's run did; the panels
// come in the order given, each headed by its rule, their tick numbers at the same places, their
// rows as high and their strips on one scale.
TEST_P(LabPicturePanels, EachRuleItsOwnPanelOnOneAxis) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    const std::vector<std::string>& args = GetParam().args;
    const std::vector<std::string> rules = rules_of(args);
    const std::optional<Drawn> drawn = draw(args);
    ASSERT_TRUE(drawn);
    const std::vector<Heading> headings = headings_of(drawn->picture);
    if (rules.size() == 1) {
        EXPECT_TRUE(headings.empty()) << "one rule is drawn without a heading";
        EXPECT_EQ(drawn->data.variables.count("panels"), 0U) << "one rule has no panels";
        return;
    }
    ASSERT_NO_FATAL_FAILURE(check_panels_data(drawn->data, args, rules));
    std::vector<std::string> headed;
    headed.reserve(headings.size());
    for (const Heading& heading : headings) {
        headed.push_back(heading.rule);
    }
    ASSERT_EQ(headed, rules) << "the panels' headings, top to bottom";
    const double key_bottom = headings.front().y - 10;
    std::vector<std::vector<double>> tick_places;
    std::vector<double> row_heights;
    std::vector<double> scales;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        SCOPED_TRACE("panel " + rules[index]);
        const double to = index + 1 < headings.size() ? headings[index + 1].y : 1e9;
        const RunData data = panel_data(drawn->data, static_cast<int>(index) + 1);
        const Picture part = part_of(drawn->picture, headings[index].y, to, key_bottom);
        Reading reading{data, part, data.number("ticks"), {}, {}, 0, 0, 0};
        ASSERT_GT(reading.ticks, 0);
        check_data(data);
        check_scaling_and_labels(part);
        ASSERT_NO_FATAL_FAILURE(read_tick_axes(reading));
        ASSERT_NO_FATAL_FAILURE(read_job_axis(reading));
        EXPECT_LT(headings[index].y, reading.down.at(-0.5)) << "the heading is not above the rows";
        check_key(reading);
        check_title(reading);
        check_axis_ends(reading);
        check_bars(reading);
        check_refusals(reading);
        check_dispatches(reading);
        double scale = 0;
        check_strips(reading, &scale);
        std::vector<double> places;
        for (const Text& text : part.texts) {
            if (text.anchor == "middle" && is_number(text.text) && !reading.in_key(text) &&
                std::abs(text.y - reading.tick_axis_y) < 0.5) {
                places.push_back(text.x);
            }
        }
        std::sort(places.begin(), places.end());
        tick_places.push_back(places);
        row_heights.push_back(reading.down.unit);
        if (scale > 0) {
            scales.push_back(scale);
        }
    }
    for (std::size_t index = 1; index < rules.size(); ++index) {
        EXPECT_EQ(tick_places[index], tick_places[0])
            << "panel " << rules[index] << "'s ticks are not where " << rules[0] << "'s are";
        EXPECT_NEAR(row_heights[index], row_heights[0], 0.01)
            << "panel " << rules[index] << "'s rows are not as high as " << rules[0] << "'s";
    }
    for (const double scale : scales) {
        EXPECT_NEAR(scale, scales.front(), 0.05) << "the panels' strips are not on one scale";
    }
}

// The jobs of the lesson on the memory reset: class 2's turns always follow one of class 1, so
// under reset its level 1 waits while level 2 has a job, and with its own memory the levels take
// turns. The same job meets another fate in each panel, as each rule's record says: job 4 of
// class 2 level 1 is still queued at the end under reset and served under per-class, job 11
// waits to the end under reset and is refused under per-class, job 20 the other way round.
TEST(LabPicturePanels, TheSameJobMeetsEachRulesFate) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    const std::optional<Drawn> drawn =
        draw({"--ticks=24", "--jobs=2:1,2:2,1:1,2:2", "--rule=reset,per-class"});
    ASSERT_TRUE(drawn);
    const std::vector<Heading> headings = headings_of(drawn->picture);
    ASSERT_EQ(headings.size(), 2U);
    // Each job's fate in a panel, read from the picture: a bar with an arrow, a bar, or a cross.
    const auto fate = [&](std::size_t panel, int id) {
        const RunData data = panel_data(drawn->data, static_cast<int>(panel) + 1);
        const double to = panel + 1 < headings.size() ? headings[panel + 1].y : 1e9;
        const Picture part = part_of(drawn->picture, headings[panel].y, to, headings[0].y - 10);
        Reading reading{data, part, 24, {}, {}, 0, 0, 0};
        read_tick_axes(reading);
        read_job_axis(reading);
        const Shape* bar = bar_in_row(reading, timeline_bars(reading), id);
        if (bar == nullptr) {
            const std::optional<Mark> cross = reading.key_mark("refused: queue full");
            const bool crossed = cross && std::ranges::any_of(part.marks, [&](const Mark& mark) {
                                     return mark.shape == cross->shape &&
                                            !reading.in_key_plot(mark.plot) &&
                                            std::abs(reading.down.value(mark.y) - id) < 0.2;
                                 });
            return std::string(crossed ? "refused" : "nothing");
        }
        return std::string(has_arrow(reading, *bar, id) ? "queued" : "served");
    };
    EXPECT_EQ(fate(0, 4), "queued");
    EXPECT_EQ(fate(1, 4), "served");
    EXPECT_EQ(fate(0, 11), "queued");
    EXPECT_EQ(fate(1, 11), "refused");
    EXPECT_EQ(fate(0, 20), "refused");
    EXPECT_EQ(fate(1, 20), "queued");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabPicturePanels,
    testing::Values(PictureCase{"OneRuleHasNoPanels",
                                {"--ticks=24", "--jobs=2:1,2:2,1:1,2:2", "--rule=lowest"}},
                    PictureCase{"TheMemoryResetAndMemoryPerClass",
                                {"--ticks=24", "--jobs=2:1,2:2,1:1,2:2", "--rule=reset,per-class"}},
                    PictureCase{"AllFourRules",
                                {"--ticks=24", "--jobs=2:1,2:2,1:1,2:2",
                                 "--rule=reset,per-class,lowest,oldest"}},
                    PictureCase{"InTheOrderGiven", {"--rule=oldest,reset"}},
                    PictureCase{"EveryReasonOfRefusalAndAnEmptyDispatch",
                                {"--levels=1", "--ticks=12", "--serve-every=4",
                                 "--jobs=0,2,3,1,-1,4:1", "--rule=lowest,per-class"}},
                    PictureCase{"NothingEverQueued", {"--capacity=0", "--rule=per-class,reset"}},
                    PictureCase{"NeverFullTheLongestQueueUnderTheSecondRule",
                                {"--capacity=-1", "--ticks=24", "--jobs=2:1,2:2,1:1,2:2",
                                 "--rule=reset,lowest"}},
                    PictureCase{"AQueueThatOnlyTheSecondRuleFills",
                                {"--ticks=24", "--jobs=2:1,2:2,1:1,2:2", "--rule=lowest,reset"}},
                    PictureCase{"AtThePicturesLimit",
                                {"--ticks=200", "--capacity=3", "--serve-every=1",
                                 "--jobs=1,2,3,0,1:2,4:1,2:3,7,1,1,3,3,2,0,1:3,4:2,4:3,1,2,3",
                                 "--rule=reset,per-class"}}));

}  // namespace
