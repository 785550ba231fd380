// What the names in a MIDI file say about a part's role: the words of track and
// instrument names, in the spellings real files use.
#pragma once

#include <string>
#include <vector>

#include "smf.h"

namespace tvcmelody {

// A name's bytes as lower-case ASCII words: UTF-8 where the bytes are valid UTF-8,
// Latin-1 where they are not, accents dropped ("Melodía" -> "melodia", "Kíséret" ->
// "kiseret"), split at anything but letters and digits, between letters and digits,
// and where a lower-case letter meets a capital ("LeadVox" -> "lead", "vox").
std::vector<std::string> name_words(const Bytes& name);

// The name in ASCII, accents dropped as name_words drops them, other letters '?', cut
// to 24 characters: "Melodia" for "Melodía" in UTF-8 or Latin-1.
std::string plain_name(const Bytes& name);

// How a name leans: +1 towards the melody ("Melody", "Vocal", "RH", "Solo"), -1 away
// from it ("Chords", "Bass", "LH", "Drums"), 0 when it says neither or both.
int name_leaning(const Bytes& name);

// A name that leans towards the melody only as a solo does ("Solo", "Guitar Solo"),
// with no word that says melody or voice ("Voice 1 (Soloist)" says voice).
bool names_only_a_solo(const Bytes& name);

// The same for a melodic instrument's name ("Flute", "Sax"): +1; "Pad", "Piano": 0.
bool names_a_melody_instrument(const Bytes& name);

// How a General MIDI program leans, from -1 (pads, basses, comping guitars, effects)
// to +1 (voices, flutes, reeds, trumpets, violins, synth leads); 0 for -1 (none).
double program_leaning(int program);

}  // namespace tvcmelody
