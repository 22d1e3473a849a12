// The routing paragraphs of the README and the manual pages: every route they state is the
// library's, and they say that every other kind has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>

#include <mlq/tiers.hpp>

#include "tests/support/helpers.hpp"

namespace {

// A document's text with every run of spaces and line breaks made one space, and the manual
// pages' escapes for a hyphen undone, so that a sentence reads the same however it is wrapped.
std::string document(const std::string& path) {
    std::string text = std::regex_replace(mlq_test::read_file(path), std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

const std::string& readme() {
    static const std::string text = document(MLQ_README);
    return text;
}
const std::string& mlqsim_page() {
    static const std::string text = document(MLQ_MAN_DIR "/mlqsim.1.in");
    return text;
}
const std::string& mlqlab_page() {
    static const std::string text = document(MLQ_MAN_DIR "/mlqlab.1.in");
    return text;
}

std::string pair(std::int32_t first, std::int32_t second) {
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

// The routing sentences: every "kind K (goes) to class C(,) level L" of a document's routing
// paragraph, and the kinds with a route, must be the library's, and the paragraph says that
// every other kind has none.
struct Routing {
    std::string_view name;
    const std::string& (*text)();
    std::string paragraph;  // a pattern for the paragraph that states the routes
};

void PrintTo(const Routing& routing, std::ostream* out) {
    *out << routing.name;
}

class DocumentRouting : public testing::TestWithParam<Routing> {};

TEST_P(DocumentRouting, IsTheLibrarysTable) {
    const Routing& routing = GetParam();
    std::smatch paragraph;
    ASSERT_TRUE(std::regex_search(routing.text(), paragraph, std::regex(routing.paragraph)))
        << "no routing paragraph matching " << routing.paragraph;
    const std::string text = paragraph[0].str();
    std::map<std::int32_t, std::string> stated;
    const std::regex route(R"([Kk]ind (-?\d+) (?:goes )?to class (\d+),? level (\d+))");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), route);
         match != std::sregex_iterator(); ++match) {
        stated[std::stoi((*match)[1].str())] =
            pair(std::stoi((*match)[2].str()), std::stoi((*match)[3].str()));
    }
    std::map<std::int32_t, std::string> library;
    for (std::int32_t kind = -1000; kind <= 1000; ++kind) {
        const mlq::Job job{0, kind};
        if (mlq::job_class(&job) != 0 || mlq::job_priority(&job) != 0) {
            library[kind] = pair(mlq::job_class(&job), mlq::job_priority(&job));
        }
    }
    EXPECT_EQ(stated, library) << "in: " << text;
    EXPECT_NE(text.find("ny other kind has no route"), std::string::npos)
        << "the paragraph no longer says that every other kind has no route: " << text;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentRouting,
    testing::Values(Routing{"Readme", readme, R"(\*\*Routing\.\*\*.*?has no route)"},
                    Routing{"MlqsimPage", mlqsim_page, R"(\.B Routing .*?has no route)"},
                    Routing{"MlqlabPage", mlqlab_page, R"(\(kind 0 .*?has no route)"}),
    mlq_test::RowName{});

}  // namespace
