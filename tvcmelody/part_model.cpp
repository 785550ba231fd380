// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out: band-study (96 songs), mixed-study (283 songs), pop909-study (303 songs).
// The tune taken, cross-validated by song (5 folds): names kept / blanked
//   band-study: 96.8% / 74.0%
//   mixed-study: 99.6% / 97.2%
//   pop909-study: 100.0% / 97.4%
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
    -0.2825,  // presence
    3.4546,  // single
    0.0974,  // highest
    1.5208,  // steps
    -0.6019,  // coverage
    0.6429,  // onsets
    -1.5102,  // long_notes
    -1.7246,  // busy
    -0.8127,  // few_pitches
    -2.2358,  // bass_register
    -1.4101,  // riff
    0.1517,  // program
    -2.3901,  // wide_range
    -0.1902,  // leaps
    0.1951,  // repeated_notes
    0.3133,  // breaths
    4.4310,  // returns
    0.8318,  // rhythm_variety
    0.2784,  // sings_through
    0.0364,  // fills_rests
    -2.8014,  // under_rival
};

}  // namespace tvcmelody
