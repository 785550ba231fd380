#!/usr/bin/python3
"""Writes the fuzz target's seed corpus into fuzz/corpus: melodies in the form midi2tvc
reads, the 0x81 duration forms, files cut short everywhere that matters, and the
track-search cases. Run it again after changing it; the files are kept in git."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def group(note, ticks, gap, velocity=100):
    duration = bytes([0x81, ticks - 128]) if ticks >= 128 else bytes([ticks])
    return bytes([note, velocity]) + duration + bytes([note, 0, gap])


def track_file(track, division=96):
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, division)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def melody(groups, end=True, before=b"\x00"):
    track = before + b"\x90" + b"".join(group(*g) for g in groups)
    return track_file(track + (b"\xff\x2f\x00" if end else b""))


def varied(n):
    return [(31 + k * 7 % 77, k * 13 % 160, 0 if k % 3 == 0 else k * 11 % 128) for k in range(n)]


def seeds():
    yield "three_notes", melody([(60, 24, 0), (62, 144, 5), (64, 48, 12)])
    long = melody(varied(47))
    yield "varied_47", long
    yield "no_end_marker_20", melody(varied(20), end=False)
    yield "no_end_marker_21", melody(varied(21), end=False)
    yield "no_end_marker_full_line", melody([(60, 10, 0)] * 20, end=False)
    yield "no_end_marker_two_full_lines", melody([(72, 40, 5)] * 40, end=False)
    yield "empty_melody", melody([])
    yield "duration_forms", melody([(60, 127, 0), (60, 128, 1), (61, 255, 4), (62, 383, 5), (0x81, 129, 0x81)])
    yield "longest_groups", melody([(107, 383, 255)] * 21)
    yield "notes_outside_table", melody([(n, 10, 5) for n in (0, 30, 31, 107, 108, 255)])
    yield "end_marker_cut_after_ff", melody([(60, 24, 0)], end=False) + b"\xff"
    yield "end_marker_cut_after_2f", melody([(60, 24, 0)], end=False) + b"\xff\x2f"
    yield "cut_in_header", long[:10]
    yield "header_only", long[:22]
    yield "cut_after_note_on", long[:26]
    yield "cut_inside_group", long[:31]
    cut = melody([(60, 200, 3)], end=False)
    yield "cut_after_81", cut[:cut.index(b"\x81") + 1]
    yield "no_note_on", track_file(b"\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00")
    yield "note_on_last_byte", track_file(b"\x00\xff\x51\x03\x07\xa1\x20\x00\x90")
    yield "note_on_in_header", track_file(b"\x00\x90" + group(60, 24, 0) + b"\xff\x2f\x00", division=0x90)
    yield "other_channel_first", track_file(b"\x00\x91\x3c\x64\x18\x3c\x00\x00\x90" + group(62, 24, 0) + b"\xff\x2f\x00")


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(HERE, name + ".mid"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
