#!/usr/bin/env python3
"""What an installed reader follows: each relative link of each Markdown file of a documentation
folder leads to a file there, and each link to a heading (#..., within the page or to another
page) to one that the page has, by GitHub's anchors; a link's title is no reason to skip it. A
compressed file (README.md.gz, as a Debian package installs it) is read uncompressed. With
--man-page, the manual page's SEE ALSO names the folder that holds the README.

Usage: links.py DIR [LEFT-OUT...]
         checks DIR, such as a package's unpacked /usr/share/doc/mlqsim; each LEFT-OUT, a page
         relative to DIR, is left out on purpose: a link to it is not followed, and it must not
         be there
       links.py --install BUILD PREFIX DOCDIR [--man-page PAGE CONFIGURED-PREFIX]
         installs BUILD under PREFIX, as cmake --install --prefix does, and checks PREFIX/DOCDIR;
         PAGE is the installed page's path under PREFIX
"""
import gzip, os, re, shutil, subprocess, sys


def read(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as file:
        return file.read()


def anchors(text):
    made, fenced = [], False
    for line in text.splitlines():
        if re.match(r"\s*```", line):
            fenced = not fenced
        elif not fenced and (m := re.match(r"#+\s+(.*)", line)):
            slug = re.sub(r"[^a-z0-9 _-]", "", m[1].strip().lower()).replace(" ", "-")
            anchor, seen = slug, 0
            while anchor in made:
                seen += 1
                anchor = f"{slug}-{seen}"
            made.append(anchor)
    return made


def check_links(folder, left_out):
    folder = os.path.abspath(folder)
    pages = {}
    for where, _, files in os.walk(folder):
        for name in files:
            if name.endswith((".md", ".md.gz")):
                path = os.path.join(where, name)
                pages[os.path.relpath(path, folder).removesuffix(".gz")] = read(path)
    if "README.md" not in pages:
        sys.exit(f"links.py: {folder} holds no README.md")
    heads = {name: anchors(text) for name, text in pages.items()}
    broken, followed = [], 0
    for name, text in pages.items():
        here = os.path.dirname(os.path.join(folder, name))
        for target, anchor in re.findall(r"\]\(([^)\s#]*)(?:#([^)\s]*))?(?:\s+\"[^\"]*\")?\)", text):
            if re.match(r"[a-z]+:", target):
                continue  # another site
            linked = os.path.relpath(os.path.join(here, target), folder) if target else name
            if linked in left_out:
                continue
            followed += 1
            if linked in heads and (anchor or not target):
                if anchor not in heads[linked]:
                    broken.append(f"{name}: {target}#{anchor}, a heading it lacks")
            elif not os.path.exists(os.path.join(here, target)):
                broken.append(f"{name}: {target}")
    broken += [f"{page}: left out on purpose, but there" for page in left_out
               if os.path.exists(os.path.join(folder, page))]
    if not followed:
        broken.append(f"no relative link found in {folder}")
    return broken


def see_also(prefix, page, configured):
    """The folder that the page's SEE ALSO names on the line after the line "in"."""
    text = read(os.path.join(prefix, page))
    if re.search(r"(^|\n)[ \t]*\n", text):
        return [f"{page} has an empty line, which breaks its text there"]
    section = text.split("\n.SH SEE ALSO\n", 1)[-1].split("\n.SH ", 1)[0]
    named = re.search(r"\nin\n\.I (.*)", "\n" + section)
    if not named:
        return [f"{page} names no README in its SEE ALSO"]
    path = named[1]
    if configured and path.startswith(configured + "/"):
        path = path[len(configured) + 1:]
    if not os.path.exists(os.path.join(prefix, path, "README.md")):
        return [f"{page} names {named[1]} for the README, but the install under {prefix} puts none there"]
    return []


if sys.argv[1:2] == ["--install"]:
    build, prefix, docdir = sys.argv[2:5]
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    faults = check_links(os.path.join(prefix, docdir), [])
    if sys.argv[5:6] == ["--man-page"]:
        faults += see_also(prefix, sys.argv[6], sys.argv[7])
else:
    faults = check_links(sys.argv[1], sys.argv[2:])
for fault in faults:
    print(f"links.py: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
