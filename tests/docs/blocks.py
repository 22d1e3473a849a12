#!/usr/bin/env python3
"""Runs the commands that the documents show and holds what they show of each output to what
the built programs write now, as a doctest or a cram test does. A console block (```console in
Markdown, in a manual page an .EX/.EE example whose first line is a "$ " command) holds
commands, each "$ " line, and their output, the lines to the next command or the block's end.
Markdown between "<!-- begin: mlqlab WORDS -->" and "<!-- end -->" is written whole by mlqlab
with --WORD for each word; with "report-words", the report's words and what they mean.

A command is mlqsim or mlqlab, by name or by a path that ends in it, with its arguments, then
"</dev/null" or nothing, then any of "| head -n N", "| tail -n N" and "| tail -n +N". It runs
without a shell, from a folder of its own, in a fixed environment, and must exit 0 with nothing
on standard error. Refused, so that no shown output escapes the check: a command of another
form, a block of another fence that begins with "$ ", a block right after a console block,
where its output would stand apart from its command, and a block of another fence that holds a
heading of mlqlab's tables or figures, in any format, or a line of mlqsim's report, which only
a console block may show.

Usage: blocks.py --check|--update ROOT MLQLAB MLQSIM FILE...   (each FILE under ROOT; one not
ending in .md is a manual page). Exit 1: a block differs; 2: a block cannot be checked.
"""
import os, re, subprocess, sys, tempfile

ESCAPES = {"\\-": "-", "\\e": "\\", "\\(aq": "'", "\\(em": "\u2014", "\\&": ""}


class BadBlock(Exception):
    pass


def from_roff(line):
    def unescaped(match):
        if match[0] not in ESCAPES:
            raise BadBlock(f"an escape that the check does not read: {line}")
        return ESCAPES[match[0]]
    return re.sub(r"\\(\(..|.)", unescaped, line)


def to_roff(text):
    line = "".join({"-": "\\-", "\\": "\\e", "'": "\\(aq", "\u2014": "\\(em"}.get(c, c) for c in text)
    return "\\&" + line if text[:1] in ("", ".", "'") else line


def output_of(command, programs):
    words = command.split()
    filters = []
    while len(words) >= 4 and words[-4] == "|" and words[-3] in ("head", "tail") and words[-2] == "-n":
        if not re.fullmatch(r"\+?[0-9]+", words[-1]) or (words[-3] == "head" and words[-1][0] == "+"):
            raise BadBlock(f"a count that is not one: {words[-1]}")
        filters.insert(0, (words[-3], words[-1]))
        del words[-4:]
    if words[-1:] == ["</dev/null"]:
        words.pop()
    name = words[0] if words else ""
    if re.fullmatch(r"(.*/)?mlqlab", name) or (re.fullmatch(r"(.*/)?mlqsim", name) and len(words) == 1):
        words[0] = os.path.abspath(programs[os.path.basename(name)])
    else:
        raise BadBlock(f"not a command of mlqsim or mlqlab: {command}")
    if any(re.search(r"[|<>&;$`'\"\\*?()]", word) for word in words):
        raise BadBlock(f"a shell word that is not run as shown: {command}")
    with tempfile.TemporaryDirectory(prefix="mlq-doc-blocks.") as folder:
        run = subprocess.run(words, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                             env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, check=False)
    if run.returncode != 0 or run.stderr:
        raise BadBlock(f"{command} did not exit 0 in silence: {run.stderr.decode(errors='replace')}")
    lines = run.stdout.decode().splitlines()
    for kind, count in filters:
        n = int(count)
        if kind == "head":
            lines = lines[:n]
        else:
            lines = lines[max(n - 1, 0):] if count[0] == "+" else lines[len(lines) - min(n, len(lines)):]
    return lines


def report_words(programs):
    """The report's words, each found by its part in the report of one small scenario, never by
    its spelling: tick 0 offers a kind with no route and finds nothing to serve, tick 1 offers a
    job of class 3 at level 2, and tick 2 serves it."""
    report = output_of("mlqlab --ticks=3 --jobs=9,2", programs)
    lines = {m.group(1): line for line in report if (m := re.search(r" --> ID (\d+),", line))}
    if not {"0", "1", "2"} <= lines.keys():
        raise BadBlock("the report shows no offer of IDs 0, 1 and 2")
    offered = re.fullmatch(r"\s*(\S+) --> ID 1, (.+) 2, (.+) 3\s*", lines["1"])
    refused = re.fullmatch(r"\s*\S+ --> ID 0, .* --> (.+?)  +(.+?)\s*", lines["0"])
    served = re.fullmatch(r"\s*\S+ --> ID 2, .*?  +(\S+) --> ID \d+, .*", lines["2"])
    if not (offered and refused and served):
        raise BadBlock("the report no longer shows its words where it did")
    glosses = [(offered[1], "input: a job offered"), (served[1], "output: a job served"),
               (offered[2], "priority: the job's level"), (offered[3], "class: the job's class"),
               (refused[1], "the queue is full: the job is refused"),
               (refused[2], "the queue is empty: nothing to serve")]
    return ["| the report says | it means |", "|---|---|"] + [f"| {w} | {m} |" for w, m in glosses]


