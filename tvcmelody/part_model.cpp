// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out: band-study (96 songs), mixed-study (283 songs), pop909-study (303 songs).
// The tune taken, cross-validated by song (5 folds): names kept / blanked
//   band-study: 98.9% / 76.0%
//   mixed-study: 100.0% / 97.5%
//   pop909-study: 100.0% / 97.7%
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
};

const std::array<double, kSignalCount> kModelWeights = {
    -0.7687,  // presence
    2.9940,  // single
    0.7683,  // highest
    1.6500,  // steps
    -0.7248,  // coverage
    0.9152,  // onsets
    -1.0056,  // long_notes
    -0.5600,  // busy
    -0.7018,  // few_pitches
    -2.2640,  // bass_register
    -1.3053,  // riff
    0.4258,  // program
    -2.2085,  // wide_range
    -0.3714,  // leaps
    0.8335,  // repeated_notes
    0.3432,  // breaths
    4.3196,  // returns
    0.4648,  // rhythm_variety
    0.4801,  // sings_through
    0.4728,  // fills_rests
    -3.6461,  // under_in_step
};

}  // namespace tvcmelody
