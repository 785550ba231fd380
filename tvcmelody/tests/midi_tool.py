#!/usr/bin/python3
"""MIDI files for tvcmelody's tests, read and written with mido, a library that
shares nothing with tvcmelody's own reader.

  midi_tool.py make NAME OUT.mid        write the fixture NAME (see FIXTURES)
  midi_tool.py song KIND SEED OUT.mid [BARS]   write an arrangement of KIND (see
      ARRANGEMENTS) around a tune made up from SEED, 32 bars long or BARS
  midi_tool.py melody IN.mid TRACK CHANNEL
      the melody a listener follows in that track (from 1) and channel (from 1):
      of notes whose onsets follow within a 128th note the highest, each held until
      its release or the next onset; one line "KEY START END" per note, in seconds
  midi_tool.py read IN.mid
      a one-track file as mido reads it: "DIVISION TEMPO", then "KEY START END" in
      ticks for every note
"""
import random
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


# ---- Arrangements: a tune and what plays around it --------------------------------
#
# Each part is a list of (start, end, key) in ticks of a quarter of Q. The tune has
# fewer onsets than most of its accompaniment, as in real songs.

Q = 480
BAR = 4 * Q
MAJOR = [0, 2, 4, 5, 7, 9, 11]
# I V vi IV and ii V I, as scale degrees of the chord roots.
PROGRESSIONS = [[0, 4, 5, 3], [0, 5, 3, 4], [1, 4, 0, 0], [0, 3, 4, 4]]
RHYTHMS = [[2, 2, 2, 2], [1, 1, 2, 2, 2], [3, 1, 2, 2], [2, 1, 1, 4], [4, 2, 2], [2, 2, 4], [1, 1, 1, 1, 2, 2],
           [6, 2], [2, 2, 1, 1, 2], [8]]  # eighth notes in a bar


