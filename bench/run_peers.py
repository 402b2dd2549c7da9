#!/usr/bin/env python3
"""Runs each hot path's benchmark and its peer script interleaved, several rounds, and prints
one table of the medians: hot path | ours | peer | limit | ratio | target | met.

bench/run_peers.sh builds the benchmarks and installs the peers' packages, then calls this.
By hand:  python3 bench/run_peers.py --bench-dir build-release/bench [--rounds 3] [--only load,plot,exports]

Figures: ours and the limits are Google Benchmark's real time per iteration (the mean of one
run) or a named counter; a peer prints lines "<name>: <seconds> s" (the best of its repeats).
A figure that is missing (benchmark not built or renamed, peer failed) shows as n/a and its
row is not judged.

A second table sets the loads beside the streaming peer (bench/peer/streaming_peer.h) timed in
the same process or, for the first load of a process (cold), in processes run back to back:
the ratio ours / peer of each round (CPU time, which a busy machine disturbs less than the
wall clock), with their min and median; `xmllint --stream` on the same file beside them as an
outside figure.
"""
import argparse
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
PEER_DIR = HERE / "peer"
TIMEOUT = 1800
# The peers use Debian's packages: Debian's interpreter, whatever python3 comes first in PATH.
PYTHON = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable

_UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


@dataclass
class Group:
    """One benchmark program (one process per filter) followed by one peer script."""
    key: str
    binary: str
    filters: list
    peer: list = field(default_factory=list)  # script and arguments; "{name}" from capture
    env: dict = field(default_factory=dict)
    peer_env: dict = field(default_factory=dict)
    capture: dict = field(default_factory=dict)  # name -> regex on the program's stdout
    remove_captured: tuple = ()  # captured paths removed after the round


# A figure: a benchmark (regex on its name) with "time" or a counter's name, in a group; or a
# peer line (regex on its name). Alternatives are tried in order.
@dataclass
class Bench:
    group: str
    alternatives: list  # [(name regex, "time" | counter name)]


@dataclass
class Peer:
    group: str
    pattern: str


# Targets: ("faster", k) peer / ours >= k; ("share", k) limit / ours >= k;
# ("within", k) ours / limit <= k.
@dataclass
class Row:
    name: str
    ours: Bench
    peer: object = None
    limit: object = None
    targets: list = field(default_factory=list)
    unit: str = "s"  # "s" or "MB"


