"""Reads tvcsong's picture back as XML and prints what it shows, one element a line:

    heading TEXT / choice TEXT
    row R bar N X            a bar number and where it stands
    row R lane T/C KINDS     a lane, its track and channel, its classes
    row R note T/C X         a note of the song in that lane
    row R tvc KEY X WIDTH    a note the TVC plays
    row R change KIND X      a change of the log, where its mark stands

Fails when the file is not well-formed SVG.
"""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def num(text, less=0.0):
    return "%g" % round(float(text) - less, 1)

root = ET.parse(sys.argv[1]).getroot()
if root.tag != SVG + "svg":
    sys.exit("the root element is " + root.tag)
for text in root.findall(SVG + "text"):
    print(text.get("class"), text.text)
for row in root.findall(SVG + "g"):
    if row.get("class") != "row":
        continue
    r = row.get("data-row")
    for el in row:
        cls = (el.get("class") or "").split()
        if el.tag == SVG + "text" and cls == ["bar"]:
            print("row", r, "bar", el.text, num(el.get("x"), 2))
        elif el.tag == SVG + "g" and "lane" in cls:
            where = el.get("data-track") + "/" + el.get("data-channel")
            print("row", r, "lane", where, " ".join(cls[1:]) or "-")
            for note in el.iter(SVG + "rect"):
                if note.get("class") == "part-note":
                    print("row", r, "note", where, num(note.get("x")))
        elif el.tag == SVG + "rect" and cls == ["tvc-note"]:
            print("row", r, "tvc", el.get("data-key"), num(el.get("x")), num(el.get("width")))
        elif el.tag == SVG + "g" and cls == ["change"]:
            line = el.find(SVG + "line")
            print("row", r, "change", el.get("data-kind"), num(line.get("x1")))
