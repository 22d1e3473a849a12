#pragma once

// The consumer's shared library: it links mlq in and runs the scenario inside itself.
// Returns the number of differences, 0 when all agree.
__attribute__((visibility("default"))) int consumer_plugin_check();
