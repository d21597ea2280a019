"""Every test docs/fault-table.md cites in its "Covered by" column exists.

fault_table_citations.py FAULT_TABLE TESTS_FOLDER CTEST BUILD_FOLDER. A
citation is `[FILE: ]SUITE.NAME`, `[FILE: ]PREFIX/SUITE.NAME[/CASE]` or, for
a table of cases, `[FILE: ]TABLE/CASE`; `*` and `…` stand for any text, and
one that begins with "/" or "." continues the one before it. The name must
be one CTest lists for the build (tests this system does not build, such as
Windows-only ones, must at least be defined in a test file), and FILE
(without .cpp) a test file under TESTS_FOLDER that names the suite. Exits 1,
naming each citation that does not hold.
"""

import glob
import os
import re
import subprocess
import sys

table_path, tests_folder, ctest, build = sys.argv[1:5]

listed = subprocess.run([ctest, "--test-dir", build, "-N"], check=True, capture_output=True, text=True).stdout
built = [m.group(1) for m in re.finditer(r"^\s*Test\s+#\d+: (\S+)", listed, re.M)]

sources = {}
for path in glob.glob(os.path.join(tests_folder, "**", "*.cpp"), recursive=True):
    with open(path, encoding="utf-8") as f:
        sources[os.path.splitext(os.path.basename(path))[0]] = f.read()
benchmarks = set(re.findall(r"\bBENCHMARK\((\w+)\)", "\n".join(sources.values())))
# Suite and name of each plain test (TEST, TEST_F, TEST_P), for those this build leaves out.
defined = set(re.findall(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", "\n".join(sources.values())))

NAME = r"[A-Z][\w*…]*"
CITATION = re.compile(r"^(?:(\w+): )?(%s(?:/%s)*(?:\.%s)?(?:/[\w*…]+)?)$" % (NAME, NAME, NAME))


def regex(pattern):
    return "[^ ]*".join(re.escape(part) for part in re.split(r"[*…]", pattern))


def is_built(name):
    # As cited, or with one "/" standing for ".NAME/" or "." of a table's
    # full name; either with a prefix before it or a case after it.
    variants = [name]
    for at in [i for i, c in enumerate(name) if c == "/"]:
        variants += [name[:at] + ".*/" + name[at + 1:], name[:at] + "." + name[at + 1:]]
    forms = [form for v in variants for form in (v, "*/" + v, v + "/*", "*/" + v + "/*", v + ".*")]
    return any(re.fullmatch(regex(form), test) for form in forms for test in built)


def is_defined(name):
    parts = re.split(r"[/.]", name)
    return any(suite in parts and test in parts for suite, test in defined)


def holds(citation):
    file, name = CITATION.match(citation).groups()
    if file == "vellmora_bench" or name.startswith("BM_"):
        return name in benchmarks
    named = [part for part in re.split(r"[/.]", name) if part and not re.search(r"[*…]", part)]
    if file is not None and (file not in sources or not any(re.search(r"\b%s\b" % p, sources[file]) for p in named)):
        return False
    return is_built(name) or is_defined(name)


with open(table_path, encoding="utf-8") as f:
    rows = [line for line in f if line.startswith("|") and not line.startswith(("|---", "| Row"))]

failures = []
checked = 0
for row in rows:
    cells = row.split("|")
    if len(cells) < 4:
        continue
    for citation in re.findall(r"`([^`]*)`", cells[3]):
        if citation.startswith(("/", ".")) or not CITATION.match(citation):
            continue  # continues the one before it, or names a file or a fuzz input
        checked += 1
        if not holds(citation):
            failures.append(citation)

for citation in failures:
    print("docs/fault-table.md cites %s, which no test of this build or test file has" % citation)
print("%d citations checked, %d not found" % (checked, len(failures)))
sys.exit(1 if failures or checked == 0 else 0)
