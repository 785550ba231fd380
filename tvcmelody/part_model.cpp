// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out: band-study (96 songs), mixed-study (283 songs), pop909-study (303 songs).
// The tune taken, cross-validated by song (5 folds): names kept / blanked
//   band-study: 96.8% / 75.0%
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
    -0.4563,  // presence
    3.0127,  // single
    0.3863,  // highest
    1.5636,  // steps
    -0.5179,  // coverage
    0.4008,  // onsets
    -1.5005,  // long_notes
    -1.2606,  // busy
    -0.7563,  // few_pitches
    -2.2620,  // bass_register
    -1.2715,  // riff
    0.1598,  // program
    -2.1232,  // wide_range
    -0.3731,  // leaps
    0.6826,  // repeated_notes
    0.3234,  // breaths
    4.3143,  // returns
    0.7257,  // rhythm_variety
    0.4996,  // sings_through
    0.3628,  // fills_rests
    -3.4446,  // under_in_step
};

}  // namespace tvcmelody
