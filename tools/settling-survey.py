#!/usr/bin/env python3
"""Runs random plausible coils to their stop and compares two stop rules.

    tools/settling-survey.py [--seed N] [--coils N] [--jobs N] [--cores-per-job N]
                             [--standard PATH] [--classic PATH] [--signed-rule-standard PATH]
                             [--signed-rule-classic PATH] [--timeout SECONDS] [--csv FILE]

Every coil is drawn from the seed alone (the same seed gives the same coils):
inches, a room of 60 to 240 high, a flat or rising primary, with or without
a strike rail, bare or with a toroid or a sphere, one or two terminals, and
for the standard edition an array size from 100 to 400.  A coil the program
refuses (it does not fit its grid) is drawn again.  Each coil runs in both
editions, in a fresh directory, pinned to its own cores (--cores-per-job,
taken in turn from the cores this process may use), niced.

The programs end a run when the change's size is below 0.0001 %.  The
signed rule they replaced ended it after the first pass but the first whose
signed change was below 0.0001 %: any fall.  Up to that pass the two rules
run the same passes: a run under the signed rule had no negative change
before its stop (the first pass aside, which neither rule looks at), so
|Erp| <= 1 and Erp <= 1 made the same correction decisions, and the pass
itself is the same.  So the signed rule's stop is read off the records of
the run under the size rule: the first pass from the second on whose printed
change is below 0.0001.  A printed change that rounds to the threshold
itself ("0.000100", classic "1E-04") cannot be told apart and is counted as
ambiguous.  With --signed-rule-standard/--signed-rule-classic (programs
built with the signed rule) each run is also made under that rule and its
records are compared with the first records of the run under the size rule:
that checks the claim instead of relying on it.

For every coil and edition it writes one CSV row (--csv, default standard
output): the coil's answers, the passes and final capacitance and frequency
under each rule, their difference, and the change the signed rule stopped
on.  A summary goes to standard error: how many runs stopped on a fall, how
far from the settled figure, the largest number of passes, and any run that
did not end within --timeout.
"""

import argparse
import concurrent.futures
import csv
import os
import queue
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

STANDARD_RECORD = re.compile(r"^\s*(\d+)\s+C=(\S+)\s+Err%=(\S+)\s+F=(\S+)\s*$")
CLASSIC_RECORD = re.compile(r"^\s*(\d+)\s+C=\s*(\S+)\s+(\S+)\s+F =\s*(\S+)\s*$")
# Printed changes that round to the threshold: the true value may lie on
# either side of it.
AMBIGUOUS = {"standard": {"0.000100"}, "classic": {"1E-04"}}


def draw_coil(rng):
    """A plausible coil in inches, answers in the dialogue's order."""
    ceil = rng.uniform(60, 240)
    wall = rng.uniform(0.5 * ceil, 1.1 * ceil)
    sec_d = rng.uniform(0.03, 0.09) * ceil
    sec_l = sec_d * rng.uniform(2.0, 6.0)
    sec_b = rng.uniform(0.1, 0.3) * ceil
    pri_h = sec_b + rng.choice([0.0, 0.0, rng.uniform(-2, 2)])
    pri_h = max(pri_h, 0.5)
    pri_d0 = sec_d + rng.uniform(1, 6)
    pri_d = pri_d0 + rng.uniform(6, 1.5 * sec_d + 12)
    rising = rng.random() < 0.5
    pri_h1 = pri_h + (rng.uniform(0.1, 0.6) * (pri_d - pri_d0) / 2 if rising else 0.0)
    if rng.random() < 0.5:
        stri_d = pri_d + rng.uniform(2, 16)
        stri_h = pri_h1 + rng.uniform(0, 4)
    else:
        stri_d = stri_h = 0.0
    sec_ind = rng.uniform(10, 90)
    kind = rng.choice(["bare", "toroid", "sphere"])
    coil = dict(ceil=ceil, wall=wall, pri_h=pri_h, pri_d0=pri_d0, pri_d=pri_d, pri_h1=pri_h1,
                stri_h=stri_h, stri_d=stri_d, sec_b=sec_b, sec_d=sec_d, sec_l=sec_l, sec_ind=sec_ind,
                kind=kind, terminals=0)
    top = sec_b + sec_l
    terms = []
    if kind != "bare":
        count = rng.choice([1, 1, 2])
        coil["terminals"] = count
        h = top
        for n in range(count):
            if kind == "toroid":
                cord = rng.uniform(0.5, 1.2) * sec_d * (0.7 if n else 1.0)
                cc = cord + rng.uniform(1.5, 4.0) * sec_d
            else:
                cord = rng.uniform(1.5, 5.0) * sec_d * (0.7 if n else 1.0)
                cc = 0.0
            h = h + cord / 2 + rng.uniform(0.5, 4) if n == 0 else h + rng.uniform(0.6, 1.5) * cord
            terms.append((h, cord, cc))
    coil["terms"] = terms
    return coil


