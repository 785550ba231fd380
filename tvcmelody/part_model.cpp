// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out:
//   band-study: 96 songs
//   mixed-study: 283 songs
//   pop909-study: 303 songs
// The tune taken, cross-validated by song (5 folds), names kept / blanked:
//   band-study: 100.0% / 79.2%
//   mixed-study: 100.0% / 98.2%
//   pop909-study: 100.0% / 98.3%

#include "part_model.h"

namespace tvcmelody {

const std::array<std::string_view, kSignalCount> kModelSignals = {
    "presence",
    "single",
    "highest",
    "steps",
    "coverage",
    "onsets",
    "long_notes",
    "busy",
    "few_pitches",
    "bass_register",
    "riff",
    "program",
    "wide_range",
    "leaps",
    "repeated_notes",
    "breaths",
    "returns",
    "rhythm_variety",
    "sings_through",
    "fills_rests",
    "under_in_step",
    "over_in_step",
    "octave_above",
};

const std::array<double, kSignalCount> kModelWeights = {
    -1.0116,  // presence
    3.0919,  // single
    0.6503,  // highest
    1.6341,  // steps
    -0.8708,  // coverage
    0.6214,  // onsets
    -0.8831,  // long_notes
    -0.4903,  // busy
    -0.7243,  // few_pitches
    -2.2655,  // bass_register
    -1.2767,  // riff
    0.4891,  // program
    -2.1832,  // wide_range
    -0.3887,  // leaps
    1.1001,  // repeated_notes
    0.4072,  // breaths
    4.3018,  // returns
    0.4370,  // rhythm_variety
    0.5911,  // sings_through
    0.8266,  // fills_rests
    -1.9484,  // under_in_step
    2.4503,  // over_in_step
    -1.3472,  // octave_above
};

}  // namespace tvcmelody
