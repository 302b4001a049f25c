#!/usr/bin/env python3
"""Times the command-line flow of a tender and a bid on generated interface files of growing size.

For each size (bill items of a generated priced bill, see bench/realistic_project.h) it runs, in two
throw-away installations, tender import -> check --mode 1 -> (save, issue) -> bid import ->
set-basic-info -> check --mode 0 -> save -> export, and prints per step the wall time, the bytes the
process wrote (from /proc/<pid>/io, read before the process is reaped) and, from the second size on,
the time ratio to the size before. Not a test: the numbers depend on the machine and its load.

  bench/cli_flow.py --build build-rel [--sizes 10000 20000 40000] [--repeat 3] [--keep DIR]

With --repeat N each size runs N times and a step's figures are its best wall time and its best
processor time (user + system) over the runs; the processor-time ratios say less about the load of
the machine than the wall-clock ones. The targets are judged on the wall-clock ratios.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STEPS = ["tender import", "tender check --mode 1", "bid import", "set-basic-info", "bid check --mode 0",
         "bid save", "bid export"]
# Steps with a bound on what they may write: (bound in bytes, or None for "1.1 x the table file").
# A tender import also keeps the delivered interface file in the working folder (ZB.xml, with the
# tender list a second name of it): that one copy is added to its bound and printed beside it.
LIMITS = {"set-basic-info": 1 << 20, "tender check --mode 1": 1 << 20, "bid check --mode 0": 1 << 20,
          "tender import": None, "bid import": None}


def interface_file(items, bid, path, build):
    """Writes the interface file of a generated priced bill of `items` bill items over the four works
    (sections, norms with labour, material and machine lines, fee lines), made by the benchmarks'
    own generator; tender and bid share the seed, so the bid prices the tender's bill."""
    generator = os.path.join(build, "bench", "realistic_interface")
    args = [generator, "--bills", str(items), "--seed", "2026", "--project", "基准工程", "--tenderer", "基准管理处",
            "--bidder", "江河建设有限公司", path]
    if bid:
        args.insert(1, "--bid")
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def tender_file(package_bytes, package_name):
    """The tender platform's file around a project package: marker, version 2 header, section
    table, the zip payload and a CRC-32 of everything before it."""
    config = ('<?xml version="1.0" encoding="UTF-8"?>\n<Configuration version="3" addversion="1" '
              'prjguid="{BENCH-TENDER}"><Summarys><Summary Token="zb"><Items>'
              '<Item Token="ZB_Prj_Zbr" Value="基准管理处"/><Item Token="ZB_Prj_ProjectName" Value="基准工程"/>'
              '<Item Token="ZB_Prj_ProjectCode" Value="BENCH-01"/></Items></Summary></Summarys>'
              f'<Attachments><Files><File Token="招标工程量清单QX" Value="{package_name}"/></Files></Attachments>'
              '</Configuration>')
    tmp = tempfile.SpooledTemporaryFile()
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Configuration.xml", config)
        z.writestr(package_name, package_bytes)
    tmp.seek(0)
    payload = tmp.read()
    marker = b"%QXS-4.0%"
    table = len(marker) + 47
    header_end = max(len(marker) + 112, table + 48)
    b = bytearray(header_end)
    b[0:len(marker)] = marker
    b[9:11] = (2).to_bytes(2, "little")
    b[table:table + 8] = header_end.to_bytes(8, "little")
    b[table + 8:table + 16] = len(payload).to_bytes(8, "little")
    for i in (1, 2):  # empty second and third sections, right after the payload
        at = table + 16 * i
        b[at:at + 8] = (header_end + len(payload)).to_bytes(8, "little")
    b += payload
    b += (zlib.crc32(bytes(b)) & 0xFFFFFFFF).to_bytes(4, "little")
    return bytes(b)


