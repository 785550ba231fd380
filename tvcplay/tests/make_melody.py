"""Writes a one-voice melody with mido in the form midi2tvc reads.

Usage: make_melody.py OUT.mid NOTE:DURATION:GAP,...
Durations are ticks from note-on to release (0 to 255), gaps ticks from the release
to the next note-on (0 to 127); the last gap stands before the end of the track.
"""
import sys

import mido

out, notes_text = sys.argv[1], sys.argv[2]
notes = [tuple(int(x) for x in group.split(":")) for group in notes_text.split(",") if group]
midi = mido.MidiFile(type=0, ticks_per_beat=96)
track = mido.MidiTrack()
midi.tracks.append(track)
track.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))  # 07 A1 20: no 0x90 byte
gap = 0
for note, duration, next_gap in notes:
    track.append(mido.Message("note_on", note=note, velocity=100, time=gap))
    # The release as a note-on of velocity 0, so that mido keeps running status.
    track.append(mido.Message("note_on", note=note, velocity=0, time=duration))
    gap = next_gap
track.append(mido.MetaMessage("end_of_track", time=gap))
midi.save(out)