def fmt(v):
    return f"{v:.3f}".rstrip("0").rstrip(".") if v else "0"


def answers(coil):
    """The coil's answers from the units on, up to the top voltage."""
    a = ["3", "1" if coil["kind"] == "bare" else "2"]
    a += [fmt(coil[k]) for k in ("ceil", "wall", "pri_h", "pri_d0", "pri_d", "pri_h1", "stri_h", "stri_d",
                                 "sec_b", "sec_d", "sec_l", "sec_ind")]
    if coil["kind"] != "bare":
        terms = coil["terms"] + [(0.0, 0.0, 0.0)] * (2 - len(coil["terms"]))
        for h, cord, cc in terms:
            a += [fmt(h), fmt(cord), fmt(cc)]
    a.append("1")
    return a


def records(text, edition):
    pattern = STANDARD_RECORD if edition == "standard" else CLASSIC_RECORD
    out = []
    for line in text.replace("\r", "").split("\n"):
        m = pattern.match(line)
        if m:
            out.append(dict(line=line, count=int(m.group(1)), c=float(m.group(2)), erp_text=m.group(3),
                            erp=float(m.group(3)), f=float(m.group(4))))
    return out


class Cores:
    """Hands each worker thread its own set of cores."""

    def __init__(self, jobs, per_job):
        mine = sorted(os.sched_getaffinity(0))
        self.slots = queue.Queue()
        for j in range(jobs):
            self.slots.put([mine[(j * per_job + k) % len(mine)] for k in range(per_job)])
        self.local = threading.local()

    def get(self):
        if not hasattr(self.local, "cores"):
            self.local.cores = self.slots.get()
        return self.local.cores


def run(binary, stdin, cores, timeout):
    """Runs one dialogue in a fresh directory; returns (status, records text, console)."""
    work = tempfile.mkdtemp(prefix="coilfreq-survey-")
    try:
        cmd = ["nice", "-n", "10", "taskset", "-c", ",".join(map(str, cores)), binary]
        try:
            p = subprocess.run(cmd, input=stdin.encode(), cwd=work, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=timeout)
            status = p.returncode
            console = p.stdout.decode(errors="replace")
        except subprocess.TimeoutExpired as e:
            status = "timeout"
            console = (e.stdout or b"").decode(errors="replace")
        report = os.path.join(work, "output.txt")
        text = open(report, encoding="latin-1").read() if os.path.exists(report) else ""
        return status, text, console
    finally:
        shutil.rmtree(work, ignore_errors=True)


REJECTIONS = (" Must ", "Try again", "That is not a number", "Redo from start", "walls are too close",
              "less than one grid cell")


def signed_stop(recs, edition):
    """Index of the pass the signed rule stops on, and whether that is certain."""
    for i in range(1, len(recs)):
        t = recs[i]["erp_text"]
        if t in AMBIGUOUS[edition]:
            return i, False
        if recs[i]["erp"] < 1e-4:
            return i, True
    return None, True


