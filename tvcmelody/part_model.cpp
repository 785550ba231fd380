// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).
// The weights of the musical signals that tell a part's tune, a conditional logistic
// regression (L2 1.0) over each song's parts, the score of their names and lyrics its
// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its
// names, text and lyrics taken out:
//   band-study: 96 songs
//   mixed-study: 283 songs
//   pop909-study: 303 songs
// The tune taken, cross-validated by song (5 folds), names kept / blanked:
//   band-study: 100.0% / 78.1%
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
    "octave_above",
};

const std::array<double, kSignalCount> kModelWeights = {
    -0.9133,  // presence
    2.9710,  // single
    0.6280,  // highest
    1.7235,  // steps
    -0.7761,  // coverage
    0.6536,  // onsets
    -0.9027,  // long_notes
    -0.4824,  // busy
    -0.7059,  // few_pitches
    -2.2475,  // bass_register
    -1.3127,  // riff
    0.4999,  // program
    -2.1683,  // wide_range
    -0.4326,  // leaps
    1.1344,  // repeated_notes
    0.3679,  // breaths
    4.2193,  // returns
    0.4595,  // rhythm_variety
    0.5329,  // sings_through
    0.7926,  // fills_rests
    -1.9817,  // under_in_step
    2.4280,  // over_in_step
    -1.0291,  // octave_above
};

}  // namespace tvcmelody
