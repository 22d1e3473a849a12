/*
 * Reaches the scenario through the shared library's function; any nonzero count exits 1.
 */
#include <cstdio>

#include "plugin.hpp"

int main() {
    const int differences = consumer_plugin_check();
    std::puts(differences == 0 ? "consumer_plugin_app: ok" : "consumer_plugin_app: failed");
    return differences == 0 ? 0 : 1;
}
