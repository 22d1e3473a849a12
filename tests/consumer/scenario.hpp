#pragma once

// Plays a small scenario through mlq and returns how many of its results differ from what the
// library's header comments promise: 0 when all agree. It writes one line for each difference.
int consumer_scenario();
