#pragma once

// Why a tick went as it did, in short plain English: the words that mlqlab's tick table, its
// figures, its picture's key and its step view share, so that each says a reason the same way.

#include <string>
#include <string_view>

#include "lab/line.hpp"
#include "sim/scenario.hpp"

namespace mlq {

// The word for a refusal, as the table, the figures and the picture's key write it:
// "queue full", "no route", "no such level" (the route names a level beyond --levels) or
// "no memory"; "" for Refusal::none.
std::string_view refusal_word(Refusal refusal);

// Room for any reason of any tick.
using ReasonText = Line<192>;

// Why the dispatch of `tick` went as it did, into `text`; returns the words, which live in
// `text`. One of:
//   "no dispatch on this tick"                on a tick that does not ask for a job;
//   "every queue empty"                       when the dispatcher found nothing to serve;
//   "<class>; <level>"                        when a job was served, where <class> is
//       "class 1 has jobs", "class 1 empty, so class 2", "classes 1 and 2 empty, so class 3"
//       or "classes 1 to 3 empty, so class 4", and <level>, with the memory's level L and the
//       served level M, is
//       "memory at level L, so level M, the lowest above it with a job",
//       "memory at level L, no job above it, so round to level M",
//       "new turn, memory back at level 1, so level M, the lowest above it with a job" or
//       "new turn, memory back at level 1, and level 1 is the only one with a job".
std::string_view service_reason(const Tick& tick, ReasonText& text);

// The whole reason of `tick`, as the table's last column shows it: the refusal word and "; "
// when the offer was refused, then service_reason. Returns the words, which live in `text`;
// for writers that make one a tick without allocating.
std::string_view tick_reason(const Tick& tick, ReasonText& text);

// Appends tick_reason's words to `text`, for a writer that makes them part of a line.
void append_reason(const Tick& tick, ReasonText& text);

// tick_reason as a string of its own. Inline, so that a writer that uses only tick_reason links
// nothing of the C++ runtime for it.
inline std::string reason_text(const Tick& tick) {
    ReasonText text;
    return std::string(tick_reason(tick, text));
}

}  // namespace mlq
