"""How a host's end is judged once it was asked to quit (e2e_call.py, host_smoke.py).

By then MEDIA_Uninit has returned and left none of the layer's threads (the callers check that);
what remains is the host's own: its bus monitor's stop, the windows, the interpreter's or the
runtime's exit and, in the sanitizer build, the leak check over the whole heap, all driven by
the main thread. How long that takes is the machine's: a few tenths of a second here, over four
seconds beside twice as many busy loops as cores, with 0.06 s of processor time (the host was
waiting for a processor). So the end is not timed but judged by its progress. The main thread
of a host on its way out runs, waits for a processor, or waits for a thread that works; a hang
leaves it asleep while the rest of the process does next to nothing (the OS adapter's timer
task still ticks every 10 ms: about 1.5 % of a processor) or spins. The wait fails on:

- IDLE seconds in which the main thread took no processor time and was never seen runnable
  (or in the kernel's uninterruptible sleep) while the whole process took less than BUSY of a
  processor (a deadlock, or a wait that no longer ends);
- more than CPU seconds of processor time since the wait began (a spin);
- LIMIT seconds in all.

    python3 host_exit.py    tries it on processes of its own, at once: one that exits after some
                            work, one whose main thread waits for a working thread, one asleep,
                            one asleep beside a thread ticking every 10 ms, one spinning (about
                            a second; exit 0 when all holds)
"""

import collections
import os
import subprocess
import sys
import threading
import time

IDLE = 5.0
BUSY = 0.05
CPU = 20.0
LIMIT = 40.0
POLL = 0.05
TICK = os.sysconf("SC_CLK_TCK")


def _stat_fields(path):
    """The fields of a /proc stat file after the command's name (state first), or None."""
    try:
        with open(path) as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def _seconds(fields):
    return (int(fields[11]) + int(fields[12])) / TICK


def processor_seconds(pid):
    """User and system processor time of the process (all its threads) so far, or None."""
    fields = _stat_fields("/proc/%d/stat" % pid)
    return None if fields is None else _seconds(fields)


class Ending:
    """What wait() saw: the exit status (None when the process did not end), the wall and
    processor seconds the end took, the main thread's longest idle stretch, and why it
    failed."""

    def __init__(self):
        self.status = None
        self.seconds = 0.0
        self.cpu = 0.0
        self.longest_idle = 0.0
        self.why = ""

    def __str__(self):
        if self.status is not None:
            return "status %s after %.1f s (%.2f s of processor time, main thread idle at " \
                   "most %.1f s)" % (self.status, self.seconds, self.cpu, self.longest_idle)
        return "did not end: %s (%.1f s, %.2f s of processor time)" % (
            self.why, self.seconds, self.cpu)


def wait(proc, idle=IDLE, cpu=CPU, limit=LIMIT):
    """Waits for the subprocess.Popen `proc` to end as the module's text says; the Ending. A
    process that did not end is left running (the caller kills it)."""
    end = Ending()
    start = time.monotonic()
    cpu0 = processor_seconds(proc.pid) or 0.0
    main_cpu, main_work = None, start
    history = collections.deque()  # (time, the process's processor seconds)
    while True:
        try:
            end.status = proc.wait(timeout=POLL)
        except subprocess.TimeoutExpired:
            pass
        now = time.monotonic()
        end.seconds = now - start
        if end.status is not None:
            return end
        used = processor_seconds(proc.pid)
        main = _stat_fields("/proc/%d/task/%d/stat" % (proc.pid, proc.pid))
        if used is None or main is None:
            continue  # ending: the next wait reaps it
        end.cpu = used - cpu0
        if main[0] in ("R", "D") or (main_cpu is not None and _seconds(main) > main_cpu):
            main_work = now
        main_cpu = _seconds(main)
        history.append((now, used))
        while history[0][0] < now - idle:
            history.popleft()
        end.longest_idle = max(end.longest_idle, now - main_work)
        if now - main_work > idle and used - history[0][1] < BUSY * idle:
            end.why = "the main thread asleep for %.1f s, the process at %.2f s of processor " \
                      "time in the last %.1f s" % (now - main_work, used - history[0][1], idle)
        elif end.cpu > cpu:
            end.why = "more than %.1f s of processor time" % cpu
        elif end.seconds > limit:
            end.why = "still running after %.0f s" % limit
        else:
            continue
        return end


TICKER = "import threading, time\n" \
         "def tick():\n" \
         "    while True: time.sleep(0.01)\n" \
         "threading.Thread(target=tick, daemon=True).start()\n"


def _self_test():
    py = sys.executable
    # (what, code, processor seconds allowed, what must hold of the ending)
    cases = [
        ("exits after work", "sum(range(1000000)); raise SystemExit(3)", 2.0,
         lambda e: e.status == 3),
        ("waits for a working thread",
         "import threading\n"
         "t = threading.Thread(target=lambda: sum(range(20000000)))\n"
         "t.start(); t.join()", 4.0,
         lambda e: e.status == 0),
        ("asleep", "import time; time.sleep(60)", 2.0,
         lambda e: e.status is None and "asleep" in e.why),
        ("asleep beside a ticking thread", TICKER + "time.sleep(60)", 2.0,
         lambda e: e.status is None and "asleep" in e.why),
        ("spinning", "while True: pass", 0.5,
         lambda e: e.status is None and "processor time" in e.why),
    ]
    procs = [subprocess.Popen([py, "-c", code]) for _, code, _, _ in cases]
    endings = [None] * len(cases)

    def judge(k):
        endings[k] = wait(procs[k], idle=0.5, cpu=cases[k][2], limit=20.0)

    waiters = [threading.Thread(target=judge, args=(k,)) for k in range(len(cases))]
    for w in waiters:
        w.start()
    for w in waiters:
        w.join()
    failed = 0
    for (what, _, _, holds), proc, ending in zip(cases, procs, endings):
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        ok = holds(ending)
        failed += not ok
        print("%s %s: %s" % ("ok  " if ok else "FAIL", what, ending))
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(_self_test())
