#!/usr/bin/env python3
"""Converts a corpus of pictures with the Linux and the Windows builds and
requires the same results: the same exit status, the same error lines, the
same raw bytes, and the same text once the Windows build's CR LF line ends
are read as LF (every line of its text output must end with CR LF).

compare.py LINUX_BITLOOM WINDOWS_BITLOOM_EXE WORK_DIR PICTURE_OR_FOLDER...
The Windows program runs through $BITLOOM_WINE_RUN (default: the wine runner
beside the build script, with the prefix WORK_DIR/../wineprefix).
"""
import concurrent.futures
import os
import shlex
import subprocess
import sys
from pathlib import Path

# (switches, text output?) for every picture; -ostd sets compare standard output.
SWITCH_SETS = [
    ([], False),
    (["-otxt"], True),
    (["-mask=mb"], False),
    (["-mask=bm", "-otxt", "-ohex"], True),
    (["-mask=mmbb", "-rtl"], False),
    (["-mask=bbmm", "-zz", "-otxt"], True),
    (["-mask=m", "-usd", "-otxt", "-ohex=0x", "-odb=defb"], True),
    (["-mask=b", "-otxt", "-odb="], True),
    (["-pos=-3,2", "-size=20,9", "-mask=mb"], False),
    (["-pos=4,1", "-mask=bm", "-otxt"], True),
    (["-size=9,3", "-mask=mmbb", "-zz", "-usd"], False),
    (["-ostd", "-obin", "-mask=bm"], False),
    (["-ostd", "-mask=mb", "-usd", "-zz"], False),
    (["-ostd", "-otxt", "-mask=mb", "-rtl", "-usd", "-zz"], True),
    (["-imask", "-iimg", "-mc=f80", "-mask=mb", "-otxt"], True),
]


def from_crlf(data):
    """Text written on Windows, read with LF line ends; None if a line ends in a bare LF."""
    if data.count(b"\n") != data.count(b"\r\n"):
        return None
    return data.replace(b"\r\n", b"\n")


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def convert(command, cwd, picture, index, switches):
    output = f"{picture.stem}.{index}.out"
    args = list(switches) + [os.path.relpath(picture, cwd)]
    if "-ostd" not in switches:
        args.append(output)
    status, out, err = run(command + args, cwd)
    if "-ostd" not in switches:
        path = Path(cwd) / output
        out = path.read_bytes() if path.exists() else None
    return status, out, err


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    linux, windows, work = sys.argv[1], sys.argv[2], Path(sys.argv[3]).resolve()
    pictures = []
    for item in sys.argv[4:]:
        path = Path(item).resolve()
        pictures += sorted(path.glob("*.png")) if path.is_dir() else [path]
    if not pictures:
        sys.exit("compare.py: no pictures to convert")
    runner = os.environ.get("BITLOOM_WINE_RUN")
    if runner:
        wine = shlex.split(runner)
    else:
        wine = [str(Path(__file__).resolve().parents[2] / "tools/windows/wine-run.sh"), str(work.parent / "wineprefix")]
    sides = {"linux": [str(Path(linux).resolve())], "windows": wine + [str(Path(windows).resolve())]}
    for side in sides:
        (work / side).mkdir(parents=True, exist_ok=True)

    jobs = [(p, i) for p in pictures for i in range(len(SWITCH_SETS))]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("JOBS", "4"))) as pool:
        futures = {
            pool.submit(convert, command, work / side, p, i, SWITCH_SETS[i][0]): (side, p, i)
            for side, command in sides.items()
            for p, i in jobs
        }
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()

    failures, raw_with_lf, stdout_raw_with_lf, text_lines, failed_runs = [], 0, 0, 0, 0
    for p, i in jobs:
        switches, text = SWITCH_SETS[i]
        l_status, l_out, l_err = results[("linux", p, i)]
        w_status, w_out, w_err = results[("windows", p, i)]
        what = f"{p.name} {' '.join(switches)}"
        w_err_text = from_crlf(w_err)
        if w_err_text is None:
            failures.append(f"{what}: standard error has a line without CR LF: {w_err!r}")
        elif (l_status, l_err) != (w_status, w_err_text):
            failures.append(f"{what}: linux {l_status} {l_err!r}, windows {w_status} {w_err!r}")
            continue
        if l_status != 0:
            failed_runs += 1
            if w_out not in (None, b""):
                failures.append(f"{what}: the failed Windows run left output")
            continue
        if text:
            w_text = from_crlf(w_out or b"")
            if w_text is None:
                failures.append(f"{what}: a text line without CR LF")
            elif w_text != l_out:
                failures.append(f"{what}: text differs")
            text_lines += l_out.count(b"\n")
        else:
            if w_out != l_out:
                failures.append(f"{what}: raw bytes differ ({len(l_out)} against {len(w_out or b'')})")
            if b"\n" in l_out:
                raw_with_lf += 1
                stdout_raw_with_lf += "-ostd" in switches

    print(f"compare: {len(pictures)} pictures x {len(SWITCH_SETS)} switch sets = {len(jobs)} conversions per build; "
          f"{failed_runs} refused alike, {text_lines} text lines, {raw_with_lf} raw outputs holding 0x0A bytes "
          f"({stdout_raw_with_lf} of them through standard output)")
    if stdout_raw_with_lf == 0:
        failures.append("no raw output through standard output held a 0x0A byte: the corpus does not test text mode")
    for f in failures[:40]:
        print("  " + f)
    if failures:
        sys.exit(f"compare: {len(failures)} differences")
    print("compare: the builds agree")


if __name__ == "__main__":
    main()
