// Which part of a song is its melody: every part scored on what it plays, where it
// sits among the others, what it is called, which instrument plays it and whether the
// lyrics follow it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "parts.h"
#include "smf.h"

namespace tvcmelody {

struct Role {
  double score = 0;    // the higher, the more the part sounds like the melody
  std::string reason;  // a few words: "named Vocal", "one note at a time, sings through the song"
};

// One role for each part, in the order of parts; the drum channel's parts are scored
// like the others but never taken without --channel 10.
std::vector<Role> part_roles(const Smf& smf, const std::vector<Part>& parts);

// What --features writes: a CSV header and one row a part, with the part's track and
// channel (counted from 1), whether it is on the drum channel, the score its names and
// lyrics give ("fixed"), each musical signal the fitted model weighs, and the score.
void print_part_signals(const Smf& smf, const std::vector<Part>& parts, std::ostream& out);

struct Choice {
  const Part* part = nullptr;
  Role role;
  const Part* runner_up = nullptr;  // the next best part the selection allows, when its score came close
  Role runner_up_role;
};

// The part with the best score among those the selection allows (see select_parts).
Choice choose_melody(const Smf& smf, const std::vector<Part>& parts, const std::vector<Role>& roles,
                     const Selection& selection);

// Why the choice fell on its part, and the runner-up with the option that takes it:
// "one note at a time, sings through the song; close: track 3, channel 1 (named Lead), try --track 3".
std::string choice_reason(const Smf& smf, const std::vector<Part>& parts, const Choice& choice);

}  // namespace tvcmelody