def survey_one(index, args, cores):
    rng = random.Random(f"{args.seed}-{index}")
    rows = []
    for attempt in range(50):
        coil = draw_coil(rng)
        size = rng.randint(100, 400)
        a = answers(coil)
        std_in = " ".join([str(size)] + a + ["1", "x"]) + "\n"
        cls_in = "\n".join(a + ["y", ""]) + "\n"
        status, text, console = run(args.standard, std_in, cores.get(), args.timeout)
        if status not in (0, "timeout") or any(r in console for r in REJECTIONS):
            continue  # refused: drawn again
        rows = [("standard", size, status, text, std_in)]
        if args.classic:
            cstatus, ctext, cconsole = run(args.classic, cls_in, cores.get(), args.timeout)
            if cstatus in (0, "timeout") and not any(r in cconsole for r in REJECTIONS):
                rows.append(("classic", "", cstatus, ctext, cls_in))
        break
    results = []
    for edition, size, status, text, stdin in rows:
        recs = records(text, edition)
        if not recs:
            continue
        stop, certain = signed_stop(recs, edition)
        old = recs[stop] if stop is not None else recs[-1]
        new = recs[-1]
        check = ""
        signed_bin = args.signed_rule_standard if edition == "standard" else args.signed_rule_classic
        if signed_bin:
            sstatus, stext, _ = run(signed_bin, stdin, cores.get(), args.timeout)
            srecs = records(stext, edition)
            same = [r["line"] for r in srecs] == [r["line"] for r in recs[:len(srecs)]]
            check = "same" if same else "DIFFERENT"
            if srecs:
                if not certain:
                    certain = True
                    stop = len(srecs) - 1
                    old = srecs[-1]
        results.append(dict(
            coil=index, edition=edition, size=size, kind=coil["kind"], terminals=coil["terminals"],
            rail="yes" if coil["stri_d"] else "no", primary="rising" if coil["pri_h1"] > coil["pri_h"] else "flat",
            answers=" ".join(a), status=status,
            signed_passes=(stop + 1) if stop is not None else "", signed_c_pf=old["c"], signed_f_hz=old["f"],
            signed_stop_change=old["erp_text"], signed_stop_certain="yes" if certain else "no",
            size_passes=len(recs), size_c_pf=new["c"], size_f_hz=new["f"],
            c_difference_pct=100.0 * (old["c"] - new["c"]) / new["c"] if new["c"] else "",
            f_difference_pct=100.0 * (old["f"] - new["f"]) / new["f"] if new["f"] else "",
            last_change=new["erp_text"], signed_rule_check=check))
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--coils", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--cores-per-job", type=int, default=2)
    ap.add_argument("--standard", default=os.path.join(ROOT, "build", "coilfreq"))
    ap.add_argument("--classic", default=os.path.join(ROOT, "build", "coilfreq-classic"),
                    help="empty to leave the classic edition out")
    ap.add_argument("--signed-rule-standard", default="")
    ap.add_argument("--signed-rule-classic", default="")
    ap.add_argument("--timeout", type=float, default=3600)
    ap.add_argument("--csv", default="-")
    args = ap.parse_args()
    for b in filter(None, [args.standard, args.classic, args.signed_rule_standard, args.signed_rule_classic]):
        if not os.access(b, os.X_OK):
            sys.exit(f"{sys.argv[0]}: no program at {b}")

    cores = Cores(args.jobs, args.cores_per_job)
    out = sys.stdout if args.csv == "-" else open(args.csv, "w", newline="")
    writer = None
    all_rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(survey_one, i, args, cores) for i in range(args.coils)]
        for done, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            for row in fut.result():
                if writer is None:
                    writer = csv.DictWriter(out, fieldnames=list(row))
                    writer.writeheader()
                writer.writerow(row)
                out.flush()
                all_rows.append(row)
            print(f"{done}/{args.coils} coils", file=sys.stderr, flush=True)

    for edition in ("standard", "classic"):
        rows = [r for r in all_rows if r["edition"] == edition]
        if not rows:
            continue
        # A fall of at least the threshold: the runs the size rule carries on.
        falls = [r for r in rows if r["signed_stop_change"].startswith("-") and abs(float(r["signed_stop_change"])) >= 1e-4]
        off = [r for r in rows if isinstance(r["c_difference_pct"], float) and abs(r["c_difference_pct"]) > 1]
        worst = max(rows, key=lambda r: abs(r["c_difference_pct"]) if isinstance(r["c_difference_pct"], float) else 0)
        longest = max(rows, key=lambda r: r["size_passes"])
        unfinished = [r for r in rows if r["status"] != 0]
        print(f"{edition}: {len(rows)} runs; the signed rule stopped {len(falls)} on a fall of at least 0.0001 %, "
              f"{len(off)} more than 1 % from the settled figure (worst {worst['c_difference_pct']:+.3f} % "
              f"on coil {worst['coil']}, {worst['signed_passes']} passes against {worst['size_passes']}); "
              f"largest pass count {longest['size_passes']} (coil {longest['coil']}"
              f"{', size ' + str(longest['size']) if longest['size'] else ''}); "
              f"{sum(1 for r in rows if r['signed_stop_certain'] == 'no')} ambiguous signed stops; "
              f"{len(unfinished)} runs that did not end by themselves; "
              f"checks against the signed-rule program: "
              f"{sum(1 for r in rows if r['signed_rule_check'] == 'same')} same, "
              f"{sum(1 for r in rows if r['signed_rule_check'] == 'DIFFERENT')} different",
              file=sys.stderr)


if __name__ == "__main__":
    main()