class Installation:
    def __init__(self, base, mode, build):
        self.home = os.path.join(base, mode)
        self.cli = os.path.join(build, "home", "varnok-cli")
        shutil.copytree(os.path.join(ROOT, "installation", "default"), self.home)
        self.run("make-setinfo", os.path.join(self.home, "setinfo"), "--mode", mode)
        with open(os.path.join(self.home, "Config.ini"), "a", encoding="gbk") as f:
            f.write("\r\n[Other]\r\nArea=3201\r\n")
        shutil.copy(os.path.join(build, "home", "VARNOK.so"), self.home)

    def run(self, *args):
        """Runs one command; returns (seconds, bytes written). The process is waited for without
        being reaped, so its /proc entry still holds the I/O counts of its whole life."""
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        start = time.monotonic()
        p = subprocess.Popen([self.cli, "--home", self.home, *args], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, env=env)
        out = p.stdout.read()
        os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
        seconds = time.monotonic() - start
        io = {}
        with open(f"/proc/{p.pid}/io") as f:
            for line in f:
                k, v = line.split(":")
                io[k] = int(v)
        _, raw, usage = os.wait4(p.pid, 0)
        status = os.waitstatus_to_exitcode(raw)
        self.cpu = usage.ru_utime + usage.ru_stime
        if status != 0:
            sys.exit(f"varnok-cli {' '.join(args)} failed ({status}):\n{out.decode(errors='replace')}")
        # write_bytes counts what reaches the file system's cache for the disk; a file system without
        # that accounting shows 0, and then the bytes handed to write() stand in.
        return seconds, io.get("write_bytes") or io.get("wchar", 0), self.cpu


def table_file_size(home):
    """Bytes of the largest table file's header, directory and blocks (free bytes left behind by
    updates in place not counted)."""
    work = os.path.join(home, "我的工程", "Temp")
    best = 0
    for n in os.listdir(work):
        if not n.endswith(".dat"):
            continue
        with open(os.path.join(work, n), "rb") as f:
            head = f.read(28)
            count = int.from_bytes(head[24:28], "little")
            directory = f.read(64 * count)
        size = 28 + 64 * count + sum(int.from_bytes(directory[64 * i + 40:64 * i + 48], "little") for i in range(count))
        best = max(best, size)
    return best


def flow(items, base, build):
    os.makedirs(base)
    files = os.path.join(base, "files")
    os.makedirs(files)
    for bid in (False, True):
        interface_file(items, bid, os.path.join(files, "bid.xml" if bid else "tender.xml"), build)
    r = {}
    tender = Installation(base, "tender", build)
    tender.run("new", "--name", "基准工程", "--company", "基准管理处", "--password", "p1", "--lock-password", "p2")
    for row in ("JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"):
        tender.run("set-basic-info", row, "已填")
    r["tender import"] = tender.run("import-interface", os.path.join(files, "tender.xml"), "--subproject", "1", "--tender")
    r["tender table file"] = table_file_size(tender.home)
    r["tender interface kept"] = os.path.getsize(os.path.join(tender.home, "我的工程", "Temp", "ZB.xml"))
    r["tender check --mode 1"] = tender.run("check", "--mode", "1")
    package = os.path.join(base, "bench.QX")
    tender.run("save", "--as", package)
    with open(package, "rb") as f:
        issued = tender_file(f.read(), "bench.QX")
    tender_path = os.path.join(base, "bench.招标文件")
    with open(tender_path, "wb") as f:
        f.write(issued)

    bid = Installation(base, "bid", build)
    bid.run("new", "--tender-file", tender_path, "--password", "p1")
    for row in ("JBXX_TB_TBR", "JBXX_TB_FDDBR", "JBXX_TB_TBGQ", "JBXX_TB_ZLMB", "JBXX_TB_XMJL"):
        bid.run("set-basic-info", row, "投标已填")
    bid.run("set-basic-info", "JBXX_TB_TBBZJ", "50000")
    r["bid import"] = bid.run("import-interface", os.path.join(files, "bid.xml"), "--subproject", "1")
    r["bid table file"] = table_file_size(bid.home)
    r["set-basic-info"] = bid.run("set-basic-info", "JBXX_TB_TBR", "江河建设有限公司第二")
    r["bid check --mode 0"] = bid.run("check", "--mode", "0")
    r["bid save"] = bid.run("save", "--as", os.path.join(base, "bid.QX"))
    r["bid export"] = bid.run("export-interface", "--out", os.path.join(base, "导出"))
    return r


