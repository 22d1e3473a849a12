#pragma once

// Why a tick went as it did, in short plain English: the words that mlqlab's tick table, its
// figures, its picture's key and its terminal view share, so that each says a reason the same
// way.

#include <cstdint>
#include <string>
#include <string_view>

#include "lab/record/run.hpp"

namespace mlq {

// Appends `number` in decimal to `text`, without allocating where `text` has room.
void append_number(std::string& text, std::int64_t number);

// The word for a refusal, as the table, the figures and the picture's key write it:
// "queue full", "no route", "no such level" (the route names a level beyond --levels) or
// "no memory"; "" for Refusal::none.
std::string_view refusal_word(Refusal refusal);

// Appends why the dispatch of `tick` went as it did to `text`. One of:
//   "no dispatch on this tick"                on a tick that does not ask for a job;
//   "every queue empty" and what the memory does then: under Rule::reset ", memory stays at
//       class C level L", under Rule::per_class ", each class's memory stays", else nothing;
//   "<class>; <level>"                        when a job was served, where <class> is
//       "class 1 has jobs", "class 1 empty, so class 2", "classes 1 and 2 empty, so class 3"
//       or "classes 1 to 3 empty, so class 4", and <level>, with the memory's level L and the
//       served level M, is under Rule::reset
//       "memory at level L, so level M, the lowest above it with a job",
//       "memory at level L, nothing above it, so round to level M" (M below L),
//       "memory at level L, nothing above it, so level L again",
//       "new turn, memory back at level 1, so level M, the lowest above it with a job" or
//       "new turn, memory back at level 1, and level 1 is the only one with a job";
//       under Rule::per_class the first three with "memory of class C at level L" in place of
//       "memory at level L"; under Rule::lowest "level M, the lowest with a job"; under
//       Rule::oldest "level M, which holds the oldest job of the class".
// Appending allocates nothing once `text` has room for about 150 bytes more.
void append_service_reason(const TickRecord& tick, std::string& text);

// Appends the whole reason of `tick`, as the table's last column shows it: the refusal word and
// "; " when the offer was refused, for a full queue with its place and fill ("queue full: class
// 2 level 1 held 1 of 1; "), then the service's reason.
void append_tick_reason(const TickRecord& tick, std::string& text);

// The whole reason of `tick` as a string of its own.
std::string tick_reason(const TickRecord& tick);

// The service's reason of `tick` as a string of its own.
std::string service_reason(const TickRecord& tick);

}  // namespace mlq
