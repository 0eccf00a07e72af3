#!/usr/bin/python3
"""Runs Debian's dupeGuru in its picture mode ("Contents" scan) on a folder
without its window, through its own modules, and prints its groups as
quillmere-find --similar-pictures prints them (a line "N pictures", then a
line a picture), so that pictures_score.py scores both alike. The time
taken, from the walk to the groups, goes to stderr.

Usage: dupeguru_pictures.py FOLDER CACHE_FILE [THRESHOLD [scaled]]
THRESHOLD is dupeGuru's filter hardness (default 95, its own default);
"scaled" matches pictures of different dimensions (off by default, as in
dupeGuru). Needs the dupeguru package and QT_QPA_PLATFORM=offscreen."""
import sys
import time
from pathlib import Path

sys.path[:0] = ["/usr/share/dupeguru", "/usr/lib/dupeguru"]

from PyQt5.QtGui import QGuiApplication  # noqa: E402

from core import directories, fs  # noqa: E402
from core.pe import photo  # noqa: E402
from core.pe.scanner import ScannerPE  # noqa: E402
from core.scanner import ScanType  # noqa: E402
from hscommon.jobprogress import job  # noqa: E402
from qt.pe.photo import File  # noqa: E402

folder, cache = sys.argv[1], sys.argv[2]
threshold = int(sys.argv[3]) if len(sys.argv) > 3 else 95
scaled = len(sys.argv) > 4 and sys.argv[4] == "scaled"

app = QGuiApplication(sys.argv[:1])
photo.PLAT_SPECIFIC_PHOTO_CLASS = File
fs.filesdb.connect(cache + ".files")  # its cache of file digests, as its window keeps one
start = time.monotonic()
found = directories.Directories()
found.add_path(Path(folder))
files = list(found.get_files(fileclasses=[File]))
scanner = ScannerPE()
scanner.scan_type = ScanType.FUZZYBLOCK
scanner.min_match_percentage = threshold
scanner.match_scaled = scaled
scanner.cache_path = cache
groups = scanner.get_dupe_groups(files, None, job.nulljob)
took = time.monotonic() - start
for group in groups:
    print(f"{len(group)} pictures")
    for picture in group:
        print(f"  0\t{picture.dimensions[0]}x{picture.dimensions[1]}\t-\t{picture.path}")
print(f"dupeGuru: {len(files)} pictures, {len(groups)} groups in {took:.2f} s", file=sys.stderr)
