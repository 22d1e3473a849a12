#!/usr/bin/env python3
"""mlqlab's CSV read back by Python's csv module, as a spreadsheet reads it: every record ends
in CR LF, there is one header row, every record has its fields, numbers read as numbers, and
each record says what the same row of the Markdown says.

Usage: lab_csv.py MLQLAB
"""

import csv
import io
import subprocess
import sys

SCENARIOS = [
    [],
    ["--capacity=1", "--levels=1", "--ticks=40", "--serve-every=3",
     "--jobs=0,7,4:1,2,1,3,-5"],
    ["--capacity=2", "--levels=5", "--ticks=60", "--jobs=1:5,1:2,2:4,1,3,4:1,0"],
    ["--capacity=2", "--levels=5", "--ticks=60", "--jobs=1:5,1:2,2:4,1,3,4:1,0", "--rule=oldest"],
]

TABLE_HEADER = ["tick", "job", "kind", "class", "level", "offer", "served", "served class",
                "served level", "last class", "last level", "queued after the tick", "reason"]

problems = []


def run(mlqlab, args):
    done = subprocess.run([mlqlab, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode("utf-8")


def markdown_rows(text):
    """The cells of each row after the heading and its rule."""
    return [line[2:-2].split(" | ") for line in text.splitlines()[2:]]


def records(text, what):
    """The CSV's records, after checking that each ends in CR LF."""
    if not text.endswith("\r\n") or "\n" in text.replace("\r\n", ""):
        problems.append(f"{what}: not every record ends in CR LF")
    return list(csv.reader(io.StringIO(text, newline=""), strict=True))


def whole_record(row, count, where):
    """Whether `row` has its `count` fields; a dash where a field should be empty is told."""
    if len(row) != count:
        problems.append(f"{where}: {len(row)} fields")
        return False
    if "—" in row:
        problems.append(f"{where}: a dash where the field should be empty: {row}")
    return True


def whole(field, what):
    try:
        return int(field)
    except ValueError:
        problems.append(f"{what}: {field!r} is not a whole number")
        return None


def check_table(mlqlab, args):
    what = "--table " + " ".join(args)
    rows = records(run(mlqlab, [*args, "--table", "--format=csv"]), what)
    markdown = markdown_rows(run(mlqlab, [*args, "--table"]))
    if not rows or rows[0] != TABLE_HEADER:
        problems.append(f"{what}: header {rows[:1]}")
        return
    if len(rows) - 1 != len(markdown):
        problems.append(f"{what}: {len(rows) - 1} records, {len(markdown)} Markdown rows")
    for number, (row, cells) in enumerate(zip(rows[1:], markdown), start=1):
        where = f"{what}, record {number}"
        if not whole_record(row, len(TABLE_HEADER), where):
            continue
        (tick, job, kind, class_, level, offer, served, served_class, served_level, last_class,
         last_level, queued, reason) = row
        for field in (tick, job, last_class, last_level):
            whole(field, where)
        # A kind with no route has no class and level: both fields are empty, never 0.
        if (class_ == "") != (level == "") or class_ == "0":
            problems.append(f"{where}: class {class_!r} and level {level!r}")
        offered = f"job {job}, " + (f"kind {whole(kind, where)}" if kind else "put straight")
        # The served job's class and level are those of its own record, and empty when none
        # was served.
        if served in ("", "none"):
            if served_class or served_level:
                problems.append(f"{where}: served class and level {served_class!r} "
                                f"{served_level!r} with nothing served")
        else:
            own = rows[whole(served, where) + 1]
            if [served_class, served_level] != own[3:5]:
                problems.append(f"{where}: served from ({served_class}, {served_level}), "
                                f"its own record says ({own[3]}, {own[4]})")
            served = f"job {whole(served, where)}"
        made = [tick, offered, f"({class_}, {level})" if class_ else "—", offer, served or "—",
                f"({last_class}, {last_level})", queued or "—", reason]
        if made != cells:
            problems.append(f"{where}: {row} says {made}, the Markdown {cells}")


def check_figures(mlqlab, args):
    what = "--figures " + " ".join(args)
    rows = records(run(mlqlab, [*args, "--figures", "--format=csv"]), what)
    markdown = run(mlqlab, [*args, "--figures"]).splitlines()
    header = markdown[0][2:-2].split(" | ")
    if not rows or rows[0] != header:
        problems.append(f"{what}: header {rows[:1]}, the Markdown's {header}")
        return
    for number, (row, cells) in enumerate(zip(rows[1:], markdown_rows("\n".join(markdown))),
                                          start=1):
        where = f"{what}, record {number}"
        if not whole_record(row, len(header), where):
            continue
        for index, field in enumerate(row[1:], start=1):
            if field == "":
                continue
            try:
                float(field) if index == 6 else int(field)
            except ValueError:
                problems.append(f"{where}: {header[index]} {field!r} is no number")
        if [field or "—" for field in row] != cells:
            problems.append(f"{where}: {row}, the Markdown {cells}")
    if len(rows) - 1 != len(markdown) - 2:
        problems.append(f"{what}: {len(rows) - 1} records, {len(markdown) - 2} Markdown rows")


def main():
    mlqlab = sys.argv[1]
    for args in SCENARIOS:
        check_table(mlqlab, args)
        check_figures(mlqlab, args)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
