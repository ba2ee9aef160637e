"""Threads and Ctrl-C: the computation runs without the interpreter's lock,
two threads may evaluate at once, and an interruption lands within a second
with nothing left running."""

import os
import signal
import threading
import time

import pytest

import vialpolicy

LONG = (365, 20000, 3000, 10, 96, 8)  # a few seconds on one worker


def test_two_threads_at_once_give_the_results_of_one():
    alone = [vialpolicy.evaluate(52, 2000, 150, 20, 96, 10), vialpolicy.evaluate(20, 150, 20, 10, 16, 2)]
    results = [None, None]

    def evaluate(k, parameters):
        results[k] = vialpolicy.evaluate(*parameters, threads=1)

    threads = [threading.Thread(target=evaluate, args=(0, (52, 2000, 150, 20, 96, 10))),
               threading.Thread(target=evaluate, args=(1, (20, 150, 20, 10, 16, 2)))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for one, other in zip(alone, results):
        assert one.expected_vaccinations.tobytes() == other.expected_vaccinations.tobytes()
        assert one.close_threshold.tobytes() == other.close_threshold.tobytes()


def test_the_interpreter_runs_while_an_evaluation_computes():
    counted = []
    done = threading.Event()

    def count():
        while not done.is_set():
            counted.append(1)
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    vialpolicy.evaluate(365, 20000, 1000, 10, 96, 8, threads=1)
    done.set()
    counter.join()
    # The evaluation takes about a second; a held lock would leave the
    # counter at a tick or two, however loaded the machine.
    assert len(counted) >= 20


def interrupt_after(seconds):
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(seconds, send)
    timer.start()
    return timer, sent


class InterruptDuringInduction:
    """A progress callable that sends Ctrl-C a moment after the induction has
    begun its sessions (the preparation before it, a few tenths of a second
    for the long run, is not interrupted)."""

    def __init__(self):
        self.timer = None
        self.sent = []

    def __call__(self, fraction):
        if fraction > 0.0 and self.timer is None:
            self.timer, self.sent = interrupt_after(0.2)


@pytest.mark.parametrize("threads", [1, 2])
def test_ctrl_c_interrupts_within_a_second(threads):
    interrupt = InterruptDuringInduction()
    with pytest.raises(KeyboardInterrupt):
        vialpolicy.evaluate(*LONG, threads=threads, progress=interrupt)
    landed = time.monotonic()
    interrupt.timer.join()
    assert interrupt.sent and landed - interrupt.sent[0] < 1.0
    # Nothing is left running: the next evaluation has the machine to itself
    # and gives the same bytes as ever.
    small = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    assert small.optimal_vaccinations == vialpolicy.evaluate(20, 150, 20, 10, 16, 2, threads=1).optimal_vaccinations


def test_ctrl_c_interrupts_a_sweep():
    import pandas as pd
    grid = pd.DataFrame([LONG] * 4, columns=list(vialpolicy.GRID_COLUMNS))
    # The sweep's fraction is that of the scenarios done: the signal goes
    # out after a while, when the first scenarios are well into their
    # sessions.
    timer, sent = interrupt_after(1.5)
    with pytest.raises(KeyboardInterrupt):
        vialpolicy.sweep(grid, jobs=2)
    landed = time.monotonic()
    timer.join()
    assert landed - sent[0] < 1.0


def test_an_exception_from_the_progress_callable_stops_the_run():
    class Enough(Exception):
        pass

    def progress(fraction):
        if fraction > 0.0:
            raise Enough()

    started = time.monotonic()
    with pytest.raises(Enough):
        vialpolicy.evaluate(*LONG, threads=1, progress=progress)
    assert time.monotonic() - started < 5.0


class InterruptPast:
    """A progress callable that sends Ctrl-C a moment after the fraction done
    has passed a mark, that is once the part of the run to interrupt has
    begun."""

    def __init__(self, mark):
        self.mark = mark
        self.timer = None
        self.sent = []

    def __call__(self, fraction):
        if fraction > self.mark and self.timer is None:
            self.timer, self.sent = interrupt_after(0.2)


RULES_CLINIC = (100, 4000, 300, 20, 96, 10)  # its rules take some seconds on one thread
SEARCHED_CLINIC = (100, 4000, 150, 20, 96, 10)  # with keep_open=3 the search for its best rule too

INTERRUPTED = {
    # The rules follow the induction, which is the first tenth of the fraction.
    "rules": (lambda progress: vialpolicy.rules(*RULES_CLINIC, threads=1, progress=progress), 0.1),
    # The fraction is that of the horizons played.
    "simulate": (lambda progress: vialpolicy.simulate(52, 2000, 150, 20, 96, 10, horizons=300000, threads=1,
                                                      progress=progress), 0.0),
    "evaluate": (lambda progress: vialpolicy.evaluate(*LONG, threads=1, progress=progress), 0.0),
}


@pytest.mark.parametrize("name", sorted(INTERRUPTED))
def test_ctrl_c_interrupts_every_computation_within_a_second(name):
    call, mark = INTERRUPTED[name]
    interrupt = InterruptPast(mark)
    with pytest.raises(KeyboardInterrupt):
        call(interrupt)
    landed = time.monotonic()
    interrupt.timer.join()
    assert interrupt.sent and landed - interrupt.sent[0] < 1.0


def test_ctrl_c_interrupts_a_sweep_comparing_rules():
    import pandas as pd
    # One scenario: its induction, then its rules. How long each takes
    # depends on the machine, so both are timed first and the signal goes
    # out halfway through the rules.
    # Opened vials kept and too few doses for the demand: every rule uses the
    # whole stock, their figures differ in rounding alone, and the search for
    # the best one evaluates most of them.
    grid = pd.DataFrame([SEARCHED_CLINIC + (3,)], columns=list(vialpolicy.GRID_COLUMNS) + ["keep_open"])
    started = time.monotonic()
    vialpolicy.evaluate(*SEARCHED_CLINIC, keep_open=3, threads=1)
    induction = time.monotonic() - started
    started = time.monotonic()
    vialpolicy.sweep(grid, rules=True, jobs=1)
    whole = time.monotonic() - started
    assert whole > 2 * induction, "the rules should take longer than the induction"
    timer, sent = interrupt_after(induction + (whole - induction) / 2)
    with pytest.raises(KeyboardInterrupt):
        vialpolicy.sweep(grid, rules=True, jobs=1)
    landed = time.monotonic()
    timer.join()
    assert landed - sent[0] < 1.0
    # Nothing is left running, and a sweep afterwards gives what it gives.
    small = pd.DataFrame([(20, 150, 20, 10, 16, 2)], columns=list(vialpolicy.GRID_COLUMNS))
    assert vialpolicy.sweep(small, rules=True)["best_last_slot"][0] == vialpolicy.sweep(small, rules=True,
                                                                                          jobs=1)["best_last_slot"][0]


def test_the_simulations_progress_moves_with_the_horizons():
    seen = []
    vialpolicy.simulate(20, 150, 20, 10, 16, 2, horizons=500000, threads=1, progress=seen.append)
    assert seen[-1] == 1.0
    assert any(0.0 < fraction < 1.0 for fraction in seen)
    assert seen == sorted(seen)


def test_ctrl_c_during_write_files_leaves_the_old_files():
    # The signal goes out as soon as the first temporary file is there: the
    # writing has begun, whatever the machine's speed. The files are formed
    # in some tenths of a second; the interruption lands well within a
    # second, and every file is the old one, with no temporary file left.
    import pathlib
    import tempfile

    result = vialpolicy.evaluate(200, 333.3, 10000, 3, 2, 1, threads=2)
    folder = pathlib.Path(tempfile.mkdtemp())
    names = ["OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV", "ExpectedOpen.CSV",
             "GreedyExpectedOpen.CSV"]
    for name in names:
        (folder / name).write_text("old " + name)
    sent = []
    stop = threading.Event()

    def watch():
        while not stop.is_set():
            if any(entry.name.startswith(".vialpolicy-") for entry in os.scandir(folder)):
                sent.append(time.monotonic())
                os.kill(os.getpid(), signal.SIGINT)
                return
            time.sleep(0.001)

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            result.write_files(str(folder) + "/")
        landed = time.monotonic()
    finally:
        stop.set()
        watcher.join()
    assert sent and landed - sent[0] < 1.0
    assert sorted(entry.name for entry in os.scandir(folder)) == sorted(names)
    for name in names:
        assert (folder / name).read_text() == "old " + name
    # Written again without a stop, the files are the new ones.
    result.write_files(str(folder) + "/")
    assert (folder / "OptimalClose.CSV").read_text().startswith("2,")
    for name in names:
        (folder / name).unlink()
    folder.rmdir()
