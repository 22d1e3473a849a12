/*
 * Runs the scenario by direct call and exits 1 on any difference.
 */
#include <cstdio>

#include "scenario.hpp"

int main() {
    const int differences = consumer_scenario();
    std::puts(differences == 0 ? "consumer_app: ok" : "consumer_app: failed");
    return differences == 0 ? 0 : 1;
}