def degree_key(tonic, degree):
    return tonic + 12 * (degree // 7) + MAJOR[degree % 7]


def triad(tonic, root):
    return [degree_key(tonic, root + k) for k in (0, 2, 4)]


class Song:
    def __init__(self, seed, bars=32):
        self.rng = random.Random(seed)
        self.tonic = 55 + self.rng.randrange(10)
        progression = self.rng.choice(PROGRESSIONS)
        self.chords = [progression[b % 4] for b in range(bars)]
        self.bars = bars

    def tune(self, centre=0, sung=lambda bar: True, staccato=False):
        """Stepwise, chord tones on the beats, phrases of 4 bars; bars where sung is
        false rest. centre moves the tune by octaves."""
        notes, degree = [], 7
        for bar in range(self.bars):
            if not sung(bar):
                continue
            tick = bar * BAR
            rhythm = self.rng.choice(RHYTHMS if bar % 4 != 3 else [[4, 4], [6, 2], [8], [4, 2, 2]])
            for k, eighths in enumerate(rhythm):
                if k == 0:
                    chord_tones = [self.chords[bar] + d for d in (0, 2, 4, 7, 9)]
                    degree = min(chord_tones, key=lambda d: abs(d - degree) + self.rng.random())
                else:
                    degree += self.rng.choice([-2, -1, -1, 1, 1, 2, 0, 3])
                degree = max(3, min(12, degree))
                length = eighths * Q // 2
                key = degree_key(self.tonic, degree) + 12 * centre
                notes.append((tick, tick + (length * 2 // 3 if staccato else length - 10), key))
                tick += length
        return notes

    def block_chords(self, per_bar=8, low=60):
        notes = []
        for bar in range(self.bars):
            keys = [k + 12 * ((low - k + 11) // 12) for k in triad(self.tonic, self.chords[bar])]
            for beat in range(per_bar):
                start = bar * BAR + beat * BAR // per_bar
                notes += [(start, start + BAR // per_bar - 20, key) for key in keys]
        return notes

    def arpeggio(self, low=60, per_bar=16, held=False):
        notes = []
        for bar in range(self.bars):
            keys = sorted(k + 12 * ((low - k + 11) // 12) for k in triad(self.tonic, self.chords[bar]))
            keys += [k + 12 for k in keys]
            step = BAR // per_bar
            for k in range(per_bar):
                start = bar * BAR + k * step
                end = bar * BAR + BAR - 10 if held and k < len(keys) else start + step - 10
                if held and k >= len(keys):
                    continue
                notes.append((start, end, keys[k % len(keys)]))
        return notes

    def walking_bass(self, low=36):
        notes = []
        for bar in range(self.bars):
            root = degree_key(self.tonic, self.chords[bar]) % 12 + low
            following = degree_key(self.tonic, self.chords[(bar + 1) % self.bars]) % 12 + low
            for beat, key in enumerate([root, root + 4, root + 7, following + (1 if following < root else -1)]):
                start = bar * BAR + beat * Q
                notes.append((start, start + Q - 30, key))
        return notes

    def left_hand(self, low=43):
        """Alberti figures in eighths: a left hand busier than the right."""
        notes = []
        for bar in range(self.bars):
            a, b, c = sorted(k + 12 * ((low - k + 11) // 12) for k in triad(self.tonic, self.chords[bar]))
            for k, key in enumerate([a, c, b, c] * 2):
                start = bar * BAR + k * Q // 2
                notes.append((start, start + Q // 2 - 10, key))
        return notes

    def drums(self):
        notes = []
        for bar in range(self.bars):
            for k in range(8):
                start = bar * BAR + k * Q // 2
                notes.append((start, start + 60, 42))
                if k % 4 == 0:
                    notes.append((start, start + 60, 36))
                if k % 4 == 2:
                    notes.append((start, start + 60, 38))
        return notes


def note_events(channel, notes):
    events = []
    for start, end, key in notes:
        events.append((start, 1, mido.Message('note_on', channel=channel, note=key, velocity=80)))
        events.append((end, 0, mido.Message('note_off', channel=channel, note=key)))
    return events


def part_track(name, channel, program, notes):
    """A track of one part; name None for none, bytes for a name in a given encoding."""
    t = mido.MidiTrack()
    if name is not None:
        t.append(mido.MetaMessage('track_name', name=name.decode('latin-1') if isinstance(name, bytes) else name))
    if program is not None:
        t.append(mido.Message('program_change', channel=channel, program=program))
    add_events(t, note_events(channel, notes))
    return t


def one_track(out, first, parts):
    """Format 0: the events first, then the parts as (channel, program or None, notes)."""
    events = []
    for channel, program, notes in parts:
        if program is not None:
            events.append((0, 0, mido.Message('program_change', channel=channel, program=program)))
        events += note_events(channel, notes)
    t = mido.MidiTrack(first)
    add_events(t, events)
    save(mido.MidiFile(type=0, ticks_per_beat=Q, tracks=[t]), out)


def tempo_track(title='Song'):
    return mido.MidiTrack([mido.MetaMessage('track_name', name=title), mido.MetaMessage('set_tempo', tempo=500000),
                           mido.MetaMessage('end_of_track')])


def save_tracks(out, tracks):
    save(mido.MidiFile(type=1, ticks_per_beat=Q, tracks=tracks), out)


def arrangement_pop(song, out, names=True):
    """The tune sung in verses, a bridge line above it in the bars between, a piano of
    block chords in eighths, a walking bass and drums: the tune has the fewest notes."""
    sung = lambda bar: bar % 8 < 6
    n = (lambda name: name) if names else (lambda name: None)
    save_tracks(out, [tempo_track(),
                      part_track(n('MELODY'), 0, None if not names else 53, song.tune(sung=sung)),
                      part_track(n('BRIDGE'), 1, None, song.tune(centre=1, sung=lambda bar: not sung(bar))),
                      part_track(n('PIANO'), 2, None, song.block_chords(per_bar=8, low=62)),
                      part_track(n('Bass'), 3, None if not names else 33, song.walking_bass()),
                      part_track(n('Drums'), 9, None, song.drums())])


def arrangement_pop_unnamed(song, out):
    arrangement_pop(song, out, names=False)


def arrangement_arpeggio(song, out):
    """Format 0: held arpeggios of a harp and a staccato arpeggio in sixteenths that
    climbs above the tune, a bass, no names."""
    one_track(out, [mido.MetaMessage('set_tempo', tempo=500000)],
              [(0, None, song.tune()), (1, None, song.arpeggio(low=64, per_bar=16)),
               (2, 46, song.arpeggio(low=55, per_bar=8, held=True)), (3, None, song.walking_bass())])


def arrangement_piano(song, out):
    """A piano piece with a track for each hand, unnamed: the right hand plays the tune
    with a few chords under it, the left hand Alberti figures, twice as many notes."""
    right = song.tune()
    right += [(s, e, k - 4) for s, e, k in right[::5]]  # a third under some of its notes
    save_tracks(out, [tempo_track('Sonatina'), part_track(None, 0, None, song.left_hand()),
                      part_track(None, 0, None, sorted(right))])


def arrangement_foreign(song, out):
    """Names in Spanish (Latin-1) and German (UTF-8) decide against the music: the sung
    tune lies low, a countermelody of single notes lies above it."""
    tune = song.tune(centre=-1)
    save_tracks(out, [tempo_track('Canción'),
                      part_track('Begleitstimme', 1, None, song.tune(centre=1)),
                      part_track('Melodía'.encode('latin-1'), 0, None, tune),
                      part_track('Acompañamiento'.encode('utf-8'), 2, None, song.block_chords(per_bar=4, low=55)),
                      part_track('Bajo', 3, None, song.walking_bass())])


def arrangement_karaoke(song, out):
    """A karaoke file: a words track of text events ("@" lines first), the voice unnamed
    below a synth line of single notes that plays through the song, a piano, a bass."""
    tune = song.tune()
    words = [(0, mido.MetaMessage('text', text='@KMIDI KARAOKE FILE')), (0, mido.MetaMessage('text', text='@TSong'))]
    for k, (start, _, _) in enumerate(tune):
        words.append((start, mido.MetaMessage('text', text=('/' if k % 8 == 0 else '') + 'la')))
    words_track = mido.MidiTrack([mido.MetaMessage('track_name', name='Words')])
    add_events(words_track, [(tick, 0, m) for tick, m in words])
    save_tracks(out, [tempo_track(), words_track,
                      part_track(None, 0, None, tune),
                      part_track(None, 1, 81, song.tune(centre=1, staccato=True)),
                      part_track(None, 2, None, song.block_chords(per_bar=4, low=55)),
                      part_track(None, 3, None, song.walking_bass())])


def arrangement_fill(song, out):
    """A fill of single high notes in the first two bars only, then the tune, block
    chords and a bass; the drums have the most notes."""
    fill = [(k * Q // 2, k * Q // 2 + Q // 2 - 10, 84 + MAJOR[k % 7]) for k in range(16)]
    save_tracks(out, [tempo_track(), part_track(None, 4, None, fill),
                      part_track(None, 0, None, [(s + 2 * BAR, e + 2 * BAR, k) for s, e, k in song.tune()]),
                      part_track(None, 2, None, song.block_chords(per_bar=2, low=55)),
                      part_track(None, 3, None, song.walking_bass()), part_track(None, 9, None, song.drums())])


def arrangement_band(song, out):
    """A game band arrangement in one track: a square lead, a second voice a third
    below it in the same rhythm, a triangle bass, noise drums, programs only."""
    lead = song.tune(centre=1)
    second = [(s, e, k - 3 - (k % 2)) for s, e, k in lead]
    one_track(out, [mido.MetaMessage('track_name', name='Stage 1'), mido.MetaMessage('set_tempo', tempo=400000)],
              [(2, 38, song.walking_bass(low=40)), (1, 81, second), (0, 80, lead), (9, None, song.drums())])


def arrangement_riff(song, out):
    """A synth riff of single notes above the tune, the same bar over and over, and a
    tune that rests for a bar in four; block chords, a bass; no names."""
    riff_keys = [k + 12 for k in sorted(triad(song.tonic, 0))] + [degree_key(song.tonic, 7) + 12]
    riff = [(bar * BAR + k * Q // 2, bar * BAR + k * Q // 2 + Q // 2 - 20, riff_keys[(0, 1, 2, 3, 2, 1, 2, 3)[k]])
            for bar in range(song.bars) for k in range(8)]
    save_tracks(out, [tempo_track(), part_track(None, 1, 81, riff),
                      part_track(None, 0, None, song.tune(sung=lambda bar: bar % 4 != 3)),
                      part_track(None, 2, None, song.block_chords(per_bar=2, low=55)),
                      part_track(None, 3, None, song.walking_bass())])


def arrangement_solo(song, out):
    """A band whose sung tune, named Vocal, has a choir's harmony under some notes,
    beside a guitar named Solo that plays a cleaner single line through the whole song."""
    vocal = song.tune()
    vocal += [(s, e, k - 4) for s, e, k in vocal[::2]]
    save_tracks(out, [tempo_track(), part_track('Guitar Solo', 1, 29, song.tune()),
                      part_track('Vocal', 0, 52, sorted(vocal)),
                      part_track('Keys', 2, None, song.block_chords(per_bar=2, low=55)),
                      part_track('Bass', 3, 33, song.walking_bass()), part_track('Drums', 9, None, song.drums())])


ARRANGEMENTS = {'pop': arrangement_pop, 'pop-unnamed': arrangement_pop_unnamed, 'arpeggio': arrangement_arpeggio,
                'piano': arrangement_piano, 'foreign': arrangement_foreign, 'karaoke': arrangement_karaoke,
                'fill': arrangement_fill, 'band': arrangement_band, 'riff': arrangement_riff,
                'solo': arrangement_solo}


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
    elif len(argv) in (5, 6) and argv[1] == 'song':
        ARRANGEMENTS[argv[2]](Song(int(argv[3]), *[int(bars) for bars in argv[5:]]), argv[4])
    elif len(argv) == 5 and argv[1] == 'melody':
        melody(argv[2], argv[3], argv[4])
    elif len(argv) == 3 and argv[1] == 'read':
        read(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
