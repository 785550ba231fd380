// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out: band-study (96 songs), mixed-study (283 songs), pop909-study (303 songs).
// The tune taken, cross-validated by song (5 folds): names kept / blanked
//   band-study: 96.8% / 71.9%
//   mixed-study: 99.6% / 97.2%
//   pop909-study: 100.0% / 95.7%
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
    "under_rival",
};

const std::array<double, kSignalCount> kModelWeights = {
    0.2015,  // presence
    4.3501,  // single
    0.0649,  // highest
    1.1922,  // steps
    -0.5060,  // coverage
    0.6718,  // onsets
    -1.6083,  // long_notes
    -1.8775,  // busy
    -0.8700,  // few_pitches
    -3.1348,  // bass_register
    -1.5176,  // riff
    0.1628,  // program
    -2.3775,  // wide_range
    -1.6302,  // leaps
    -0.4286,  // repeated_notes
    0.2647,  // breaths
    2.9027,  // returns
    -0.0935,  // rhythm_variety
    0.4592,  // sings_through
    -0.0361,  // fills_rests
    -2.7427,  // under_rival
};

}  // namespace tvcmelody