def squeezed(line):
    return " ".join(line.split())


def program_lines(programs, known={}):
    """The lines that only a console block may show: each heading line of mlqlab's table and
    figures, in each format, and each line of mlqsim's report, their spaces aside."""
    if not known:
        for output in ("--table", "--figures"):
            for form in ("markdown", "text", "csv"):
                lines = output_of(f"mlqlab {output} --format={form}", programs)
                heading = lines[:2 if (output, form) == ("--figures", "text") else 1]
                known.update((squeezed(line), "mlqlab's headings") for line in heading)
        report = output_of("mlqsim", programs)
        known.update((squeezed(line), "mlqsim's report") for line in report if line.strip())
    return known


def remade(name, lines, programs, differences):
    roff = not name.endswith(".md")
    shown = from_roff if roff else (lambda line: line)
    out = []

    def end_of(at, ends):
        for end in range(at + 1, len(lines)):
            if ends(lines[end]):
                return end
        raise BadBlock("a block that never ends")

    def compare(what, now, want, line):
        if now != want:
            differences.append(f"{name}:{line + 1}: {what}\n  shows:\n" + "".join(l + "\n" for l in now)
                               + "  but the program writes:\n" + "".join(l + "\n" for l in want))

    def remake(at, after_console):
        """The block or line at `at` remade into out; returns its last line and whether it was a
        console block."""
        line = lines[at]
        fence = not roff and line.startswith("```")
        opens = (fence or (roff and line == ".EX")) and at + 1 < len(lines) and shown(lines[at + 1]).startswith("$ ")
        if fence and after_console:
            raise BadBlock("a block right after a console block: its output belongs in it")
        if not roff and (m := re.fullmatch(r"<!-- begin: (.+) -->", line)):
            end = end_of(at, lambda l: l == "<!-- end -->")
            command = " --".join(m[1].split())
            want = report_words(programs) if m[1] == "report-words" else output_of(command, programs)
            compare(m[1], lines[at + 1:end], want, at)
            out.extend([line] + want + [lines[end]])
        elif opens:
            if fence and line != "```console":
                raise BadBlock("a shown command in a block not fenced ```console")
            end = end_of(at, (lambda l: l.startswith("```")) if fence else (lambda l: l == ".EE"))
            out.append(line)
            starts = [i for i in range(at + 1, end) if shown(lines[i]).startswith("$ ")] + [end]
            for start, stop in zip(starts, starts[1:]):
                command = shown(lines[start])[2:]
                want = output_of(command, programs)
                compare("$ " + command, [shown(l) for l in lines[start + 1:stop]], want, start)
                out.extend([lines[start]] + [to_roff(l) if roff else l for l in want])
            out.append(lines[end])
        elif fence:
            # Any other block is shown as it stands, to a fence of as many backticks or more.
            ticks = len(line) - len(line.lstrip("`"))
            end = end_of(at, lambda l: len(l) >= ticks and set(l) == {"`"})
            for inside in lines[at + 1:end]:
                if (whose := program_lines(programs).get(squeezed(inside))):
                    raise BadBlock(f"a line of {whose} in a block not fenced ```console, where no "
                                   "command's output is checked")
            out.extend(lines[at:end + 1])
        else:
            out.append(line)
            end = at
        return end, opens

    at, after_console = 0, False
    while at < len(lines):
        try:
            end, console = remake(at, after_console)
        except BadBlock as error:
            raise BadBlock(f"{name}:{at + 1}: {error}") from None
        after_console = console or (after_console and not lines[at].strip())
        at = end + 1
    return out


def main(mode, root, mlqlab, mlqsim, *files):
    programs, status = {"mlqlab": mlqlab, "mlqsim": mlqsim}, 0
    for name in files:
        path = os.path.join(root, name)
        with open(path, encoding="utf-8") as file:
            text = file.read()
        differences = []
        try:
            made = "".join(line + "\n" for line in remade(name, text.splitlines(), programs, differences))
        except BadBlock as error:
            print(f"blocks.py: {error}", file=sys.stderr)
            return 2
        if made == text:
            continue
        if mode == "--check":
            print("".join(differences) + f"{name} shows other output than the programs write now: "
                  "cmake --build BUILD --target docs-update rewrites its blocks")
            status = 1
        else:
            with open(path + ".update", "w", encoding="utf-8") as file:
                file.write(made)
            os.replace(path + ".update", path)
            print(f"updated {name}")
    return status


if __name__ == "__main__":
    if len(sys.argv) < 6 or sys.argv[1] not in ("--check", "--update"):
        sys.exit("usage: blocks.py --check|--update ROOT MLQLAB MLQSIM FILE...")
    sys.exit(main(*sys.argv[1:]))
