/*
 * Hands the scenario's count of differences unchanged to the library's caller.
 */
#include "plugin.hpp"

#include "scenario.hpp"

int consumer_plugin_check() {
    return consumer_scenario();
}
