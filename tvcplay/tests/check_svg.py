"""Parses a piano roll as XML and prints how many <rect> elements it holds.

Fails when the file is not well-formed, is not SVG, or holds a rect that is not a note
bar of positive size.
"""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
if root.tag != SVG + "svg":
    sys.exit("the root element is " + root.tag)
rects = list(root.iter(SVG + "rect"))
for rect in rects:
    if rect.get("class") != "note" or float(rect.get("width")) <= 0 or float(rect.get("height")) <= 0:
        sys.exit("not a note bar: " + str(rect.attrib))
times = [t.text for t in root.iter(SVG + "text") if t.get("class") == "time"]
if len(times) < 2 or times[0] != "0 s":
    sys.exit("no time axis: " + str(times))
print(len(rects))
