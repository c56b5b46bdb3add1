#!/usr/bin/env python3
"""Writes cube2latlon-convert's manual page (roff) from its --help text.

    man_page_from_help.py CONVERTER > docs/man/cube2latlon-convert.1

The help text's parts become the page's sections: the usage lines the
synopsis, the first paragraph the description, each option (a term at column 2,
its words from column 21) a tagged paragraph, the layouts table as it is, the
exit statuses tagged by number, the examples as they are. The suite runs this
and compares with the page in docs/man, so the page says what --help says.
"""
import re
import subprocess
import sys

TERM_COLUMN = 21


def roff(text):
    return text.replace("\\", "\\\\").replace("-", "\\-").replace("'", "\\(aq")


def paragraphs(lines):
    blocks, block = [], []
    for line in lines:
        if line.strip():
            block.append(line)
        elif block:
            blocks.append(block)
            block = []
    if block:
        blocks.append(block)
    return blocks


def synopsis(usage):
    commands = []
    for line in usage:
        line = line.replace("Usage:", "", 1).strip()
        if line.startswith("cube2latlon-convert"):
            commands.append(line)
        else:
            commands[-1] += " " + line
    out = [".SH SYNOPSIS"]
    for command in commands:
        name, rest = command.split(" ", 1)
        out += [".PP", ".B " + roff(name), roff(rest)]
    return out


def options(block):
    out = [".SH OPTIONS"]
    for line in block:
        if not line.startswith(" " * TERM_COLUMN):
            head = line[2:]
            term, _, words = head.partition("  ")
            out += [".TP", ".B " + roff(term.strip())]
            out.append(roff(words.strip()))
        else:
            out[-1] = (out[-1] + " " + roff(line.strip())).strip()
    return out


def exit_statuses(block):
    out = [".SH EXIT STATUS"]
    head = []
    while not block[0].startswith("  "):
        head.append(block.pop(0).strip())
    out.append(roff(" ".join(head)))
    for line in block:
        number = re.match(r"  (\d+)\s+(.*)", line)
        if number:
            out += [".TP", ".B " + number.group(1), roff(number.group(2))]
        else:
            out[-1] += " " + roff(line.strip())
    return out


def page(help_text, version):
    lines = help_text.rstrip("\n").split("\n")
    usage_end = next(i for i, line in enumerate(lines)
                     if i > 0 and not line.startswith(" ") and not line.startswith("Usage"))
    blocks = paragraphs(lines[usage_end:])
    out = ['.\\" cube2latlon-convert(1), written by tools/man_page_from_help.py from --help.',
           f'.TH CUBE2LATLON\\-CONVERT 1 "" "cube2latlon {version}" "User Commands"',
           ".SH NAME",
           "cube2latlon\\-convert \\- convert cube maps, equirectangular panoramas and views"]
    out += synopsis(lines[:usage_end])
    out += [".SH DESCRIPTION", roff(" ".join(line.strip() for line in blocks[0]))]
    out += options(blocks[1])
    notes = []
    for block in blocks[2:]:
        if block[0].startswith("Layouts"):
            out += [".SH LAYOUTS", roff(" ".join(line.strip() for line in block[:2])), ".PP",
                    ".nf"] + [roff(line) for line in block[2:]] + [".fi"]
        elif block[0].startswith("Exit status"):
            out += exit_statuses(list(block))
        elif block[0].startswith("Examples"):
            out += [".SH EXAMPLES", ".nf"] + [roff(line[2:]) for line in block[1:]] + [".fi"]
        else:
            notes += [".PP", roff(" ".join(line.strip() for line in block))]
    if notes:
        out += [".SH NOTES"] + notes[1:]
    out += [".SH SEE ALSO", ".BR cube2latlon (1)"]
    return "\n".join(out) + "\n"


def main():
    converter = sys.argv[1]
    help_text = subprocess.run([converter, "--help"], capture_output=True, text=True,
                               check=True).stdout
    version = subprocess.run([converter, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[-1]
    sys.stdout.write(page(help_text, version))


if __name__ == "__main__":
    main()