def best_of(runs):
    """Per step: the best wall time, the largest byte count, the best processor time, and the
    spread of the wall times (worst / best)."""
    out = {}
    for key, value in runs[0].items():
        if isinstance(value, tuple):
            walls = [r[key][0] for r in runs]
            out[key] = (min(walls), max(r[key][1] for r in runs), min(r[key][2] for r in runs),
                        max(walls) / min(walls) if min(walls) > 0 else 1.0)
        else:
            out[key] = max(r[key] for r in runs)
    return out


def mb(n):
    return f"{n / 1e6:.1f} MB"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-rel"),
                    help="build folder whose home/ holds varnok-cli and VARNOK.so, and bench/ realistic_interface")
    ap.add_argument("--sizes", type=int, nargs="+", default=[10000, 20000, 40000])
    ap.add_argument("--repeat", type=int, default=1, help="runs per size; best-of figures")
    ap.add_argument("--keep", help="work in this folder and keep it (default: a temporary folder, removed)")
    a = ap.parse_args()
    base = a.keep or tempfile.mkdtemp(prefix="varnok-flow-")
    results = {}
    try:
        for n in a.sizes:
            print(f"{n} items ...", file=sys.stderr, flush=True)
            runs = []
            for k in range(a.repeat):
                runs.append(flow(n, os.path.join(base, f"{n}-{k}"), os.path.abspath(a.build)))
                if not a.keep:
                    shutil.rmtree(os.path.join(base, f"{n}-{k}"), ignore_errors=True)
            results[n] = best_of(runs)
    finally:
        if not a.keep:
            shutil.rmtree(base, ignore_errors=True)

    sizes = a.sizes
    head = "| step | " + " | ".join(f"{n // 1000}k s" for n in sizes)
    head += "".join(f" | {sizes[i] // 1000}k/{sizes[i - 1] // 1000}k" for i in range(1, len(sizes)))
    head += "".join(f" | cpu {sizes[i] // 1000}k/{sizes[i - 1] // 1000}k" for i in range(1, len(sizes)))
    head += f" | spread | written at {sizes[-1] // 1000}k | limit |"
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    failed = []
    for step in STEPS:
        times = [results[n][step][0] for n in sizes]
        row = f"| {step} | " + " | ".join(f"{t:.2f}" for t in times)
        for i in range(1, len(sizes)):
            ratio = times[i] / times[i - 1] if times[i - 1] > 0 else float("inf")
            row += f" | {ratio:.2f}{' !' if ratio > 2.2 else ''}"
            if ratio > 2.2:
                failed.append(f"{step}: {sizes[i]}/{sizes[i - 1]} ratio {ratio:.2f}")
        cpus = [results[n][step][2] for n in sizes]
        for i in range(1, len(sizes)):
            row += f" | {cpus[i] / cpus[i - 1]:.2f}" if cpus[i - 1] > 0 else " | -"
        row += f" | {max(results[n][step][3] for n in sizes):.2f}"
        written = results[sizes[-1]][step][1]
        limit = LIMITS.get(step, "")
        kept = results[sizes[-1]]["tender interface kept"] if step == "tender import" else 0
        if limit is None:
            limit = 1.1 * results[sizes[-1]]["bid table file" if step.startswith("bid") else "tender table file"] + kept
        shown = mb(limit) if limit != "" else "-"
        if kept:
            shown += f" (1.1 x table + {mb(kept)} ZB.xml)"
        row += f" | {mb(written)} | {shown} |"
        if limit != "" and written > limit:
            failed.append(f"{step}: wrote {mb(written)}, limit {mb(limit)}")
        print(row)
    print(f"table file at {sizes[-1] // 1000}k: tender {mb(results[sizes[-1]]['tender table file'])}, "
          f"bid {mb(results[sizes[-1]]['bid table file'])}")
    for f in failed:
        print("over target:", f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
