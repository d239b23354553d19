#!/usr/bin/env python3
"""Runs `coilfreq --converged` on an answers file once for each value of one
answer, each run in a fresh directory, one after another (each run has the
processors to itself), and prints a Markdown table: the corrected solve's C
and F, the multigrid cycles of both solves, the electrostatic C (the charge
counted on the coil's own cells), the ratio of the Gauss sphere's figure to
it, the band of the neighbouring grids (one cell less and one more to the
secondary's radius), the run's wall time and its peak resident memory.

  tools/converged-survey.py [-b build/coilfreq] [-e examples/typical.txt]
                            [--set NAME=VALUE ...] --vary NAME=V1,V2,...

NAME is an answer as coilfreq-study names it (array-size, secondary-length,
secondary-base-height, ...; the ones before the terminal's questions, and the
terminal's for a terminated coil).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

# The answers' places in the file (0-based lines), as the dialogue asks them.
COMMON = [
    "array-size", "units", "coil-type", "ceiling", "walls", "primary-inner-height",
    "primary-inner-diameter", "primary-outer-diameter", "primary-outer-height",
    "strike-rail-height", "strike-rail-diameter", "secondary-base-height",
    "secondary-diameter", "secondary-length", "inductance",
]
TERMINAL = [
    "terminal-height", "terminal-diameter", "toroid-diameter", "second-terminal-height",
    "second-terminal-diameter", "second-toroid-diameter",
]

RECORD = re.compile(r"^\s*(\d+)\s+C=\s*([-\d.]+)\s+Err%=\s*\S+\s+F=\s*([-\d.]+)")
ELECTROSTATIC = re.compile(r"^ Electrostatic C=([-\d.]+) pF\s+F=\s*([-\d.]+) Hz")
RATIO = re.compile(r"^ Gauss sphere C / electrostatic C=([-\d.]+)")
BAND_C = re.compile(r"^ C = ([-\d.]+) pF, between ([-\d.]+) and ([-\d.]+) on neighbouring grids")
SIZES = re.compile(r"^ Neighbouring grids: array sizes? (.*)$")


def place(answers, name):
    if name in COMMON:
        return COMMON.index(name)
    if name in TERMINAL and answers[2].strip() == "2":
        return len(COMMON) + TERMINAL.index(name)
    sys.exit(f"converged-survey: '{name}' is not an answer of this file")


def run(program, answers):
    """One run in a fresh directory: its console text (standard error
    among it), wall time and usage."""
    with tempfile.TemporaryDirectory(prefix="converged-survey-") as where:
        start = time.monotonic()
        child = subprocess.Popen([program, "--converged"], cwd=where, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # The answers, then a line for the final prompt.
        child.stdin.write("\n".join(answers) + "\n\n")
        child.stdin.close()
        out = child.stdout.read()
        # wait4: the peak memory of this child alone.
        _, _, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
    return out, seconds, usage


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-b", "--binary", default="build/coilfreq")
    parser.add_argument("-e", "--answers", default="examples/typical.txt")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--vary", required=True, metavar="NAME=V1,V2,...")
    a = parser.parse_args()
    with open(a.answers) as f:
        answers = f.read().splitlines()
    for item in a.set:
        name, value = item.split("=", 1)
        answers[place(answers, name)] = value
    name, values = a.vary.split("=", 1)
    where = place(answers, name)

    print(f"| {name} | C (pF) | F (Hz) | cycles | electrostatic C (pF) | shell / electrostatic "
          "| between, on neighbouring grids (pF) | band | neighbouring sizes | time | peak memory |")
    print("|" + "---:|" * 11)
    for value in values.split(","):
        answers[where] = value
        out, seconds, usage = run(os.path.abspath(a.binary), answers)
        records, es, ratio, band, sizes = [], None, "", None, ""
        for line in out.splitlines():
            if m := RECORD.match(line):
                records.append(m)
            elif m := ELECTROSTATIC.match(line):
                es = m
            elif m := RATIO.match(line):
                ratio = m.group(1)
            elif m := BAND_C.match(line):
                band = m
            elif m := SIZES.match(line):
                sizes = re.sub(r" \(([\d]+) cells, C=[-\d.]+ pF\)", r" (\1 cells)", m.group(1))
        if len(records) != 2 or es is None or band is None:
            sys.stderr.write(f"converged-survey: {name}={value}: no converged figure\n{out[-2000:]}")
            continue
        lo, hi = float(band.group(2)), float(band.group(3))
        c = float(band.group(1))
        print(f"| {value} | {records[1].group(2)} | {records[1].group(3)} | "
              f"{records[0].group(1)} + {records[1].group(1)} | {es.group(1)} | {ratio or '—'} | "
              f"{lo:.5f} to {hi:.5f} | {100 * (hi - lo) / c:.2f} % | {sizes} | {seconds:.2f} s | "
              f"{usage.ru_maxrss / 1024:.0f} MB |", flush=True)


if __name__ == "__main__":
    main()
