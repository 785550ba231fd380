#!/usr/bin/python3
"""MIDI files for tvcmelody's tests, read and written with mido, a library that
shares nothing with tvcmelody's own reader.

  midi_tool.py make NAME OUT.mid        write the fixture NAME (see FIXTURES)
  midi_tool.py melody IN.mid TRACK CHANNEL
      the melody a listener follows in that track (from 1) and channel (from 1):
      of notes whose onsets follow within a 128th note the highest, each held until
      its release or the next onset; one line "KEY START END" per note, in seconds
  midi_tool.py read IN.mid
      a one-track file as mido reads it: "DIVISION TEMPO", then "KEY START END" in
      ticks for every note
"""
import sys

import mido


def fixture_offs(out):
    """Format 0: the melody on channel 1 released both ways, drums with more notes on
    channel 10, a program change, a text event between notes, and a tempo change in
    the middle of a note."""
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name='Offs', time=0))
    t.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
    t.append(mido.Message('program_change', channel=0, program=73, time=0))
    events = []  # (tick, order, message)
    melody = [(67, 0, 96), (69, 96, 192), (71, 192, 384), (72, 400, 496), (74, 496, 592), (67, 592, 880)]
    for k, (key, start, end) in enumerate(melody):
        events.append((start, 1, mido.Message('note_on', channel=0, note=key, velocity=90)))
        off = (mido.Message('note_off', channel=0, note=key, velocity=40) if k % 2 else
               mido.Message('note_on', channel=0, note=key, velocity=0))
        events.append((end, 0, off))
    for tick in range(0, 880, 48):
        events.append((tick, 1, mido.Message('note_on', channel=9, note=42, velocity=70)))
        events.append((tick + 24, 0, mido.Message('note_off', channel=9, note=42)))
    events.append((250, 2, mido.MetaMessage('text', text='between')))
    events.append((288, 2, mido.MetaMessage('set_tempo', tempo=400000)))  # inside the note of 192 to 384
    add_events(t, events)
    save(mido.MidiFile(type=0, ticks_per_beat=96, tracks=[t]), out)


def fixture_songs(out):
    """Format 2: two songs, each with its own tempo."""
    tracks = []
    for name, tempo, keys in (('First', 500000, [60, 62, 64]), ('Second', 300000, [79, 77, 76, 74, 72])):
        t = mido.MidiTrack()
        t.append(mido.MetaMessage('track_name', name=name, time=0))
        t.append(mido.MetaMessage('set_tempo', tempo=tempo, time=0))
        for key in keys:
            t.append(mido.Message('note_on', note=key, velocity=80, time=0))
            t.append(mido.Message('note_off', note=key, time=240))
        tracks.append(t)
    save(mido.MidiFile(type=2, ticks_per_beat=240, tracks=tracks), out)


def fixture_legato(out):
    """Format 1: a tempo track, a played melody whose notes overlap the next by a few
    ticks, a long note, a long rest, and a bass line in the same channel's chords."""
    tempo = mido.MidiTrack([mido.MetaMessage('set_tempo', tempo=520000, time=0),
                            mido.MetaMessage('time_signature', numerator=6, denominator=8, time=0)])
    events = []
    tick = 0
    for key, length in ((64, 230), (66, 250), (67, 240), (69, 1920 * 3), (71, 240), (72, 480)):
        events.append((tick, 1, mido.Message('note_on', note=key, velocity=85)))
        events.append((tick + length + 6, 0, mido.Message('note_off', note=key)))
        tick += length
        if key == 69:
            tick += 2600  # a long rest after the long note
    for start in range(0, 720, 240):
        events.append((start, 1, mido.Message('note_on', note=40, velocity=60)))
        events.append((start + 200, 0, mido.Message('note_off', note=40)))
    melody = mido.MidiTrack([mido.MetaMessage('track_name', name='Played', time=0)])
    add_events(melody, events)
    save(mido.MidiFile(type=1, ticks_per_beat=480, tracks=[tempo, melody]), out)


FIXTURES = {'offs': fixture_offs, 'songs': fixture_songs, 'legato': fixture_legato}


def add_events(track, events):
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage('end_of_track', time=0))


def save(midi, out):
    midi.save(out)


def absolute(track):
    tick = 0
    for message in track:
        tick += message.time
        yield tick, message


def seconds_of(midi, track_index):
    """A function from ticks to seconds by the tempo map that rules the track."""
    tempi = []
    for index, track in enumerate(midi.tracks):
        if midi.type == 2 and index != track_index:
            continue
        tempi += [(tick, m.tempo) for tick, m in absolute(track) if m.type == 'set_tempo']
    tempi.sort(key=lambda t: t[0])
    def seconds(tick):
        total, at, tempo = 0.0, 0, 500000
        for change_tick, change_tempo in tempi:
            if change_tick >= tick:
                break
            total += mido.tick2second(change_tick - at, midi.ticks_per_beat, tempo)
            at, tempo = change_tick, change_tempo
        return total + mido.tick2second(tick - at, midi.ticks_per_beat, tempo)
    return seconds


def notes_of(track, channel):
    notes, sounding = [], {}
    end_tick = 0
    for tick, m in absolute(track):
        end_tick = tick
        if m.type not in ('note_on', 'note_off') or m.channel != channel:
            continue
        if m.type == 'note_on' and m.velocity > 0:
            notes.append([tick, None, m.note])
            sounding.setdefault(m.note, []).append(notes[-1])
        elif sounding.get(m.note):
            sounding[m.note].pop(0)[1] = tick
    for n in notes:
        if n[1] is None:
            n[1] = end_tick
    return sorted(notes, key=lambda n: n[0])


def melody(path, track_number, channel_number):
    midi = mido.MidiFile(path)
    track_index = int(track_number) - 1
    notes = notes_of(midi.tracks[track_index], int(channel_number) - 1)
    seconds = seconds_of(midi, track_index)
    window = midi.ticks_per_beat // 32
    chords = []
    for n in notes:
        if chords and n[0] - chords[-1][-1][0] <= window:
            chords[-1].append(n)
        else:
            chords.append([n])
    for k, chord in enumerate(chords):
        top = max(chord, key=lambda n: n[2])
        end = top[1] if k + 1 == len(chords) else min(top[1], chords[k + 1][0][0])
        print(top[2], '%.6f' % seconds(chord[0][0]), '%.6f' % seconds(max(end, chord[0][0])))


def read(path):
    midi = mido.MidiFile(path)
    assert len(midi.tracks) == 1, 'one track'
    tempo = [m.tempo for m in midi.tracks[0] if m.type == 'set_tempo']
    print(midi.ticks_per_beat, tempo[0] if tempo else 500000)
    for start, end, key in notes_of(midi.tracks[0], 0):
        print(key, start, end)


def main(argv):
    if len(argv) == 4 and argv[1] == 'make':
        FIXTURES[argv[2]](argv[3])
    elif len(argv) == 5 and argv[1] == 'melody':
        melody(argv[2], argv[3], argv[4])
    elif len(argv) == 3 and argv[1] == 'read':
        read(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
