#!/usr/bin/env python3
"""A sheet of the craft table through a real spreadsheet program and back.

vellmora-craft table --csv writes the demo game's sheet; LibreOffice Calc,
headless, turns it into a spreadsheet file (.fods); one cell of that file is
changed as a user would change it; Calc writes it back as CSV with ';'
between cells; import makes a mod file of it, apply writes it, and the game
file must then differ from before in exactly that field's byte.

Usage: spreadsheet_roundtrip.py VELLMORA_CRAFT [SOFFICE]
"""

import copy
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
REPEATED = "{%s}number-columns-repeated" % NS["table"]
VALUE = "{%s}value" % NS["office"]
# Calc's CSV filter options: delimiter, quote, UTF-8 (76), from line 1.
CSV_IN = "CSV:44,34,76,1"
CSV_OUT = "csv:Text - txt - csv (StarCalc):59,34,76,1"
ROW = 3  # the third craft of the sheet
FIELD = "Pitch"


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(map(str, command)), done.stdout, done.stderr))
    return done.stdout


def calc(soffice, work, source, target, filters):
    profile = (work / "profile").as_uri()
    run([soffice, "-env:UserInstallation=" + profile, "--headless", *filters, "--convert-to", target,
         "--outdir", str(work / "out"), str(source)], work)


def expanded_cells(row):
    """The row's cells one per column: a run Calc wrote once with a count is split."""
    cells = []
    for cell in list(row.findall("table:table-cell", NS)):
        count = int(cell.get(REPEATED, "1"))
        if count == 1:
            cells.append(cell)
            continue
        at = list(row).index(cell)
        row.remove(cell)
        del cell.attrib[REPEATED]
        for i in range(count):
            copied = copy.deepcopy(cell)
            row.insert(at + i, copied)
            cells.append(copied)
    return cells


def text_of(cell):
    return "".join(cell.itertext()).strip()


def change_cell(fods, field, row_number):
    tree = ET.parse(fods)
    for prefix, uri in NS.items():
        ET.register_namespace(prefix, uri)
    rows = tree.getroot().findall(".//table:table-row", NS)
    header = [text_of(cell) for cell in expanded_cells(rows[0])]
    cells = expanded_cells(rows[row_number])
    cell = cells[header.index(field)]
    old = int(text_of(cell))
    new = (old + 7) % 256
    cell.set(VALUE, str(new))
    for paragraph in cell.findall("text:p", NS):
        paragraph.text = str(new)
    tree.write(fods, xml_declaration=True, encoding="UTF-8")
    return int(text_of(cells[header.index("position")])), old, new


def main():
    tool = pathlib.Path(sys.argv[1]).resolve()
    soffice = sys.argv[2] if len(sys.argv) > 2 else shutil.which("soffice")
    if soffice is None:
        sys.exit("LibreOffice (soffice) is not installed: the test packages bring libreoffice-calc-nogui")
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        game = work / "game"
        run([tool, "make-demo", game], work)
        run([tool, "--dir", game, "table", "--csv", "-o", work / "table.csv"], work)
        calc(soffice, work, work / "table.csv", "fods", ["--infilter=" + CSV_IN])
        fods = work / "out" / "table.fods"
        position, old, new = change_cell(fods, FIELD, ROW)
        edited = work / "edited.fods"
        fods.rename(edited)
        calc(soffice, work, edited, CSV_OUT, [])
        sheet = work / "out" / "edited.csv"
        header = sheet.read_text(encoding="utf-8").splitlines()[0]
        if header.replace('"', "").split(";")[:3] != ["position", "key", "name"]:
            sys.exit("Calc did not write ';' between cells:\n" + header)
        mod = work / "sheet.json"
        run([tool, "--dir", game, "import", sheet, "-o", mod], work)
        before = (game / "z_vlm__.exe").read_bytes()
        run([tool, "--dir", game, "apply", mod], work)
        after = (game / "z_vlm__.exe").read_bytes()
        listed = run([tool, "--dir", game, "list"], work)
        offset = next(int(line.split()[-1]) for line in listed.splitlines()
                      if line.split() and line.split()[0] == str(position))
        at = offset + 40  # Pitch's place in a craft's block
        differing = [i for i in range(len(before)) if before[i] != after[i]]
        if differing != [at] or before[at] != old or after[at] != new:
            sys.exit("craft %d %s %d -> %d: bytes %s differ (expected only %d)" % (position, FIELD, old, new,
                                                                                  differing[:10], at))
        print("craft %d %s %d -> %d through LibreOffice Calc: exactly that byte changed" % (position, FIELD, old, new))


if __name__ == "__main__":
    main()