GROUPS = [
    Group("load", "bench_loadsave", ["^BM_LoadColumnFile|^BM_ReadFromChars"],
          peer=["loadtxt_peer.py", "{column_file}", "3"], env={"ORVANTA_BENCH_KEEP": "1"},
          capture={"column_file": r"column file: (\S+)"}, remove_captured=("column_file",)),
    Group("resample", "bench_embrel_resample", ["^Resample/|^BM_PlainLinearLoop|^BM_NaturalSplineLoop"],
          peer=["numpy_interp.py"]),
    Group("xml", "bench_xml", ["."], peer=["@xml"]),
    # One process per operation, so that each peak-memory counter is that operation's own.
    Group("project", "bench_project_file",
          ["^BM_SaveProject", "^BM_LoadProjectDocument", "^BM_BareLibxml2Write", "^BM_BareLibxml2Read"]),
    # Colour values are compared per core: BLAS on one thread.
    Group("colour", "bench_colour_values", ["^BM_KernelXyLab"], peer=["numpy_colour.py"],
          peer_env={"OPENBLAS_NUM_THREADS": "1", "OMP_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}),
    Group("plot", "bench_plot_render", ["^BM_Plot500$|^BM_QPainterPolylines500"], peer=["matplotlib_plot.py"]),
    # The loads through the program's document and main frame: one process per case, so that
    # each peak is that load's own.
    Group("program", "bench_program_loads",
          ["^BM_ProgramAsciiWide/0/", "^BM_ProgramAsciiWide/1/", "^BM_ProgramAsciiWide/3/", "^BM_ProgramAsciiWide/6/",
           "^BM_ProgramProject/0/", "^BM_ProgramProject/1/", "^BM_ProgramProject/2/", "^BM_ProgramProject/3/",
           "^BM_ProgramXmlTopLevel", "^BM_ReaderXmlTopLevel", "^BM_ProgramClipRecords"]),
    # The actions after a load through the program, one process per case as well.
    Group("program", "bench_program_actions",
          ["^BM_ActionDelete/0/1000000/", "^BM_ActionDelete/0/200000/", "^BM_ActionDelete/1/1000000/",
           "^BM_ActionDelete/1/200000/", "^BM_ActionFileNew", "^BM_ActionRows/0/", "^BM_ActionRows/1/",
           "^BM_ActionRows/2/", "^BM_ActionRows/3/", "^BM_ActionRows/4/", "^BM_ActionNormalize/0/",
           "^BM_ActionNormalize/1/", "^BM_ActionNormalize/2/", "^BM_ActionNormalize/3/"]),
    # The LED exports beside plain writes of the same bytes, and the random spectra.
    Group("exports", "bench_led_exports",
          ["^BM_RandomSpectra/noise:0|^BM_SourceExport|^BM_SourcePlainWrite/mode:[12]|^BM_PlotExport"
           "|^BM_PlotPlainWrite/mode:[12]"], peer=["led_random_numpy.py"]),
]

ROWS = [
    Row("column text load, 51.5 MB, 101 columns", Bench("load", [("BM_LoadColumnFile", "time")]),
        Peer("load", "numpy.loadtxt"), Bench("load", [("BM_ReadFromChars", "time")]),
        [("faster", 3.0), ("share", 0.7)]),
    Row("column text load, beside pandas", Bench("load", [("BM_LoadColumnFile", "time")]),
        Peer("load", "pandas.read_csv")),
    Row("resample 10,000 x 1,001 -> 401, linear", Bench("resample", [("Resample/linear", "time")]),
        Peer("resample", "numpy.interp"), Bench("resample", [("BM_PlainLinearLoop", "time")]),
        [("faster", 4.5)]),
    Row("resample, cubic (not-a-knot)", Bench("resample", [("Resample/cubic", "time")]),
        Peer("resample", "scipy CubicSpline"), Bench("resample", [("BM_NaturalSplineLoop", "time")]),
        [("faster", 4.0)]),
    Row("XML write 10,000 x 401", Bench("xml", [(r"BM_Xml\w*Write", "time"), ("BM_XmlRoundTrip", "write_s")]),
        Peer("xml", "(?i)write"), Bench("xml", [(r"BM_Bare\w*Write", "time")]), [("within", 1.3)]),
    Row("XML read by the loader, same file", Bench("xml", [("BM_XmlRead/", "time")]),
        Peer("xml", "(?i)read"), Bench("xml", [(r"BM_Bare\w*Read", "time")]), [("within", 0.9)]),
    Row("XML read, whole document walked (no load takes it)", Bench("xml", [("BM_WholeDocumentXmlRead", "time")]),
        Peer("xml", "(?i)read"), Bench("xml", [(r"BM_Bare\w*Read", "time")])),
    Row("project save", Bench("project", [("BM_SaveProject", "s"), ("BM_SaveProject", "time")]), None,
        Bench("project", [("BM_BareLibxml2Write", "s"), ("BM_BareLibxml2Write", "time")]), [("within", 1.5)]),
    Row("project load, beside a bare parse of the same numbers in a simpler layout",
        Bench("project", [("BM_LoadProjectDocument", "s"), ("BM_LoadProjectDocument", "time")]),
        None, Bench("project", [("BM_BareLibxml2Read/", "s"), ("BM_BareLibxml2Read/", "time")]), [("within", 1.0)]),
    # The same against libxml2's document parse of the project file itself, every number converted.
    Row("project load, beside a bare document parse of the same file",
        Bench("project", [("BM_LoadProjectDocument", "s"), ("BM_LoadProjectDocument", "time")]), None,
        Bench("project", [("BM_BareLibxml2ReadProjectFile", "s"), ("BM_BareLibxml2ReadProjectFile", "time")]),
        [("within", 1.0)]),
    # The peak one operation adds to what the process held before it: the process's own peak
    # also holds the set-up (the filled document of the save, the file made for the load).
    Row("project save, peak MB it adds (limit: file MB)", Bench("project", [("BM_SaveProject", "op_peak_MB")]),
        None, Bench("project", [("BM_SaveProject", "file_MB")]), [("within", 1.5)], unit="MB"),
    Row("project load, peak MB it adds (limit: file MB)",
        Bench("project", [("BM_LoadProjectDocument", "op_peak_MB")]), None,
        Bench("project", [("BM_LoadProjectDocument", "file_MB")]), [("within", 2.5)], unit="MB"),
    # The doubles the loaded project holds: its spectra's points and its clipboard arrays.
    Row("project load, peak MB it adds (limit: MB of the doubles it holds)",
        Bench("project", [("BM_LoadProjectDocument", "op_peak_MB")]), None,
        Bench("project", [("BM_LoadProjectDocument", "doubles_MB")]), [("within", 1.5)], unit="MB"),
    Row("project save, process peak MB with set-up", Bench("project", [("BM_SaveProject", "peak_MB")]), None,
        Bench("project", [("BM_SaveProject", "file_MB")]), unit="MB"),
    Row("project load, process peak MB with set-up", Bench("project", [("BM_LoadProjectDocument", "peak_MB")]),
        None, Bench("project", [("BM_LoadProjectDocument", "file_MB")]), unit="MB"),
    Row("colour values XYZ + xy + Lab, 100,000 x 401", Bench("colour", [("BM_KernelXyLab", "time")]),
        Peer("colour", "numpy colour values"), None, [("faster", 4.0)]),
    Row("plot 500 x 401, 1200 x 800", Bench("plot", [("BM_Plot500$", "time")]),
        Peer("plot", "matplotlib Agg"), Bench("plot", [("BM_QPainterPolylines500", "time")]),
        [("within", 1.2), ("faster", 6.0)]),
    Row("random LED spectra, 10 x 100 of a 6-LED array at 1 nm", Bench("exports", [("BM_RandomSpectra", "time")]),
        Peer("exports", "numpy random spectra"), None, [("faster", 3.0)]),
    # Report only: an export of this size is instant for a user either way. Beside it the same
    # bytes written with fwrite and fsync, and written as the exports write (temporary file,
    # fsync, rename over the old file).
    Row("C source export, 401 x 100 LED matrix + 10 targets + 70 interpolators",
        Bench("exports", [("BM_SourceExport", "time")]), None,
        Bench("exports", [("BM_SourcePlainWrite/mode:1", "time")])),
    Row("C source export, beside a replacing write", Bench("exports", [("BM_SourceExport", "time")]), None,
        Bench("exports", [("BM_SourcePlainWrite/mode:2", "time")])),
    Row("plot-script export, 10,000 objects x 7 values", Bench("exports", [("BM_PlotExport", "time")]), None,
        Bench("exports", [("BM_PlotPlainWrite/mode:1", "time")])),
    Row("plot-script export, beside a replacing write", Bench("exports", [("BM_PlotExport", "time")]), None,
        Bench("exports", [("BM_PlotPlainWrite/mode:2", "time")])),
]




def program_row(name, bench, figure):
    """One figure of a case through the program beside its target."""
    if figure == "peak":
        return Row(f"program: {name}, peak MB (limit: budget + 10%)", Bench("program", [(bench, "load_peak_MB")]),
                   None, Bench("program", [(bench, "limit_MB")]), [("within", 1.0)], unit="MB")
    if figure == "stretch":
        return Row(f"program: {name}, longest stretch without events", Bench("program", [(bench, "stretch_s")]),
                   None, Bench("program", [(bench, "stretch_target_s")]), [("within", 1.0)])
    if figure == "abort":
        return Row(f"program: {name}, press of Abbrechen to end", Bench("program", [(bench, "abort_s")]), None,
                   Bench("program", [(bench, "abort_target_s")]), [("within", 1.0)])
    return Row(f"program: {name}, time", Bench("program", [(bench, "time_s")]), None,
               Bench("program", [(bench, "time_limit_s")]), [("within", 1.0)])


def program_rows():
    """The rows of the loads through the program: each figure beside its target."""
    rows = []
    cases = [("wide ASCII 2 x 2,700,000", "BM_ProgramAsciiWide/0/", ("peak", "stretch", "abort")),
             ("wide ASCII, aborted at 1 s", "BM_ProgramAsciiWide/1/", ("stretch", "abort")),
             ("wide ASCII, aborted at 3 s", "BM_ProgramAsciiWide/3/", ("stretch", "abort")),
             ("wide ASCII, aborted at 6 s", "BM_ProgramAsciiWide/6/", ("stretch", "abort")),
             ("project 1,000,000 spectra", "BM_ProgramProject/0/", ("peak", "stretch", "abort")),
             ("small project over 1,000,000", "BM_ProgramProject/1/", ("time", "stretch")),
             ("Datei > Neu over 1,000,000", "BM_ProgramProject/2/", ("time", "stretch")),
             ("project 1 GiB one-point spectra", "BM_ProgramProject/3/", ("peak", "stretch", "abort", "time")),
             ("XML 1,000,000 spectra", "BM_ProgramXmlTopLevel", ("peak", "stretch", "abort")),
             ("clipboard 1,000,000 records", "BM_ProgramClipRecords", ("peak", "stretch", "abort"))]
    for name, bench, figures in cases:
        for figure in figures:
            rows.append(program_row(name, bench, figure))
    actions = [("delete 1,000,000 selected spectra", "BM_ActionDelete/0/1000000/", ("time", "stretch", "peak")),
               ("delete 200,000 selected spectra", "BM_ActionDelete/0/200000/", ("time", "stretch")),
               ("delete 1,000,000 selected clipboard objects", "BM_ActionDelete/1/1000000/", ("time", "stretch")),
               ("delete 200,000 selected clipboard objects", "BM_ActionDelete/1/200000/", ("time", "stretch")),
               ("Datei > Neu over an expanded, selected group of 1,000,000", "BM_ActionFileNew", ("stretch", "peak")),
               ("Shift+click in 1,000,000 rows", "BM_ActionRows/0/", ("stretch",)),
               ("Shift+Up in 1,000,000 selected rows", "BM_ActionRows/1/", ("stretch",)),
               ("right click in 1,000,000 rows", "BM_ActionRows/2/", ("stretch",)),
               ("Home in 1,000,000 rows", "BM_ActionRows/3/", ("stretch",)),
               ("expand a group of 1,000,000", "BM_ActionRows/4/", ("stretch",)),
               ("normalise with 1,000,000 draws", "BM_ActionNormalize/0/", ("peak", "stretch")),
               ("normalise with 20,000 draws of 2,001 points", "BM_ActionNormalize/1/", ("stretch",)),
               ("normalise onto 10,000,000 points", "BM_ActionNormalize/2/", ("stretch",)),
               ("normalise onto 10,000,000 points, aborted at 1 s", "BM_ActionNormalize/3/", ("abort",))]
    for name, bench, figures in actions:
        for figure in figures:
            rows.append(program_row(name, bench, figure))
    rows.append(Row("program: normalise with 20,000 draws of 2,001 points, peak MB it adds",
                    Bench("program", [("BM_ActionNormalize/1/", "load_peak_MB")]), None,
                    Bench("program", [("BM_ActionNormalize/1/", "peak_target_MB")]), [("within", 1.0)], unit="MB"))
    rows.append(Row("program: XML 1,000,000 spectra, beside the reader alone",
                    Bench("program", [("BM_ProgramXmlTopLevel", "time_s")]), None,
                    Bench("program", [("BM_ReaderXmlTopLevel", "time_s")]), [("within", 1.5)]))
    return rows


ROWS += program_rows()

# The script form's one line of 16 MB (refused with its line) and the fitter-settings dialog's
# "Speks:" load of 200,000 spectra with its OK, through the program.
GROUPS.append(Group("program", "bench_program_actions", ["^BM_ActionScriptLine", "^BM_ActionSpeksDialog"]))
ROWS += [program_row("script form, one line of 16 MB", "BM_ActionScriptLine", "stretch"),
         program_row("fitter settings, \"Speks:\" of 200,000 and OK", "BM_ActionSpeksDialog", "stretch"),
         program_row("fitter settings, \"Speks:\" of 200,000 and OK", "BM_ActionSpeksDialog", "peak")]


def peer_environment(group):
    env = dict(os.environ)
    # Settings of this machine that would change the peers' BLAS.
    for name in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
        env.pop(name, None)
    env.update(group.peer_env)
    return env


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_benchmarks(bench_dir, group, regex, captured):
    """{benchmark name: entry} of one run of the program, filtered by regex."""
    program = bench_dir / group.binary
    if not program.exists():
        log(f"  {group.binary}: not built")
        return {}
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        json_path = out.name
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **group.env)
    try:
        proc = subprocess.run([str(program), f"--benchmark_filter={regex}", f"--benchmark_out={json_path}",
                               "--benchmark_out_format=json"], env=env, capture_output=True, text=True,
                              timeout=TIMEOUT)
        for name, pattern in group.capture.items():
            hit = re.search(pattern, proc.stdout)
            if hit:
                captured[name] = hit.group(1)
        if proc.returncode != 0:
            log(f"  {group.binary} {regex}: exit {proc.returncode}: {proc.stderr.strip()[-300:]}")
        with open(json_path) as f:
            entries = json.load(f).get("benchmarks", [])
    except (OSError, ValueError, subprocess.TimeoutExpired) as e:
        log(f"  {group.binary} {regex}: {e}")
        return {}
    finally:
        os.unlink(json_path)
    return {e["name"]: e for e in entries if not e.get("error_occurred") and e.get("run_type", "iteration") == "iteration"}


def peer_scripts(group):
    if not group.peer:
        return []
    if group.peer[0] == "@xml":  # the XML layer's peers: whichever scripts there are for it, each way
        return [[str(p), mode] for p in sorted(PEER_DIR.glob("*.py")) if "xml" in p.name.lower()
                for mode in ("write", "read")]
    return [[str(PEER_DIR / group.peer[0])] + group.peer[1:]]


def run_peers(group, captured):
    """{line name: seconds} of the group's peer scripts."""
    figures = {}
    for command in peer_scripts(group):
        try:
            args = [a.format(**captured) for a in command]
        except KeyError as e:
            log(f"  {Path(command[0]).name}: no {e}")
            continue
        try:
            proc = subprocess.run([PYTHON] + args, env=peer_environment(group), capture_output=True, text=True,
                                  timeout=TIMEOUT)
        except (OSError, subprocess.TimeoutExpired) as e:
            log(f"  {Path(command[0]).name}: {e}")
            continue
        if proc.returncode != 0:
            log(f"  {Path(command[0]).name}: exit {proc.returncode}: {proc.stderr.strip()[-300:]}")
        for line in proc.stdout.splitlines():
            hit = re.fullmatch(r"\s*([^#].*?):\s*([0-9.eE+-]+)\s*s\s*", line)
            if hit:
                figures[hit.group(1)] = float(hit.group(2))
    return figures


def bench_value(entries, alternatives):
    for pattern, metric in alternatives:
        for name, entry in entries.items():
            if not re.match(pattern, name):
                continue
            if metric == "time":
                return entry["real_time"] * _UNIT_SECONDS[entry.get("time_unit", "ns")]
            if metric in entry:
                # A negative counter is a figure not measured (an abort after a load that ended first).
                value = float(entry[metric])
                return value if value >= 0 else None
    return None


def peer_value(figures, pattern):
    for name, seconds in figures.items():
        if re.search(pattern, name):
            return seconds
    return None


# The xml group's benchmarks of each round, for its rounds beside the streaming peer.
XML_ENTRIES = []


def measure(bench_dir, rounds, only):
    """{(row index, "ours" | "peer" | "limit"): [value per round, None where it is missing]}"""
    samples = {}
    groups = [g for g in GROUPS if not only or g.key in only]
    for r in range(rounds):
        for group in groups:
            log(f"round {r + 1}/{rounds}: {group.key}")
            captured = {}
            entries = {}
            for regex in group.filters:
                entries.update(run_benchmarks(bench_dir, group, regex, captured))
            if group.key == "xml":
                XML_ENTRIES.append(entries)
            figures = run_peers(group, captured)
            for name in group.remove_captured:
                if name in captured:
                    Path(captured[name]).unlink(missing_ok=True)
            for i, row in enumerate(ROWS):
                for role in ("ours", "peer", "limit"):
                    spec = getattr(row, role)
                    if spec is None or spec.group != group.key:
                        continue
                    value = peer_value(figures, spec.pattern) if isinstance(spec, Peer) \
                        else bench_value(entries, spec.alternatives)
                    # Kept per round, a missing figure as None, so that the rounds stay in step.
                    samples.setdefault((i, role), []).append(value)
    return samples


# --- Beside the streaming peer --------------------------------------------------------------

# (name, group, how, file, target): how is "cold" (BM_FirstLoad, ours and the peer each the first
# load of its own process), "warm" (a process's interleaved rounds: benchmark, counter prefix)
# or "xmllint" (xmllint --stream on the file, against the cold loads of ours).
STREAM_ROWS = [
    ("project 10,000 x 401, first load of a process", "project", ("cold", 0), 1.0),
    ("project 10,000 x 401, warm, same process", "project", ("warm", "BM_LoadBesidePeer/file:0"), 1.0),
    ("project 1,000,000 one-point spectra, first load of a process", "project", ("cold", 1), 1.5),
    ("project 1,000,000 one-point spectra, warm, same process", "project",
     ("warm", "BM_LoadBesidePeer/file:1"), 1.5),
    ("XML loader 10,000 x 401, warm, same process", "xml", ("warm", "BM_XmlLoadBesidePeer"), 1.25),
    ("project 10,000 x 401, ours cold beside xmllint --stream", "project", ("xmllint", 0), None),
    ("project 1,000,000 one-point spectra, ours cold beside xmllint --stream", "project", ("xmllint", 1), None),
]


def first_load(bench_dir, which, peer, env):
    """(wall s, CPU s) of the first load of a fresh process."""
    entries = run_benchmarks(bench_dir, Group("project", "bench_project_file", [], env=env),
                             f"^BM_FirstLoad/file:{which}/peer:{1 if peer else 0}/", {})
    for entry in entries.values():
        if "cpu_s" in entry:
            return float(entry["s"]), float(entry["cpu_s"])
    return None


def xmllint_stream(path):
    """(wall s, CPU s) of xmllint --stream --noout on the file."""
    if not shutil.which("xmllint"):
        return None
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    proc = subprocess.run(["xmllint", "--stream", "--noout", "--huge", path], capture_output=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        log(f"  xmllint --stream: exit {proc.returncode}")
        return None
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def measure_streaming(bench_dir, rounds, only, xml_entries):
    """{row name: [(ours, peer) CPU seconds per round]} and the same in wall seconds."""
    cpu, wall = {}, {}

    def add(name, ours, peer):
        if ours and peer:
            wall.setdefault(name, []).append((ours[0], peer[0]))
            cpu.setdefault(name, []).append((ours[1], peer[1]))

    if not only or "project" in only:
        folder = tempfile.mkdtemp(prefix="orvanta_stream_peer_")
        env = {"ORVANTA_BENCH_FILE_DIR": folder}
        try:
            run_benchmarks(bench_dir, Group("project", "bench_project_file", [], env=env), "^BM_MakeCompareFiles", {})
            paths = [os.path.join(folder, n) for n in ("bench_project_10000x401.pxml", "bench_project_1000000x1.pxml")]
            for r in range(rounds):
                log(f"round {r + 1}/{rounds}: beside the streaming peer")
                for which in (0, 1):
                    # Cold: one process each, back to back, the peer first in every other round.
                    order = (False, True) if r % 2 == 0 else (True, False)
                    got = {peer: first_load(bench_dir, which, peer, env) for peer in order}
                    for name, _, how, _ in STREAM_ROWS:
                        if how == ("cold", which):
                            add(name, got[False], got[True])
                        if how == ("xmllint", which) and os.path.exists(paths[which]):
                            add(name, got[False], xmllint_stream(paths[which]))
                    entries = run_benchmarks(bench_dir, Group("project", "bench_project_file", [], env=env),
                                             f"^BM_LoadBesidePeer/file:{which}/", {})
                    for name, _, how, _ in STREAM_ROWS:
                        if how[0] == "warm" and how[1] == f"BM_LoadBesidePeer/file:{which}":
                            for ours, peer in warm_rounds(entries):
                                add(name, ours, peer)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    for name, _, how, _ in STREAM_ROWS:
        if how == ("warm", "BM_XmlLoadBesidePeer"):
            for entries in xml_entries:
                for ours, peer in warm_rounds(entries):
                    add(name, ours, peer)
    return cpu, wall


def warm_rounds(entries):
    """[((ours wall, ours CPU), (peer wall, peer CPU))] of a process's interleaved rounds."""
    out = []
    for entry in entries.values():
        r = 1
        while f"ours_cpu_r{r}" in entry:
            out.append(((entry[f"ours_s_r{r}"], entry[f"ours_cpu_r{r}"]),
                        (entry[f"peer_s_r{r}"], entry[f"peer_cpu_r{r}"])))
            r += 1
    return out


def streaming_table(cpu, wall, only):
    head = ["beside the streaming peer", "ours CPU (median)", "peer CPU (median)", "ratio per round (CPU)",
            "min", "median", "wall ratio median", "target", "met"]
    lines = []
    for name, group, how, target in STREAM_ROWS:
        if only and group not in only:
            continue
        pairs = cpu.get(name, [])
        ratios = [o / p for o, p in pairs if p > 0]
        walls = [o / p for o, p in wall.get(name, []) if p > 0]
        if not ratios:
            lines.append([name, "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", f"<= {target:g}x" if target else "-", "n/a"])
            continue
        median = statistics.median(ratios)
        lines.append([name, show(statistics.median(o for o, _ in pairs), "s"),
                      show(statistics.median(p for _, p in pairs), "s"),
                      " ".join(f"{x:.2f}" for x in ratios), f"{min(ratios):.2f}x", f"{median:.2f}x",
                      f"{statistics.median(walls):.2f}x" if walls else "n/a",
                      f"<= {target:g}x" if target else "-",
                      ("yes" if median <= target else "no") if target else "-"])
    if not lines:
        return
    widths = [max(len(r[c]) for r in [head] + lines) for c in range(len(head))]

    def fmt(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"

    print()
    print("Beside the streaming peer (one SAX2 pass keeping every number): ours / peer per round, CPU time;"
          " met: the median within the target.")
    print(fmt(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for line in lines:
        print(fmt(line))


def show(value, unit):
    if value is None:
        return "n/a"
    if unit == "MB":
        return f"{value:.0f} MB"
    if value >= 1:
        return f"{value:.2f} s"
    return f"{value * 1e3:.3g} ms"


def judge(kind, limit, ours, peer, lim):
    """(ratio text, target text, met or None)"""
    if kind == "faster":
        ratio = peer / ours if peer and ours else None
        return (f"{ratio:.2f}x peer" if ratio else "n/a"), f">= {limit:g}x peer", \
            (ratio >= limit if ratio else None)
    if kind == "share":
        ratio = lim / ours if lim and ours else None
        return (f"{ratio:.2f} of limit" if ratio else "n/a"), f">= {limit:g} of limit", \
            (ratio >= limit if ratio else None)
    ratio = ours / lim if lim and ours else None
    return (f"{ratio:.2f}x limit" if ratio else "n/a"), f"<= {limit:g}x limit", (ratio <= limit if ratio else None)


def round_ratios(samples, i, row):
    """The ratio of the row's first target (or of ours to its peer or limit) in each round where
    every figure it needs was measured, as the judge states it: "min / median" or "n/a"."""
    kind = row.targets[0][0] if row.targets else ("faster" if row.peer is not None else "within")
    other = "peer" if kind == "faster" else "limit"
    ours, them = samples.get((i, "ours"), []), samples.get((i, other), [])
    if not ours or len(ours) != len(them):
        return "n/a"
    ratios = []
    for o, t in zip(ours, them):
        if not o or not t:
            continue
        ratios.append(t / o if kind in ("faster", "share") else o / t)
    if not ratios:
        return "n/a"
    return f"{min(ratios):.2f} / {statistics.median(ratios):.2f}"


def table(samples, rounds, only):
    head = ["hot path", "ours", "peer", "limit", "ratio", "per round min / median", "target", "met"]
    lines = []
    for i, row in enumerate(ROWS):
        if only and row.ours.group not in only:
            continue
        measured = {role: [v for v in samples.get((i, role), []) if v is not None] for role in ("ours", "peer", "limit")}
        median = {role: (statistics.median(values) if values else None) for role, values in measured.items()}
        ratios, targets, verdicts = [], [], []
        for kind, limit in row.targets:
            ratio, target, met = judge(kind, limit, median["ours"], median["peer"], median["limit"])
            ratios.append(ratio)
            targets.append(target)
            verdicts.append(met)
        if not row.targets:
            kind = "faster" if row.peer is not None else "within"
            ratio, _, _ = judge(kind, 0, median["ours"], median["peer"], median["limit"])
            ratios.append(ratio)
        met = "-" if not verdicts else "n/a" if None in verdicts else "yes" if all(verdicts) else "no"
        lines.append([row.name, show(median["ours"], row.unit),
                      "-" if row.peer is None else show(median["peer"], row.unit),
                      "-" if row.limit is None else show(median["limit"], row.unit),
                      ", ".join(ratios), round_ratios(samples, i, row), ", ".join(targets) or "-", met])
    widths = [max(len(r[c]) for r in [head] + lines) for c in range(len(head))]

    def fmt(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"

    print(f"Medians of {rounds} interleaved rounds (ours: real time per run; peers: best of their repeats);"
          " beside them the ratio of the first target in each round, its min and median.")
    print(fmt(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for line in lines:
        print(fmt(line))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench-dir", default="build-release/bench", type=Path)
    parser.add_argument("--rounds", default=3, type=int)
    parser.add_argument("--only", default="", help="comma-separated groups: " + ",".join(g.key for g in GROUPS))
    args = parser.parse_args()
    only = {k for k in args.only.split(",") if k}
    samples = measure(args.bench_dir.resolve(), args.rounds, only)
    cpu, wall = measure_streaming(args.bench_dir.resolve(), args.rounds, only, XML_ENTRIES)
    table(samples, args.rounds, only)
    streaming_table(cpu, wall, only)


if __name__ == "__main__":
    main()
