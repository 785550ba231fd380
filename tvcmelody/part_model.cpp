// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out:
//   band-study: 96 songs
//   mixed-study: 283 songs
//   pop909-study: 303 songs
// The tune taken, cross-validated by song (5 folds), names kept / blanked:
//   band-study: 98.9% / 77.1%
//   mixed-study: 100.0% / 97.5%
//   pop909-study: 100.0% / 98.0%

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
};

const std::array<double, kSignalCount> kModelWeights = {
    -0.8369,  // presence
    2.8513,  // single
    0.5870,  // highest
    1.6907,  // steps
    -0.7661,  // coverage
    0.6303,  // onsets
    -0.9639,  // long_notes
    -0.5214,  // busy
    -0.7324,  // few_pitches
    -2.2779,  // bass_register
    -1.3058,  // riff
    0.4227,  // program
    -2.1401,  // wide_range
    -0.4704,  // leaps
    1.0880,  // repeated_notes
    0.3555,  // breaths
    4.2549,  // returns
    0.4399,  // rhythm_variety
    0.4842,  // sings_through
    0.7492,  // fills_rests
    -2.0073,  // under_in_step
    2.3933,  // over_in_step
};

}  // namespace tvcmelody
